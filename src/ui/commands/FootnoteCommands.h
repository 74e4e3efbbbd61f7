// The footnote and endnote commands: inserting a note (or, inside a note,
// going back to its reference), converting, selecting and deleting the
// notes of the selection, stepping from note to note, and switching between
// a note and its reference.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Runs the command when it is one of these; false otherwise.
bool RunFootnoteCommand(TDoc& document, std::int32_t command);

}  // namespace qm
