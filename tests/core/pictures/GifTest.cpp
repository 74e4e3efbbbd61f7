// GIF codec: frame 0 of files made by ImageMagick and giflib decodes as
// Pillow shows it (local tables, transparency, interlace); our GIF87a files
// pass giftext and read back, interlaced frames included.
#include "core/pictures/Gif.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/pictures/Png.h"
#include "support/ExternalTools.h"
#include "support/PictureOracles.h"

namespace qm {
namespace {

using TBytes = std::vector<std::uint8_t>;
using testing::Quoted;

// Frame 0 with a local table over a different global one, interlaced, its
// third colour transparent; then a frame in the global colours.
constexpr const char* kGifBuildScript = R"(screen width 4
screen height 3
screen colors 4
screen map
	rgb 010 010 010 is w
	rgb 020 020 020 is x
	rgb 030 030 030 is y
	rgb 040 040 040 is z
end
graphics control
	disposal mode 0
	user input flag off
	delay 0
	transparent index 2
end
image
image interlaced
image map
	rgb 255 000 000 is a
	rgb 000 000 255 is b
	rgb 000 128 000 is c
	rgb 000 000 000 is d
end
image bits 4 by 3
abca
bbcc
cabd
image
image bits 4 by 3
wxyz
zyxw
wwzz
)";

TEST(GifPeersTest, FrameZeroDecodesAsPillowShowsIt) {
  if (!testing::HaveProgram("convert") || !testing::HaveProgram("gifbuild"))
    SKIP_WITHOUT_TOOL() << "ImageMagick (imagemagick) or gifbuild (giflib-tools) is not installed";
  if (testing::PythonWithPillow().empty()) SKIP_WITHOUT_TOOL() << "Pillow (python3-pil) is not installed";
  testing::TTempFolder folder;
  const auto at = [&](const char* name) { return folder / name; };
  testing::WriteFileBytes(at("frames.txt"), kGifBuildScript);
  // Many colours in 40 x 30, so that codes grow to 12 bits.
  const std::string source =
      "convert -size 40x30 xc:black -channel R -fx '(i*19+j*7)%23/22' -channel G "
      "-fx '(i*5+j*11)%17/16' -channel B -fx '(i+j*3)%13/12' +channel ";
  ASSERT_TRUE(testing::RunQuietly(
      source + "-interlace GIF " + Quoted(at("interlaced.gif")) + " & " + source +
      "-alpha set -channel A -fx '(i+j)%5>0' +channel " + Quoted(at("transparent.gif")) + " & " +
      "gifbuild " + Quoted(at("frames.txt")) + " > " + Quoted(at("built.gif")) + " & wait"));
  // And our own encoding of noise, whose table is cleared many times.
  std::mt19937 random(7);
  TBitmap noise;
  ASSERT_TRUE(noise.Create(300, 200, 4));
  noise.Palette() = GreyRamp(16);
  for (std::int32_t y = 0; y < 200; ++y) {
    for (std::int32_t x = 0; x < 300; ++x) noise.SetPixelIndex(x, y, random() % 3);
  }
  TGifImage ours;
  ours.AddFrame(noise);
  const TBytes saved = ours.Save();
  testing::WriteFileBytes(at("ours.gif"), std::string(saved.begin(), saved.end()));
  const std::vector<std::filesystem::path> files = {at("interlaced.gif"), at("transparent.gif"),
                                                    at("built.gif"), at("ours.gif")};
  const auto theirs = testing::DecodeWithPillow(files);
  ASSERT_TRUE(theirs.has_value());
  for (std::size_t i = 0; i < files.size(); ++i) {
    TGifImage gif;
    const TFormatResult loaded = gif.Load(testing::PictureFileBytes(files[i]));
    ASSERT_TRUE(loaded) << files[i] << ": " << loaded.detail;
    ASSERT_TRUE(gif.FrameBitmap());
    EXPECT_EQ(testing::FirstDifference(testing::RgbOfBitmap(**gif.FrameBitmap()), (*theirs)[i]), "")
        << files[i];
    // Saved as GIF87a, which has no transparency, it still looks the same.
    TGifImage again;
    ASSERT_TRUE(again.Load(gif.Save()));
    EXPECT_EQ(testing::FirstDifference(testing::RgbOfBitmap(**again.FrameBitmap()), (*theirs)[i]),
              "")
        << files[i] << " saved";
  }
}

TEST(GifPeersTest, SavedFilesPassGiftextAndKeepEveryFrameAndTheInterlace) {
  if (!testing::HaveProgram("giftext") || !testing::HaveProgram("gifbuild"))
    SKIP_WITHOUT_TOOL() << "giflib-tools is not installed";
  testing::TTempFolder folder;
  testing::WriteFileBytes(folder / "frames.txt", kGifBuildScript);
  ASSERT_TRUE(testing::RunQuietly("gifbuild " + Quoted(folder / "frames.txt") + " > " +
                                  Quoted(folder / "built.gif")));
  TGifImage original;
  ASSERT_TRUE(original.Load(testing::PictureFileBytes(folder / "built.gif")));
  ASSERT_EQ(original.FrameCount(), 2u);
  const TBitmap shown = **original.FrameBitmap();
  const TBytes saved = original.Save();
  testing::WriteFileBytes(folder / "saved.gif", std::string(saved.begin(), saved.end()));
  EXPECT_TRUE(testing::RunQuietly("giftext " + Quoted(folder / "saved.gif")));
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 6), "GIF87a");

  TGifImage back;
  ASSERT_TRUE(back.Load(saved));
  ASSERT_EQ(back.FrameCount(), 2u);
  EXPECT_TRUE(back.Frame(0).interlaced);
  EXPECT_EQ(testing::FirstDifference(testing::RgbOfBitmap(**back.FrameBitmap()),
                                     testing::RgbOfBitmap(shown)),
            "");
  EXPECT_EQ(back.Frame(1).data, original.Frame(1).data);
}

