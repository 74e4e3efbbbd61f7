// The split view on the document's side: turning it on and off, swapping
// the panes, making the other pane the live one (its saved view state and
// the live one change places) and painting the pane that is not live.
#pragma once

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/SplitPanes.h"

namespace qm {

// Bits of the view flags that the split view reads.
inline constexpr std::uint32_t kViewFlagSplitSideBySide = 0x1000;
inline constexpr std::uint32_t kViewFlagDimInactivePane = 0x2000;
inline constexpr std::uint32_t kViewFlagFollowLinksIntoNextPane = 0x4000;

// Splits the window (the second pane starts as a copy of the live view) or
// joins the panes, keeping the live pane's view. The orientation is taken
// from the view flags when the split starts; print preview and header and
// footer editing end first.
void ToggleSplitMode(TDoc& document, std::uint32_t viewFlags);
// The panes change sides; the live pane keeps its own extent.
void SwapSplitPanes(TDoc& document);
// The inactive pane becomes the live one; with `keepSelection` the
// selection and caret stay (a mouse selection crossing into it), else the
// pane's own come back.
void ActivateOtherPane(TDoc& document, bool keepSelection);
// Before a jump (a followed link, a bookmark): when the view flags ask for
// jumps to land in the next pane, the other pane becomes the live one with
// the selection kept, so the jump leaves the view it started from in place.
void SyncSplitView(TDoc& document, std::uint32_t viewFlags);

// Paints the inactive pane's view into the target (its text area at the
// target's origin, as large as the pane's text area) and leaves the live
// view as it was. The window arranges itself for the inactive pane while
// this runs (its geometry follows `Split.state.activeIsSecond`). With
// `dim` the picture is darkened to five sixths.
void RenderInactivePane(TDoc& document, ICanvas& target, bool dim);

// The inactive pane's saved selection and caret within the document as it
// is now (paragraphs removed meanwhile by other means than text edits);
// `fallback` replaces a caret beyond the last paragraph.
void ClampSplitPane(const TDoc& document, TSplitPane& pane, const TDocPos& fallback);

}  // namespace qm
