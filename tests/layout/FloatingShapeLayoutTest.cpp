// Floating shapes in pagination: text wraps around a placed shape, a shape
// whose anchor moves on goes to the next page with it, shapes anchored in
// table cells stand in their cells, and laying out again from any page
// gives the same pages.
#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "document/Fields.h"
#include "document/Shapes.h"
#include "layout/BoxFiller.h"
#include "layout/Pages.h"

namespace qm::test {
namespace {

constexpr std::int32_t kCharW = TGridBreaker::kCharWidth;
constexpr std::int32_t kLineH = TGridBreaker::kLineHeight;

class FloatingShapeLayoutTest : public LayoutFixture {
 protected:
  // The page of every test: lines a page, characters a line.
  static constexpr std::int32_t kPageLines = 10;
  static constexpr std::int32_t kChars = 20;

  void SetUp() override {
    LayoutFixture::SetUp();
    SetPage(kPageLines, kChars);
  }

  // A square-wrapped shape at the column's left, `lines` lines high and
  // `chars` characters wide (no distance from text), anchored at the
  // paragraph's character.
  TShape& Anchor(TPar& par, std::int32_t charIndex, std::int32_t chars, std::int32_t lines) {
    return AnchorShape(par, charIndex, chars * kCharW, lines * kLineH);
  }

  static std::u16string Words(int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i) text += u"abcd ";
    return text;
  }

  // An empty table paragraph at the end of the header and footer story.
  TPar& FooterTablePar() {
    constexpr auto kStory = static_cast<std::size_t>(kStoryHeadersFooters);
    const std::int32_t at = doc.StoryStart(kStoryHeadersFooters) + doc.StoryLen[kStory];
    doc.Pars.insert(doc.Pars.begin() + at, doc.NewPar());
    ++doc.StoryLen[kStory];
    for (std::int32_t i = 0; i < doc.ParCount(); ++i)
      doc.Pars[static_cast<std::size_t>(i)]->cachedIndex = i;
    TPar& par = doc.Par(at);
    SetFormat(par, kParTableLevel, 1);
    return par;
  }

