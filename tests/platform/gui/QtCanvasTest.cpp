// Tests of the Qt canvas: fills, frames, inverted rectangles and clipping on
// 32-bit bitmaps, the patterned and dotted lines built on them, and glyphs
// drawn by index where layout placed them.
#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FontManager.h"
#include "core/Formats.h"
#include "platform/fonts/FontFaces.h"
#include "support/ExternalTools.h"
#include "support/FamilyFonts.h"

namespace qm::platform {
namespace {

// Draws on small bitmaps through the canvas and its helper functions, then checks the pixels read
// back from the bitmap. The line and rectangle tests turn single rows into text with Row and
// compare them with literal patterns, where the position of a character is the column. The glyph
// tests build a TGlyphRun by hand and look for dark pixels instead, since the exact shape of a
// letter is not fixed. One test uses no canvas and checks the rectangle and segment arithmetic
// alone. SetUp makes sure the widget application exists before a test draws.
class QtCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureWidgetApplication(); }

  // The row as text: "#" where the pixel is `ink`, "." elsewhere.
  static std::string Row(TQtCanvas& canvas, std::int32_t y, std::int32_t from, std::int32_t to,
                         TColor ink) {
    const TPixelRows& rows = *canvas.Pixels();
    std::string text;
    for (std::int32_t x = from; x < to; ++x) {
      // The comparison is exact, so "." means only "not this ink"; another colour or a blended
      // shade reads the same as background. Nothing checks x or y here, so the caller must stay
      // inside the bitmap.
      text += rows.Row(y)[x] == PixelOfColor(ink) ? '#' : '.';
    }
    return text;
  }

  // The family's font at a pixel height, in the styles asked for.
  static TSharedFont& FontOf(const char16_t* family, std::int32_t height, bool bold = false,
                             bool italic = false) {
    return testing::FamilyFont(family, height, bold, italic);
  }
};

TEST_F(QtCanvasTest, FillsFramesAndInvertsWithinTheClip) {
  TQtCanvas canvas(20, 6);
  canvas.FillRect({0, 0, 20, 6}, 0xFFFFFF);
  canvas.SetClipRect({2, 0, 12, 6});
  // Rectangles leave out their right and bottom edges: a fill of columns 0 to 19 under a clip of 2
  // to 12 inks columns 2 to 11, ten in all.
  canvas.FillRect({0, 0, 20, 1}, 0x0000FF);
  // Empty and wholly clipped rectangles draw nothing.
  canvas.FillRect({5, 1, 5, 3}, 0x0000FF);
  canvas.FillRect({14, 1, 18, 3}, 0x0000FF);
  // Two pixels thick around columns 3 to 8 from row 1 down, so rows 1 and 2 are solid and row 3
  // shows only the sides, columns 3, 4, 7 and 8.
  FrameBorder(canvas, {3, 1, 9, 6}, 0x00FF00, 2);
  // Inverting the white left at columns 10 and 11 gives black, which is why row 2 is read a second
  // time with ink 0.
  canvas.InvertRect({10, 2, 12, 3});
  EXPECT_EQ(Row(canvas, 0, 0, 20, 0x0000FF), "..##########........");
  EXPECT_EQ(Row(canvas, 1, 0, 20, 0x00FF00), "...######...........");
  EXPECT_EQ(Row(canvas, 2, 0, 20, 0x00FF00), "...######...........");
  EXPECT_EQ(Row(canvas, 3, 0, 20, 0x00FF00), "...##..##...........");
  EXPECT_EQ(Row(canvas, 2, 0, 20, 0x000000), "..........##........");
  EXPECT_EQ(Row(canvas, 1, 0, 20, 0x0000FF), "....................");
}

