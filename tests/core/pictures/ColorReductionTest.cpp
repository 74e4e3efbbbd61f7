// Colour reduction: exact palettes, the octree quantizer with its dithering
// (a golden), the quarter turn, lightening, the metafile stand-in and the
// front-coded lists.
#include "core/pictures/ColorReduction.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// Small bitmaps, mostly computed pixel by pixel from a function of x and y, go through the colour
// reduction calls, and the resulting palettes, indices and colours are compared with values worked
// out by hand or with a recorded golden. Colours are written as 0xRRGGBB throughout. The metafile
// and list tests build their input as raw bytes instead, and the last test checks how a picture is
// cropped to its content.
TBitmap Colours24(std::int32_t width, std::int32_t height,
                  const std::function<std::uint32_t(std::int32_t, std::int32_t)>& rgb) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(width, height, 24));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t value = rgb(x, y);
      std::uint8_t* pixel = bitmap.Row(y) + 3 * x;
      // A 24-bit row holds blue first, then green, then red, so the lowest byte of 0xRRGGBB goes
      // first.
      pixel[0] = static_cast<std::uint8_t>(value);
      pixel[1] = static_cast<std::uint8_t>(value >> 8);
      pixel[2] = static_cast<std::uint8_t>(value >> 16);
    }
  }
  return bitmap;
}

TEST(ColorReductionTest, ExactPalettes) {
  TBitmap two =
      Colours24(3, 2, [](std::int32_t x, std::int32_t) { return x ? 0x102030u : 0xFF0000u; });
  ReduceToPalette(two);
  EXPECT_EQ(two.BitsPerPixel(), 1);
  EXPECT_EQ(two.PaletteRgb(0), 0x102030u) << "the lower value first";
  EXPECT_EQ(two.PixelRgb(0, 1), 0xFF0000u);

  // 300 different values are more than the 256 an 8-bit palette can hold.
  TBitmap many =
      Colours24(300, 1, [](std::int32_t x, std::int32_t) { return static_cast<std::uint32_t>(x); });
  ReduceToPalette(many);
  EXPECT_EQ(many.BitsPerPixel(), 24) << "300 colours stay true colour";

  TBitmap five = Colours24(
      5, 1, [](std::int32_t x, std::int32_t) { return 0x808080u + static_cast<std::uint32_t>(x); });
  ReduceToPalette(five, true);
  EXPECT_EQ(five.BitsPerPixel(), 8) << "for export, padded to 17 colours";
  // Twelve filler colours, 0 to 11, join the five real ones to make 17, one more than 4 bits can
  // index, which forces 8 bits. The palette is sorted by value, so the real colours start at entry
  // 12.
  EXPECT_EQ(five.PaletteRgb(0), 0u);
  EXPECT_EQ(five.PaletteRgb(11), 11u);
  EXPECT_EQ(five.PaletteRgb(12), 0x808080u);
  EXPECT_EQ(five.PixelRgb(4, 0), 0x808084u);
}

