// Changes the default template (the template of the default document
// format), after the user agrees, so that new documents get what a dialog
// shows as their defaults.
#pragma once

#include <functional>
#include <string>

namespace qm {

class TDoc;

// Asks the question with the template's file name added; on Yes the change
// runs on the template and the template file is saved. A template open in
// a window takes the change there as one step and is left for its window
// to save. False when the user said No or the save failed.
bool ApplyToTemplate(const std::string& question, const std::function<void(TDoc&)>& change);

}  // namespace qm
