/*
 * Adds and removes rectangles by cutting them against each other with AppendDifference. Include
 * cuts the new rectangle by the stored ones and keeps what is left; Exclude cuts the stored ones
 * by the given rectangle. This keeps the list free of overlaps, and the queries simply walk it.
 * Neighbouring pieces are not joined and the list has no particular order.
 */
#include "layout/PixelRegion.h"

#include <algorithm>

#include "canvas/Canvas.h"

namespace qm {
namespace {

// The parts of `rect` outside `hole`, appended to `out`: up to four.
void AppendDifference(const TBoxRect& rect, const TBoxRect& hole, std::vector<TBoxRect>& out) {
  const TBoxRect common = IntersectRects(rect, hole);
  if (IsRectEmpty(common)) {
    out.push_back(rect);
    return;
  }
  // The strips above and below take the full width and the side pieces only the common height, so
  // no corner is covered twice. A 10 by 10 square at 0,0 with the hole 4,4 to 6,6 gives two strips
  // of 10 by 4 and two sides of 4 by 2.
  if (rect.top < common.top) out.push_back({rect.left, rect.top, rect.right, common.top});
  if (common.bottom < rect.bottom) {
    out.push_back({rect.left, common.bottom, rect.right, rect.bottom});
  }
  if (rect.left < common.left) out.push_back({rect.left, common.top, common.left, common.bottom});
  if (common.right < rect.right) {
    out.push_back({common.right, common.top, rect.right, common.bottom});
  }
}

}  // namespace

void TPixelRegion::Include(const TBoxRect& rect) {
  if (IsRectEmpty(rect)) return;
  std::vector<TBoxRect> pieces{rect};
  for (const TBoxRect& existing : rects_) {
    std::vector<TBoxRect> remaining;
    // Each stored rectangle cuts what the earlier ones left over, so the surviving pieces overlap
    // none of them and can be appended unchecked.
    for (const TBoxRect& piece : pieces) AppendDifference(piece, existing, remaining);
    pieces.swap(remaining);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void TPixelRegion::Exclude(const TBoxRect& rect) {
  if (IsRectEmpty(rect)) return;
  std::vector<TBoxRect> remaining;
  for (const TBoxRect& existing : rects_) AppendDifference(existing, rect, remaining);
  rects_.swap(remaining);
}

bool TPixelRegion::Meets(const TBoxRect& rect) const {
  return std::any_of(rects_.begin(), rects_.end(),
                     [&](const TBoxRect& r) { return RectsMeet(r, rect); });
}

bool TPixelRegion::Contains(std::int32_t x, std::int32_t y) const {
  return std::any_of(rects_.begin(), rects_.end(), [&](const TBoxRect& r) {
    // Left and top belong to the rectangle, right and bottom do not, so a pixel on a shared edge
    // lies in just one of two neighbours.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  });
}

TBoxRect TPixelRegion::Bounds() const {
  TBoxRect bounds{};
  for (const TBoxRect& r : rects_) bounds = UnionRects(bounds, r);
  return bounds;
}

}  // namespace qm
