#include "dialogs/FormattingDialogsInstall.h"

#include "dialogs/ParagraphDialog.h"
#include "dialogs/BordersDialog.h"
#include "dialogs/DropCapDialog.h"
#include "dialogs/ScaleFontDialog.h"
#include "ui/commands/FormattingDialogs.h"

namespace qm {

// Each dialog joins here as it is built; until then its commands stay
// disabled because FormattingDialogInstalled does not offer its tool.
void InstallFormattingDialogs() {
  InstallParagraphDialogs();
  InstallBordersDialogs();
  InstallDropCapDialog();
  InstallScaleFontDialog();
}

}  // namespace qm
