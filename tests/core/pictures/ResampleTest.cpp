// Mitchell-Netravali resampling: the filter's own numbers at the edges, flat
// pictures staying flat at any scale, and the sharpening finish; the sizes
// large pictures decode at and the box reduction that makes them.
#include "core/pictures/Resample.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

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

std::vector<std::uint8_t> FirstRow(const TBitmap& bitmap) {
  std::vector<std::uint8_t> row;
  for (std::int32_t x = 0; x < bitmap.Width(); ++x) row.push_back(bitmap.Row(0)[3 * x + 1]);
  return row;
}

TEST(ResampleTest, TwoPixelsToThreeShowTheFilterAndTheEdges) {
  // Weights 8/9 at distance 0 and 1/18 at 1: the left edge mirrors, the
  // right edge repeats, and nothing is exactly interpolated.
  const TBitmap scaled = ResizeBitmap(Grey24({{0, 255}}), 3, 1, false);
  EXPECT_EQ(FirstRow(scaled), (std::vector<std::uint8_t>{28, 119, 241}));
  EXPECT_FLOAT_EQ(MitchellFilter(0.0f), 8.0f / 9.0f);
  EXPECT_FLOAT_EQ(MitchellFilter(-1.0f), 1.0f / 18.0f);
  EXPECT_EQ(MitchellFilter(2.0f), 0.0f);
}

TEST(ResampleTest, FlatPicturesStayFlatAtAnyScale) {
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

TEST(DecodedSizeTest, PicturesBeyondTheLimitShrinkByOneFactorToWithinIt) {
  const TDecodeLimit limit{8192, 4096 * 4096};
  const struct {
    std::int64_t width, height;
    std::int32_t decodedWidth, decodedHeight;
  } cases[] = {
      {640, 480, 640, 480},              // within: whole
      {8192, 2048, 8192, 2048},          // at both bounds
      {1, 100'000'000, 1, 8192},         // a side too long; the other stays 1
      {100'000'000, 1, 8192, 1},
      {10'000, 10'000, 4096, 4096},      // too many pixels
      {20'000, 500, 8192, 204},          // the side is the tighter bound
      {16'000, 4'000, 8192, 2048},
  };
  for (const auto& c : cases) {
    const TPixelSize size = DecodedSize(c.width, c.height, limit);
    EXPECT_EQ(size.width, c.decodedWidth) << c.width << " x " << c.height;
    EXPECT_EQ(size.height, c.decodedHeight) << c.width << " x " << c.height;
    EXPECT_LE(std::int64_t{size.width} * size.height, limit.maxPixels);
  }
  const TPixelSize whole = DecodedSize(70'000, 70'000, {});
  EXPECT_EQ(whole.width, 70'000) << "no limit keeps every picture whole";
}

TEST(DecodedSizeTest, TheReductionAveragesTheSourcePixelsEachTargetPixelCovers) {
  // 5 x 3 to 2 x 2: columns 0-2 and 3-4, rows 0-1 and 2.
  const std::uint8_t source[3][5] = {{0, 10, 20, 100, 200}, {30, 40, 50, 100, 201}, {7, 8, 9, 0, 2}};
  TBitmap target;
  TBoxReducer reducer;
  ASSERT_TRUE(reducer.Start(target, {2, 2}, 5, 3));
  for (std::int64_t y = 0; y < 3; ++y) {
    reducer.BeginRow(y);
    for (const std::uint8_t value : source[y])
      reducer.Put(value, value, static_cast<std::uint8_t>(255 - value));
  }
  reducer.Finish();
  const std::uint32_t expected[2][2] = {{25, 150}, {8, 1}};  // (0+10+20+30+40+50)/6, ...
  for (std::int32_t y = 0; y < 2; ++y) {
    for (std::int32_t x = 0; x < 2; ++x) {
      const std::uint32_t v = expected[y][x];
      EXPECT_EQ(target.PixelRgb(x, y), RgbOf(255 - v, v, v)) << x << ", " << y;
    }
  }

  // Rows never handed over (data cut short) stay black; the rows given are exact.
  TBitmap cut;
  ASSERT_TRUE(reducer.Start(cut, {2, 2}, 5, 3));
  reducer.BeginRow(0);
  for (int x = 0; x < 5; ++x) reducer.Put(90, 90, 90);
  reducer.Finish();
  EXPECT_EQ(cut.PixelRgb(1, 0), RgbOf(90, 90, 90));
  EXPECT_EQ(cut.PixelRgb(1, 1), 0u);
  EXPECT_FALSE(reducer.Start(cut, {6, 2}, 5, 3)) << "a reduction never enlarges";

  // Rows of one colour (the zeros after data cut short) fall in their bands.
  TBitmap uniform;
  ASSERT_TRUE(reducer.Start(uniform, {2, 2}, 5, 3));
  reducer.BeginRow(0);
  for (const std::uint8_t value : source[0]) reducer.Put(value, value, value);
  reducer.PutUniformRows(1, 5, 30, 30, 30);  // past the end: rows 1 and 2 only
  reducer.Finish();
  EXPECT_EQ(uniform.PixelRgb(0, 0), RgbOf(20, 20, 20));  // (0 + 10 + 20 + 3 x 30) / 6
  EXPECT_EQ(uniform.PixelRgb(1, 0), RgbOf(90, 90, 90));  // (100 + 200 + 2 x 30) / 4
  EXPECT_EQ(uniform.PixelRgb(1, 1), RgbOf(30, 30, 30));
}

}  // namespace
}  // namespace qm
