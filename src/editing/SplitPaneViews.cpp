// Split view: the live view state and the inactive pane's saved one change
// places; the inactive pane is painted by showing its state for a moment.
#include "editing/SplitPaneViews.h"

#include <algorithm>

#include "document/Paragraph.h"
#include "editing/HeaderFooterEditing.h"
#include "layout/CaretAndScroll.h"
#include "layout/DocumentPainting.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "layout/ViewModes.h"

namespace qm {

namespace {

TSplitPane LiveState(const TDoc& document) {
  TSplitPane pane;
  pane.selection.Assign(document.Selection);
  pane.caret = document.Caret;
  pane.originX = ViewOf(document).ViewOrigin.x;
  pane.originY = ViewOf(document).ViewOrigin.y;
  pane.zoom = ViewOf(document).Zoom;
  pane.zoomFit = ViewOf(document).ZoomFit;
  pane.viewMode = document.ViewMode;
  return pane;
}

void LeaveHeaderFooterEditing(TDoc& document) {
  if (document.EditedHeaderFooter) ToggleHeaderFooter(document, nullptr, 0, nullptr);
}

// Re-arranges the window for the pane now live (its rectangles follow the
// split state).
void ArrangeWindow(TDoc& document) {
  if (IDocWindow* window = WindowOf(document)) window->Relayout();
}

// The view mode, fit mode and zoom of the pane, laid out for the window's
// present geometry: a mode change, or the wrap-to-window view in a pane of
// another width, lays the text out again.
void ApplyViewSettings(TDoc& document, const TSplitPane& pane) {
  const bool modeChanged = pane.viewMode != document.ViewMode;
  document.ViewMode = pane.viewMode;
  ViewOf(document).ZoomFit = pane.zoomFit;
  if (modeChanged || document.ViewMode == 2) {
    ClearPages(document);
    ClearAllParLines(document);
    document.SetFlag(kFlagPaginationComplete, false);
    document.SetFlag(kFlagLayoutWidthValid, false);
  }
  const TFlagScope keepOrigin(document, kFlagZoomKeepsOrigin);
  SetZoom(document, pane.zoom);
  UpdateViewLayout(document);
}

void ClampPos(const TDoc& document, TDocPos& position, bool rangeEnd) {
  position.paragraph = std::clamp(position.paragraph, 0, document.ParCount() - 1);
  const std::int32_t length = document.Par(position.paragraph).length;
  // A range may take in the paragraph mark; a caret stands before it.
  position.offset = std::clamp(position.offset, 0, std::max(rangeEnd ? length : length - 1, 0));
}

// Darkens the rectangle of an off-screen picture to five sixths.
void DimPicture(ICanvas& canvas, const TBoxRect& rect) {
  const TPixelRows* rows = canvas.Pixels();
  if (!rows) return;
  const TBoxRect box = IntersectRects(rect, {0, 0, rows->width, rows->height});
  for (std::int32_t y = box.top; y < box.bottom; ++y) {
    std::uint32_t* row = rows->Row(y);
    for (std::int32_t x = box.left; x < box.right; ++x) {
      std::uint32_t pixel = row[x];
      std::uint32_t dimmed = pixel & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        dimmed |= (((pixel >> shift) & 0xFFu) * 5 / 6) << shift;
      }
      row[x] = dimmed;
    }
  }
}

}  // namespace

void ClampSplitPane(const TDoc& document, TSplitPane& pane, const TDocPos& fallback) {
  if (document.ParCount() == 0) return;
  if (pane.caret.paragraph >= document.ParCount() || pane.caret.paragraph < 0) {
    pane.caret = fallback;
  }
  ClampPos(document, pane.caret, false);
  if (pane.selection.Count() == 0) ClearFragment(pane.selection);
  for (int i = 0; i < pane.selection.Count(); ++i) {
    ClampPos(document, pane.selection.Range(i).start, true);
    ClampPos(document, pane.selection.Range(i).end, true);
  }
  pane.selection.Normalize();
}

