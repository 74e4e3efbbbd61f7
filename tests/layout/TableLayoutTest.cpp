// Tests of the table layout on the grid breaker's pages: rows across pages,
// repeated header rows, rows that may not split, vertical merges, row
// heights, shared borders, alignment and tables that start on a new page.
#include "layout/TableLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/TableRows.h"
#include "layout/LayoutTestSupport.h"

namespace qm::test {
namespace {

// Builds small documents of table rows and paragraphs, paginates them, and checks where the rows
// land and how the cells are sized. Each test adds its rows, sets their formats through the
// references it got back, and only then paginates. Results are read from the box tree: the table's
// parts are gathered page by page, and their cells are reduced to a first and last row number per
// part. The expected numbers come from counting lines of this height against a page of ten.
constexpr std::int32_t kLine = TGridBreaker::kLineHeight;

class TableLayoutTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    SetPage(10, 40);
  }

  // The row comes back by reference so that a test can set its format before paginating. Some
  // tests keep one reference while adding the next row, so rows must stay where they are in
  // memory.
  TTableRow& Row(std::vector<std::u16string_view> texts) { return TableRow(std::move(texts)); }

  // Rows of one cell with one line each.
  void Rows(int count, std::u16string_view text = u"row") {
    for (int r = 0; r < count; ++r) Row({text});
  }

  // Tables are looked for at one depth only, four levels below the page, so a table nested in a
  // cell would not be listed. The parts come in page order.
  std::vector<TTableBox*> TableParts() {
    std::vector<TTableBox*> parts;
    for (TPage* page : Pages(doc)) {
      for (TBox* block : page->Children) {
        for (TBox* body : block->Children) {
          for (TBox* area : body->Children) {
            for (TBox* child : area->Children) {
              if (child->Kind == kTableBox) parts.push_back(static_cast<TTableBox*>(child));
            }
          }
        }
      }
    }
    return parts;
  }

  // The ordinary cells of a part, in order.
  static std::vector<TCellBox*> Cells(const TTableBox& part) {
    std::vector<TCellBox*> cells;
    for (TBox* child : part.Children) {
      // Row ends and covered cells are left out, so an index into the result counts ordinary cells
      // only.
      if (child->Kind == kCellBox && !child->Has(kBoxRowEnd | kBoxMerged))
        cells.push_back(static_cast<TCellBox*>(child));
    }
    return cells;
  }

  // The rows (by number) each page's part holds, first and last.
  std::vector<std::pair<int, int>> RowsPerPart() {
    std::vector<std::pair<int, int>> spans;
    for (const TTableBox* part : TableParts()) {
      // A part without ordinary cells would give {1 << 30, -1}. A row split by a page break counts
      // in both parts.
      int first = 1 << 30, last = -1;
      for (const TCellBox* cell : Cells(*part)) {
        first = std::min(first, cell->CellRow->rowNumber);
        last = std::max(last, cell->CellRow->rowNumber);
      }
      spans.emplace_back(first, last);
    }
    return spans;
  }
};

TEST_F(TableLayoutTest, RowsFlowOverPagesBelowTheRepeatedHeaderRows) {
  Row({u"head one"}).format.headerRow = 1;
  Row({u"head two"}).format.headerRow = 1;
  Rows(14);
  Par(u"after");
  PaginateAll();
  ASSERT_EQ(PageCount(doc), 2);
  // Of rows 0 to 15, ten fill the first page. The other six stand below two header lines on the
  // second, and 2 + 6 lines leave room for the paragraph after them. The repeated header rows are
  // not cells of the second part, so its span starts at 10.
  EXPECT_EQ(RowsPerPart(), (std::vector<std::pair<int, int>>{{0, 9}, {10, 15}}));
  const std::vector<TTableBox*> parts = TableParts();
  EXPECT_TRUE(parts[0]->Has(kBoxTableStart));
  EXPECT_EQ(parts[0]->HeaderRows, 2);
  EXPECT_EQ(parts[0]->HeaderHeight, 2 * kLine);
  EXPECT_TRUE(parts[1]->Has(kBoxTableEnd));
  EXPECT_EQ(Cells(*parts[1]).front()->Bounds.top, 2 * kLine)
      << "the continued part starts below the header rows";
  EXPECT_TRUE(Pages(doc)[1]->Has(kBoxRepeatedHeader));
  EXPECT_FALSE(Pages(doc)[0]->Has(kBoxRepeatedHeader));
}

struct TSplitCase {
  const char* name;
  bool cannotSplit;
  bool merged;
  // Row 8 is the tall one: {0, 8}, {8, 8} means that it was split, {0, 7}, {8, 8} that it moved
  // whole.
  std::vector<std::pair<int, int>> parts;
};

class RowSplitTest : public TableLayoutTest, public ::testing::WithParamInterface<TSplitCase> {};

