// The anchor mark: a small anchor drawn beside the first line, on the page,
// of the paragraph that anchors the selected floating shapes; dragging it
// moves their anchor to the paragraph of the line the mouse points at.
#pragma once

#include <cstdint>

#include "canvas/Rects.h"

namespace qm {

class ICanvas;
class TDoc;
class TPage;
struct TLine;

// While the anchor mark is dragged: the document, and the page, paragraph
// and offset the anchor would move to. There is one mouse, so one drag at
// most; `document` is none outside a drag.
struct TAnchorDrag {
  const TDoc* document = nullptr;
  std::int32_t page = -1;
  std::int32_t paragraph = -1;
  std::int32_t offset = 0;
};
TAnchorDrag& AnchorDrag();

// The mark's size in pixels at 96 DPI, scaled with the screen as the other
// marks of the page are.
inline constexpr std::int32_t kAnchorMarkWidth = 14;
inline constexpr std::int32_t kAnchorMarkHeight = 15;

// Places the mark for the page (canvas pixels) and answers whether the
// page shows it: every selected shape must stand on the page and anchor in
// one paragraph, or an anchor drag be over it.
bool UpdateAnchorMark(TPage& page, TBoxRect& rect);

// Draws the mark by inverting the anchor's parts inside the rectangle.
void PaintAnchorMark(ICanvas& canvas, const TBoxRect& rect);

// The line of the story on the page a point (canvas pixels) points at when
// something is dropped there: the nearest line whose top lies above the
// point, measured at the right end of its text area; the lines of the box
// under the point first. `anchorDrag` makes a line above win over one whose
// top is level with the point. None when the page holds no such line.
TLine* NearestLineAbove(TPage& page, int story, TBoxPoint point, bool anchorDrag);

// The pixel width of the line's list label at the zoom; 0 without one.
std::int32_t ListLabelPixelWidth(const TDoc& document, const TLine& line);

}  // namespace qm
