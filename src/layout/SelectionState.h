// The document's selection: one or more ranges kept ordered and disjoint,
// widened in tables to whole cells, whole rows or rectangular blocks of
// cells, text under collapsed headings kept out of it (but in a companion
// fragment that copying and deleting use), the anchor where an extending
// selection started, and what every change of it refreshes and repaints.
#pragma once

#include <cstdint>

#include "core/FormatTypes.h"
#include "document/Document.h"
#include "layout/SelectionFormats.h"

namespace qm {

// Flags of Select.
enum TSelectFlag : std::uint32_t {
  kSelectNoUiUpdate = 0x1,
  kSelectReplace = 0x2,      // replace, and do not repaint the old selection
  kSelectAddFragment = 0x4,  // the range joins the fragments collected so far
  kSelectQuiet = 0x8,        // nothing refreshed, the old selection not repainted
};

// The selection is not one empty range.
bool HasSelection(const TDoc& document);

// Selects from (start paragraph, offset) to (end paragraph, offset), ends in
// either order, then applies the range-end and table rules.
void Select(TDoc& document, std::int32_t startParagraph, std::int32_t startOffset,
            std::uint32_t flags, std::int32_t endOffset, std::int32_t endParagraph);
void SelectRange(TDoc& document, const TDocRange& range, std::uint32_t flags);
void SelectChars(TDoc& document, std::int32_t paragraph, std::int32_t offset, std::uint32_t flags,
                 std::int32_t length);
void SelectWordRange(TDoc& document, const TParSpan& span, std::uint32_t flags);
// The whole current story (or the header or footer being edited).
void SelectAll(TDoc& document);
// Empties the selection; the caret stays.
void Deselect(TDoc& document, std::uint32_t flags = 0);
// The selection becomes everything else of the current story.
void InvertSelection(TDoc& document);
// The fragments collected for adding another: the selection cut at cells.
void SnapshotSelection(TDoc& document);
// The anchor and the caret go to the first range's start.
void CollapseToSelStart(TDoc& document);
// The anchor moves to the nearer end of the range holding it (a tie to the
// start), or to the first range's start when no range holds it.
void SnapAnchorToSelection(TDoc& document);
// Refreshes what depends on the selection: selected and anchored shapes,
// the companion fragment with collapsed text, and the paragraph and
// character formats shown for the selection or the caret.
void SelectionChanged(TDoc& document);

// The range-end rules: ends within the document (else both at its start),
// in order; a start after a paragraph's mark begins the next paragraph (in
// a table only within its cell); an end at a paragraph's start ends the
// paragraph before (with `keepTableEnds`, not in a table).
void NormalizeRangeEnds(const TDoc& document, TDocRange& range, bool keepTableEnds);
// Sorts and merges the ranges (neighbours in tables only by the cell and
// row rules) and widens a cell's end mark to the cell.
void NormalizeSelection(TDoc& document, TCompoundFragment& fragment);
// Applies the table rules to each selected range, then normalises.
void AdjustSelectionToCells(TDoc& document);
bool SameFragments(TDoc& document, const TCompoundFragment& a, const TCompoundFragment& b);
// Widens ranges that end a heading over the collapsed text after it; true
// when one changed.
bool IncludeCollapsedText(TDoc& document, TCompoundFragment& fragment);
// Removes text hidden under collapsed headings.
void ExcludeCollapsed(TDoc& document, TCompoundFragment& fragment);
// Cuts ranges at cell boundaries.
void SplitAtCells(TDoc& document, TCompoundFragment& fragment);
// The fragment becomes everything of the range that it did not cover.
void ComplementFragment(TDoc& document, TCompoundFragment& fragment, const TDocRange& range);
// Forgets the shape whose outline was edited once it is no longer selected
// or no longer wraps tightly or through.
void CheckEditedShape(TDoc& document);

}  // namespace qm
