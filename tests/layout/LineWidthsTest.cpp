// The widths cache: character boundaries at the document's zoom, measured
// once per zoom, checked against positions computed independently from the
// font layer's advances; drawn text stays within a pixel of the layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/text/Unicode.h"
#include "layout/LineTestSupport.h"
#include "layout/ViewGeometry.h"
#include "platform/fonts/FontCoverage.h"
#include "platform/fonts/ScaledFont.h"

namespace qm::linetest {
namespace {

// Compares two sets of character boundaries: the layout's, in sixteenths of a pixel at 100 %, and
// the whole-pixel widths cached for one zoom. DrawnX adds up the cached widths, and
// ExpectDrawnNearLaidOut holds the sum against the scaled layout position. A paragraph must be
// broken into lines before either is used. The zoom belongs to the document's view, so a value set
// by one check stays for the next.
class LineWidthsTest : public LineBreakingTest {
 protected:
  // The x at the zoom where drawing puts boundary k of the line: the start
  // rounded to pixels plus the cached widths before it.
  static std::int64_t DrawnX(TLine& line, std::int32_t k) {
    EnsureWidths(line);
    const TDoc& document = *line.paragraph->document;
    // Dividing by 1600 removes both the 16 units per pixel and the percent: a start of 160 units
    // at 150 % gives 160 * 150 / 1600 = 15 pixels.
    std::int64_t x = MulDivHalfUp(Positions(line)[0], ViewOf(document).Zoom, 1600);
    for (std::int32_t j = 0; j < k; ++j) {
      // Slot 0 of the cache holds the zoom it was measured at, so character i of the paragraph has
      // its width in slot i + 1.
      x += line.paragraph->widthCache[static_cast<std::size_t>(line.firstChar + j) + 1];
    }
    return x;
  }

  // Every drawn boundary of every line lies within one pixel of its laid-out
  // place at the zoom.
  void ExpectDrawnNearLaidOut(TPar& par, std::int32_t zoom) {
    ViewOf(doc).Zoom = zoom;
    for (TLine* line : par.lines) {
      for (std::int32_t k = 0; k <= line->charCount; ++k) {
        // Both sides are in 1/1600 pixel, so the laid-out place needs no rounding and a difference
        // of 1600 is exactly one pixel.
        const std::int64_t drawn = DrawnX(*line, k) * 1600;
        const std::int64_t laid =
            std::int64_t{Positions(*line)[static_cast<std::size_t>(k)]} * zoom;
        EXPECT_LE(std::llabs(drawn - laid), 1600)
            << "zoom " << zoom << " line " << line->index << " boundary " << k;
      }
    }
  }

