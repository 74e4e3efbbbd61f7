// Tests of painting a document's view: what reaches the window, paints
// asked for during a paint, the blending of the highlight layers and the
// Spotlight's dimming.
#include "layout/DocumentPainting.h"

#include <gtest/gtest.h>

#include <vector>

#include "layout/HighlightLayers.h"
#include "layout/Overlays.h"
#include "layout/PaintTestSupport.h"
#include "layout/ViewGeometry.h"

namespace qm::painttest {
namespace {

class DocumentPainting : public PaintFixture {
 protected:
  void TearDown() override {
    SetMisspellingLookup(nullptr);
    PaintFixture::TearDown();
  }
};

TEST_F(DocumentPainting, AWholePaintCopiesTheTextArea) {
  Par(u"text");
  Show();
  const auto window = PaintView();
  ASSERT_EQ(window->copies.size(), 1u);
  EXPECT_EQ(window->copies.front(), (TBoxRect{0, 0, 600, 400}));
  // Pages on the interpage colour, framed.
  const TColorPalette& palette = ColorManager().DrawingPalette();
  const TBoxPoint page = PageOrigin();
  EXPECT_EQ(window->At(2, 2), palette.Color(kColorInterpageSpace));
  EXPECT_EQ(window->At(page.x - 1, page.y + 20), palette.Color(kColorPageBorder));
  EXPECT_EQ(window->At(page.x + 5, page.y + 5), palette.Color(kColorPageBackground));
}

TEST_F(DocumentPainting, APaintAskedForDuringAPaintIsDeferredNotLost) {
  Par(u"text");
  Show();
  TMemoryCanvas nestedTarget(600, 400);
  int nested = 0;
  SetMisspellingLookup([&](TDoc& document, const TLine&) {
    if (nested++ == 0) {
      EXPECT_TRUE(PaintRunning());
      Paint(document, &nestedTarget, nullptr);
    }
    return std::vector<TDocRange>{};
  });
  Window().calls.clear();
  PaintView();
  EXPECT_EQ(nested, 1);
  // Nothing was painted by the nested request, and the window was asked to
  // repaint once the running paint had ended.
  EXPECT_TRUE(nestedTarget.copies.empty());
  EXPECT_FALSE(PaintRunning());
  ASSERT_EQ(Window().Count("Invalidate"), 1);
  EXPECT_EQ(Window().invalidated.back().right, 600);
  // Without a canvas the window is asked to paint.
  Window().calls.clear();
  Paint(doc, nullptr, nullptr);
  EXPECT_EQ(Window().Count("Invalidate"), 1);
}

TEST(HighlightBlendTest, DarkColoursLightenAndLightColoursDarken) {
  std::vector<std::uint32_t> pixels(8, PixelOfColor(0xFFFFFF));
  pixels[1] = PixelOfColor(0x000000);
  TPixelRows rows{pixels.data(), 8, 1, 8};
  // A light highlight: white becomes the colour, black the colour less
  // two thirds of 255 (not below 0).
  BlendHighlightRect(rows, {0, 0, 2, 1}, MakeRgb(240, 200, 100), THighlightPattern::kSolid, {0, 0});
  EXPECT_EQ(ColorOfPixel(pixels[0]), MakeRgb(240, 200, 100));
  EXPECT_EQ(ColorOfPixel(pixels[1]), MakeRgb(70, 30, 0));
  // A dark one: white keeps the colour, black becomes white.
  BlendHighlightRect(rows, {2, 0, 4, 1}, MakeRgb(0, 0, 128), THighlightPattern::kSolid, {0, 0});
  EXPECT_EQ(ColorOfPixel(pixels[2]), MakeRgb(0, 0, 128));
  // Chequer and stripes by canvas x + y.
  std::fill(pixels.begin(), pixels.end(), PixelOfColor(0xFFFFFF));
  BlendHighlightRect(rows, {0, 0, 8, 1}, 0x000000, THighlightPattern::kChequer, {1, 0});
  std::string chequer;
  for (std::uint32_t p : pixels) chequer += ColorOfPixel(p) == 0xFFFFFF ? '.' : '#';
  EXPECT_EQ(chequer, "#.#.#.#.");
  std::fill(pixels.begin(), pixels.end(), PixelOfColor(0xFFFFFF));
  BlendHighlightRect(rows, {0, 0, 8, 1}, 0x000000, THighlightPattern::kStripes, {0, 4});
  std::string stripes;
  for (std::uint32_t p : pixels) stripes += ColorOfPixel(p) == 0xFFFFFF ? '.' : '#';
  EXPECT_EQ(stripes, "..##....");
}

TEST_F(DocumentPainting, SelectionOverLockedTextIsSolid) {
  Par(u"locked words here");
  Show();
  doc.Fields.push_back(NewFieldOfKind(kFieldLockedRange));
  doc.Fields.back()->start = MakePos(0, 0);
  doc.Fields.back()->end = MakePos(0, 12);
  doc.Selection.SetRange(0, 7, 0, 17);
  const auto window = PaintView();
  const TLine& line = *doc.Par(0).lines.front();
  const TBoxRect r = OffsetRect(LineViewRect(line), -ViewOf(doc).ViewOrigin.x, -ViewOf(doc).ViewOrigin.y);
  const TColor selection = ColorManager().DrawingPalette().Color(kColorSelection);
  // The top row of the line: stripes where only locked, solid where selected.
  const std::string locked = window->Row(r.top, r.left, r.left + 12, 0xFFFFFF);
  EXPECT_NE(locked.find('#'), std::string::npos);
  EXPECT_NE(locked.find('.'), std::string::npos);
  EXPECT_EQ(window->Row(r.top, r.left + ZoomedX(line, 8), r.left + ZoomedX(line, 12), selection),
            std::string(static_cast<std::size_t>(ZoomedX(line, 12) - ZoomedX(line, 8)), '#'));
}

TEST_F(DocumentPainting, SpotlightKeepsItsMinimumHeightAroundALine) {
  for (int i = 0; i < 8; ++i) Par(u"one line");
  Show();
  ViewOf(doc).SpotlightOn = true;
  ViewOptions().spotlight.dimming = 4;
  ViewOptions().spotlight.minimumHeight = 60;
  doc.Caret = MakePos(4, 0);
  const auto window = PaintView();
  const TBoxRect r =
      OffsetRect(LineViewRect(*doc.Par(4).lines.front()), -ViewOf(doc).ViewOrigin.x, -ViewOf(doc).ViewOrigin.y);
  const std::int32_t middle = (r.top - 1 + r.bottom + 1) / 2;
  const std::int32_t x = r.left + 100;
  // White paper, dimmed by level 4: (6 - 4) × 765 / 18 = 85.
  EXPECT_EQ(window->At(x, middle - 29), 0xFFFFFFu);
  EXPECT_EQ(window->At(x, middle + 29), 0xFFFFFFu);
  EXPECT_EQ(window->At(x, middle - 31), MakeRgb(85, 85, 85));
  EXPECT_EQ(window->At(x, middle + 31), MakeRgb(85, 85, 85));
}

}  // namespace
}  // namespace qm::painttest
