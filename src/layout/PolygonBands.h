// Winding-rule scan conversion of an integer polygon into y-x banded
// rectangles, the form text wrapping walks line by line.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/Rects.h"

namespace qm {

// The area of the closed polygon (non-zero winding) as rectangles sorted by
// top then left; rectangles of one band share top and bottom, and equal
// neighbouring rows are merged into one band. A pixel row y is covered from
// x where the edges cross the line y + 1/2, rounded to the nearest pixel
// edge.
std::vector<TBoxRect> WindingBands(const std::vector<TBoxPoint>& polygon);

}  // namespace qm
