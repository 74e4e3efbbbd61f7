// A region of device pixels: a union of rectangles kept as disjoint
// rectangles, so that each pixel is visited once when the region is filled,
// blended or copied.
#pragma once

#include <span>
#include <vector>

#include "layout/Boxes.h"

namespace qm {

class TPixelRegion {
 public:
  bool IsEmpty() const { return rects_.empty(); }
  void Clear() { rects_.clear(); }
  void Include(const TBoxRect& rect);
  void Exclude(const TBoxRect& rect);
  bool Meets(const TBoxRect& rect) const;
  bool Contains(std::int32_t x, std::int32_t y) const;
  // The smallest rectangle holding the region; empty for an empty region.
  TBoxRect Bounds() const;
  // Disjoint rectangles whose union is the region.
  std::span<const TBoxRect> Rects() const { return rects_; }

 private:
  std::vector<TBoxRect> rects_;
};

}  // namespace qm
