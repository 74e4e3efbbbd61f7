// The open dialogs the insert commands run: the Open Document dialog for
// inserting files and the Open Picture dialog for inserting pictures.
#pragma once

namespace qm {

// Installs both into the insert commands' dialogs (the window's start).
void InstallInsertFileDialogs();

}  // namespace qm
