// The ranges that commands work on: a paragraph, a story, the main text,
// the header or footer being edited, the story of the caret, the text that
// searching covers and all text; the selection or the caret's paragraph as
// a fragment; and whether the document window is busy with the mouse.
#pragma once

#include <cstdint>

#include "document/Document.h"

namespace qm {

// (paragraph, length − 1) and (paragraph, length); a negative paragraph
// means the one before the position's own.
void MovePosToParLastChar(const TDoc& document, TDocPos& position, std::int32_t paragraph);
void MovePosToParEnd(const TDoc& document, TDocPos& position, std::int32_t paragraph);

TDocRange ParRange(const TDoc& document, std::int32_t paragraph);
// (0, 0) to the end of the last paragraph.
TDocRange DocRange(const TDoc& document);
// From the start of the story's first paragraph to the end of its last; an
// empty story gives an empty range where it would begin.
TDocRange StoryRange(const TDoc& document, int story);
TDocRange MainTextRange(const TDoc& document);
// The header or footer being edited (empty when none is).
TDocRange ActiveFieldRange(const TDoc& document);
// The header or footer being edited, else the story of the caret.
TDocRange CurrentStoryRange(const TDoc& document);
// The header or footer being edited, else the main text and the notes.
TDocRange SearchRange(const TDoc& document);
// The header or footer being edited; otherwise one range for each of the
// main text, the footnotes and the endnotes that is not empty.
void AllTextFragment(const TDoc& document, TCompoundFragment& fragment);

// The paragraph cannot be shown: a cell merged into the one above, or text
// under a collapsed heading.
bool IsHiddenPar(TDoc& document, std::int32_t paragraph);
// The nearest paragraph at or before (after) the index that is not hidden;
// -1 (the paragraph count) when there is none.
std::int32_t PrevVisiblePar(TDoc& document, std::int32_t paragraph);
std::int32_t NextVisiblePar(TDoc& document, std::int32_t paragraph);
// Where keys move: the main text and the notes for Ctrl+Home and Ctrl+End
// (kFlagNavigateAllStories), else the current story; up to the end of its
// last paragraph that is not hidden.
TDocRange NavigationRange(TDoc& document);

// A copy of the selection, or the caret's whole paragraph when nothing is
// selected.
TPooledFragment SelectionOrCaretPar(const TDoc& document);
// The first range's start paragraph, else the caret's.
std::int32_t FirstSelectedPar(const TDoc& document);

// The window is busy with the mouse or a ruler drag; the second form does
// not count a mouse selection.
bool IsBusy(const TDoc& document);
bool IsBusyNotSelecting(const TDoc& document);

}  // namespace qm
