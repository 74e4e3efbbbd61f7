// The frame shown while a picture is resized by one of its eight handles:
// the dragged sides follow the pointer within the size limits, a corner
// keeps the picture's proportions when they are locked, and the size is
// told as percentages of the picture's natural size.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "canvas/Rects.h"

namespace qm {

// Handles: 1 top left, 2 top, 3 top right, 4 left, 5 right, 6 bottom left,
// 7 bottom, 8 bottom right.
struct TResizeFrame {
  TBoxRect frame{};  // view pixels
  std::uint8_t handle = 0;
  // The edges that stay where they are (those opposite the dragged ones).
  std::int32_t fixedLeft = 0, fixedTop = 0, fixedRight = 0, fixedBottom = 0;
  std::int32_t minWidth = 1, maxWidth = 1 << 20;
  std::int32_t minHeight = 1, maxHeight = 1 << 20;
};

// Width over height of a picture of the natural size (twips) at the scales
// (percent); none for a picture with a side of 0, which a damaged file can hold.
std::optional<double> PictureAspectRatio(std::int32_t naturalWidth, std::int32_t naturalHeight,
                                         std::int32_t scaleX, std::int32_t scaleY);
// Moves the dragged sides to the point (view pixels); a corner keeps `ratio`
// when one is given.
void TrackResizeFrame(TResizeFrame& resize, TBoxPoint point, std::optional<double> ratio);
// The frame's size (twips) as percentages of the natural size; none when
// the natural size has a side of 0.
std::optional<std::pair<std::int32_t, std::int32_t>> ResizePercentages(std::int32_t width,
                                                                       std::int32_t height,
                                                                       std::int32_t naturalWidth,
                                                                       std::int32_t naturalHeight);

}  // namespace qm
