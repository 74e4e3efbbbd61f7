// The document-project commands of the File menu and the document bar: new,
// open, save, save as, the two ways of closing a project, and saving the
// documents selected on the document bar as a project.
#pragma once

#include <cstdint>

namespace qm {

// Runs the command when it is a project command; false for any other.
bool ExecuteProjectCommand(std::int32_t command);

// Saves every open document that is changed or new (the first that is not
// saved stops it), then the current project; true when everything saved.
// `includeDaderuVavi`: Save All saves the Daderu Vavi too. Sets `saved` when
// any document was saved.
bool SaveDocumentsAndProject(bool includeDaderuVavi, bool* saved = nullptr);

// After documents closed: when a project is open and no document is left,
// asks whether to close the project too.
void OfferToCloseEmptyProject();

}  // namespace qm
