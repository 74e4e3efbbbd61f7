// JPEG decoding through libjpeg: the corpus pictures, greyscale and CMYK
// files decode as Pillow decodes them, damage fails the load without
// ending the program, and pictures beyond a decode limit come out reduced.
#include "core/pictures/Jpeg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ExternalTools.h"
#include "support/PictureOracles.h"

namespace qm {
namespace {

using TBytes = std::vector<std::uint8_t>;
using testing::Quoted;

TEST(JpegPeersTest, CorpusGreyscaleAndCmykPicturesDecodeAsPillowDoes) {
  if (!testing::HaveProgram("convert"))
    SKIP_WITHOUT_TOOL() << "ImageMagick (imagemagick) is not installed";
  if (testing::PythonWithPillow().empty()) SKIP_WITHOUT_TOOL() << "Pillow (python3-pil) is not installed";
  testing::TTempFolder folder;
  const std::string source =
      "convert -size 61x47 xc:black -channel R -fx '(i*19+j*7)%23/22' -channel G "
      "-fx '(i*5+j*11)%17/16' -channel B -fx '(i+j*3)%13/12' +channel ";
  ASSERT_TRUE(testing::RunQuietly(
      source + "-colorspace gray " + Quoted(folder / "grey.jpg") + " & " + source +
      "-colorspace CMYK " + Quoted(folder / "cmyk.jpg") + " & " + source + "-interlace JPEG " +
      Quoted(folder / "progressive.jpg") + " & wait"));
  std::vector<std::filesystem::path> files = testing::CorpusPictures(".jpg");
  if (files.empty()) std::printf("no corpus pictures: the made ones only\n");
  for (const char* name : {"grey.jpg", "cmyk.jpg", "progressive.jpg"})
    files.push_back(folder / name);
  const auto theirs = testing::DecodeWithPillow(files);
  ASSERT_TRUE(theirs.has_value());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TReadResult<TBitmap> bitmap = LoadJpeg(testing::PictureFileBytes(files[i]));
    ASSERT_TRUE(bitmap) << files[i] << ": " << bitmap.Failure().detail;
    EXPECT_EQ(testing::FirstDifference(testing::RgbOfBitmap(*bitmap), (*theirs)[i]), "")
        << files[i];
  }
  const TReadResult<TBitmap> grey = LoadJpeg(testing::PictureFileBytes(folder / "grey.jpg"));
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->BitsPerPixel(), 8) << "greyscale stays one channel";
}

TEST(JpegTest, DamageFailsTheLoad) {
  // Start of image, a frame header of 30000 x 30000 pixels and the start of
  // its scan: all the header libjpeg reads before the size is known.
  const TBytes huge{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8,    0x75, 0x30, 0x75, 0x30, 1, 1, 0x11, 0,
                    0xFF, 0xDA, 0,    8,    1, 1, 0, 0, 0x3F, 0};
  const TBytes noFrame{0xFF, 0xD8, 0xFF, 0xD9};
  const TBytes notJpeg{'G', 'I', 'F', '8', '9', 'a'};
  const struct {
    const TBytes* bytes;
    TFormatFailure expected;
  } cases[] = {{&huge, TFormatFailure::kTooLarge},
               {&noFrame, TFormatFailure::kDamaged},
               {&notJpeg, TFormatFailure::kDamaged}};
  for (const auto& c : cases) {
    const TReadResult<TBitmap> bitmap = LoadJpeg(*c.bytes);
    ASSERT_FALSE(bitmap);
    EXPECT_EQ(bitmap.Failure().failure, c.expected);
    EXPECT_FALSE(bitmap.Failure().detail.empty());
  }
}

// Beyond the limit libjpeg's own scaling and the box reduction give about
// the average of the pixels each target pixel covers, for colour, grey and
// CMYK pictures alike, without the whole picture ever decoded.
TEST(JpegTest, PicturesOverTheLimitDecodeReducedToAboutTheirAverage) {
  if (!testing::HaveProgram("convert"))
    SKIP_WITHOUT_TOOL() << "ImageMagick (imagemagick) is not installed";
  testing::TTempFolder folder;
  const std::string source =
      "convert -size 120x90 gradient:'#F04020'-'#20A0E0' -quality 95 ";
  ASSERT_TRUE(testing::RunQuietly(source + Quoted(folder / "colour.jpg") + " && " + source +
                                  "-colorspace gray " + Quoted(folder / "grey.jpg") + " && " +
                                  source + "-colorspace CMYK " + Quoted(folder / "cmyk.jpg")));
  const TDecodeLimit limit{25, 10'000};  // 120 x 90 to 25 x 18, past libjpeg's quarter
  for (const char* name : {"colour.jpg", "grey.jpg", "cmyk.jpg"}) {
    const TBytes bytes = testing::PictureFileBytes(folder / name);
    const TReadResult<TBitmap> wholeRead = LoadJpeg(bytes);
    const TReadResult<TBitmap> reducedRead = LoadJpeg(bytes, limit);
    ASSERT_TRUE(wholeRead && reducedRead) << name;
    const TBitmap& whole = *wholeRead;
    const TBitmap& reduced = *reducedRead;
    ASSERT_EQ(reduced.Width(), 25) << name;
    ASSERT_EQ(reduced.Height(), 18) << name;
    int worst = 0;
    for (std::int32_t ty = 0; ty < 18; ++ty) {
      for (std::int32_t tx = 0; tx < 25; ++tx) {
        // The target pixel's share of the whole picture, its centre sampled.
        const std::uint32_t expected = whole.PixelRgb(tx * 120 / 25 + 2, ty * 90 / 18 + 2);
        const std::uint32_t got = reduced.PixelRgb(tx, ty);
        for (int shift = 0; shift <= 16; shift += 8) {
          worst = std::max(worst, std::abs(static_cast<int>((expected >> shift) & 0xFF) -
                                           static_cast<int>((got >> shift) & 0xFF)));
        }
      }
    }
    EXPECT_LE(worst, 12) << name << ": a smooth gradient reduces to about its own colours";
  }
}

}  // namespace
}  // namespace qm