TEST_F(QtCanvasTest, PatternedAndDottedLines) {
  struct Case {
    int style;
    std::int32_t scale;
    std::string row;
  };
  // The right end passed in is 9, yet three of the five rows ink column 9: the end bounds the
  // pattern, not each pixel of it. At scale 2 the dot begun at column 8 is drawn two wide.
  const std::vector<Case> cases = {
      {0, 1, "#.#.#.#.#......."}, {0, 2, "##..##..##......"}, {1, 1, "#..#..#..#......"},
      {3, 1, "#..#....#......."}, {4, 1, "##.##...##......"},
  };
  for (const auto& [style, scale, row] : cases) {
    // The canvas is not filled first, so the "." columns rely on a fresh bitmap not reading as
    // colour 0.
    TQtCanvas canvas(16, 4);
    DrawPatternHLine(canvas, 0, 9, style, 0, 0, scale);
    EXPECT_EQ(Row(canvas, 0, 0, 16, 0), row) << style << " at scale " << scale;
    // Scale 2 also doubles the thickness, so row 1 repeats row 0; at scale 1 it must stay blank.
    EXPECT_EQ(Row(canvas, 1, 0, 16, 0), scale == 2 ? row : std::string(16, '.'));
  }
  TQtCanvas canvas(16, 4);
  // One dot every five columns from column 1, giving 1, 6 and 11; the end column gets its dot too.
  DrawDottedHLine(canvas, 1, 11, 0, 2, 1);
  EXPECT_EQ(Row(canvas, 2, 0, 16, 0), ".#....#....#....");
  // A patterned line that starts right of the clip draws nothing.
  canvas.SetClipRect({0, 0, 4, 4});
  // The clip covers columns 0 to 3, so a start at 4 is already outside. Row 0 was blank until now
  // because the dotted line went to row 2.
  DrawPatternHLine(canvas, 4, 12, 0, 0, 0, 1);
  EXPECT_EQ(Row(canvas, 0, 0, 16, 0), "................");
}

TEST_F(QtCanvasTest, SinglePixelsIgnoreTheClipButNotTheBitmap) {
  TQtCanvas canvas(8, 2);
  canvas.SetClipRect({0, 0, 2, 2});
  // Column 5 lies outside the clip but inside the bitmap and gets its ink. The three calls after
  // it are one step past the left, right and bottom sides and must change nothing.
  SetPixel(canvas, 5, 0, 0);
  SetPixel(canvas, -1, 0, 0);
  SetPixel(canvas, 8, 1, 0);
  SetPixel(canvas, 0, 2, 0);
  EXPECT_EQ(Row(canvas, 0, 0, 8, 0), ".....#..");
  EXPECT_EQ(Row(canvas, 1, 0, 8, 0), "........");
}

TEST_F(QtCanvasTest, BevelsAndEtchedLines) {
  TQtCanvas canvas(6, 5);
  // Here the right and bottom are themselves drawn, unlike in FillRect: column 5 and row 4 carry
  // the second colour. The first colour stops short of the top right corner, and the second short
  // of the bottom left.
  DrawBevelFrame(canvas, {0, 0, 5, 4}, 0x0000FF, 0xFF0000);
  EXPECT_EQ(Row(canvas, 0, 0, 6, 0x0000FF), "#####.");
  EXPECT_EQ(Row(canvas, 2, 0, 6, 0x0000FF), "#.....");
  EXPECT_EQ(Row(canvas, 2, 0, 6, 0xFF0000), ".....#");
  EXPECT_EQ(Row(canvas, 4, 0, 6, 0xFF0000), ".#####");
  TQtCanvas etched(6, 3);
  // The first colour goes in the given row and the second in the row below, both over columns 1 to
  // 4.
  DrawEtchedHLine(etched, 1, 5, 0, 0x808080, 0x00FF00);
  EXPECT_EQ(Row(etched, 0, 0, 6, 0x808080), ".####.");
  EXPECT_EQ(Row(etched, 1, 0, 6, 0x00FF00), ".####.");
}

