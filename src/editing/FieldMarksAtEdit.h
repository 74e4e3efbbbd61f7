// What becomes of range objects (fields, bookmarks, notes, anchors ...) whose
// marks stand in text that an edit removes, replaces or inserts at: marks
// are detached before the edit and put back at the new place after it, and
// objects that lose their text are removed. Every change is a sub-operation
// of the open undo operation.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Positions.h"

namespace qm {

class TDoc;
class TField;

struct TPendingMark {
  TField* field;
  bool isEnd;
};

// The marks taken out by DetachFieldMarksInRange, to be put back by
// ReattachFieldMarks. While one lives the document counts as having
// detached marks (notes are not re-sorted meanwhile).
class TDetachedMarks {
 public:
  explicit TDetachedMarks(TDoc& document);
  TDetachedMarks(TDetachedMarks&& other) noexcept;
  TDetachedMarks& operator=(TDetachedMarks&&) = delete;
  TDetachedMarks(const TDetachedMarks&) = delete;
  ~TDetachedMarks();
  // Forgets the marks; the document no longer counts them as detached.
  void Close();

  std::vector<TPendingMark> pending;
  // A note reference was among the detached marks.
  bool movedNoteReference = false;

 private:
  TDoc* doc_;
};

// Before the text between `from` and `to` changes: objects with a mark
// there are left to travel with the text, detached (the mark taken out and
// listed), or removed whole. Marks standing exactly at `from` and at `to`
// count as inside. `removing` is set where text is inserted or replaced
// (new text goes before fields that start there and into the others), clear
// where text is deleted or moved. An object that the edited text would
// split always has its inside mark detached, so no object is left with a
// single mark.
TDetachedMarks DetachFieldMarksInRange(TDoc& document, const TDocPos& from, const TDocPos& to,
                                       bool removing);
// Puts the detached marks back: a mark that stood at the old start goes to
// `newStart`, every other one to `newEnd`, each after the marks already
// there.
void ReattachFieldMarks(TDoc& document, TDetachedMarks& marks, const TDocPos& newStart,
                        const TDocPos& newEnd);
bool FieldMarksDetached(const TDoc& document);

// Removes a range object and both its marks (with a shape anchor, its shape).
void RemoveRangeObject(TDoc& document, TField& field);

// A range object whose two marks stand in one paragraph, with its offsets.
struct TParObject {
  TField* field;
  std::int32_t start;
  std::int32_t end;
};
// The objects of the paragraph whose two marks both stand in it.
std::vector<TParObject> ObjectsInParagraph(const TDoc& document, std::int32_t paragraph);

// The current range of a range object, found from its marks (the paragraph
// hint is searched first); false when a mark is not in the document.
bool FindObjectRange(const TDoc& document, const TField& field, std::int32_t hint,
                     TDocRange& range);

}  // namespace qm
