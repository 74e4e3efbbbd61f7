// Installs the program's dialogs and tool windows as the hooks their
// commands open, once, at start-up.
#pragma once

namespace qm {

void InstallDialogs();

}  // namespace qm
