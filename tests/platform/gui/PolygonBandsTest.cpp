// The layout's own winding-rule scan conversion covers the same pixels as
// Qt's polygon regions, for convex, concave and self-crossing outlines.
#include <gtest/gtest.h>

#include <QPolygon>
#include <QRegion>

#include "layout/PolygonBands.h"

namespace qm {
namespace {

QRegion RegionOfBands(const std::vector<TBoxRect>& bands) {
  QRegion region;
  for (const TBoxRect& r : bands) region += QRect(r.left, r.top, r.Width(), r.Height());
  return region;
}

TEST(PolygonBandsTest, CoversTheSamePixelsAsAWindingQRegion) {
  const std::vector<std::vector<TBoxPoint>> polygons = {
      {{0, 0}, {40, 0}, {40, 30}, {0, 30}},                                        // square
      {{10, 0}, {50, 37}, {0, 23}},                                                // triangle
      {{0, 0}, {30, 0}, {30, 60}, {60, 60}, {60, 0}, {90, 0}, {90, 90}, {0, 90}},  // U
      {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}},          // self-crossing star
      {{0, 0}, {100, 10}, {5, 20}, {95, 30}, {0, 40}},           // zigzag
      {{0, 0}, {60, 0}, {60, 60}, {20, 20}, {40, 20}, {0, 60}},  // crossing loop
  };
  for (std::size_t k = 0; k < polygons.size(); ++k) {
    QPolygon outline;
    for (const TBoxPoint& p : polygons[k]) outline << QPoint(p.x, p.y);
    const QRegion expected(outline, Qt::WindingFill);
    const QRegion ours = RegionOfBands(WindingBands(polygons[k]));
    const QRegion differ = expected.xored(ours);
    std::int64_t area = 0;
    for (const QRect& r : differ) area += std::int64_t{r.width()} * r.height();
    EXPECT_EQ(area, 0) << "polygon " << k << " differs by " << area << " pixels";
  }
}

}  // namespace
}  // namespace qm