  // Characters of each line of the paragraph.
  static std::vector<std::int32_t> LineChars(const TPar& par) {
    std::vector<std::int32_t> counts;
    for (const TLine* line : par.lines) counts.push_back(line->charCount);
    return counts;
  }
};

TEST_F(FloatingShapeLayoutTest, TextBesideASquareShapeTakesTheRestOfTheLine) {
  TPar& par = Par(Words(20));
  TShape& shape = Anchor(par, 0, 10, 2);
  PaginateAll();
  ASSERT_EQ(Pages(doc).front()->Shapes.size(), 1u);
  EXPECT_EQ(shape.placedRect.left, 1440);
  EXPECT_EQ(shape.placedRect.top, 1440);
  // Two rows of ten characters beside the shape, then whole lines.
  const std::vector<std::int32_t> counts = LineChars(par);
  ASSERT_GE(counts.size(), 3u);
  EXPECT_LE(counts[0], 10);
  EXPECT_LE(counts[1], 10);
  EXPECT_GT(counts[2], 10);
  EXPECT_EQ(Pages(doc).front()->ShapeRects.size(), 1u);
}

// A shape one line below its paragraph's top: page layout keeps the offset,
// the normal and wrap-to-window views put it at the paragraph's top; the
// text beside it is narrower in every view.
TEST_F(FloatingShapeLayoutTest, EveryViewPlacesTheShapeAndWrapsTheTextBesideIt) {
  TPar& par = Par(Words(20));
  TShape& shape = Anchor(par, 0, 10, 2);
  shape.props.floatRect = {0, kLineH, 10 * kCharW, 3 * kLineH};
  struct TViewCase {
    std::uint8_t viewMode;
    std::int32_t firstRowBeside;  // the first line beside the shape
  };
  for (const TViewCase c : {TViewCase{0, 1}, TViewCase{1, 0}, TViewCase{2, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.viewMode));
    doc.ViewMode = c.viewMode;
    DiscardLayout(doc);
    PaginateAll();
    ASSERT_EQ(Pages(doc).front()->Shapes.size(), 1u);
    const std::vector<std::int32_t> counts = LineChars(par);
    ASSERT_GE(counts.size(), 4u);
    for (std::int32_t k = 0; k < 4; ++k) {
      const bool beside = k >= c.firstRowBeside && k < c.firstRowBeside + 2;
      EXPECT_EQ(counts[static_cast<std::size_t>(k)] <= 10, beside) << "line " << k;
    }
  }
}

// In page layout a shape does not cover one placed before it, nor leave
// the page.
TEST_F(FloatingShapeLayoutTest, AShapeStandsBelowTheOneItWouldCoverAndInsideThePage) {
  TPar& par = Par(Words(20));
  TShape& first = Anchor(par, 0, 5, 2);
  TShape& second = Anchor(par, 0, 5, 2);
  TShape& wide = Anchor(par, 10, 5, 1);
  wide.props.floatRect = {30 * kCharW, 0, 35 * kCharW, kLineH};  // past the page's right edge
  PaginateAll();
  ASSERT_EQ(Pages(doc).front()->Shapes.size(), 3u);
  EXPECT_EQ(first.placedRect.top, 1440);
  EXPECT_EQ(second.placedRect.top, first.placedRect.bottom);
  const std::int32_t pageWidth = doc.Sections.front()->pageSetup.pageWidth;
  EXPECT_EQ(wide.placedRect.right, pageWidth);
}

// Shapes of headers and footers stand on every page that shows them, the
// header's text wraps around its shape, and a footer's shape moves with
// its text when the footer is stacked against the page's bottom.
TEST_F(FloatingShapeLayoutTest, HeaderAndFooterShapesStandOnEveryPageTheirTextWrapsAround) {
  for (int i = 0; i < 2 * kPageLines; ++i) Par(u"line");
  TSection& section = *doc.Sections.front();
  TField* header = AddHeaderFooter(section, kDefaultHeader, {Words(6)});
  TShape& logo = Anchor(doc.Par(header->start.paragraph), 0, 10, 1);
  TField* footer = AddHeaderFooter(section, kDefaultFooter, {u"foot"});
  TShape& mark = Anchor(doc.Par(footer->start.paragraph), 0, 5, 1);
  logo.layer = mark.layer = kHeaderFooterLayer;
  doc.UpdateSectionBounds();
  PaginateAll();
  const TPageParams& setup = section.pageSetup;
  ASSERT_GE(Pages(doc).size(), 2u);
  for (TPage* page : Pages(doc)) {
    EXPECT_EQ(page->Shapes, (std::vector<TShape*>{&logo, &mark}));
    EXPECT_EQ(page->ShapeRects.size(), 2u);
  }
  EXPECT_EQ(logo.placedRect.top, setup.headerDistance);
  EXPECT_EQ(mark.placedRect.top, setup.pageHeight - setup.footerDistance - kLineH);

  TPage& first = *Pages(doc).front();
  RelayoutHeaderFooter(first, header);
  const std::vector<std::int32_t> counts = LineChars(doc.Par(header->start.paragraph));
  ASSERT_GE(counts.size(), 2u);
  EXPECT_LE(counts[0], 10) << "the first line stands beside the logo";
  EXPECT_EQ(first.Shapes, (std::vector<TShape*>{&logo, &mark}));
}

TEST_F(FloatingShapeLayoutTest, ShapeWhoseAnchorMovesOnIsDeferredToTheNextPage) {
  for (int i = 0; i < kPageLines - 1; ++i) Par(u"line");
  // The anchor's paragraph starts on the first page's last line, where its
  // shape would be placed; the anchor itself is on the paragraph's third
  // line, which only the next page holds, so the shape goes on with it.
  TPar& par = Par(Words(12));
  TShape& shape = Anchor(par, 30, 5, 2);
  PaginateAll();
  const auto pages = Pages(doc);
  ASSERT_GE(pages.size(), 2u);
  EXPECT_TRUE(pages[0]->Shapes.empty());
  ASSERT_EQ(pages[1]->Shapes.size(), 1u);
  EXPECT_EQ(pages[1]->Shapes.front(), &shape);
  const std::vector<std::string> first = PageStarts();
  // Laying out again from each page gives the same pages.
  for (std::int32_t from = 0; from < static_cast<std::int32_t>(pages.size()); ++from) {
    Paginate(doc, from, 0x7FFFFFFF);
    EXPECT_EQ(PageStarts(), first) << "from page " << from;
    EXPECT_EQ(Pages(doc)[1]->Shapes.size(), 1u) << "from page " << from;
  }
}

// A shape anchored in a table cell stands in its cell by its alignment,
// only that cell's text wraps around it, and it ends in page coordinates.
TEST_F(FloatingShapeLayoutTest, AShapeInACellStandsInItsCellAndOnlyItsTextWrapsAround) {
  constexpr std::int32_t kCellLeft = 1440 + 1000;  // the second cell's left on the page
  struct TAlignCase {
    std::int32_t posh;
    std::int32_t left;  // on the page
  };
  for (const TAlignCase c : {TAlignCase{0, kCellLeft + 200}, TAlignCase{1, kCellLeft},
                             TAlignCase{2, kCellLeft + 350}, TAlignCase{3, kCellLeft + 700}}) {
    SCOPED_TRACE(c.posh);
    StartOver();
    doc.Fields.clear();
    doc.Shapes.clear();
    Par(u"before");
    TableRow({u"abcd abcd", Words(4)});
    Par(u"after");
    TShape& shape = Anchor(doc.Par(2), 0, 3, 3);
    shape.props.floatRect = {200, 0, 500, 3 * kLineH};
    shape.props.Set(kPropPosH, c.posh);
    PaginateAll();
    ASSERT_EQ(Pages(doc).front()->Shapes.size(), 1u);
    EXPECT_EQ(shape.cellBox, nullptr);
    EXPECT_EQ(shape.placedRect.left, c.left);
    EXPECT_EQ(shape.placedRect.top, 1440 + kLineH);
    EXPECT_EQ(Pages(doc).front()->ShapeRects.front().left, c.left);
    // Beside the shape a row holds at most the seven characters left of or
    // right of it, and the text goes on below it; the other cell and the
    // text below the table keep their whole width.
    for (const TLine* line : doc.Par(2).lines) {
      if (line->top < 3 * kLineH) {
        EXPECT_LE(line->charCount, 7) << "at " << line->top;
      }
    }
    EXPECT_GE(doc.Par(2).lines.back()->top, 3 * kLineH);
    EXPECT_EQ(LineChars(doc.Par(1)), std::vector<std::int32_t>{10});
    EXPECT_EQ(LineChars(doc.Par(4)), std::vector<std::int32_t>{6});
  }
}

// A shape taller than its cell's text makes the row grow; a row that then
// no longer fits at the page's bottom takes the shape to the next page,
// and laying out again from any page gives the same placement.
TEST_F(FloatingShapeLayoutTest, ACellGrowsToItsShapeAndTakesItToTheNextPage) {
  for (int i = 0; i < kPageLines - 2; ++i) Par(u"line");
  TableRow({u"abcd", u"abcd"});
  TPar& after = Par(u"after");
  TShape& shape = Anchor(doc.Par(kPageLines - 2), 0, 3, 3);
  PaginateAll();
  const auto pages = Pages(doc);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[0]->Shapes.empty());
  ASSERT_EQ(pages[1]->Shapes, std::vector<TShape*>{&shape});
  const TShapeRect expected{1440, 1440, 1440 + 3 * kCharW, 1440 + 3 * kLineH};
  EXPECT_EQ(shape.placedRect, expected);
  // The text below the table starts below the shape.
  ASSERT_FALSE(after.lines.empty());
  const TBox* box = BoxOfLine(*after.lines.front());
  EXPECT_EQ(box->ClientToAncestorTwips({0, after.lines.front()->top}, pages[1]).y, expected.bottom);
  const std::vector<std::string> starts = PageStarts();
  for (std::int32_t from = 0; from < 2; ++from) {
    Paginate(doc, from, 0x7FFFFFFF);
    EXPECT_EQ(PageStarts(), starts) << "from page " << from;
    EXPECT_EQ(shape.placedRect, expected) << "from page " << from;
  }
}

