// Metafiles drawn through SVG: the corpus's enhanced and Windows metafiles
// (and the one an RTF document holds) come out close to LibreOffice's
// rendering of the same bytes, much closer than the grey stand-in; a damaged
// metafile keeps the stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "core/pictures/ColorReduction.h"
#include "core/pictures/Png.h"
#include "platform/base/MetafileSvg.h"
#include "support/ExternalTools.h"
#include "support/PictureOracles.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

using testing::TRgbImage;

// The hex data of the first picture of an RTF document and its kind ("emf"
// or "wmf"): enough of a reader to find the metafile without ours.
std::vector<std::uint8_t> FirstRtfPicture(const std::string& rtf, std::string& kind) {
  std::size_t at = rtf.find("\\pict");
  if (at == std::string::npos) return {};
  const std::size_t end = rtf.find('}', at);
  kind = rtf.substr(at, end - at).find("\\emfblip") != std::string::npos ? "emf" : "wmf";
  // Control words (a backslash, letters, an optional number) come first.
  while (at < end) {
    if (rtf[at] == '\\') {
      ++at;
      while (at < end && std::isalpha(static_cast<unsigned char>(rtf[at]))) ++at;
      while (at < end && (rtf[at] == '-' || std::isdigit(static_cast<unsigned char>(rtf[at])))) ++at;
    } else if (std::isxdigit(static_cast<unsigned char>(rtf[at]))) {
      break;
    } else {
      ++at;
    }
  }
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (; at < end; ++at) {
    const unsigned char c = static_cast<unsigned char>(rtf[at]);
    if (!std::isxdigit(c)) continue;
    const int digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

struct TInkBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The smallest rectangle holding every pixel darker than near-white.
TInkBox InkBox(const TRgbImage& image) {
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::size_t at = 3 * (static_cast<std::size_t>(y) * image.width + x);
      if (image.rgb[at] > 240 && image.rgb[at + 1] > 240 && image.rgb[at + 2] > 240) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// The mean difference per channel of the two boxes laid over each other
// (over the area both cover), seen in blocks of 4 x 4 pixels: a line one
// pixel off counts little, a missing or wrongly filled shape fully. Against
// white (the stand-in) the blocks change nothing.
double MeanDifference(const TRgbImage& a, const TInkBox& boxA, const TRgbImage& b,
                      const TInkBox& boxB) {
  constexpr int kBlock = 4;
  const int width = std::min(boxA.width, boxB.width) / kBlock * kBlock;
  const int height = std::min(boxA.height, boxB.height) / kBlock * kBlock;
  if (width <= 0 || height <= 0) return 255;
  const auto blockSum = [](const TRgbImage& image, const TInkBox& box, int x, int y, int k) {
    int sum = 0;
    for (int dy = 0; dy < kBlock; ++dy) {
      for (int dx = 0; dx < kBlock; ++dx) {
        sum += image.rgb[3 * (static_cast<std::size_t>(box.top + y + dy) * image.width +
                              box.left + x + dx) + k];
      }
    }
    return sum;
  };
  double sum = 0;
  for (int y = 0; y < height; y += kBlock) {
    for (int x = 0; x < width; x += kBlock) {
      for (int k = 0; k < 3; ++k) {
        sum += std::abs(blockSum(a, boxA, x, y, k) - blockSum(b, boxB, x, y, k)) /
               double{kBlock * kBlock};
      }
    }
  }
  return sum / (3.0 * (width / kBlock) * (height / kBlock));
}

TEST(MetafileRenderTest, CloseToLibreOfficeAndFarFromTheStandIn) {
  const std::filesystem::path shared = testing::SharedDir();
  if (!std::filesystem::exists(shared / "corpus/pictures/vector_image.emf")) {
    SKIP_WITHOUT_TOOL() << "the shared corpus is missing";
  }
  SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
  testing::TTempFolder folder;
  std::vector<std::filesystem::path> files{shared / "corpus/pictures/vector_image.emf",
                                           shared / "corpus/pictures/testException2.doc-2.wmf"};
  std::string kind;
  const std::vector<std::uint8_t> embedded = FirstRtfPicture(
      testing::ReadFileBytes(shared / "corpus/rtf-lo/image_with_textbox_caption.rtf"), kind);
  ASSERT_FALSE(embedded.empty());
  files.push_back(folder / ("rtf-picture." + kind));
  testing::WriteFileBytes(files.back(),
                          std::string(embedded.begin(), embedded.end()));

  std::string command = "soffice -env:UserInstallation=file://" + (folder / "profile").string() +
                        " --headless --convert-to png --outdir " +
                        testing::ShellQuoted(folder / "lo");
  std::vector<std::filesystem::path> pngs;
  for (const auto& file : files) {
    command += " " + testing::ShellQuoted(file);
    pngs.push_back(folder / "lo" / (file.stem().string() + ".png"));
  }
  testing::CommandOutput(command + " >/dev/null 2>&1");
  const auto theirs = testing::DecodeWithPillow(pngs);
  ASSERT_TRUE(theirs) << "LibreOffice made no PNG of every metafile";

  // LibreOffice lays the picture out on a page of its own: the drawings are
  // compared by their inked areas, ours drawn at the size that makes its
  // inked area as large as LibreOffice's.
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].filename().string());
    const std::vector<std::uint8_t> bytes = testing::PictureFileBytes(files[i]);
    ASSERT_TRUE(platform::MetafileToSvg(bytes));
    const TRgbImage& lo = (*theirs)[i];
    const TInkBox loBox = InkBox(lo);
    ASSERT_GT(loBox.width, 0);
    TBitmap drawn;
    EXPECT_TRUE(RenderMetafile(bytes, drawn, {}));
    const TInkBox natural = InkBox(testing::RgbOfBitmap(drawn));
    ASSERT_GT(natural.width, 0) << "nothing drawn";
    const TPixelSize size{drawn.Width() * loBox.width / natural.width,
                          drawn.Height() * loBox.height / natural.height};
    RenderMetafile(bytes, drawn, size);
    const TRgbImage ours = testing::RgbOfBitmap(drawn);
    const TInkBox oursBox = InkBox(ours);
    // The stand-in of that size, over the same area: what it looked like before.
    TBitmap stand;
    RenderMetafile(std::vector<std::uint8_t>{1, 2, 3}, stand, size);
    const double difference = MeanDifference(ours, oursBox, lo, loBox);
    const double standIn = MeanDifference(testing::RgbOfBitmap(stand), oursBox, lo, loBox);
    EXPECT_LE(difference, standIn * 0.5)
        << "ours " << difference << ", the stand-in's " << standIn;
    if (const char* look = std::getenv("QUILMERE_UI_PNG_DIR")) {
      const std::filesystem::path folderToLook(look);
      std::filesystem::create_directories(folderToLook);
      std::filesystem::copy_file(pngs[i], folderToLook / ("lo-" + pngs[i].filename().string()),
                                 std::filesystem::copy_options::overwrite_existing);
      const std::vector<std::uint8_t> png = SavePng(drawn);
      testing::WriteFileBytes(folderToLook / ("ours-" + pngs[i].filename().string()),
                              std::string(png.begin(), png.end()));
    }
  }
}

TEST(MetafileRenderTest, DamagedMetafilesKeepTheStandIn) {
  const std::vector<std::vector<std::uint8_t>> damaged = {
      {},
      {0xD7, 0xCD, 0xC6, 0x9A, 0, 0},
      std::vector<std::uint8_t>(200, 0xFF),
  };
  for (const auto& bytes : damaged) {
    EXPECT_FALSE(platform::MetafileToSvg(bytes));
    TBitmap stand;
    EXPECT_FALSE(RenderMetafile(bytes, stand, {40, 30}));
    EXPECT_EQ(stand.PixelRgb(0, 0), kPlaceholderFrameRgb);
  }
}

}  // namespace
}  // namespace qm