TEST_F(QtCanvasTest, UnderlineSamplesAtScaleOne) {
  // Each sample in a 24 x 8 item; the rows that hold ink, and that ink.
  struct TCase {
    int kind;
    std::vector<std::pair<int, std::string>> rows;
  } const cases[] = {
      {1, {{3, "########################"}}},
      {6, {{3, "########################"}, {4, "########################"}}},
      {3, {{2, "########################"}, {4, "########################"}}},
      {4, {{3, "##..##..##..##..##..##.."}}},
      {20, {{3, "##..##..##..##..##..##.."}, {4, "##..##..##..##..##..##.."}}},
      {7, {{3, "########....########...."}}},
      {39, {{3, "############........####"}}},
      {9, {{3, "########..##..########.."}}},
      {10, {{3, "########..##..##..######"}}},
      {5, {}},
  };
  for (const TCase& c : cases) {
    TQtCanvas canvas(24, 8);
    // Patterns are cut at the item's right side, not stretched to fit. Kind 10 repeats every 18
    // columns, so its second long dash starts at column 18 and shows 6 of its 8 pixels.
    DrawUnderlineSample(canvas, {0, 0, 24, 8}, c.kind, false, 0, nullptr);
    for (int y = 0; y < 8; ++y) {
      // Rows a case does not list must be blank, so stray ink fails too; kind 5, with no rows,
      // must leave all eight empty.
      std::string expected(24, '.');
      for (const auto& [row, ink] : c.rows) {
        if (row == y) expected = ink;
      }
      EXPECT_EQ(Row(canvas, y, 0, 24, 0), expected) << "kind " << c.kind << " row " << y;
    }
  }
  std::vector<TUiTextSample> texts;
  TQtCanvas canvas(24, 8);
  // These kinds are shown as words, handed to the callback instead of being drawn as a line.
  // Comparing the whole list also proves one call for each kind.
  for (const int kind : {0, 2}) {
    DrawUnderlineSample(canvas, {0, 0, 24, 8}, kind, true, 0,
                        [&](TUiTextSample text, const TBoxRect&, bool) { texts.push_back(text); });
  }
  EXPECT_EQ(texts, (std::vector{TUiTextSample::kNoUnderline, TUiTextSample::kWordsOnly}));
  // A wave keeps to its band around the middle of the item.
  TQtCanvas wave(24, 12);
  DrawUnderlineSample(wave, {0, 0, 24, 12}, 11, false, 0, nullptr);
  EXPECT_EQ(Row(wave, 0, 0, 24, 0), std::string(24, '.'));
  EXPECT_NE(Row(wave, 5, 0, 24, 0), std::string(24, '.'));
}

TEST_F(QtCanvasTest, RectangleAndSegmentGeometry) {
  TBoxRect rect{0, 0, 10, 10};
  EXPECT_FALSE(IntersectRectInPlace(rect, {20, 5, 30, 8}));
  EXPECT_EQ(rect.top, 0) << "sides that leave nothing keep the top and bottom";
  // Start afresh, because the failed call promises only the top and bottom, not the left and
  // right.
  rect = {0, 0, 10, 10};
  EXPECT_TRUE(IntersectRectInPlace(rect, {5, 2, 30, 8}));
  EXPECT_EQ(rect, (TBoxRect{5, 2, 10, 8}));
  struct TCase {
    std::int32_t x, y;
    TBoxPoint start, end;
    std::int32_t distance;
    bool near;
  } const cases[] = {
      {3, 4, {0, 0}, {0, 0}, 5, true},   {3, 4, {0, 0}, {0, 0}, 4, false},
      {5, 3, {0, 0}, {10, 0}, 3, true},  {5, 3, {0, 0}, {10, 0}, 2, false},
      {13, 4, {0, 0}, {10, 0}, 5, true}, {-3, 4, {0, 0}, {10, 0}, 4, false},
  };
  for (const TCase& c : cases) {
    // The limit is inclusive, and past an end the distance is taken to that end point: (13, 4) is
    // 3 across and 4 down from (10, 0), so 5 away. Equal start and end make the segment a point.
    EXPECT_EQ(IsPointNearSegment(c.x, c.y, c.start, c.distance, c.end), c.near)
        << c.x << "," << c.y << " within " << c.distance;
  }
}

