// Turning footnotes into endnotes and back: the notes' text moves to the
// other note story with that story's text style, and the notes change kind
// in one undoable step; inserting a new note with its reference and text.
#pragma once

#include <string>
#include <vector>

#include "document/Document.h"

namespace qm {

class TField;

// What the Footnote and Endnote dialog asks to insert.
struct TInsertNoteOptions {
  std::u16string mark;  // the custom mark; empty: numbered automatically
  std::u16string markFont;  // a symbol mark's font; empty: the reference format's
  bool endnote = false;
};

// Command 59: a note whose reference replaces the selection (or goes to the
// caret); the caret goes into the new note's text after its mark and a space.
void InsertNote(TDoc& document, const TInsertNoteOptions& options);

// Command 60: each note text object changes kind.
void ConvertNotes(TDoc& document, const std::vector<TField*>& notes);

void InstallNoteCommandWorkers();

}  // namespace qm
