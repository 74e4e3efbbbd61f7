// The caret's picture and metrics for widths, slants and indicators, the
// fitting of custom column widths, and the page thumbnails' layout.
#include "document/Sections.h"
#include "layout/CaretShapes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "core/Formats.h"
#include "document/Sections.h"
#include "layout/PaintTestSupport.h"

namespace qm {
namespace {

struct TShapeCase {
  const char* name;
  TCaretOptions options;
  TCaretFont font;
  bool smallCaps;
  bool overwrite;
  TCaretMetrics expected;
};

TCaretOptions With(std::uint32_t flags, std::int32_t insertWidth, std::int32_t indicatorSize = 3) {
  TCaretOptions options;
  options.flags = flags;
  options.insertWidth = insertWidth;
  options.overwriteWidth = 6;
  options.indicatorSize = indicatorSize;
  return options;
}

class CaretShapes : public ::testing::Test {
 protected:
  void SetUp() override { SetCaretSystemMetrics(1, 96); }
  void TearDown() override { SetCaretSystemMetrics(2, 96); }

  static TFontFormat Format(bool smallCaps) {
    TFontFormat format;
    SetDefaultCharFormatWithFont(format);
    format[kCharSmallCaps] = smallCaps ? 1 : 0;
    return format;
  }

  // The picture's rows as "#" (ink) and "." (untouched).
  static std::vector<std::string> Rows(const TCaretImage& image) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < image.height; ++y) {
      std::string row;
      for (std::int32_t x = 0; x < image.width; ++x)
        row += image.pixels[static_cast<std::size_t>(y * image.width + x)] ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(CaretShapes, MetricsFollowWidthHeightSlantAndIndicator) {
  const TShapeCase cases[] = {
      // The system's width; exactly the width by the font's height.
      {"plain", With(0, 0), {12, 4, false}, false, false, {1, 16, 0, 0}},
      {"own width", With(0, 3), {12, 4, false}, false, false, {3, 16, 0, 0}},
      {"overwrite width", With(0, 3), {12, 4, false}, false, true, {6, 16, 0, 0}},
      {"small capitals are measured at 80 %",
       With(0, 0),
       {12, 4, false},
       true,
       false,
       {1, 20, 0, 0}},
      {"never less than a pixel high", With(0, 0), {0, 0, false}, false, false, {1, 1, 0, 0}},
      // ceil(16 / 4) = 4 blocks: the width grows by 3, the line stands at
      // ceil(descent / 4) + 1.
      {"italic staircase", With(0, 2), {12, 4, true}, false, false, {5, 16, 2, 0}},
      // Indicator 2 × 3 + 5 = 11, made even like the width: 12 pixels; the
      // line is centred, the text top below the top indicator.
      {"indicator wider than the caret",
       With(kCaretIndicator, 2),
       {12, 4, false},
       false,
       false,
       {12, 16 + 22, 5, 11}},
      {"indicator beside a slant",
       With(kCaretIndicator, 2),
       {12, 4, true},
       false,
       false,
       {5 + 12 + 2, 16 + 22, 2 + 6, 11}},
  };
  for (const TShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TCaretMetrics m =
        DrawCaretShape(c.options, Format(c.smallCaps), c.font,
                       c.overwrite ? std::uint32_t{kCaretShapeOverwrite} : 0u, false);
    EXPECT_EQ(m.width, c.expected.width);
    EXPECT_EQ(m.height, c.expected.height);
    EXPECT_EQ(m.xOffset, c.expected.xOffset);
    EXPECT_EQ(m.yOffset, c.expected.yOffset);
  }
}

TEST_F(CaretShapes, ThePictureIsTheBarTheStaircaseOrTheBarBetweenIndicators) {
  // A plain caret: every pixel inked, in the inverting mask.
  DrawCaretShape(With(0, 2), Format(false), {6, 2, false}, kCaretShapeDraw, false);
  EXPECT_EQ(CaretImage().width, 2);
  EXPECT_EQ(Rows(CaretImage()), std::vector<std::string>(8, "##"));
  EXPECT_EQ(CaretImage().pixels.front(), 0xFFFFFFu);

  // Italic, 9 pixels high: three blocks of four rows (the top one cut), each
  // a pixel right of the one below.
  DrawCaretShape(With(0, 1), Format(false), {7, 2, true}, kCaretShapeDraw, false);
  EXPECT_EQ(Rows(CaretImage()), (std::vector<std::string>{"..#", ".#.", ".#.", ".#.", ".#.", "#..",
                                                          "#..", "#..", "#.."}));

  // A chosen colour shows on white paper: the mask holds its complement.
  TCaretOptions red = With(0, 1);
  red.insertColor = 0x0000FF;
  DrawCaretShape(red, Format(false), {4, 0, false}, kCaretShapeDraw, false);
  EXPECT_EQ(CaretImage().pixels.front(), 0x00FFFFu);

  // The big navigation caret: indicators only while a target flashes.
  TCaretOptions navigation = With(kCaretNavigationFlash, 2);
  EXPECT_EQ(DrawCaretShape(navigation, Format(false), {6, 2, false}, 0, false).width, 2);
  const TCaretMetrics flashing =
      DrawCaretShape(navigation, Format(false), {6, 2, false}, kCaretShapeDraw, true);
  EXPECT_EQ(flashing.width, 24) << "2 × 9 + 5, made even";
  const std::vector<std::string> rows = Rows(CaretImage());
  auto inked = [&](std::size_t from, std::size_t to) {
    int count = 0;
    for (std::size_t y = from; y < to; ++y)
      count += static_cast<int>(std::count(rows[y].begin(), rows[y].end(), '#'));
    return count;
  };
  EXPECT_GT(inked(0, 24), 24 * 24 / 3) << "the top indicator";
  EXPECT_EQ(inked(0, 24), inked(rows.size() - 24, rows.size())) << "mirrored at the bottom";
  EXPECT_EQ(rows[static_cast<std::size_t>(flashing.yOffset + 3)],
            std::string(11, '.') + "##" + std::string(11, '.'));
}

TEST(FitColumnWidths, ScalesCustomColumnsAndLeavesWhatCannotBeScaled) {
  TPageParams page{};
  SetDefaultPageSetup(page);
  page.rightMargin = page.pageWidth - page.leftMargin - 9000;  // 9000 twips of text
  auto columns = [](std::initializer_list<std::pair<std::int32_t, std::int32_t>> list) {
    TSectFormat format;
    format.equalColumns = 0;
    format.columnCount = static_cast<std::int32_t>(list.size());
    int c = 0;
    for (const auto& [width, gap] : list) {
      format.columns[static_cast<std::size_t>(c)].width = width;
      format.columns[static_cast<std::size_t>(c++)].spaceAfter = gap;
    }
    return format;
  };
  auto widths = [](const TSectFormat& format) {
    std::vector<std::int32_t> out;
    for (int c = 0; c < format.columnCount; ++c)
      out.push_back(format.columns[static_cast<std::size_t>(c)].width);
    return out;
  };

  TSectFormat three = columns({{2000, 720}, {3000, 720}, {2000, 500}});
  FitColumnWidths(three, page);
  EXPECT_EQ(widths(three), (std::vector<std::int32_t>{2160, 3240, 2160})) << "× 7560 / 7000";

  TSectFormat fitting = columns({{4000, 1000}, {4000, 0}});
  FitColumnWidths(fitting, page);
  EXPECT_EQ(widths(fitting), (std::vector<std::int32_t>{4000, 4000}));

  // A file's columns of no width, and gaps wider than the text, are left
  // as they are rather than divided by zero or made negative.
  TSectFormat empty = columns({{0, 720}, {0, 0}});
  FitColumnWidths(empty, page);
  EXPECT_EQ(widths(empty), (std::vector<std::int32_t>{0, 0}));
  TSectFormat wideGaps = columns({{1000, 9500}, {1000, 0}});
  FitColumnWidths(wideGaps, page);
  EXPECT_EQ(widths(wideGaps), (std::vector<std::int32_t>{1000, 1000}));

  TSectFormat equal = columns({{1000, 100}, {1000, 0}});
  equal.equalColumns = 1;
  FitColumnWidths(equal, page);
  EXPECT_EQ(widths(equal), (std::vector<std::int32_t>{1000, 1000})) << "equal columns";
}

// Columns of the thumbnail holding paper (white).
std::vector<std::int32_t> PaperColumns(painttest::TMemoryCanvas& canvas, std::int32_t y) {
  std::vector<std::int32_t> columns;
  for (std::int32_t x = 0; x < canvas.Extent().right; ++x) {
    if (canvas.At(x, y) == 0xFFFFFF) columns.push_back(x);
  }
  return columns;
}

TEST(PagePreview, OnePageTwoFacingPagesOrOnlyTheBackground) {
  TPagePreview preview;
  SetDefaultPageSetup(preview.page);
  preview.page.textWidth = 12240 - 2880;
  preview.headerFooterLayout = 2;

  painttest::TMemoryCanvas one(120, 120);
  DrawPagePreview(one, {0, 0, 120, 120}, preview);
  const std::vector<std::int32_t> paper = PaperColumns(one, 5);
  ASSERT_FALSE(paper.empty());
  EXPECT_EQ(paper.back() - paper.front() + 1, 87) << "8.5 × 11 in 112 pixels of height";

  preview.page.mirrorMargins = 1;
  painttest::TMemoryCanvas two(240, 120);
  DrawPagePreview(two, {0, 0, 240, 120}, preview);
  const std::vector<std::int32_t> both = PaperColumns(two, 5);
  ASSERT_FALSE(both.empty());
  EXPECT_GT(both.back() - both.front(), 2 * 80) << "two pages side by side";
  EXPECT_EQ(two.At(120, 5), 0xF0F0F0) << "the gap between them";

  preview.page.leftMargin = kUndefined;
  painttest::TMemoryCanvas undefined(60, 60);
  DrawPagePreview(undefined, {0, 0, 60, 60}, preview);
  EXPECT_TRUE(PaperColumns(undefined, 30).empty());
}

}  // namespace
}  // namespace qm
