// Tests of painting boxes and pages: which border wins where two meet,
// table borders and gridlines, headers laid out for each page they are
// painted on, and repainting only the lines a fragment touches.
#include "layout/BoxPainting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/LineGeometry.h"
#include "layout/PaintTestSupport.h"
#include "layout/ViewGeometry.h"

namespace qm::painttest {
namespace {

TEST(CompareBordersTest, PrecedenceOfBorders) {
  const TBorder undefined{15, kUndefined, 0, 0};
  const TBorder single{15, 1, 0, 0};
  const TBorder wideSingle{30, 1, 0, 0};
  const TBorder doubleLine{15, 3, 0, 0};
  const TBorder dotted{15, 6, 0, 0};
  const TBorder yellow{15, 1, 0x00FFFF, 0};
  const TBorder automatic{15, 1, kAutoColor, 0};
  const TBorder none{15, kNoBorder, 0, 0};
  struct Case {
    TBorder a, b;
    std::int32_t result;
  };
  const std::vector<Case> cases = {
      {undefined, single, -1},  {single, undefined, 1},    {undefined, undefined, 0},
      {single, doubleLine, 1},  {doubleLine, single, -1},  {doubleLine, dotted, -1},
      {dotted, doubleLine, -1}, {wideSingle, single, 1},   {single, yellow, 1},
      {yellow, single, -1},     {automatic, automatic, 0}, {none, none, 0},
      {single, single, 0},
  };
  for (const auto& [a, b, result] : cases) {
    EXPECT_EQ(CompareBorders(a, b), result) << a.style << "/" << b.style << " " << a.color;
  }
  // The automatic colour counts as black against a dark grey.
  EXPECT_EQ(CompareBorders(automatic, {15, 1, 0x202020, 0}), 1);
  // Of equal widths the border whose flag byte is 0 wins before colours count.
  const std::uint8_t zero = 0, one = 1;
  EXPECT_EQ(CompareBorders(yellow, single, &zero, &one), 1);
  EXPECT_EQ(CompareBorders(single, yellow, &one, &zero), -1);
  EXPECT_EQ(CompareBorders(single, yellow, &one, &one), 1) << "equal flags: the darker";
}

class BoxPainting : public PaintFixture {
 protected:
  std::vector<std::unique_ptr<TCellFormat>> records;

  // A table part of rows × columns cells of 50 × 20 pixels with thin black
  // single borders, inside a box 4 pixels larger.
  TTableBox& Table(int rows, int columns, const TBorder& border) {
    TPage& page = *Pages(doc).front();
    auto* table = static_cast<TTableBox*>(NewBox(&page, kTableBox));
    table->Doc = &doc;
    table->ViewRect = {0, 0, columns * 50 + 4, rows * 20 + 4};
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        auto* cell = static_cast<TCellBox*>(NewBox(table, kCellBox));
        table->Children.push_back(cell);
        cell->Doc = &doc;
        cell->ViewRect = {column * 50, row * 20, column * 50 + 50, row * 20 + 20};
        records.push_back(std::make_unique<TCellFormat>());
        records.back()->shading = kNoShading;
        records.back()->borders = {border, border, border, border};
        cell->CellRecord = records.back().get();
      }
    }
    return *table;
  }

  void Release(TTableBox& table) {
    for (TBox* child : table.Children) static_cast<TCellBox*>(child)->CellRecord = nullptr;
    ReleaseBox(&table);
  }

  TCellFormat& Cell(std::size_t index) { return *records[index]; }

  void PaintTable(TTableBox& table, TMemoryCanvas& canvas, bool direct) {
    if (direct) doc.PushFlag(kFlagOffscreenRendering);
    PaintBox(table, canvas, 10, 10, nullptr);
    if (direct) doc.PopFlag();
  }
};

TEST_F(BoxPainting, TheStrongerBorderWinsAlongTheWholeSharedEdge) {
  Par(u"x");
  Show();
  const TBorder thin{15, 1, 0x000000, 0};
  TTableBox& table = Table(2, 2, thin);
  // The first cell's right border is thick and red; its neighbour's left
  // border, on the same edge, is thin and black.
  Cell(0).borders[kBorderRight] = {45, 1, 0x0000FF, 0};
  TMemoryCanvas canvas(200, 100);
  PaintTable(table, canvas, true);
  // The shared edge at x = 10 + 50 shows red from the top to the row's
  // end, 3 pixels wide, and black in the second row.
  for (std::int32_t y : {11, 20, 29}) EXPECT_EQ(canvas.Row(y, 58, 63, 0x0000FF), ".###.") << y;
  EXPECT_EQ(canvas.Row(40, 58, 63, 0x000000), "..#..");
  // Equal borders along the top edge make one line across both cells (the
  // red border covers the junction).
  const std::string top = canvas.Row(10, 10, 111, 0x000000);
  EXPECT_EQ(top.substr(0, 48), std::string(48, '#'));
  EXPECT_EQ(top.substr(53), std::string(48, '#'));
  Release(table);
}

