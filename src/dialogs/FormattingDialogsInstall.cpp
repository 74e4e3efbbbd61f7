#include "dialogs/FormattingDialogsInstall.h"

#include "dialogs/FontDialog.h"
#include "dialogs/LanguageDialog.h"
#include "ui/commands/FormattingDialogs.h"

namespace qm {

// Each dialog joins here as it is built; until then its commands stay
// disabled because FormattingDialogInstalled does not offer its tool.
void InstallFormattingDialogs() {
  InstallFontDialogs();
  InstallLanguageDialogs();
}

}  // namespace qm
