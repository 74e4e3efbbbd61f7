// The caret on the screen: laying out up to a position, placing the caret
// and its point on the canvas with the caret font, drawing its shape into
// the window's caret, and scrolling the caret, a rectangle or a range into
// view by the scrolling modes; with the centred Spotlight following it.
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

// Lays out pages in doubling batches (2, 4, 8 ...) from the end of the
// layout until the position's paragraph is placed (or pagination is
// complete), first showing a collapsed heading's body that hides it; then
// stores the index of the line holding the position in its line hint and
// that line's page in its page hint. Ends for a paragraph that is never placed.
void LayOutToPos(TDoc& document, TDocPos& position, bool preferLineEnd);

// (paragraph, its length).
TDocPos ParEndPos(const TDoc& document, std::int32_t paragraph);
// One character back; at a paragraph's start the last character of the
// paragraph before (before its mark). False, unmoved, at the document's start.
bool PrevCharPos(const TDoc& document, TDocPos& position);

// Puts the caret at the position (flags of TSetCaretFlag).
void SetCaret(TDoc& document, const TDocPos& position, std::uint32_t flags);
// Recomputes the caret point from the caret's laid-out line and the caret
// font: its top stands the font's ascent above the line's baseline (moved
// for raised and lowered text).
void UpdateCaretPoint(TDoc& document);
// Computes the caret format, selects its font and draws the caret's shape.
void DrawCaret(TDoc& document);
// Draws the caret picture inverted at the caret, straight onto the window;
// a second call removes it (the place a drag would drop at).
void InvertDragCaret(TDoc& document);
// Places the window's caret at the caret point less the view origin.
void SetSystemCaretPos(TDoc& document);
// The caret point widened by 14 pixels on each side and 2 above and below.
TBoxRect CaretRect(TDoc& document);
bool CaretFullyVisible(TDoc& document);

// 0 to 3 (see TDisplayOptions::scrolling); 3 for a document without a window
// and in print preview.
int ScrollMode(TDoc& document);
void ScrollToCaret(TDoc& document, int margin);
// Scrolls so that the rectangle (canvas pixels) shows, with the margin the
// scrolling mode and the margin mode ask for; with `toolbar` the rectangle
// keeps clear of the auto-hidden toolbar panel.
void ScrollToPos(TDoc& document, TBoxRect target, int margin, bool toolbar = false);
// Shows a one-range selection as a whole, its middle between the positions
// that show its end at the bottom and its start at the top; else the caret.
void CenterSelectionInView(TDoc& document);
// Some line of the range shows in the window (pages are laid out up to the
// page after the last visible one first).
bool IsRangeVisible(TDoc& document, const TDocRange& range);

// ---- The centred Spotlight ----------------------------------------------------------
// The Spotlight is on, centres vertically and is not held off.
bool SpotlightCentring(TDoc& document);
// When centring, asks the next paint to centre the lit band; true when asked.
bool RequestSpotlightRecenter(TDoc& document);
// The lit range differs from the one last painted, or its band was cut.
bool SpotlightRangeChanged(TDoc& document);
// A requested re-centre: the view scrolls vertically so that the lit band's
// middle stands in the middle of the text area. True when the view moved.
bool RecentreSpotlight(TDoc& document);

}  // namespace qm
