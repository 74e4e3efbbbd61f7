// PNG codec: every colour type and depth that ImageMagick makes decodes as
// Pillow does (over white), our files pass pngcheck, the rules that no
// other decoder shares (2-bit pictures, compositing, gamma, filter choice),
// and pictures beyond a decode limit reduced as they decode.
#include "core/pictures/Png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <span>
#include <string>
#include <vector>

#include "support/ExternalTools.h"
#include "support/PictureOracles.h"

namespace qm {
namespace {

using TBytes = std::vector<std::uint8_t>;
using testing::Quoted;

// The most significant byte goes first, as PNG stores its integers, and the cast drops the bits
// above each byte: 45455 (0xB18F) comes out as 00 00 B1 8F.
void PutBigEndian(TBytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, while the checksum covers the kind and the data but not the
// length, which is why the start is noted only after the length is written. The kind must have at
// least four characters, and exactly four are copied.
void AddChunk(TBytes& png, const char* kind, const TBytes& data) {
  PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), kind, kind + 4);
  png.insert(png.end(), data.begin(), data.end());
  // The checksum is worked out before PutBigEndian grows the vector, so it reads the chunk as it
  // stands, without its own four bytes.
  PutBigEndian(png, static_cast<std::uint32_t>(
                        crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// Tests fill this by position: {4, 1, 2, 0, 0} is 4 x 1 pixels of 2 bits, greyscale, not
// interlaced. A new field in the middle would shift the meaning of these lists.
struct THeader {
  std::uint32_t width = 1, height = 1;
  std::uint8_t depth = 8, colorType = 0, interlace = 0;
};

// A PNG of the header, the extra chunks (before IDAT) and the raw rows, each
// with its filter byte.
TBytes MakePng(const THeader& header, const std::vector<std::pair<const char*, TBytes>>& chunks,
               const TBytes& rows) {
  // Nothing checks that the header, the chunks and the rows agree. Tests use this to build files
  // whose checksums are right but whose contents break a rule.
  TBytes png(std::begin(kPngSignature), std::end(kPngSignature));
  TBytes ihdr;
  PutBigEndian(ihdr, header.width);
  PutBigEndian(ihdr, header.height);
  // The two zeros are the compression and filter methods, for which PNG defines no other value.
  ihdr.insert(ihdr.end(), {header.depth, header.colorType, 0, 0, header.interlace});
  AddChunk(png, "IHDR", ihdr);
  for (const auto& [kind, data] : chunks) AddChunk(png, kind, data);
  // The buffer first takes zlib's worst case. The call to compress then sets size to the bytes
  // really written, and the vector is cut to that before it becomes the IDAT chunk.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  TBytes compressed(size);
  compress(compressed.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  compressed.resize(size);
  AddChunk(png, "IDAT", compressed);
  AddChunk(png, "IEND", {});
  return png;
}

// The output must fit in 1 MiB. Longer data makes uncompress return an error, which fails the
// expectation but lets the test run on.
TBytes Inflate(const TBytes& data) {
  TBytes out(1 << 20);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
  out.resize(size);
  return out;
}

// The inflated IDAT data of a PNG we wrote.
TBytes ImageData(const TBytes& png) {
  TBytes data;
  // The walk starts after the 8 signature bytes. Each step passes the data and 12 bytes more:
  // length, kind and checksum, four each. Lengths are taken as they are, so the input must be a
  // well-formed PNG.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length =
        (std::uint32_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    // The data of all IDAT chunks is joined before inflating, because one zlib stream may be split
    // over several chunks.
    if (std::equal(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                   png.begin() + static_cast<std::ptrdiff_t>(at + 8), "IDAT"))
      data.insert(data.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                  png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    at += 12 + length;
  }
  return Inflate(data);
}

// A failed load is reported without ending the test, and an empty bitmap comes back, so the
// caller's later expectations may fail as well.
TBitmap Decoded(const TBytes& png) {
  TReadResult<TBitmap> bitmap = LoadPng(png);
  EXPECT_TRUE(bitmap) << bitmap.Failure().detail;
  return bitmap ? std::move(*bitmap) : TBitmap();
}

// A 13 x 11 picture whose channels vary along both axes, so every filter
// and every Adam7 pass has work, with two alpha channels to choose from.
constexpr const char* kSource =
    "-size 13x11 xc:black -channel R -fx '(i*19+j*7)%23/22' -channel G -fx '(i*5+j*11)%17/16' "
    "-channel B -fx '(i+j*3)%13/12' +channel -depth 16";
// The alpha takes seven levels from 0 to 1: pixel (1, 0) gets 3 % 7 / 6, or one half.
constexpr const char* kAlpha = "-alpha set -channel A -fx '(i*3+j)%7/6' +channel";
// Each pixel where i + j divides by three is fully transparent and the others are opaque, which
// suits palette files with a transparent entry.
constexpr const char* kBinaryAlpha = "-alpha set -channel A -fx '(i+j)%3>0' +channel";

// The name is also the stem of the file made for the case, so two cases with one name would write
// to the same file.
struct TMadeCase {
  const char* name;
  std::string options;  // ImageMagick's, after the source picture
};

TEST(PngPeersTest, EveryColourTypeAndDepthDecodesAsPillowDoes) {
  if (!testing::HaveProgram("convert"))
    SKIP_WITHOUT_TOOL() << "ImageMagick (imagemagick) is not installed";
  if (testing::PythonWithPillow().empty()) SKIP_WITHOUT_TOOL() << "Pillow (python3-pil) is not installed";
  // Both values are given to ImageMagick explicitly, so that it does not pick a colour type and
  // depth of its own from the pixels.
  const auto type = [](int colorType, int depth) {
    return "-define png:color-type=" + std::to_string(colorType) +
           " -define png:bit-depth=" + std::to_string(depth);
  };
  // The sources: opaque, with graded alpha, with all-or-nothing alpha.
  testing::TTempFolder folder;
  const std::filesystem::path opaque = folder / "opaque.png", graded = folder / "graded.png",
                              binary = folder / "binary.png";
  // The opaque picture has to be finished first, since both alpha pictures are made from it. That
  // is why these three commands run one after the other and the cases below do not.
  ASSERT_TRUE(testing::RunQuietly("convert " + std::string(kSource) + " " + Quoted(opaque)));
  ASSERT_TRUE(
      testing::RunQuietly("convert " + Quoted(opaque) + " " + kAlpha + " " + Quoted(graded)));
  ASSERT_TRUE(
      testing::RunQuietly("convert " + Quoted(opaque) + " " + kBinaryAlpha + " " + Quoted(binary)));
  const std::string grey = "-colorspace gray ";
  const std::string adam7 = " -interlace PNG";
  const std::string alpha = Quoted(graded) + " ", someAlpha = Quoted(binary) + " ";
  const std::string none = Quoted(opaque) + " ";
  const std::vector<TMadeCase> cases = {
      {"grey1", none + grey + type(0, 1)},
      {"grey2", none + grey + type(0, 2)},
      {"grey4", none + grey + type(0, 4)},
      {"grey8", none + grey + type(0, 8)},
      {"grey16", none + grey + type(0, 16)},
      {"grey2-adam7", none + grey + type(0, 2) + adam7},
      {"rgb8", none + type(2, 8)},
      {"rgb16", none + type(2, 16)},
      {"rgb8-adam7", none + type(2, 8) + adam7},
      {"grey-alpha8", alpha + grey + type(4, 8)},
      {"grey-alpha16", alpha + grey + type(4, 16) + adam7},
      {"rgba8", alpha + type(6, 8)},
      {"rgba16", alpha + type(6, 16)},
      {"rgba16-adam7", alpha + type(6, 16) + adam7},
      {"palette8", none + "+dither -colors 40 " + type(3, 8)},
      {"palette2-adam7", none + "+dither -colors 3 " + type(3, 2) + adam7},
      {"palette1", none + "+dither -colors 2 " + type(3, 1)},
      {"palette8-trns", someAlpha + "+dither -colors 12 PNG8:"},
      {"palette4-trns", someAlpha + "+dither -colors 4 -define png:bit-depth=4 PNG8:"},
      {"rgb-gamma", none + "-set gamma 1.0 " + type(2, 8)},
      {"palette-gamma", none + "-set gamma 0.7 -colors 9 " + type(3, 4) + adam7},
  };
  std::vector<std::filesystem::path> files;
  std::string commands;
  // Each command ends in an ampersand, so the conversions run side by side in one shell.
  for (const TMadeCase& made : cases) {
    files.push_back(folder / (std::string(made.name) + ".png"));
    // "PNG8:" ends the options of a palette picture with transparency.
    commands += "convert " + made.options + (made.options.ends_with(':') ? "" : " ") +
                Quoted(files.back()) + " & ";
  }
  // A bare wait does not report whether a background job failed, so the result is not looked at; a
  // conversion that made nothing shows up in the check for each file that follows.
  testing::RunQuietly(commands + "wait");
  for (const auto& file : files) ASSERT_TRUE(std::filesystem::exists(file)) << file;
  // All files go to Pillow in one call. The pictures are matched by index, so cases, files and
  // theirs must keep the same order.
  const auto theirs = testing::DecodeWithPillow(files);
  ASSERT_TRUE(theirs.has_value());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string bytes = testing::ReadFileBytes(files[i]);
    const TBitmap ours = Decoded(TBytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(testing::FirstDifference(testing::RgbOfBitmap(ours), (*theirs)[i]), "")
        << cases[i].name;
  }
}

TEST(PngPeersTest, WrittenFilesPassPngcheckAndReadBack) {
  if (!testing::HaveProgram("pngcheck")) SKIP_WITHOUT_TOOL() << "pngcheck is not installed";
  testing::TTempFolder folder;
  // The width of 37 leaves the last byte of a row partly used at 1 and 4 bits: 37 pixels of 1 bit
  // take 5 bytes, with 5 bits used in the last.
  for (const int bits : {1, 4, 8, 24, 32}) {
    TBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(37, 5, bits));
    if (bitmap.HasPalette()) bitmap.Palette() = GreyRamp(1 << bits);
    for (std::int32_t y = 0; y < 5; ++y) {
      for (std::int32_t x = 0; x < 37; ++x) {
        if (bitmap.HasPalette()) {
          // The remainder keeps the index inside the palette, which has 1 << bits entries.
          bitmap.SetPixelIndex(x, y, static_cast<std::uint32_t>(x * 7 + y) % (1u << bits));
        } else {
          // Here x * bits / 8 is the byte offset of the pixel, 3x or 4x. Only its first two bytes
          // are set; the rest stay as Create left them.
          bitmap.Row(y)[x * bits / 8] = static_cast<std::uint8_t>(x * 5 + y);
          bitmap.Row(y)[x * bits / 8 + 1] = static_cast<std::uint8_t>(y * 40);
        }
      }
    }
    // The copy is needed because SavePng can change the bitmap it is given: a 32-bit one may come
    // back with 24 bits. The file is compared with the pixels as they were before saving.
    const TBitmap original = bitmap;
    const TBytes png = SavePng(bitmap);
    const std::filesystem::path file = folder / ("bits" + std::to_string(bits) + ".png");
    testing::WriteFileBytes(file, std::string(png.begin(), png.end()));
    EXPECT_TRUE(testing::RunQuietly("pngcheck -v " + Quoted(file))) << bits << " bits";
    EXPECT_EQ(testing::FirstDifference(testing::RgbOfBitmap(Decoded(png)),
                                       testing::RgbOfBitmap(original)),
              "")
        << bits << " bits";
  }
}

TEST(PngTest, TwoBitPicturesBecomeFourBitValuesOverARepeatedPalette) {
  // The byte holds the pixels 0, 1, 2 and 3. Each value is doubled up into four bits, which is the
  // same as times 5: binary 10 becomes 1010, or 10.
  const TBitmap grey = Decoded(MakePng({4, 1, 2, 0, 0}, {}, {0, 0b00011011}));
  EXPECT_EQ(grey.BitsPerPixel(), 4);
  EXPECT_EQ((std::vector<std::uint32_t>{grey.PixelIndex(0, 0), grey.PixelIndex(1, 0),
                                        grey.PixelIndex(2, 0), grey.PixelIndex(3, 0)}),
            (std::vector<std::uint32_t>{0, 5, 10, 15}));
  ASSERT_EQ(grey.Palette().size(), 16u);
  // The four greys repeat through the 16 entries, so a doubled value still finds its own grey:
  // index 10 gives 10 % 4 = 2, and 2 * 85 = 170.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(grey.Palette()[i].red, (i % 4) * 85) << i;
}

TEST(PngTest, AlphaIsCompositedOverWhiteAndTrnsAlphaZeroIsWhite) {
  // Red at alpha 128 over white keeps red at 255, while green and blue get the white that shows
  // through: 255 - 128 = 127, or 0x7F.
  const TBitmap rgba = Decoded(MakePng({1, 1, 8, 6, 0}, {}, {0, 255, 0, 0, 128}));
  EXPECT_EQ(rgba.PixelRgb(0, 0), 0xFF7F7Fu);
  // The fourth palette entry is 9, 9, 9 with alpha 0, so white must win over its stored colour.
  // The third has alpha 255 and keeps its 2, 2, 2.
  const TBitmap palette = Decoded(
      MakePng({4, 1, 8, 3, 0},
              {{"PLTE", {0, 0, 0, 1, 1, 1, 2, 2, 2, 9, 9, 9}}, {"tRNS", {255, 255, 255, 0}}},
              {0, 0, 1, 2, 3}));
  EXPECT_EQ(palette.PixelRgb(3, 0), 0xFFFFFFu);
  EXPECT_EQ(palette.PixelRgb(2, 0), 0x020202u);
}

TEST(PngTest, GammaChunks) {
  // A gAMA chunk holds the gamma times 100,000, so 100000 means 1.0.
  const auto gamma = [](std::uint32_t value) {
    TBytes data;
    PutBigEndian(data, value);
    return data;
  };
  const TBytes row{0, 100, 200, 3};
  // Close to 1/2.2 the table is the identity; 0 has no meaning and is ignored
  // rather than dividing by zero; 1.0 brightens the middle tones.
  EXPECT_EQ(Decoded(MakePng({1, 1, 8, 2, 0}, {{"gAMA", gamma(45455)}}, row)).PixelRgb(0, 0),
            0x64C803u);
  EXPECT_EQ(Decoded(MakePng({1, 1, 8, 2, 0}, {{"gAMA", gamma(0)}}, row)).PixelRgb(0, 0), 0x64C803u);
  // With gamma 1.0 each channel is raised to 1/2.2: 100 becomes 255 * (100 / 255)^(1/2.2), about
  // 167 or 0xA7, and likewise 200 becomes 228 and 3 becomes 34.
  EXPECT_EQ(Decoded(MakePng({1, 1, 8, 2, 0}, {{"gAMA", gamma(100000)}}, row)).PixelRgb(0, 0),
            0xA7E422u);
}

TEST(PngTest, DamagedFilesFail) {
  struct TCase {
    const char* name;
    TBytes png;
  };
  const TBytes good = MakePng({1, 1, 8, 0, 0}, {}, {0, 7});
  TBytes cut = good;
  // The signature and IHDR take 33 bytes, so 40 bytes end inside the kind of the IDAT chunk, after
  // its length and three letters.
  cut.resize(40);
  TBytes noSignature = good;
  noSignature[1] = 'p';
  const TCase cases[] = {
      {"truecolour of 4 bits", MakePng({1, 1, 4, 2, 0}, {}, {0, 0})},
      {"palette of 16 bits", MakePng({1, 1, 16, 3, 0}, {{"PLTE", {1, 2, 3}}}, {0, 0, 0})},
      {"unknown colour type", MakePng({1, 1, 8, 5, 0}, {}, {0, 0})},
      {"palette without PLTE", MakePng({1, 1, 8, 3, 0}, {}, {0, 0})},
      {"PLTE of 4 bytes", MakePng({1, 1, 8, 3, 0}, {{"PLTE", {1, 2, 3, 4}}}, {0, 0})},
      {"unknown filter", MakePng({1, 1, 8, 0, 0}, {}, {5, 0})},
      {"over the pixel cap", MakePng({20000, 20000, 8, 0, 0}, {}, {0, 0})},
      {"chunk cut short", cut},
      {"no signature", noSignature},
  };
  for (const TCase& c : cases) {
    const TReadResult<TBitmap> bitmap = LoadPng(c.png);
    ASSERT_FALSE(bitmap) << c.name;
    // The expected failure is picked by the case's name, so renaming the pixel cap case changes
    // what is expected of it.
    EXPECT_EQ(bitmap.Failure().failure, std::string_view(c.name) == "over the pixel cap"
                                            ? TFormatFailure::kTooLarge
                                            : TFormatFailure::kDamaged)
        << c.name;
    EXPECT_FALSE(bitmap.Failure().detail.empty()) << c.name;
  }
}

TEST(PngTest, ShortImageDataLeavesZeroRowsAndOnePixelAdam7Decodes) {
  // The data of two rows of three for a picture of 3 x 3: the last row is 0.
  const TBitmap cut = Decoded(MakePng({3, 3, 8, 0, 0}, {}, {0, 9, 9, 9, 0, 8, 8, 8}));
  EXPECT_EQ(cut.PixelIndex(1, 1), 8u);
  EXPECT_EQ(cut.PixelIndex(1, 2), 0u);
  // With one pixel only the first Adam7 pass has anything in it; the six empty passes have no rows
  // and so no filter bytes.
  const TBitmap one = Decoded(MakePng({1, 1, 8, 2, 1}, {}, {0, 10, 20, 30}));
  EXPECT_EQ(one.PixelRgb(0, 0), 0x0A141Eu);
}

TEST(PngTest, WriterChoosesFiltersAndPaletteLength) {
  TBitmap grey;
  ASSERT_TRUE(grey.Create(10, 1, 8));
  grey.Palette() = GreyRamp(256);
  for (std::int32_t x = 0; x < 10; ++x) grey.SetPixelIndex(x, 0, 9);
  TBitmap flatColour;
  ASSERT_TRUE(flatColour.Create(10, 2, 32));
  for (std::int32_t y = 0; y < 2; ++y) {
    for (std::int32_t x = 0; x < 10; ++x) {
      std::uint8_t* pixel = flatColour.Row(y) + 4 * x;
      pixel[0] = 10, pixel[1] = 20, pixel[2] = 30;
    }
  }
  const TBytes greyPng = SavePng(grey);
  // The first inflated byte is the filter type of the first row.
  EXPECT_EQ(ImageData(greyPng)[0], 0) << "a flat palette row: None";
  const TBytes colourPng = SavePng(flatColour);
  EXPECT_EQ(flatColour.BitsPerPixel(), 24) << "saved as true colour, and stays so";
  const TBytes data = ImageData(colourPng);
  // Sub leaves the first pixel's three bytes and zeros after them. In the first row there is
  // nothing above, so Paeth predicts from the left too and gives the same bytes; the order of
  // trying decides.
  EXPECT_EQ(data[0], 1) << "a flat true-colour row: Sub (Paeth ties and loses by order)";
  // PLTE of an 8-bit bitmap: up to the highest index used (9), so 10 entries.
  EXPECT_EQ(greyPng[8 + 25 + 3], 30);
  // PLTE comes straight after the 8 signature bytes and the 25 of IHDR. Its length fills bytes 33
  // to 36, with the low byte, 10 entries of 3 bytes, at 36, and its kind starts at 37.
  EXPECT_TRUE(std::equal(greyPng.begin() + 37, greyPng.begin() + 41, "PLTE"));
}

// The raw rows of a picture, every byte varying, with filter 0; for an
// interlaced one, the rows of each Adam7 pass.
TBytes VaryingRows(const THeader& header, int channels) {
  // Each pass is first row, first column, row step, column step.
  static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                        {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
  static constexpr int kWhole[1][4] = {{0, 0, 1, 1}};
  const auto passes = header.interlace ? std::span<const int[4]>(kPasses) : std::span<const int[4]>(kWhole);
  TBytes rows;
  std::uint32_t seed = 7;
  for (const auto& pass : passes) {
    // This counts the columns of a pass, rounding up: for a width of 37 and the pass from column 4
    // in steps of 8, (37 - 4 + 7) / 8 = 5, the columns 4, 12, 20, 28 and 36.
    const std::int64_t width = (std::int64_t{header.width} - pass[1] + pass[3] - 1) / pass[3];
    const std::int64_t height = (std::int64_t{header.height} - pass[0] + pass[2] - 1) / pass[2];
    // A pass without pixels must add nothing, not even filter bytes, or the later passes would be
    // read from the wrong place.
    if (width <= 0 || height <= 0) continue;
    const std::size_t bytes = static_cast<std::size_t>((width * header.depth * channels + 7) / 8);
    for (std::int64_t y = 0; y < height; ++y) {
      rows.push_back(0);
      // A generator with a fixed seed gives the same bytes on every run. Its middle bits are used
      // because the low bits of such a generator repeat after a few steps.
      for (std::size_t i = 0; i < bytes; ++i) rows.push_back(static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16));
    }
  }
  return rows;
}

// A picture over the decode limit comes out reduced, as the average of the
// pixels of the whole decode each target pixel covers (interlaced ones, whose
// rows come out of order, as the first of them), whatever its colour type.
TEST(PngTest, PicturesOverTheLimitDecodeReducedToWhatTheirPixelsAverage) {
  TBytes palette, alphas;
  for (int i = 0; i < 256; ++i) {
    palette.insert(palette.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i * 7)});
    alphas.push_back(static_cast<std::uint8_t>(i * 3));
  }
  const struct {
    const char* name;
    THeader header;
    int channels;
    std::vector<std::pair<const char*, TBytes>> chunks;
  } cases[] = {
      {"grey, 1 bit", {37, 23, 1, 0, 0}, 1, {}},
      {"grey, 2 bits", {37, 23, 2, 0, 0}, 1, {}},
      {"palette with alpha", {37, 23, 8, 3, 0}, 1, {{"PLTE", palette}, {"tRNS", alphas}}},
      {"grey and alpha", {37, 23, 8, 4, 0}, 2, {}},
      {"true colour with gamma", {37, 23, 8, 2, 0}, 3, {{"gAMA", {0, 0, 0xAF, 0xC8}}}},
      {"true colour and alpha, 16 bits", {37, 23, 16, 6, 0}, 4, {}},
      {"interlaced true colour", {37, 23, 8, 2, 1}, 3, {}},
  };
  // The longer side comes down to 10 and the other follows, rounded down: 23 * 10 / 37 is 6.2, so
  // 6 rows.
  const TDecodeLimit limit{10, 1000};
  for (const auto& c : cases) {
    const TBytes png = MakePng(c.header, c.chunks, VaryingRows(c.header, c.channels));
    const TBitmap whole = Decoded(png);
    const TReadResult<TBitmap> read = LoadPng(png, limit);
    ASSERT_TRUE(read) << c.name << ": " << read.Failure().detail;
    const TBitmap& reduced = *read;
    ASSERT_EQ(reduced.Width(), 10) << c.name;
    ASSERT_EQ(reduced.Height(), 6) << c.name;
    // The first source pixel of target pixel t is t * source / count rounded up. For 37 columns
    // over 10 the starts are 0, 4, 8, 12 and so on, and the start of t + 1 ends t, so the spans
    // meet without gap or overlap.
    const auto start = [](std::int64_t t, std::int64_t count, std::int64_t source) {
      return static_cast<std::int32_t>((t * source + count - 1) / count);
    };
    for (std::int32_t ty = 0; ty < reduced.Height(); ++ty) {
      for (std::int32_t tx = 0; tx < reduced.Width(); ++tx) {
        const std::int32_t left = start(tx, 10, 37), right = start(tx + 1, 10, 37);
        const std::int32_t top = start(ty, 6, 23), bottom = start(ty + 1, 6, 23);
        // The top left pixel of the span is the whole answer for an interlaced picture; for the
        // others the average replaces it.
        std::uint32_t expected = whole.PixelRgb(left, top);
        if (!c.header.interlace) {
          std::uint32_t sums[3] = {};
          for (std::int32_t y = top; y < bottom; ++y) {
            for (std::int32_t x = left; x < right; ++x) {
              const std::uint32_t rgb = whole.PixelRgb(x, y);
              for (int k = 0; k < 3; ++k) sums[k] += (rgb >> (16 - 8 * k)) & 0xFF;
            }
          }
          const std::uint32_t n = static_cast<std::uint32_t>((right - left) * (bottom - top));
          // Adding half of n rounds to the nearest value: the first target pixel covers 4 x 4
          // pixels, so 8 is added before dividing by 16.
          expected = RgbOf((sums[0] + n / 2) / n, (sums[1] + n / 2) / n, (sums[2] + n / 2) / n);
        }
        // The match has to be exact. The expected average is taken over finished colours, so alpha
        // and gamma must be applied before pixels are added up, not after.
        ASSERT_EQ(reduced.PixelRgb(tx, ty), expected) << c.name << " at " << tx << ", " << ty;
      }
    }
  }
}

// A picture at the pixel cap, one pixel wide and a hundred million tall, of
// a few bytes: it decodes in the memory of its reduction, its rows past
// the end of the data black, and a picture beyond the cap still fails.
TEST(PngTest, APictureAtThePixelCapDecodesReducedAndBeyondItFails) {
  const TBytes tall = MakePng({1, 100'000'000, 8, 2, 0}, {}, {0, 255, 255, 255, 0, 255, 255, 255});
  const TReadResult<TBitmap> read = LoadPng(tall, {8192, 4096 * 4096});
  ASSERT_TRUE(read) << read.Failure().detail;
  const TBitmap& reduced = *read;
  EXPECT_EQ(reduced.Width(), 1);
  EXPECT_EQ(reduced.Height(), 8192);
  // The two white rows add 510 to a channel, and 510 / 12,207 is about 0.04, which rounds to 0.
  EXPECT_EQ(reduced.PixelRgb(0, 0), 0u) << "two white rows in 12,207 are black on average";
  EXPECT_EQ(reduced.PixelRgb(0, 8191), 0u);
  // At 200 million pixels the size alone must refuse the picture, whatever the decode limit. Its
  // short data would not, as missing rows are allowed.
  const TBytes beyond = MakePng({2, 100'000'000, 8, 2, 0}, {}, {0, 0, 0, 0});
  const TReadResult<TBitmap> refused = LoadPng(beyond, {8192, 4096 * 4096});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Failure().failure, TFormatFailure::kTooLarge);
  EXPECT_EQ(refused.Failure().detail, "a PNG picture with too many pixels");
}

}  // namespace
}  // namespace qm