TEST(ColorReductionTest, QuantizingKeepsFewColoursAndDithersMany) {
  // 200 colours, apart in every channel's top five bits: all kept, each pixel
  // on its own entry, so no error is left to spread.
  TBitmap fewColours = Colours24(20, 10, [](std::int32_t x, std::int32_t y) {
    return RgbOf(static_cast<std::uint32_t>(x * 8), static_cast<std::uint32_t>(y * 8),
                 static_cast<std::uint32_t>((x + y) * 8));
  });
  // The second argument sets the size of the palette: 7 gives 256 entries, 5 gives 64 and 0 gives
  // black and white. The table has its full 256 entries although the picture has 200 colours.
  const TBitmap kept = QuantizeBitmap(fewColours, 7);
  EXPECT_EQ(kept.Palette().size(), 256u);
  for (std::int32_t y = 0; y < 10; ++y) {
    for (std::int32_t x = 0; x < 20; ++x) EXPECT_EQ(kept.PixelRgb(x, y), fewColours.PixelRgb(x, y));
  }
  const TBitmap blackWhite = QuantizeBitmap(fewColours, 0);
  EXPECT_EQ(blackWhite.Palette().size(), 2u);
  EXPECT_EQ(blackWhite.PixelRgb(19, 9), 0xFFFFFFu);
  EXPECT_EQ(blackWhite.PixelRgb(0, 0), 0u);

  // 96 colours into 64 entries: the octree merges, Sierra diffusion walks
  // the rows in both directions.
  const TBitmap gradient = Colours24(24, 4, [](std::int32_t x, std::int32_t y) {
    // The factors keep each channel within a byte: at most 23 * 11 = 253 and 3 * 60 + 23 * 3 =
    // 249, and at least 255 - 230 = 25.
    return RgbOf(static_cast<std::uint32_t>(x * 11), static_cast<std::uint32_t>(y * 60 + x * 3),
                 static_cast<std::uint32_t>(255 - x * 10));
  });
  const TBitmap dithered = QuantizeBitmap(gradient, 5);
  std::string indices;
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 24; ++x)
      indices += std::to_string(dithered.PixelIndex(x, y)) + " ";
    indices += "/ ";
  }
  // Palette indices row by row, "/" closing each row. A change in how the octree merges, how the
  // palette is ordered or how the error is rounded shows up here, even where the picture would
  // look the same.
  EXPECT_EQ(indices,
            "0 0 0 3 2 2 12 8 8 10 9 11 44 30 30 32 31 31 38 38 36 37 41 40 / "
            "1 1 4 7 6 6 16 13 13 15 14 14 45 33 33 35 34 34 43 43 39 42 42 54 / "
            "5 5 5 19 18 18 25 22 22 24 23 23 62 46 47 49 48 48 57 57 53 56 56 55 / "
            "17 17 20 20 21 21 29 26 26 28 27 27 63 50 50 52 51 51 61 61 58 60 60 59 / ");
}

TEST(ColorReductionTest, QuarterTurnAndLightening) {
  TBitmap bitmap = Colours24(3, 2, [](std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>(y * 3 + x + 1);
  });
  // The turn is counter-clockwise: the pixel at (x, y) goes to (y, 2 - x). So 1 moves from (0, 0)
  // to (0, 2), and 6 from (2, 1) to (1, 0).
  RotateBitmap90(bitmap);
  ASSERT_EQ(bitmap.Width(), 2);
  ASSERT_EQ(bitmap.Height(), 3);
  EXPECT_EQ(bitmap.PixelRgb(0, 2), 1u) << "the top-left pixel ends bottom left";
  EXPECT_EQ(bitmap.PixelRgb(1, 0), 6u);

  // The factor counts in tenths: black goes to 255 * 7 / 10 = 178, rounded down, and with the
  // factor 5 further down to 127, which is 0x7F.
  EXPECT_EQ(LightenColor(0), 0xB2B2B2u) << "black lightened is 178";
  EXPECT_EQ(LightenChannel(255), 255);
  TBitmap black = Colours24(1, 1, [](std::int32_t, std::int32_t) { return 0u; });
  LightenBitmap(black, 5);
  EXPECT_EQ(black.PixelRgb(0, 0), 0x7F7F7Fu);
  EXPECT_EQ(LightenFactor(), 7) << "the factor given applies to that call only";
}