  // The font and size tags precede the text so that they cover it and the mark; font 0 leaves the
  // fixture's default face in force.
  TPar& SizedPar(std::u16string_view text, std::int32_t halfPoints, TFontRef font = 0) {
    TPar& par = doc.AppendPar();
    if (font != 0) par.AppendTag(kCharFont, font);
    par.AppendTag(kCharSize, halfPoints);
    par.AppendText(text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    par.ResolveFormats();
    return par;
  }
};

constexpr std::u16string_view kSample =
    u"Widths are measured once per zoom and corrected so that drawn text "
    u"follows the layout, in narrow and wide letters alike: iiiii MMMMM lllll WWWWW.";

TEST_F(LineWidthsTest, AtFullSizeCharXIsTheStartPlusTheCachedWidths) {
  TPar& par = Par(u"abc def");
  SetAttr(par.format, kParLeftIndent, 150);  // 10 pixels
  Break(par, 4000);
  TLine& line = *par.lines[0];
  // The indent is 10 pixels, each letter 8 and the space 4: 10, then 10 + 24 = 34, then 34 + 4 =
  // 38.
  EXPECT_EQ(CharX(line, 0), 10);
  EXPECT_EQ(CharX(line, 3), 34);
  EXPECT_EQ(CharX(line, 4), 38);
  EXPECT_EQ(LineLayoutOf(line).startX, 10);
  EXPECT_EQ(par.widthCache[0], 100 | (100 << 16));
}

TEST_F(LineWidthsTest, AnotherZoomMeasuresEachLineAgainOnItsFirstQuery) {
  TPar& par = SizedPar(kSample, 22);
  Break(par, 3000);
  ASSERT_GE(par.LineCount(), 3);
  for (TLine* line : par.lines) EnsureWidths(*line);
  for (const TLine* line : par.lines) EXPECT_TRUE(line->flags & kLineWidthsValid);
  // A query on the middle line alone must restamp the paragraph's cache and leave its neighbours
  // marked invalid, or they would go on using widths of the old zoom.
  ViewOf(doc).Zoom = 150;
  CharX(*par.lines[1], 2);
  EXPECT_FALSE(par.lines[0]->flags & kLineWidthsValid);
  EXPECT_TRUE(par.lines[1]->flags & kLineWidthsValid);
  EXPECT_FALSE(par.lines[2]->flags & kLineWidthsValid);
  EXPECT_EQ(par.widthCache[0], 150 | (150 << 16));
}

TEST_F(LineWidthsTest, LaidOutPositionsAreTheFontLayersAdvances) {
  for (const char* family : {kTestFamily, "Liberation Serif", "DejaVu Sans"}) {
    if (!platform::IsFamilyInstalled(family)) continue;
    SCOPED_TRACE(family);
    // 11 points at 96 dpi, measured at sixteen times: an em of 235 units.
    TPar& par = SizedPar(kSample, 22, FindOrAddFont(Utf8ToUtf16(family)).ref);
    Break(par, 4000);
    const platform::TScaledFont font(platform::FaceFor(family, false, false), 235);
    const TParText text = par.GetText();
    for (const TLine* line : par.lines) {
      std::int32_t x = Positions(*line)[0];
      for (std::int32_t k = 0; k < line->charCount; ++k) {
        const char16_t c = text[line->firstChar + k];
        // The expected sum has no kerning term, and the paragraph mark is measured as the pilcrow
        // that shows it.
        x += font.Advance(c == kSpecialParMark ? char16_t{0x00B6} : c);
        ASSERT_EQ(Positions(*line)[static_cast<std::size_t>(k) + 1], x)
            << "line " << line->index << " character " << k;
      }
    }
  }
}

TEST_F(LineWidthsTest, DrawnPositionsStayWithinAPixelAtEveryZoom) {
  for (const char* family : {kTestFamily, "Liberation Serif", "DejaVu Sans"}) {
    if (!platform::IsFamilyInstalled(family)) continue;
    for (const std::int32_t alignment : {0, 3}) {
      SCOPED_TRACE(std::string(family) + (alignment == 3 ? " justified" : " left"));
      ViewOf(doc).Zoom = 100;
      TPar& par = SizedPar(kSample, 22, FindOrAddFont(Utf8ToUtf16(family)).ref);
      SetAttr(par.format, kParAlignment, alignment);
      Break(par, 3000);
      ASSERT_GE(par.LineCount(), 3);
      for (const std::int32_t zoom : {75, 100, 150}) ExpectDrawnNearLaidOut(par, zoom);
    }
  }
}

TEST_F(LineWidthsTest, JustifiedSpacesEndExactlyAtTheirLaidOutBoundary) {
  TPar& par = SizedPar(kSample, 22);
  SetAttr(par.format, kParAlignment, 3);
  Break(par, 3000);
  const TParText text = par.GetText();
  for (const std::int32_t zoom : {75, 150}) {
    ViewOf(doc).Zoom = zoom;
    TLine& line = *par.lines[0];
    for (std::int32_t k = 0; k < line.charCount; ++k) {
      if (text[line.firstChar + k] != u' ') continue;
      // Being within a pixel is not enough here: the boundary after a space must equal the
      // laid-out one rounded on its own, so rounding errors in a word do not carry into the next.
      EXPECT_EQ(DrawnX(line, k + 1),
                MulDivHalfUp(Positions(line)[static_cast<std::size_t>(k) + 1], zoom, 1600))
          << "zoom " << zoom << " space " << k;
    }
  }
}

}  // namespace
}  // namespace qm::linetest
