// The caret on the screen: laying out up to a position, placing the caret
// and its point on the canvas, and scrolling the caret, a rectangle or a
// range into view by the scrolling modes.
#pragma once

#include <cstdint>

#include "document/Document.h"
#include "layout/Boxes.h"

namespace qm {

// Flags of SetCaret.
enum TSetCaretFlag : std::uint32_t {
  kCaretWithinLine = 0x1,  // a move within the line: the refresh may be skipped
  kCaretMayStayAfterObject = 0x2,
  kCaretCollapseSelection = 0x4,
  kCaretNoRefresh = 0x8,  // no redraw, no scrolling
  kCaretStampTime = 0x10,
};

// Margin modes of ScrollToCaret and ScrollToPos.
enum TScrollMargin : int {
  kScrollDefault = 0,
  kScrollOrdinary = 1,
  kScrollCaretAtTop = 2,
  kScrollWithContext = 3,  // extra horizontal context
  kScrollTwoLinesAround = 4,
  kScrollLinesAbove = 5,  // up to six caret heights above
  kScrollLinesBelow = 6,  // up to six caret heights below
  kScrollCaretAtBottom = 7,
};

// Lays out pages in doubling batches until the position's paragraph is
// placed (or pagination is complete), then stores the index of the line
// holding the position in its line hint and that line's page in its page
// hint. Ends for a paragraph that is never placed.
void LayOutToPos(TDoc& document, TDocPos& position, bool preferLineEnd);

// Puts the caret at the position (flags of TSetCaretFlag).
void SetCaret(TDoc& document, const TDocPos& position, std::uint32_t flags);
// Recomputes the caret point from the caret's laid-out line.
void UpdateCaretPoint(TDoc& document);
// Computes the caret format and the caret's shape.
void DrawCaret(TDoc& document);
// The caret point widened by 14 pixels on each side and 2 above and below.
TBoxRect CaretRect(TDoc& document);
bool CaretFullyVisible(TDoc& document);

// 0 to 3 (see TViewOptions::scrolling); 3 for a document without a window.
int ScrollMode(TDoc& document);
void ScrollToCaret(TDoc& document, int margin);
// Scrolls so that the rectangle (canvas pixels) shows, with the margin the
// scrolling mode and the margin mode ask for.
void ScrollToPos(TDoc& document, TBoxRect target, int margin);
// Some line of the range shows in the window (pages are laid out up to the
// page after the last visible one first).
bool IsRangeVisible(TDoc& document, const TDocRange& range);

}  // namespace qm
