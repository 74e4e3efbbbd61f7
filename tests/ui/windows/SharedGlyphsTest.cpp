// The shared glyphs cut from their strip, and the picture-layout glyphs drawn
// in the colours of the interface. With QUILMERE_GLYPH_PNG_DIR set, the
// layout glyphs are written there as PNG files to be looked at.
#include <gtest/gtest.h>

#include <QDir>
#include <QList>
#include <QString>

#include <cstdlib>

#include "core/Colors.h"
#include "ui/windows/SharedGlyphs.h"

namespace qm {
namespace {

// The strip's key colour: pixels of exactly this value are background and take the colour the
// caller asks for.
constexpr QRgb kOlive = 0xFF808000;

TEST(SharedGlyphsTest, GlyphsAreCutFromTheirPlacesInTheStrip) {
  ASSERT_GE(SharedGlyphCount(), 24);
  EXPECT_EQ(SharedGlyphStrip().height(), 16);
  // Places up to index 22 are 16 pixels wide, so glyph 10 starts at 160 and 22 at 352. From 23 on
  // the cases are 21 wide: 352 + 16 = 368, then 368 + 21 = 389.
  struct TCase {
    int index, x, width;
  } const cases[] = {{0, 0, 16}, {10, 160, 16}, {22, 352, 16}, {23, 368, 21}, {24, 389, 21}};
  const TColor background = MakeRgb(10, 20, 30);
  for (const TCase& c : cases) {
    const QImage glyph = GetGlyphBitmap(c.index, background);
    // The size has to be right before the loops read pixels, which would otherwise reach outside
    // the image.
    ASSERT_EQ(glyph.size(), QSize(c.width, 16)) << c.index;
    const QImage source = SharedGlyphStrip().copy(c.x, 0, c.width, 16);
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const QRgb expected = source.pixel(x, y) == kOlive ? qRgb(10, 20, 30) : source.pixel(x, y);
        EXPECT_EQ(glyph.pixel(x, y), expected) << c.index << " at " << x << "," << y;
        opaque += source.pixel(x, y) != kOlive;
      }
    }
    // A cut from an empty part of the strip would pass the pixel comparison as plain background,
    // so the glyph must also have some pixels of its own.
    EXPECT_GT(opaque, 8) << "glyph " << c.index << " is drawn";
  }
  EXPECT_TRUE(GetGlyphBitmap(SharedGlyphCount(), background).isNull());
  EXPECT_TRUE(GetGlyphBitmap(-1, background).isNull());
  // The last argument is a resolution with 96 as normal size: 192 doubles 21 x 16 to 42 x 32, and
  // 144 makes 16 x 16 into 24 x 24.
  EXPECT_EQ(GetGlyphBitmap(23, background, 192).size(), QSize(42, 32));
  EXPECT_EQ(GetGlyphBitmap(10, background, 144).size(), QSize(24, 24));
}

// Each image is compared by content with those already kept, so the result equals the number of
// images only if no two look alike.
int DistinctImages(const auto& images) {
  QList<QImage> seen;
  for (const QImage& image : images) {
    if (std::none_of(seen.begin(), seen.end(), [&](const QImage& s) { return s == image; })) {
      seen.push_back(image);
    }
  }
  return static_cast<int>(seen.size());
}

void SaveIfAsked(const QString& prefix) {
  const char* folder = std::getenv("QUILMERE_GLYPH_PNG_DIR");
  // An empty variable counts as unset. The prefix keeps the runs apart, as in "scale1-wrap-0.png"
  // and "scale2-wrap-0.png".
  if (!folder || !*folder) return;
  QDir().mkpath(folder);
  for (int i = 0; i < kWrappingGlyphCount; ++i) {
    WrappingGlyphs()[static_cast<std::size_t>(i)].save(
        QString("%1/%2-wrap-%3.png").arg(folder, prefix).arg(i));
  }
  for (int i = 0; i < kPositionGlyphCount; ++i) {
    PositionGlyphs()[static_cast<std::size_t>(i)].save(
        QString("%1/%2-position-%3.png").arg(folder, prefix).arg(i));
  }
}

// Colours, scale and drawn glyphs outlive a test, so TearDown restores the first two and then
// frees the glyphs, and the next test has them drawn from the defaults.
class LayoutGlyphsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ColorManager().ApplyColorMode(TColorScheme{});
    SetCategoryGlyphScale(1);
    FreeCategoryGlyphs();
  }
};

TEST_F(LayoutGlyphsTest, SixteenGlyphsAtTheirSizesForScaleOneAndTwo) {
  for (const int scale : {1, 2}) {
    SetCategoryGlyphScale(scale);
    SaveIfAsked(QString("scale%1").arg(scale));
    for (const QImage& glyph : WrappingGlyphs()) {
      EXPECT_EQ(glyph.size(), QSize(36 * scale, 36 * scale));
    }
    for (const QImage& glyph : PositionGlyphs()) {
      EXPECT_EQ(glyph.size(), QSize(40 * scale, 56 * scale));
    }
    // Equal sizes alone would also pass with one picture repeated, so the glyphs must differ from
    // each other at both scales.
    EXPECT_EQ(DistinctImages(WrappingGlyphs()), kWrappingGlyphCount);
    EXPECT_EQ(DistinctImages(PositionGlyphs()), kPositionGlyphCount);
  }
}

TEST_F(LayoutGlyphsTest, AColourModeChangeDrawsThemAgainInTheNewColours) {
  const TColor lightPage = ColorManager().DrawingPalette().Color(kColorPageBackground);
  // The image is copied, so it keeps the old pixels when the glyphs are drawn again and can be
  // compared at the end.
  const QImage before = WrappingGlyphs()[4];
  EXPECT_EQ(before.pixel(0, 0), qRgb(RedOf(lightPage), GreenOf(lightPage), BlueOf(lightPage)));

  TColorScheme dark;
  dark.slots[kColorAutoText] = MakeRgb(230, 230, 230);
  dark.slots[kColorPageBackground] = MakeRgb(30, 30, 40);
  dark.slots[kColorPageMargin] = MakeRgb(30, 30, 40);
  // The red border differs from the other colours set here, so the corner pixel of a position
  // glyph shows that the border slot was used.
  dark.slots[kColorPageBorder] = MakeRgb(200, 0, 0);
  ColorManager().ApplyColorMode(dark);
  SaveIfAsked("dark");
  EXPECT_EQ(WrappingGlyphs()[4].pixel(0, 0), qRgb(30, 30, 40));
  EXPECT_EQ(PositionGlyphs()[0].pixel(0, 0), qRgb(200, 0, 0));
  EXPECT_NE(WrappingGlyphs()[4], before);
}

}  // namespace
}  // namespace qm
