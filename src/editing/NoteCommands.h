// Turning footnotes into endnotes and back: the notes' text moves to the
// other note story with that story's text style, and the notes change kind
// in one undoable step.
#pragma once

#include <vector>

#include "document/Document.h"

namespace qm {

class TField;

// Command 60: each note text object changes kind.
void ConvertNotes(TDoc& document, const std::vector<TField*>& notes);

void InstallNoteCommandWorkers();

}  // namespace qm
