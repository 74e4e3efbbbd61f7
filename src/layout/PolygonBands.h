// Winding-rule scan conversion of an integer polygon into y-x banded
// rectangles, the form text wrapping walks line by line.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/Rects.h"

namespace qm {

// The area of the closed polygon (non-zero winding) as rectangles sorted by
// top then left; rectangles of one band share top and bottom, and equal
// neighbouring rows are merged into one band. Row y is sampled on the line
// y: each span runs from the first pixel at or right of its left crossing
// to the first at or right of its right one.
std::vector<TBoxRect> WindingBands(const std::vector<TBoxPoint>& polygon);

}  // namespace qm
