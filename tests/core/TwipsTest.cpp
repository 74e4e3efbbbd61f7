/*
 * Checks the conversion of twips to device pixels at a zoom percentage and a resolution, running
 * the 100% rows through the overload without zoom as well.
 */
#include "core/Twips.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Twips, ToPixelsRoundsHalfUpAndTruncatesNegatives) {
  // In the last row 31680 * 500 * 600 is about 9.5 billion, so a product held in 32 bits would
  // overflow.
  const struct {
    std::int32_t twips, zoom, dpi, pixels;
  } cases[] = {
      {1440, 100, 96, 96},      {15, 100, 96, 1},  // exactly half a pixel rounds up
      {14, 100, 96, 1},                            // 0.93
      {7, 100, 96, 0},                             // 0.47
      {-15, 100, 96, -1},                          // negative values truncate toward zero
      {-14, 100, 96, 0},        {-1440, 100, 96, -96},
      {1440, 150, 96, 144},     {10, 50, 96, 0},  // 0.33
      {31680, 500, 600, 66000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TwipsToPixels(c.twips, c.zoom, c.dpi), c.pixels)
        << c.twips << " twips at " << c.zoom << "% and " << c.dpi << " dpi";
    if (c.zoom == 100) {
      EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels);
    }
  }
}

}  // namespace
}  // namespace qm
