// Rectangles and points in device pixels: what the canvas draws at and what
// layout boxes measure their pixel places in.
#pragma once

#include <cstdint>

namespace qm {

struct TBoxRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  friend bool operator==(const TBoxRect&, const TBoxRect&) = default;
};

struct TBoxPoint {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const TBoxPoint&, const TBoxPoint&) = default;
};

}  // namespace qm
