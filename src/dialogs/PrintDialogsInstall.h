// Printing's side of the dialogs: the system's printers, the print dialog
// and the two-sided prompts, installed for the printing run.
#pragma once

namespace qm {

void InstallPrintingDialogs();

}  // namespace qm
