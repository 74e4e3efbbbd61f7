// Resizing a picture's frame by a handle.
#include "layout/ResizeFrame.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// A handle outside 1 to 8, such as the initial 0, is on no side, so TrackResizeFrame leaves the
// frame alone.
bool LeftSide(std::uint8_t h) { return h == 1 || h == 4 || h == 6; }
bool RightSide(std::uint8_t h) { return h == 3 || h == 5 || h == 8; }
bool TopSide(std::uint8_t h) { return h == 1 || h == 2 || h == 3; }
bool BottomSide(std::uint8_t h) { return h == 6 || h == 7 || h == 8; }
bool Corner(std::uint8_t h) { return h == 1 || h == 3 || h == 6 || h == 8; }

std::int32_t Round(double value) { return static_cast<std::int32_t>(std::lround(value)); }

// value × 100 / whole, rounded as MulDiv rounds.
std::int32_t PercentageOf(std::int32_t value, std::int32_t whole) {
  // 64 bits, since a value above 21,474,836 times 100 overflows 32. Half the divisor is added away
  // from zero: 2 of 3 gives (200 + 1) / 3 = 67. `whole` must be positive, which ResizePercentages
  // checks.
  const std::int64_t scaled = std::int64_t{value} * 100;
  const std::int64_t half = whole / 2;
  return static_cast<std::int32_t>((scaled >= 0 ? scaled + half : scaled - half) / whole);
}

}  // namespace

std::optional<double> PictureAspectRatio(std::int32_t naturalWidth, std::int32_t naturalHeight,
                                         std::int32_t scaleX, std::int32_t scaleY) {
  if (naturalWidth <= 0 || naturalHeight <= 0 || scaleX <= 0 || scaleY <= 0) return std::nullopt;
  // A natural size of 2000 by 1000 at scales of 50 and 100 percent gives 100000 / 100000 = 1.
  return (static_cast<double>(naturalWidth) * scaleX) /
         (static_cast<double>(naturalHeight) * scaleY);
}

void TrackResizeFrame(TResizeFrame& resize, TBoxPoint point, std::optional<double> ratio) {
  TBoxRect& f = resize.frame;
  const std::uint8_t h = resize.handle;
  if (LeftSide(h)) {
    // The opposite edge is restored first because the limits are measured from it. With the right
    // edge at 200 and widths of 1 to 150, a pointer at 20 is held at 50. The clamp needs each
    // minimum to be no larger than its maximum.
    f.right = resize.fixedRight;
    f.left = std::clamp(point.x, f.right - resize.maxWidth, f.right - resize.minWidth);
  }
  if (RightSide(h)) {
    f.left = resize.fixedLeft;
    f.right = std::clamp(point.x, f.left + resize.minWidth, f.left + resize.maxWidth);
  }
  if (TopSide(h)) {
    f.bottom = resize.fixedBottom;
    f.top = std::clamp(point.y, f.bottom - resize.maxHeight, f.bottom - resize.minHeight);
  }
  if (BottomSide(h)) {
    f.top = resize.fixedTop;
    f.bottom = std::clamp(point.y, f.top + resize.minHeight, f.top + resize.maxHeight);
  }
  // Side handles change one dimension and ignore the ratio.
  if (!Corner(h) || !ratio || *ratio <= 0) return;
  const std::int32_t width = f.right - f.left;
  const std::int32_t height = f.bottom - f.top;
  // The side that is too short grows and the other stays, so the frame never shrinks to fit the
  // ratio. At ratio 2, 100 by 80 becomes 160 by 80, and 300 by 100 becomes 300 by 150.
  if (width < height * *ratio) {
    const std::int32_t wanted = Round(height * *ratio);
    // The left handles grow leftwards, so the fixed right edge stays put.
    if (h == 1 || h == 6) {
      f.left = f.right - wanted;
    } else {
      f.right = f.left + wanted;
    }
  } else if (width > height * *ratio) {
    const std::int32_t wanted = Round(width / *ratio);
    // The top handles grow upwards from the fixed bottom edge.
    if (h == 1 || h == 3) {
      f.top = f.bottom - wanted;
    } else {
      f.bottom = f.top + wanted;
    }
  }
}

std::optional<std::pair<std::int32_t, std::int32_t>> ResizePercentages(std::int32_t width,
                                                                       std::int32_t height,
                                                                       std::int32_t naturalWidth,
                                                                       std::int32_t naturalHeight) {
  if (naturalWidth <= 0 || naturalHeight <= 0) return std::nullopt;
  // The two sides are rounded separately, so a frame with locked proportions can still give
  // percentages that differ slightly.
  return std::make_pair(PercentageOf(width, naturalWidth), PercentageOf(height, naturalHeight));
}

}  // namespace qm
