// What menus, commands and dialogs ask about the selection and about ranges
// (one range, a picture, a table, notes, headings, whole words, fields),
// and the visibility of the selection with the scroll that brings it into view.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Document.h"

namespace qm {

class TShape;
class TField;

bool HasSingleSelection(const TDoc& document);
// The start of the single selected range, else the caret.
TDocPos SelStartPos(const TDoc& document);
// Some range holds the position (its start included, its end not).
bool PosInSelection(const TDoc& document, const TDocPos& position);
bool SelectionIsOneRange(TDoc& document);
// The caret's paragraph is in a table and, with a selection, the first
// range's start and the last range's end lie in one table.
bool InTable(TDoc& document);
// Not empty, within one table, and no range inside one cell stops short of
// that cell's end.
bool FragmentInOneTable(const TDoc& document, const TCompoundFragment& fragment);
// Only row-end marks are selected.
bool SelectionIsRowEnd(TDoc& document);
bool CaretAtRowEnd(TDoc& document);
bool ParWhollySelected(const TDoc& document, std::int32_t paragraph);
// One character, an inline picture.
bool RangeIsInlineShape(const TDoc& document, const TDocRange& range);
bool ObjectSelected(const TDoc& document);
std::uint8_t CaretStory(const TDoc& document);
// The story of every range's start, 255 when they differ; the caret's
// without a selection.
std::uint8_t SelectionStory(const TDoc& document);
bool SelectionInSecondaryStory(const TDoc& document);
// Some paragraph has a built-in heading style (Heading 1 to 9).
bool FragmentHasHeadings(const TDoc& document, const TCompoundFragment& fragment);
bool SelectionHasHeadings(const TDoc& document);
// The range starts in a table row after the row's start or ends in one
// before its end (not when it stays inside one cell).
bool RangeCutsTableRow(const TDoc& document, const TDocRange& range);
bool RangeIncludesNoteEnd(const TDoc& document, const TDocRange& range);
bool SelectionIncludesNoteEnd(const TDoc& document);
bool RangeSpansNotes(const TDoc& document, const TDocRange& range);
bool SelectionSpansNotes(const TDoc& document);
// The position is the last character of its note's text.
bool PosAtNoteEnd(const TDoc& document, const TDocPos& position);
// The note text objects that cover the story, in order.
std::vector<TField*> CollectNotes(const TDoc& document, int story);
// The shape of the inline picture at the position, or none.
TShape* ShapeAt(const TDoc& document, const TDocPos& position);

enum TPictureCollectFlag : std::uint32_t {
  kCollectPictures = 0x1,         // pictures (and the selected and anchored shapes)
  kCollectHorizontalLines = 0x2,  // horizontal lines
};
// Counts the selected inline pictures or horizontal lines; with a list the
// shapes are added to it, with a fragment a one-character range for each.
std::int32_t CollectSelectedPictures(TDoc& document, std::vector<TShape*>* list,
                                     TCompoundFragment* fragment, std::uint32_t flags);
// Some shape floats (is not inline); remembered until the next change.
bool HasPositionedShapes(TDoc& document);
// The shapes anchored in paragraphs wholly inside the fragment.
std::vector<TShape*> CollectAnchoredShapes(const TDoc& document, const TCompoundFragment& fragment);
// Some range object spanning paragraphs meets the range without enclosing
// it; with `enclosedCount` set, one that the range encloses counts too. The
// list, when given, receives every range object found in the range.
bool RangeMeetsFields(const TDoc& document, const TDocRange& range, bool enclosedCount,
                      std::vector<TField*>* found);
// Not empty, not a picture, and neither end between two word characters.
bool RangeIsWholeWords(TDoc& document, const TDocRange& range);
bool FragmentIsWholeWords(TDoc& document, const TCompoundFragment& fragment);
bool RangeHasControlChars(TDoc& document, const TDocRange& range);
// Some paragraph of the range ends with a row end or a cell end whose mark
// lies in the range.
bool RangeHasRowEndMark(const TDoc& document, const TDocRange& range);

// Every selected range shows (some of its lines) and every selected shape.
bool SelectionFullyVisible(TDoc& document);
// No selected range and no selected shape shows (pagination completed first).
bool SelectionOffScreen(TDoc& document);
// Scrolls the next part of the selection that is out of view into view;
// the caret stays where it is.
void ScrollToSelection(TDoc& document);

}  // namespace qm
