// What the commands on the marks of the selection share: sorting the marks
// of the selection into the document's lists, and selecting, copying and
// deleting a list of marks.
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

class TDoc;
class TField;

// Fills the document's mark lists for the selection (or the caret); the
// fields listed as "fields of the selection" are those of the type of the
// innermost field at the selection's start.
void CollectMarksOfSelection(TDoc& document);

// The selection becomes exactly the ranges of the marks; the caret moves to
// the first unless it lies in the selection already, and the view follows.
// False (nothing changed) without marks.
bool SelectMarks(TDoc& document, const std::vector<TField*>& marks);
// Copies the marks' ranges; the selection stays as it was.
void CopyMarks(TDoc& document, const std::vector<TField*>& marks);
// Deletes the marks with their text as one undo step; a selection that
// reaches the end of a note's text is refused.
void DeleteMarks(TDoc& document, std::vector<TField*> marks);

// Links every undo step made since the undo position was `before` to the
// one made right after it, so that one Undo takes them all back.
void LinkStepsSince(TDoc& document, std::int32_t before);

// The kind of undo step that deleting marks with their text makes.
inline constexpr std::uint8_t kDeleteTextStepKind = 20;

}  // namespace qm