void ToggleSplitMode(TDoc& document, std::uint32_t viewFlags) {
  if (ViewOf(document).PrintPreview) SetPrintPreview(document, false);
  LeaveHeaderFooterEditing(document);
  TDocSplit& split = SplitOf(document);
  split.state.on = !split.state.on;
  split.state.sideBySide = (viewFlags & kViewFlagSplitSideBySide) != 0;
  split.paneStale = true;
  {
    const TFlagScope arranging(document, kFlagPaintingSuspended);
    ArrangeWindow(document);
  }
  if (split.state.on) {
    split.inactive = LiveState(document);
    // The new pane starts at the left edge, level with the live one.
    split.inactive.originX = 0;
  } else {
    split.inactive = TSplitPane{};
    if (document.ViewMode == 2) {
      // The wrap-to-window view breaks its lines to the whole window again.
      const TFlagScope noRefresh(document, kFlagViewRefreshOn, false);
      document.SetFlag(kFlagLayoutWidthValid, false);
      ClearAllParLines(document);
      ClearPages(document);
      TDocPos caret = document.Caret;
      LayOutToPos(document, caret, false);
      document.Caret = caret;
    }
    UpdateViewLayout(document);
    SetCaret(document, document.Caret, 0);
  }
  Repaint(document);
}

void SwapSplitPanes(TDoc& document) {
  TSplitState& state = SplitOf(document).state;
  if (!state.on) return;
  state.ratio = 10000 - state.ratio;
  state.activeIsSecond = !state.activeIsSecond;
  SplitOf(document).paneStale = true;
  ArrangeWindow(document);
  Repaint(document);
}

void SyncSplitView(TDoc& document, std::uint32_t viewFlags) {
  const TDocSplit* split = FindSplit(document);
  if (split && split->state.on && (viewFlags & kViewFlagFollowLinksIntoNextPane) != 0)
    ActivateOtherPane(document, true);
}

void ActivateOtherPane(TDoc& document, bool keepSelection) {
  TDocSplit& split = SplitOf(document);
  if (!split.state.on || split.renderingPane) return;
  LeaveHeaderFooterEditing(document);
  TSplitPane other = split.inactive;
  ClampSplitPane(document, other, document.Caret);
  split.inactive = LiveState(document);
  split.state.activeIsSecond = !split.state.activeIsSecond;
  split.paneStale = true;
  {
    const TFlagScope arranging(document, kFlagPaintingSuspended);
    ArrangeWindow(document);
    ApplyViewSettings(document, other);
  }
  if (!keepSelection) {
    document.Selection.Assign(other.selection);
    TDocPos caret = other.caret;
    LayOutToPos(document, caret, false);
    const TFlagScope keepShapes(document, kFlagKeepShapeSelection);
    SetCaret(document, caret, 0);
  }
  ScrollTo(document, {other.originX, other.originY});
  Repaint(document);
}

void RenderInactivePane(TDoc& document, ICanvas& target, bool dim) {
  TDocSplit& split = SplitOf(document);
  if (!split.state.on || split.renderingPane) return;
  LeaveHeaderFooterEditing(document);
  split.renderingPane = true;
  const TSplitPane live = LiveState(document);
  ClampSplitPane(document, split.inactive, document.Caret);
  // Nothing of this reaches the window: no caret, no scroll bars, no
  // repaint requests; the view only takes the pane's state for the paint.
  document.PushFlagOff(kFlagViewRefreshOn);
  document.PushFlag(kFlagPaintingSuspended);
  document.PushFlag(kFlagScrollBarsFrozen);
  document.PushFlag(kFlagNoRepaintOnZoom);
  document.PushFlag(kFlagKeepShapeSelection);
  document.PushFlag(kFlagKeepFindMatch);
  split.state.activeIsSecond = !split.state.activeIsSecond;
  ArrangeWindow(document);
  ApplyViewSettings(document, split.inactive);
  document.Selection.Assign(split.inactive.selection);
  TDocPos caret = split.inactive.caret;
  LayOutToPos(document, caret, false);
  document.Caret = caret;
  TViewPoint origin{split.inactive.originX, split.inactive.originY};
  ClampViewOrigin(document, origin);
  ViewOf(document).ViewOrigin = origin;
  // What the pane showed after the clamps is what it keeps.
  split.inactive.caret = caret;
  split.inactive.originX = origin.x;
  split.inactive.originY = origin.y;
  split.inactive.zoom = ViewOf(document).Zoom;
  target.SetClipRect(target.Extent());
  Paint(document, &target, nullptr);
  if (dim) DimPicture(target, target.Extent());

  split.state.activeIsSecond = !split.state.activeIsSecond;
  ArrangeWindow(document);
  ApplyViewSettings(document, live);
  document.Selection.Assign(live.selection);
  document.Caret = live.caret;
  TDocPos liveCaret = live.caret;
  LayOutToPos(document, liveCaret, false);
  ViewOf(document).ViewOrigin = {live.originX, live.originY};
  document.PopFlags(6);
  split.renderingPane = false;
  split.paneStale = false;
}

}  // namespace qm
