// Mitchell-Netravali resampling: the filter's own numbers at the edges, flat
// pictures staying flat at any scale, and the sharpening finish.
#include "core/Resample.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

// Builds small grey bitmaps in memory, scales them and compares the resulting bytes with fixed
// numbers. Grey24 writes each grey value to three bytes and takes the width from the first row, so
// the list must not be empty and no later row may be longer. FirstRow goes the other way, reading
// row 0 back as one value per pixel.
TBitmap Grey24(const std::vector<std::vector<std::uint8_t>>& rows) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(static_cast<std::int32_t>(rows[0].size()),
                            static_cast<std::int32_t>(rows.size()), 24));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      std::fill_n(bitmap.Row(static_cast<std::int32_t>(y)) + 3 * x, 3, rows[y][x]);
    }
  }
  return bitmap;
}

// Takes the middle of the three bytes, which stands for the whole pixel only while the picture is
// grey.
std::vector<std::uint8_t> FirstRow(const TBitmap& bitmap) {
  std::vector<std::uint8_t> row;
  for (std::int32_t x = 0; x < bitmap.Width(); ++x) row.push_back(bitmap.Row(0)[3 * x + 1]);
  return row;
}

TEST(ResampleTest, TwoPixelsToThreeShowTheFilterAndTheEdges) {
  // Weights 8/9 at distance 0 and 1/18 at 1: the left edge mirrors, the
  // right edge repeats, and nothing is exactly interpolated.
  const TBitmap scaled = ResizeBitmap(Grey24({{0, 255}}), 3, 1, false);
  // The output pixels fall on source positions 0, 0.5 and 1. The first is 255 * (1/18 + 1/18) =
  // 28.3, the last 255 * (8/9 + 1/18) = 240.8. The middle uses 0.535 at distance 0.5 and -0.035 at
  // 1.5: 255 * (0.535 - 2 * 0.035) = 118.6.
  EXPECT_EQ(FirstRow(scaled), (std::vector<std::uint8_t>{28, 119, 241}));
  EXPECT_FLOAT_EQ(MitchellFilter(0.0f), 8.0f / 9.0f);
  EXPECT_FLOAT_EQ(MitchellFilter(-1.0f), 1.0f / 18.0f);
  EXPECT_EQ(MitchellFilter(2.0f), 0.0f);
}

TEST(ResampleTest, FlatPicturesStayFlatAtAnyScale) {
  // The cases mix directions: 100x20 to 50x9 shrinks both sides, while 33x5 to 4x40 shrinks one
  // and enlarges the other.
  const struct {
    std::int32_t fromWidth, fromHeight, toWidth, toHeight;
  } cases[] = {{1, 1, 10, 1}, {1, 3, 10, 7}, {100, 20, 50, 9}, {7, 7, 30, 2}, {33, 5, 4, 40}};
  for (const auto& c : cases) {
    const TBitmap flat = Grey24(std::vector<std::vector<std::uint8_t>>(
        static_cast<std::size_t>(c.fromHeight),
        std::vector<std::uint8_t>(static_cast<std::size_t>(c.fromWidth), 77)));
    const TBitmap scaled = ResizeBitmap(flat, c.toWidth, c.toHeight, false);
    ASSERT_EQ(scaled.Width(), c.toWidth);
    for (std::int32_t y = 0; y < c.toHeight; ++y) {
      for (std::int32_t x = 0; x < c.toWidth; ++x) {
        EXPECT_NEAR(static_cast<int>(scaled.PixelRgb(x, y) & 0xFF), 77, 1)
            << c.fromWidth << "x" << c.fromHeight << " to " << c.toWidth << "x" << c.toHeight
            << " at " << x << "," << y;
      }
    }
  }
}

TEST(ResampleTest, SharpeningWhitensNearWhiteAndLeavesFlatAreas) {
  TBitmap flat = Grey24({{90, 90, 90, 90}, {90, 90, 90, 90}, {90, 90, 90, 90}});
  // The copy only lends its size and depth; the loop overwrites every pixel.
  TBitmap nearWhite = flat;
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 4; ++x) {
      std::uint8_t* pixel = nearWhite.Row(y) + 3 * x;
      pixel[0] = 251, pixel[1] = 252, pixel[2] = 253;
    }
  }
  TBitmap destination;
  ASSERT_TRUE(destination.Create(4, 3, 24));
  ResampleBitmap(flat, destination, true);
  EXPECT_EQ(destination, flat) << "the kernel's weights sum to 16";
  ResampleBitmap(nearWhite, destination, true);
  EXPECT_EQ(destination.PixelRgb(1, 1), 0xFFFFFFu) << "near white became white first";
  EXPECT_EQ(ResizeBitmap(nearWhite, 4, 3, true), nearWhite) << "the same size is a copy";
}

}  // namespace
}  // namespace qm
