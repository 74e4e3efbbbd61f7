// Winding-rule polygon scan conversion into bands.
#include "layout/PolygonBands.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qm {
namespace {

// Where a row meets an edge of the polygon: +1 for an edge running down, -1 for one running up.
struct TCrossing {
  double x;
  int winding;
};

// The spans of one pixel row, sampled on the row's top line: an edge counts
// from its upper end (inclusive) to its lower end (exclusive), and a span
// covers the pixels from the first whole one right of its left crossing.
std::vector<std::pair<std::int32_t, std::int32_t>> RowSpans(const std::vector<TBoxPoint>& polygon,
                                                            std::int32_t row) {
  const double y = row;
  std::vector<TCrossing> crossings;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TBoxPoint a = polygon[i];
    // The index wraps round, so the last point joins the first and the polygon need not repeat it.
    const TBoxPoint b = polygon[(i + 1) % n];
    // Level edges bound no row, and would make the division below one by zero.
    if (a.y == b.y) continue;
    const bool down = a.y < b.y;
    const double top = down ? a.y : b.y;
    const double bottom = down ? b.y : a.y;
    // Leaving out the lower end makes a corner between two edges running the same way count once;
    // counted twice, it would upset the winding.
    if (y < top || y >= bottom) continue;
    // For an edge from (0,0) to (10,4), row 1 crosses at 2.5.
    const double x = a.x + (y - a.y) * double(b.x - a.x) / double(b.y - a.y);
    crossings.push_back({x, down ? 1 : -1});
  }
  std::sort(crossings.begin(), crossings.end(),
            [](const TCrossing& l, const TCrossing& r) { return l.x < r.x; });
  std::vector<std::pair<std::int32_t, std::int32_t>> spans;
  int winding = 0;
  double start = 0;
  for (const TCrossing& crossing : crossings) {
    const int before = winding;
    winding += crossing.winding;
    // A span opens when the winding leaves 0 and closes when it returns, so areas the polygon
    // covers twice in the same direction stay filled.
    if (before == 0 && winding != 0) start = crossing.x;
    if (before != 0 && winding == 0) {
      const auto left = static_cast<std::int32_t>(std::ceil(start));
      const auto right = static_cast<std::int32_t>(std::ceil(crossing.x));
      // A span holding no whole pixel is dropped: crossings at 2.2 and 2.8 both round up to 3.
      if (right <= left) continue;
      // Spans that touch become one: 0 to 5 and 5 to 9 give 0 to 9. Equal areas thus have equal
      // span lists, which WindingBands compares.
      if (!spans.empty() && spans.back().second >= left) {
        spans.back().second = std::max(spans.back().second, right);
      } else {
        spans.emplace_back(left, right);
      }
    }
  }
  return spans;
}

}  // namespace

std::vector<TBoxRect> WindingBands(const std::vector<TBoxPoint>& polygon) {
  std::vector<TBoxRect> bands;
  if (polygon.size() < 3) return bands;
  const auto [low, high] = std::minmax_element(polygon.begin(), polygon.end(),
                                               [](TBoxPoint a, TBoxPoint b) { return a.y < b.y; });
  std::vector<std::pair<std::int32_t, std::int32_t>> previous;
  std::size_t bandStart = 0;
  // The lowest y is left out because every edge has ended there; a polygon of no height gives no
  // rows.
  for (std::int32_t row = low->y; row < high->y; ++row) {
    auto spans = RowSpans(polygon, row);
    // Same spans as the row above: the rectangles from `bandStart` on, which form the current
    // band, are stretched by a row. A rectangle from (0,0) to (10,4) starts as one row, and rows 1
    // to 3 lengthen it to a height of 4.
    if (!spans.empty() && spans == previous && !bands.empty() && bands.back().bottom == row) {
      for (std::size_t k = bandStart; k < bands.size(); ++k) bands[k].bottom = row + 1;
      continue;
    }
    bandStart = bands.size();
    for (const auto& [left, right] : spans) bands.push_back({left, row, right, row + 1});
    // Also stored for a row without spans, so a gap ends the band even if the same spans return
    // below it.
    previous = std::move(spans);
  }
  return bands;
}

}  // namespace qm
