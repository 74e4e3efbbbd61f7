#include "dialogs/WindowedParts.h"

#include <memory>

#include "dialogs/DialogsInstall.h"
#include "ui/commands/FormatPalette.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/windows/BookmarkPanel.h"
#include "ui/windows/ClipLibPanel.h"
#include "ui/windows/ClipNamePopup.h"
#include "ui/windows/FormatPalettePanel.h"

namespace qm {

void InstallWindowedParts() {
  // The palette reads its settings on first use; its panel comes with the window.
  SetFormatPalette(std::make_unique<TFormatPalette>());
  InstallFormatPalettePanel();
  InstallClipLibPanel();
  InstallClipNamePopup();
  InstallDialogs();
  InstallBookmarkPanel();
}

}  // namespace qm