TEST(ColorReductionTest, MetafileStandIns) {
  // An enhanced metafile whose frame is 2540 x 1270 hundredths of a
  // millimetre on a device of 96 pixels per 25.4 mm: one inch by half an inch.
  std::vector<std::uint8_t> emf(88, 0);
  // Writes a 32-bit number in little-endian order, as metafile headers store it.
  const auto put = [&](std::size_t at, std::int32_t value) {
    for (int k = 0; k < 4; ++k)
      emf[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
  };
  put(0, 1);
  put(32, 2540);
  put(36, 1270);
  put(40, 0x464D4520);
  // The device size in pixels, followed by its size in millimetres. The expected width follows
  // from 2540 * 960 / (254 * 100) = 96, the height from 1270 in the same way.
  put(72, 960);
  put(76, 960);
  put(80, 254);
  put(84, 254);
  EXPECT_EQ(MetafileFrameSize(emf).width, 96);
  EXPECT_EQ(MetafileFrameSize(emf).height, 48);
  TBitmap stand;
  RenderMetafile(emf, stand, {});
  EXPECT_EQ(stand.Width(), 96);
  EXPECT_EQ(stand.BitsPerPixel(), 1) << "two colours: reduced to a palette";
  EXPECT_EQ(stand.PixelRgb(0, 0), kPlaceholderFrameRgb);
  EXPECT_EQ(stand.PixelRgb(50, 20), 0xFFFFFFu);
  // The right edge now equals the left one. The same bitmap is passed again, so its earlier
  // picture must be replaced.
  put(32, 0);
  RenderMetafile(emf, stand, {});
  EXPECT_EQ(stand.Width(), 1) << "a frame 0 wide gives 1 pixel";
}

TEST(ColorReductionTest, FrontCodedLists) {
  // A control byte at the start of a field says how much of the same field in the line before is
  // kept, as its value less 13. So 0x10 keeps 3 letters, "app" + "ly", and 0x0F keeps 2, "fr" +
  // "ame". The literal is split because the "a" of "ame" would otherwise be read as part of the
  // hex escape.
  const std::string text =
      "apple\tfruit\n\x10ly\t\x0F"
      "ame\r\n\x0F"
      "ricot\nbanana\n";
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::vector<std::uint8_t> compressed(size);
  ASSERT_EQ(compress(compressed.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                     static_cast<uLong>(text.size())),
            Z_OK);
  // compress has put the real length into size, so the unused rest of the worst-case buffer is cut
  // off.
  compressed.resize(size);
  EXPECT_EQ(ExpandFrontCodedList(compressed),
            (std::vector<std::string>{"apple\tfruit", "apply\tframe", "apricot", "banana"}));
  // Bytes that are no zlib stream give an empty list.
  EXPECT_TRUE(ExpandFrontCodedList(std::vector<std::uint8_t>{1, 2, 3}).empty());
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(CropToContentTest, KeepsFivePixelsOfBackgroundAroundTheContent) {
  constexpr std::uint32_t kPage = 0xFFFFFFu;
  const auto block = [](std::int32_t x, std::int32_t y) {
    return x >= 40 && x < 50 && y >= 30 && y < 35 ? 0x000080u : kPage;
  };
  const TBitmap picture = Colours24(100, 80, block);
  // The block covers columns 40 to 49 and rows 30 to 34. Five pixels more on each side give 35 to
  // 54 and 25 to 39. When everything is content, the margin is held to the picture's bounds.
  EXPECT_EQ(CropToContent(picture, kPage), (TBitmapRect{35, 25, 54, 39}));
  // Another page colour: everything is content.
  EXPECT_EQ(CropToContent(picture, 0xF0F0F0u), (TBitmapRect{0, 0, 100, 80}));
  // A palette picture is read through its palette.
  TBitmap indexed;
  ASSERT_TRUE(indexed.Create(100, 80, 8));
  // Entry 0 is the page colour and entry 1 the block's 0x000080. Palette entries name red first,
  // unlike the pixel bytes of a 24-bit row.
  indexed.Palette() = {{255, 255, 255, 0}, {0, 0, 128, 0}};
  for (std::int32_t y = 0; y < 80; ++y)
    for (std::int32_t x = 0; x < 100; ++x)
      indexed.SetPixelIndex(x, y, block(x, y) == kPage ? 0 : 1);
  EXPECT_EQ(CropToContent(indexed, kPage), (TBitmapRect{35, 25, 54, 39}));
}

}  // namespace
}  // namespace qm