// The ink of each glyph lies within the advance layout gave it, wherever
// that is: glyphs are placed, not flowed.
TEST_F(QtCanvasTest, GlyphsStandWhereLayoutPutThem) {
  const std::shared_ptr<IFontFace> face = FaceFor("DejaVu Sans", false, false);
  if (face->FontData(0).empty()) SKIP_WITHOUT_TOOL() << "DejaVu Sans (fonts-dejavu-core) is not installed";
  TSharedFont& font = FontOf(u"DejaVu Sans", -20);
  TQtCanvas canvas(120, 30);
  TGlyphRun run;
  run.font = &font;
  run.color = 0;
  run.baseline = 22;
  // The three lists run in parallel, one entry in each per glyph. The gaps of 30 and 55 are
  // uneven, so glyphs set one after another by their advance would not land here.
  for (std::int32_t x : {10, 40, 95}) {
    run.glyphs.push_back(face->GlyphIndex(U'l'));
    run.x.push_back(x);
    run.chars.push_back(U'l');
  }
  canvas.DrawGlyphs(run);
  const std::int32_t advance = font.CharWidth(U'l');
  const TPixelRows& rows = *canvas.Pixels();
  std::vector<int> inkColumns;
  for (std::int32_t x = 0; x < 120; ++x) {
    bool ink = false;
    // The mask drops the top byte, and the rest must be below mid grey, so faint edge pixels do
    // not count as ink.
    for (std::int32_t y = 0; y < 30; ++y) ink = ink || (rows.Row(y)[x] & 0xFFFFFF) < 0x808080;
    if (ink) inkColumns.push_back(x);
  }
  ASSERT_FALSE(inkColumns.empty());
  for (int x : inkColumns) {
    const bool inAdvance = (x >= 10 && x < 10 + advance) || (x >= 40 && x < 40 + advance) ||
                           (x >= 95 && x < 95 + advance);
    EXPECT_TRUE(inAdvance) << "ink at column " << x;
  }
  // The loop above would also pass if the last glyph were missing, so ink from column 95 on is
  // asked for separately.
  EXPECT_TRUE(std::count_if(inkColumns.begin(), inkColumns.end(), [](int x) { return x >= 95; }) >
              0);
}

// Bold and italic asked of a family with one upright face are imitated, as
// the PDF export does: outlines stroked (more ink) and slanted (the top of
// an "l" stands right of its foot); a family with those faces draws them.
TEST_F(QtCanvasTest, BoldAndItalicAFamilyLacksAreImitated) {
  const char16_t* oneFace = u"DejaVu Math TeX Gyre";
  if (FaceFor("DejaVu Math TeX Gyre", false, false)->FontData(0).empty())
    SKIP_WITHOUT_TOOL() << "DejaVu Math TeX Gyre (fonts-dejavu-core) is not installed";
  struct TInk {
    int pixels = 0;
    double topX = 0, footX = 0;  // mean x of the ink's top and foot rows
  };
  const auto draw = [](const char16_t* family, bool bold, bool italic) {
    TSharedFont& font = FontOf(family, -40, bold, italic);
    TQtCanvas canvas(60, 60);
    TGlyphRun run;
    run.font = &font;
    run.color = 0;
    run.baseline = 50;
    // The index comes from the very face the font draws with, since glyph numbers belong to one
    // face and a bold face may number its glyphs differently.
    run.glyphs.push_back(font.Scaled().Face().GlyphIndex(U'l'));
    run.x.push_back(20);
    run.chars.push_back(U'l');
    canvas.DrawGlyphs(run);
    TInk ink;
    std::vector<std::pair<int, double>> rows;  // y, mean x of the row's ink
    for (std::int32_t y = 0; y < 60; ++y) {
      int count = 0;
      double sum = 0;
      for (std::int32_t x = 0; x < 60; ++x) {
        if ((canvas.Pixels()->Row(y)[x] & 0xFFFFFF) < 0x808080) ++count, sum += x;
      }
      // Rows without ink are left out, so the first and last entries are the top and foot of the
      // letter itself.
      if (count) rows.emplace_back(y, sum / count);
      ink.pixels += count;
    }
    if (!rows.empty()) ink.topX = rows.front().second, ink.footX = rows.back().second;
    return std::make_pair(ink, FakedStyles(font));
  };
  const auto [plain, plainFaked] = draw(oneFace, false, false);
  const auto [bold, boldFaked] = draw(oneFace, true, false);
  const auto [italic, italicFaked] = draw(oneFace, false, true);
  ASSERT_GT(plain.pixels, 0);
  EXPECT_TRUE(boldFaked.bold);
  // More than a quarter extra ink is required: 100 plain pixels need at least 126 bold ones.
  EXPECT_GT(bold.pixels, plain.pixels * 5 / 4);
  EXPECT_TRUE(italicFaked.italic);
  // The upright letter is the control: its top and foot lie within a pixel of each other, so the
  // lean of over two pixels asked of the italic comes from the slant.
  EXPECT_LT(plain.topX - plain.footX, 1.0);
  EXPECT_GT(italic.topX - italic.footX, 2.0);
  const auto [ownBold, ownBoldFaked] = draw(u"DejaVu Sans", true, true);
  EXPECT_FALSE(ownBoldFaked.bold || ownBoldFaked.italic);
}

}  // namespace
}  // namespace qm::platform
