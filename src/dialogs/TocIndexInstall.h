// Installs the table of contents and index dialogs, the Mark Index Entry
// dialog and the Index panel behind their commands.
#pragma once

namespace qm {

void InstallTocAndIndexTools();

}  // namespace qm
