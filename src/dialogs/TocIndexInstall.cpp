/*
 * Installs the index panel, then fills one TIndexTools record with the four handlers that run the
 * dialogs and the panel, and hands it to SetIndexTools.
 */
#include "dialogs/TocIndexInstall.h"

#include <utility>

#include "dialogs/IndexDialog.h"
#include "dialogs/IndexPanel.h"
#include "dialogs/MarkIndexEntryDialog.h"
#include "dialogs/TocDialogs.h"
#include "ui/commands/IndexCommands.h"

namespace qm {

void InstallTocAndIndexTools() {
  InstallIndexPanel();
  TIndexTools tools;
  tools.tableOfContents = RunTocDialogCommand;
  tools.index = RunIndexDialogCommand;
  tools.markEntry = NewIndexEntry;
  tools.panel = RunIndexPanelCommand;
  SetIndexTools(std::move(tools));
}

}  // namespace qm