// A table that would run into a shape placed above it starts below the
// shape; a shape the text ignores does not push it.
TEST_F(FloatingShapeLayoutTest, ATableStartsBelowTheShapesItWouldOverlap) {
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "wrap type none" : "square");
    StartOver();
    doc.Fields.clear();
    doc.Shapes.clear();
    TPar& par = Par(u"abcd");
    TableRow({u"abcd", u"abcd"});
    TPar& after = Par(u"after");
    TShape& shape = Anchor(par, 0, 3, 3);
    if (ignored) shape.props.wrapType = kWrapNone;
    PaginateAll();
    TPage& page = *Pages(doc).front();
    ASSERT_EQ(page.Shapes, std::vector<TShape*>{&shape});
    const TLine& cellLine = *doc.Par(1).lines.front();
    const TBox* table = BoxOfLine(cellLine)->EnclosingTable();
    ASSERT_NE(table, nullptr);
    const std::int32_t tableTop =
        table->ClientToAncestorTwips({0, table->Margins.top}, &page).y;
    const std::int32_t textTop = BoxOfLine(cellLine)->ClientToAncestorTwips({0, 0}, &page).y;
    const std::int32_t expected = ignored ? 1440 + kLineH : shape.placedRect.bottom;
    EXPECT_EQ(tableTop, expected);
    EXPECT_GE(textTop, expected);
    // The text after the table follows it.
    const TLine& next = *after.lines.front();
    EXPECT_GE(BoxOfLine(next)->ClientToAncestorTwips({0, next.top}, &page).y, textTop + kLineH);
  }
}