TEST_P(RowSplitTest, ARowThatMayNotSplitMovesWholeUnlessItHoldsAMerge) {
  const TSplitCase& c = GetParam();
  Rows(8);
  // Three lines: two fit at the bottom of the first page.
  TTableRow& tall = Row({u"one two three", u"x"});
  tall.format.cannotSplit = c.cannotSplit;
  // This width holds one word a line, which gives the row its three lines.
  tall.format.cells[0].rightEdge = 500;
  tall.format.cells[1].rightEdge = 1000;
  // The first cell of a vertical merge carries both flags; a covered cell below it carries only
  // merged.
  if (c.merged) tall.format.cells[1].mergeStart = tall.format.cells[1].merged = 1;
  Par(u"after");
  PaginateAll();
  EXPECT_EQ(RowsPerPart(), c.parts);
}

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, RowSplitTest,
                         ::testing::Values(TSplitCase{"Splits", false, false, {{0, 8}, {8, 8}}},
                                           TSplitCase{"MovesWhole", true, false, {{0, 7}, {8, 8}}},
                                           TSplitCase{
                                               "SplitsWithAMerge", true, true, {{0, 8}, {8, 8}}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(TableLayoutTest, ARowTallerThanAPageSplitsAtThePageTop) {
  Par(std::u16string(39, u'x'));
  std::u16string text;
  // Fourteen words at one a line: ten lines fill the second page, and four go on the third with
  // the paragraph after them.
  for (int k = 0; k < 14; ++k) text += u"word ";
  TTableRow& row = Row({text});
  row.format.cannotSplit = 1;
  row.format.cells[0].rightEdge = 500;
  Par(u"after");
  PaginateAll();
  EXPECT_EQ(RowsPerPart(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}}))
      << "moved to the next page, then split there";
  EXPECT_EQ(PageCount(doc), 3);
}

TEST_F(TableLayoutTest, AVerticalMergeGoesOnOverThePageBreak) {
  Rows(7);
  TTableRow& start = Row({u"a", u"one two three four five six seven"});
  TTableRow& covered = Row({u"b", u""});
  start.format.cells[1].mergeStart = start.format.cells[1].merged = 1;
  covered.format.cells[1].merged = 1;
  Par(u"after");
  PaginateAll();
  const std::vector<TTableBox*> parts = TableParts();
  ASSERT_EQ(parts.size(), 2u);
  // A row of one cell takes two paragraphs, the cell's and the row end's, so row 7 starts at
  // paragraph 14 and its second cell is 15.
  const std::int32_t mergeFirst = 7 * 2 + 1;  // the second cell of row 7
  const std::vector<TCellBox*> second = Cells(*parts[1]);
  const bool mergeGoesOn = std::any_of(second.begin(), second.end(), [&](const TCellBox* cell) {
    return cell->CellRange.start.paragraph == mergeFirst;
  });
  EXPECT_TRUE(mergeGoesOn) << "the merge's text goes on in a box of its own";
  // From 15 the count passes the end of row 7 (16) and "b" (17) to the covered cell, 18.
  const std::int32_t coveredPar = mergeFirst + 3;
  EXPECT_EQ(doc.Par(coveredPar).mergeReference, mergeFirst);
  ASSERT_TRUE(doc.Par(coveredPar).IsPlaced());
  EXPECT_TRUE(BoxOfLine(*doc.Par(coveredPar).lines.front())->EnclosingCell()->Has(kBoxMerged))
      << "the covered cell's own paragraph is laid out out of sight";
}

TEST_F(TableLayoutTest, RowHeightsAndSharedBorders) {
  TTableRow& least = Row({u"a", u"b"});
  TTableRow& exact = Row({u"one two three", u"c"});
  Par(u"after");
  // A positive height is a minimum and a negative one is exact: one line of text gets three lines
  // of height, and three lines of text are held to one.
  least.format.height = 3 * kLine;
  exact.format.height = -kLine;
  exact.format.cells[0].rightEdge = 500;
  // The cells give their common edge different widths, 40 and 10, and the wider one counts for
  // both.
  least.format.cells[0].borders[kBorderRight] = {40, 1, 0, 0};
  least.format.cells[1].borders[kBorderLeft] = {10, 1, 0, 0};
  least.format.cells[1].borders[kBorderRight] = {60, kNoBorder, 0, 0};
  PaginateAll();
  const std::vector<TCellBox*> cells = Cells(*TableParts().front());
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0]->Height(), 3 * kLine) << "at least the row's height";
  EXPECT_EQ(cells[2]->Height(), kLine) << "exactly the row's height";
  const auto& widths = least.layout.cells;
  EXPECT_EQ(widths[0][kBorderRight].shared, 40);
  EXPECT_EQ(widths[1][kBorderLeft].shared, 40) << "the wider border meeting on the edge";
  EXPECT_EQ(widths[1][kBorderRight].effective, 0) << "a border of no style reserves nothing";
  EXPECT_EQ(cells[0]->Margins.right, 20);
}

TEST_F(TableLayoutTest, ACentredTableStandsInTheMiddle) {
  TTableRow& row = Row({u"a"});
  Par(u"after");
  row.format.alignment = 1;
  PaginateAll();
  const TCellBox& cell = *Cells(*TableParts().front()).front();
  const std::int32_t content = 40 * TGridBreaker::kCharWidth;
  // The text area starts at 1440 and the table is 1000 wide; half of the width left over goes
  // before it.
  EXPECT_EQ(cell.Bounds.left, 1440 + (content - 1000) / 2);
}

TEST_F(TableLayoutTest, ATableWithoutRoomStartsOnTheNextPage) {
  // Nine lines leave one free, enough for the header row but not for a row below it.
  Lines(9, 40);
  Row({u"head"}).format.headerRow = 1;
  Rows(3);
  Par(u"after");
  PaginateAll();
  EXPECT_EQ(RowsPerPart(), (std::vector<std::pair<int, int>>{{0, 3}}));
  EXPECT_EQ(TableParts().front()->Page->PageIndex, 1)
      << "a header row alone at a page's foot goes on with the rows it heads";
}

}  // namespace
}  // namespace qm::test
