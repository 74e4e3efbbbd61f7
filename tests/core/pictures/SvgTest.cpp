// SVG pictures: renderings equal rsvg-convert's at the natural size, the
// natural size follows the root's attributes, renderings are cached by size,
// and a source that is no SVG is invalid rather than an error.
#include "core/pictures/Svg.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/pictures/Png.h"
#include "support/ExternalTools.h"
#include "support/PictureOracles.h"

namespace qm {
namespace {

using TBytes = std::vector<std::uint8_t>;
using testing::Quoted;

TBytes BytesOf(std::string_view text) { return TBytes(text.begin(), text.end()); }

// The view box is 60 x 30 for a picture of 300 x 150, so one drawing unit is 5 pixels both ways.
// Strokes, a half-transparent fill and a curve put blended edge pixels into the comparison, which
// whole-pixel rectangles alone would not.
constexpr std::string_view kDrawing =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="150" viewBox="0 0 60 30">)"
    R"(<rect x="2" y="3" width="30" height="20" fill="#3060c0" stroke="black" stroke-width="1.5"/>)"
    R"(<circle cx="45" cy="15" r="11" fill="orange" fill-opacity="0.6"/>)"
    R"(<path d="M 5 28 Q 30 0 58 28" fill="none" stroke="green"/></svg>)";

TEST(SvgPeersTest, RenderingEqualsRsvgConvert) {
  if (!testing::HaveProgram("rsvg-convert"))
    SKIP_WITHOUT_TOOL() << "rsvg-convert (librsvg2-bin) is not installed";
  testing::TTempFolder folder;
  testing::WriteFileBytes(folder / "drawing.svg", kDrawing);
  // The bitmaps are compared by red, green and blue only, so transparent parts need an agreed
  // background: white on this side, hence -b white.
  ASSERT_TRUE(testing::RunQuietly("rsvg-convert -b white -o " + Quoted(folder / "theirs.png") +
                                  " " + Quoted(folder / "drawing.svg")));
  const std::string png = testing::ReadFileBytes(folder / "theirs.png");
  const TReadResult<TBitmap> theirsRead = LoadPng(TBytes(png.begin(), png.end()));
  ASSERT_TRUE(theirsRead);
  const TBitmap& theirs = *theirsRead;
  TSvgImage svg;
  svg.Load(BytesOf(kDrawing));
  const TBitmap* ours = svg.GetPng();
  ASSERT_NE(ours, nullptr);
  // An empty string stands for no difference.
  EXPECT_EQ(testing::FirstDifference(testing::RgbOfBitmap(*ours), testing::RgbOfBitmap(theirs)),
            "");
}

TEST(SvgTest, NaturalSizeAndRenderingCache) {
  struct TCase {
    std::string_view source;
    std::int32_t width, height;
    bool valid;
  };
  // No size at all gives 100 x 100. Units are dropped and fractions cut, not rounded: 50% counts
  // as 50, 7.9cm as 7. Sources that are no SVG, the empty one included, report 200 x 200 and have
  // no rendering.
  const TCase cases[] = {
      {kDrawing, 300, 150, true},
      {R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="5" height="5"/></svg>)", 100, 100,
       true},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="50%" height="7.9cm"/>)", 50, 7, true},
      {"<html>no drawing</html>", 200, 200, false},
      {"", 200, 200, false},
  };
  for (const TCase& c : cases) {
    TSvgImage svg;
    svg.Load(BytesOf(c.source));
    EXPECT_EQ(svg.Valid(), c.valid) << c.source;
    EXPECT_EQ(svg.Width(), c.width) << c.source;
    EXPECT_EQ(svg.Height(), c.height) << c.source;
    EXPECT_EQ(svg.GetPng() != nullptr, c.valid) << c.source;
  }
  TSvgImage svg;
  svg.Load(BytesOf(kDrawing));
  // Pointers are compared, not pixels: asking for the natural size must return the very bitmap
  // GetPng holds.
  EXPECT_EQ(svg.RenderPng(300, 150), svg.GetPng());
  const TBitmap* small = svg.RenderPng(30, 15);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->Width(), 30);
  EXPECT_EQ(svg.RenderPng(30, 15), small) << "one other size is kept";
  // 60 x 20 does not have the drawing's 2:1 shape, yet the bitmap takes the height asked for. This
  // third size may replace the one kept before, so small is not used after this call.
  EXPECT_EQ(svg.RenderPng(60, 20)->Height(), 20);
}

TEST(SvgTest, WritersGetAPngAndTheCompressedSource) {
  TSvgImage svg;
  svg.Load(BytesOf(kDrawing));
  const TReadResult<TBitmap> fromStream = LoadPng(svg.GetPngStream());
  ASSERT_TRUE(fromStream);
  EXPECT_EQ(fromStream->Width(), 300);
  const TBytes& compressed = svg.GetCompressedSource();
  TBytes source(kDrawing.size());
  // uncompress reads the buffer's capacity from size and stores the real length there. The buffer
  // is exactly as long as the drawing, so a longer result would give an error instead of Z_OK, and
  // a shorter one would leave zeros that fail the comparison below.
  uLongf size = static_cast<uLongf>(source.size());
  ASSERT_EQ(
      uncompress(source.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())),
      Z_OK);
  EXPECT_EQ(source, BytesOf(kDrawing));
}

}  // namespace
}  // namespace qm