// Rounded to pixels, a table box often ends exactly where its last row's
// bottom border and its last column's right border stand; the box's clip
// must not cut them off, on the screen or in a page picture.
TEST_F(BoxPainting, TheBordersOnATablesFarEdgesArePaintedInsideItsBox) {
  Par(u"x");
  Show();
  const TBorder thin{15, 1, 0x000000, 0};
  for (const bool direct : {false, true}) {
    TTableBox& table = Table(2, 2, thin);
    table.ViewRect = {0, 0, 100, 40};  // the cells' extent, nothing more
    TMemoryCanvas canvas(200, 100);
    PaintTable(table, canvas, direct);
    EXPECT_EQ(canvas.Row(10 + 39, 10, 110, 0x000000), std::string(100, '#'))
        << "bottom, direct " << direct;
    for (std::int32_t y : {15, 25, 45}) {
      EXPECT_EQ(canvas.Row(y, 10 + 98, 10 + 101, 0x000000), ".#.") << "right at " << y;
    }
    Release(table);
    records.clear();
  }
}

TEST_F(BoxPainting, AContinuedTablePartPaintsTheHeaderRowsAtItsTop) {
  for (int r = 0; r < 30; ++r) {
    doc.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *doc.TableRows.back();
    row.format.cellCount = 1;
    row.format.cells[0].rightEdge = 2880;
    row.format.headerRow = r == 0;
    TPar& cell = OpenPar();
    Text(cell, r == 0 ? u"head" : u"body");
    cell.AppendTag(kTagCellEnd, 0);
    SetFormat(cell, kParTableLevel, 1);
    TPar& end = OpenPar();
    end.AppendTag(kTagRowEnd, row.Ref());
    SetFormat(end, kParTableLevel, 1);
  }
  Par(u"after");
  Show();
  ASSERT_GE(PageCount(doc), 2);
  TPage& second = *Pages(doc)[1];
  ASSERT_TRUE(second.Has(kBoxRepeatedHeader));
  const std::string tree = DumpBoxTree(second);
  TMemoryCanvas canvas(second.ViewRect.Width(), second.ViewRect.Height());
  doc.PushFlag(kFlagOffscreenRendering);
  PaintBox(second, canvas, 0, 0, nullptr);
  doc.PopFlag();
  ASSERT_FALSE(canvas.texts.empty());
  const auto first =
      std::min_element(canvas.texts.begin(), canvas.texts.end(),
                       [](const auto& a, const auto& b) { return a.baseline < b.baseline; });
  EXPECT_EQ(first->chars, U"head") << "the header row stands at the top of the continued part";
  EXPECT_EQ(DumpBoxTree(second), tree) << "the page tree is as it was";
}

