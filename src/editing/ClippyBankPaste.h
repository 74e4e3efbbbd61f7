// Editing command 15: pasting the global Daderu Vavi into a document.
#pragma once

namespace qm {

// Installs the worker of the command in the dispatcher.
void InstallClippyBankPasteWorker();

}  // namespace qm