// A shape in a footer's table cell stands in its cell whatever vertical
// reference it stores, when the page is laid out and when the footer is
// laid out again on it (as when it is edited).
TEST_F(FloatingShapeLayoutTest, AShapeInAFooterCellStaysInItsCellWhenTheFooterIsLaidOutAgain) {
  constexpr std::int32_t kRefPage = 1, kRefParagraph = 2;
  for (const std::int32_t posrelv : {kRefPage, kRefParagraph}) {
    SCOPED_TRACE(posrelv);
    StartOver();
    doc.Fields.clear();
    doc.Shapes.clear();
    Par(u"body");
    TSection& section = *doc.Sections.front();
    section.pageSetup.footerDistance = 240;
    doc.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *doc.TableRows.back();
    row.format.cellCount = 1;
    row.format.cells[0].rightEdge = 2000;
    TPar& cell = FooterTablePar();
    Fill(cell, u"foot");
    cell.AppendTag(kTagCellEnd, 0);
    TPar& end = FooterTablePar();
    end.AppendTag(kTagRowEnd, row.Ref());
    TField* footer = NewField(kFieldHeaderFooter);
    footer->start = MakePos(cell.Index(), 0);
    footer->end = MakePos(end.Index(), end.length);
    section.SetHeaderFooter(kDefaultFooter, footer);
    TShape& shape = Anchor(cell, 0, 3, 1);
    shape.layer = kHeaderFooterLayer;
    shape.props.Set(kPropPosRelV, posrelv);
    doc.UpdateSectionBounds();
    PaginateAll();
    TPage& page = *Pages(doc).front();
    ASSERT_EQ(page.Shapes, std::vector<TShape*>{&shape});
    // The footer laid out for the page (as when it is painted or edited)
    // stands at its bottom, and the shape at the top of its cell's text.
    const auto lineTop = [&] {
      const TLine& line = *cell.lines.front();
      return BoxOfLine(line)->ClientToAncestorTwips({0, line.top}, &page).y;
    };
    const std::int32_t placed = shape.placedRect.top;
    RelayoutHeaderFooter(page, footer);
    EXPECT_GT(lineTop(), section.pageSetup.pageHeight - 1440) << "stacked at the bottom";
    EXPECT_EQ(shape.placedRect.top, lineTop());
    EXPECT_EQ(shape.placedRect.top, placed);
  }
}

// A shape dragged on its page stands where it was dropped once its new
// offsets are stored and the pages are laid out again, whatever it is
// placed against, in a table cell too.
TEST_F(FloatingShapeLayoutTest, ADraggedShapeIsPlacedWhereItWasDropped) {
  struct TDragCase {
    const char* name;
    bool inCell;
    std::int32_t posh, posrelh, posrelv;
  };
  const TDragCase cases[] = {{"margins", false, 0, 0, 0},
                             {"page", false, 2, 1, 1},
                             {"column, paragraph", false, 3, 2, 2},
                             {"character, line", false, 1, 3, 3},
                             {"in a cell", true, 2, 2, 2}};
  for (const TDragCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartOver();
    doc.Fields.clear();
    doc.Shapes.clear();
    Par(u"before");
    Par(Words(4));
    TableRow({u"abcd", u"abcd"});
    TShape& shape = Anchor(doc.Par(c.inCell ? 3 : 1), 0, 3, 1);
    shape.props.Set(kPropPosH, c.posh);
    shape.props.Set(kPropPosRelH, c.posrelh);
    shape.props.Set(kPropPosRelV, c.posrelv);
    PaginateAll();
    const TShapeRect placed = shape.placedRect;
    const TShapeRect dropped{placed.left + 300, placed.top + 480, placed.right + 300,
                             placed.bottom + 480};
    const std::optional<TShapeRect> stored = StoredRectOfPlacement(shape, dropped);
    ASSERT_TRUE(stored.has_value());
    // What the move command stores.
    shape.props.Set(kPropPosH, 0);
    shape.props.Set(kPropPosV, 0);
    shape.props.floatRect = {stored->left, stored->top, stored->right, stored->bottom};
    DiscardLayout(doc);
    PaginateAll();
    EXPECT_EQ(shape.placedRect, dropped);
  }
}

}  // namespace
}  // namespace qm::test