TEST_F(BoxPainting, GridlinesShowOnlyOnTheScreenWithTheOptionOn) {
  Par(u"x");
  Show();
  const TBorder none{15, kNoBorder, kAutoColor, 0};
  const TColor grid = ColorManager().ReadableOnPalette(0x808080);
  struct Case {
    bool option;
    bool direct;
    bool shown;
  };
  for (const Case& c :
       {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    ViewOptions().gridlines = c.option;
    TTableBox& table = Table(1, 2, none);
    TMemoryCanvas canvas(200, 100);
    PaintTable(table, canvas, c.direct);
    const std::string row = canvas.Row(10, 10, 110, grid);
    EXPECT_EQ(row.find('#') != std::string::npos, c.shown) << c.option << c.direct;
    if (c.shown) {
      EXPECT_EQ(row.substr(0, 10), "#....#....");  // pattern 2
    }
    Release(table);
    records.clear();
  }
}

class HeaderPainting : public PaintFixture {
 protected:
  void TearDown() override {
    SetHeaderFooterFieldUpdate(nullptr);
    PaintFixture::TearDown();
  }
};

TEST_F(HeaderPainting, EachPageShowsItsOwnHeaderAndKeepsNoLinesOfIt) {
  TPageParams& setup = doc.Sections.back()->pageSetup;
  setup.headerDistance = 240;
  Par(u"one|");
  Par(u"two");
  // A header paragraph at the end of the header and footer story.
  doc.Pars.push_back(doc.NewPar());
  ++doc.StoryLen[kStoryHeadersFooters];
  const std::int32_t index = doc.ParCount() - 1;
  doc.Pars.back()->cachedIndex = index;
  TPar& header = doc.Par(index);
  Text(header, u"#");
  End(header);
  doc.Fields.push_back(NewFieldOfKind(kFieldHeaderFooter));
  TField& field = *doc.Fields.back();
  field.start = MakePos(index, 0);
  field.end = MakePos(index, header.length);
  doc.Sections.back()->SetHeaderFooter(kDefaultHeader, &field);
  // The page fields: the header shows the page's number.
  SetHeaderFooterFieldUpdate([](TDoc& document, TField& f, TPage& page) {
    TPar& par = document.Par(f.start.paragraph);
    par.ClearLines(false);
    par.content.clear();
    par.length = 0;
    par.AppendText(std::u16string(1, static_cast<char16_t>(u'1' + page.PageIndex)));
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
  });
  Window().height = 800;
  Show();
  ASSERT_EQ(PageCount(doc), 2);
  PaintView();
  EXPECT_EQ(Bitmap().AllText(), U"1one2two");
  for (TPage* page : Pages(doc)) {
    ASSERT_NE(page->HeaderBox, nullptr);
    EXPECT_TRUE(page->HeaderBox->Children.empty());
  }
}

TEST_F(BoxPainting, AFragmentRepaintsOnlyTheLinesItTouches) {
  for (int i = 0; i < 6; ++i) Par(u"line of text");
  Show();
  TCompoundFragment fragment;
  fragment.SetRange(2, 3, 3, 4);
  const auto window = PaintView(&fragment);
  // The touched lines, and the neighbour their bands reach into; not the
  // lines above.
  EXPECT_LE(Bitmap().texts.size(), 3u);
  EXPECT_GE(Bitmap().texts.size(), 2u);
  ASSERT_FALSE(window->copies.empty());
  TBoxRect copied{};
  for (const TBoxRect& r : window->copies) copied = UnionRects(copied, r);
  const TBoxRect second = OffsetRect(LineViewRect(*doc.Par(2).lines.front()), 0, -ViewOf(doc).ViewOrigin.y);
  const TBoxRect third = OffsetRect(LineViewRect(*doc.Par(3).lines.front()), 0, -ViewOf(doc).ViewOrigin.y);
  EXPECT_EQ(copied.top, second.top);
  EXPECT_LE(copied.bottom, third.bottom + 3);
  EXPECT_GE(copied.bottom, third.bottom);
}

// A selected shape's frame and handles come over everything on the page,
// also over a shape in front of the text; only on the screen.
TEST_F(BoxPainting, SelectedShapesAreFramedOverThePage) {
  Par(u"text under the shape");
  Show();
  auto owned = std::make_unique<TShape>();
  owned->paragraph = &doc.Par(0);
  TShape* shape = owned.get();
  doc.Shapes.push_back(std::move(owned));
  TPage& page = *Pages(doc).front();
  page.Shapes.push_back(shape);
  page.ShapeRects.push_back({720, 720, 2160, 1440});  // 48..144 × 48..96 pixels
  const TColor selection = ColorManager().DrawingPalette().Color(kColorSelection);
  const TBoxPoint origin = PageOrigin();
  const TBoxPoint corner{origin.x + 48, origin.y + 48};

  auto window = PaintView();
  EXPECT_NE(window->At(corner.x + 20, corner.y), selection);
  doc.SelectedShapes = {shape};
  window = PaintView();
  // The frame along the top edge, a handle at the corner filled with the page colour.
  EXPECT_EQ(window->At(corner.x + 20, corner.y), selection);
  EXPECT_EQ(window->At(corner.x - 3, corner.y - 3), selection);
  EXPECT_EQ(window->At(corner.x, corner.y), 0xFFFFFFu);

  TMemoryCanvas printed(600, 400);
  doc.PushFlag(kFlagOffscreenRendering);
  PaintPageDirect(doc, 0, printed, origin.x, origin.y);
  doc.PopFlag();
  EXPECT_NE(printed.At(corner.x + 20, corner.y), selection);
  doc.SelectedShapes.clear();
  page.Shapes.clear();
  page.ShapeRects.clear();
}

}  // namespace
}  // namespace qm::painttest