TEST(GifTest, EncodedPicturesReadBackThroughClearCodes) {
  // Noise of two colours: thousands of codes, so the table fills and is
  // cleared; and a 3-colour true-colour bitmap reduced to a palette.
  std::mt19937 random(7);
  TBitmap noise;
  ASSERT_TRUE(noise.Create(300, 200, 1));
  noise.Palette() = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  for (std::int32_t y = 0; y < 200; ++y) {
    for (std::int32_t x = 0; x < 300; ++x) noise.SetPixelIndex(x, y, random() & 1);
  }
  TBitmap colours;
  ASSERT_TRUE(colours.Create(5, 4, 24));
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 5; ++x) colours.Row(y)[3 * x + (x + y) % 3] = 200;
  }
  for (const TBitmap* picture : {&noise, &colours}) {
    TGifImage gif;
    gif.AddFrame(*picture);
    const TBytes saved = gif.Save();
    TGifImage back;
    ASSERT_TRUE(back.Load(saved));
    EXPECT_EQ(testing::FirstDifference(testing::RgbOfBitmap(**back.FrameBitmap()),
                                       testing::RgbOfBitmap(*picture)),
              "");
  }
  TGifImage twoColours;
  twoColours.AddFrame(noise);
  const TBytes saved = twoColours.Save();
  EXPECT_EQ(saved[10], 0x80) << "a global table of 2 entries";
  EXPECT_EQ(saved[13 + 6 + 10], 2) << "minimum code size 2";
}

// A GIF89a file of 4 x 4 with a global table of 4 colours and the frame's
// image data as given.
TBytes SmallGif(const TBytes& imageData, std::uint8_t width = 4) {
  TBytes gif{'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x81, 0, 0};
  gif.insert(gif.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  gif.insert(gif.end(), {',', 0, 0, 0, 0, width, 0, 4, 0, 0});
  gif.insert(gif.end(), imageData.begin(), imageData.end());
  gif.push_back(';');
  return gif;
}

TEST(GifTest, SmallFilesAndDamage) {
  // Codes clear, 1, end (3 bits each): the first pixel is colour 1, and the
  // pixels the data never reaches are colour 0, not left undefined.
  TGifImage early;
  ASSERT_TRUE(early.Load(SmallGif({2, 2, 0x4C, 0x01, 0})));
  const TReadResult<const TBitmap*> frame = early.FrameBitmap();
  ASSERT_TRUE(frame);
  const TBitmap* bitmap = *frame;
  EXPECT_EQ(bitmap->BitsPerPixel(), 4) << "2 bits per pixel become a 4-bit bitmap";
  EXPECT_EQ(bitmap->PixelRgb(0, 0), 0xFF0000u);
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = (y == 0 ? 1 : 0); x < 4; ++x) EXPECT_EQ(bitmap->PixelIndex(x, y), 0u);
  }
  // A width of 0 takes the screen's.
  TGifImage screenWide;
  ASSERT_TRUE(screenWide.Load(SmallGif({2, 2, 0x4C, 0x01, 0}, 0)));
  EXPECT_EQ(screenWide.Width(), 4);

  // Data that ends before the last row: frame 0 cannot be shown.
  TGifImage cut;
  const TFormatResult cutLoad = cut.Load(SmallGif({2, 1, 0x0C, 0}));
  EXPECT_EQ(cutLoad.failure, TFormatFailure::kDamaged);
  EXPECT_EQ(cutLoad.detail, "a GIF picture with image data that ends before the picture");
  EXPECT_EQ(TGifImage().Load(TBytes{'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).failure,
            TFormatFailure::kDamaged);

  // Image data that runs to the end of the file, with neither its zero
  // block nor the trailer, reads and saves as a whole file.
  TBytes open = SmallGif({2, 2, 0x4C, 0x01});
  open.pop_back();
  TGifImage toTheEnd;
  ASSERT_TRUE(toTheEnd.Load(open));
  TGifImage saved;
  ASSERT_TRUE(saved.Load(toTheEnd.Save()));
  ASSERT_TRUE(saved.FrameBitmap());
  EXPECT_EQ((*saved.FrameBitmap())->PixelRgb(0, 0), 0xFF0000u);

  // A file that ends inside its second frame keeps the first.
  TBytes two = SmallGif({2, 2, 0x4C, 0x01, 0});
  two.pop_back();
  two.insert(two.end(), {',', 0, 0, 0, 0, 4, 0, 4, 0, 0, 2, 200, 1, 2});
  TGifImage kept;
  ASSERT_TRUE(kept.Load(two));
  EXPECT_EQ(kept.FrameCount(), 2u);
  EXPECT_EQ(kept.Width(), 4);
}

}  // namespace
}  // namespace qm
