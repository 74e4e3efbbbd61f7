// Tests of the table workers: the repair, rows and columns inserted,
// distributed and matched, Tab through merged cells, and the column limit.
#include "editing/TableWorkers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextLocalization.h"
#include "editing/EditingTestSupport.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

class TableWorkersTest : public EditingFixture {
 protected:
  // A row of cells with the texts (empty for an empty cell) and right edges.
  TTableRow& AddRow(std::vector<std::u16string_view> texts, std::vector<std::int32_t> edges) {
    Row(texts);
    TTableRow& row = *doc.TableRows.back();
    row.format.cellCount = static_cast<std::int32_t>(edges.size());
    for (std::size_t c = 0; c < edges.size(); ++c) row.format.cells[c].rightEdge = edges[c];
    return row;
  }
  TTableRow& RowAt(std::size_t index) { return *doc.TableRows[index]; }

  std::vector<std::int32_t> Edges(const TTableRow& row) {
    std::vector<std::int32_t> edges{row.format.leftEdge};
    for (const TCellFormat& cell : row.format.Cells()) edges.push_back(cell.rightEdge);
    return edges;
  }

  // The row objects of the caret's table, in order.
  std::vector<TTableRow*> TableRowsAt(std::int32_t paragraph) {
    std::vector<TTableRow*> rows;
    TableRangeAndRows(doc, paragraph, rows);
    return rows;
  }

  // Three rows of two cells after a paragraph; the second cell of the
  // first row covers the one below it. Paragraphs: row 1 is 1 2 | 3, row 2
  // 4 5 | 6, row 3 7 8 | 9.
  void MergedTable() {
    P(u"before");
    TTableRow& top = AddRow({u"a", u"top"}, {1000, 2000});
    TTableRow& covered = AddRow({u"c", u""}, {1000, 2000});
    AddRow({u"e", u"f"}, {1000, 2000});
    P(u"after");
    Merge(top, 1, true);
    Merge(covered, 1, false);
  }

  static void Merge(TTableRow& row, int cell, bool start) {
    row.format.cells[static_cast<std::size_t>(cell)].merged = 1;
    row.format.cells[static_cast<std::size_t>(cell)].mergeStart = start ? 1 : 0;
  }

  // Runs a command as the dispatcher does, expecting one undoable step that
  // undo and redo take back and forth exactly.
  void RunUndoable(const std::function<void()>& command) {
    const std::string before = Dump();
    command();
    const std::string after = Dump();
    ASSERT_NE(after, before);
    ExpectUndoRedo(before, after);
  }
};

TEST_F(TableWorkersTest, TheRepairKeepsMergesAndHeaderRowsConsistent) {
  // Row 0: a header row whose second cell starts a merge; row 1 continues
  // it, so it becomes a header row and lends the merge its bottom border;
  // row 3's covered cell holds text, so it starts a merge of its own over
  // row 4, which is a header row below one that is not; row 5's cells are
  // all covered, so the row goes.
  P(u"before");
  TTableRow& r0 = AddRow({u"a", u"b"}, {1000, 2000});
  TTableRow& r1 = AddRow({u"c", u""}, {1000, 2000});
  TTableRow& r2 = AddRow({u"e", u"f"}, {1000, 2001});
  TTableRow& r3 = AddRow({u"g", u"text"}, {1000, 2000});
  TTableRow& r4 = AddRow({u"i", u""}, {1000, 2000});
  TTableRow& r5 = AddRow({u"", u""}, {1000, 2000});
  P(u"after");
  r0.format.headerRow = 1;
  Merge(r0, 1, true);
  Merge(r1, 1, false);
  r1.format.cells[1].borders[kBorderBottom] = {30, 1, 0, 0};
  Merge(r3, 1, false);
  Merge(r4, 1, false);
  r4.format.headerRow = 1;
  Merge(r5, 0, false);
  Merge(r5, 1, false);

  std::uint8_t result = 0;
  Run([&] { result = NormalizeTable(doc, 1); });
  EXPECT_EQ(result & 1, 1) << "a row of covered cells was deleted";
  const std::vector<TTableRow*> rows = TableRowsAt(1);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(r1.format.headerRow, 1) << "continues a merge of a header row";
  EXPECT_EQ(r0.format.cells[1].borders[kBorderBottom].width, 30)
      << "a merge takes the bottom border of its last covered cell";
  EXPECT_EQ(r3.format.cells[1].mergeStart, 1) << "a covered cell with text starts a merge";
  EXPECT_EQ(r4.format.headerRow, 0) << "below a row that is no header row";
  EXPECT_EQ(r2.format.cells[1].rightEdge, 2000) << "snapped to the column grid";
  const std::string repaired = Dump();
  Run([&] { NormalizeTable(doc, 1); });
  EXPECT_EQ(Dump(), repaired) << "a repaired table needs no repair";
}

TEST_F(TableWorkersTest, RowsGoInBelowEachRunOfSelectedRows) {
  P(u"before");
  for (int r = 1; r <= 6; ++r) AddRow({u"x"}, {1000});
  P(u"after");
  // Rows 2 and 3 and row 5 (counted from 1): paragraphs 3..6 and 9..10.
  Select(doc, {R(3, 0, 5, 0), R(9, 0, 9, 1)});
  RunUndoable([&] { PerformSimple(doc, dcInsertRowsBelow); });
  const std::vector<TTableRow*> rows = TableRowsAt(1);
  ASSERT_EQ(rows.size(), 9u);
  const auto original = [&](std::size_t k) { return doc.TableRows[k].get(); };
  EXPECT_EQ(rows[2], original(2));
  EXPECT_NE(rows[3], original(3)) << "two new rows after the third";
  EXPECT_NE(rows[4], original(3));
  EXPECT_EQ(rows[5], original(3));
  EXPECT_EQ(rows[6], original(4));
  EXPECT_NE(rows[7], original(5)) << "one new row after the fifth";
  EXPECT_EQ(rows[8], original(5));
  EXPECT_EQ(PlainText(doc, 7), "") << "new rows are empty";
}

TEST_F(TableWorkersTest, ColumnsTakeTheWidthOfTheCellsBesideThem) {
  P(u"before");
  AddRow({u"a", u"b", u"c"}, {1000, 2000, 3000});
  P(u"after");
  Select(doc, {R(2, 0, 3, 1)});  // the second and third cells
  RunUndoable([&] { PerformSimple(doc, dcInsertColumnsLeft); });
  EXPECT_EQ(Edges(RowAt(0)), (std::vector<std::int32_t>{0, 1000, 2000, 3000, 4000, 5000}));
  EXPECT_EQ(Show(4), "b¤") << "the selected cells follow the new ones";
}

TEST_F(TableWorkersTest, DistributesColumnsAndMatchesTheTableAbove) {
  P(u"before");
  AddRow({u"a", u"b", u"c"}, {1000, 3000, 6000});
  P(u"after");
  doc.Caret = MakePos(1, 0);
  RunUndoable([&] { PerformSimple(doc, dcDistributeColumns); });
  EXPECT_EQ(Edges(RowAt(0)), (std::vector<std::int32_t>{0, 2000, 4000, 6000}));
}

// A 3-cell table of width 9000 below a 4-cell table: matched while the
// widths differ by less than a tenth of the upper one.
class MatchTableTest : public TableWorkersTest, public ::testing::WithParamInterface<int> {};

TEST_P(MatchTableTest, TheLowerRowsTakeTheUpperEdgesWhenCloseEnough) {
  const std::int32_t upper = GetParam();
  const bool matched = upper - 9000 < upper / 10;
  P(u"before");
  const std::int32_t quarter = upper / 4;
  AddRow({u"a", u"b", u"c", u"d"}, {quarter, 2 * quarter, 3 * quarter, upper});
  AddRow({u"e", u"f", u"g"}, {3000, 6000, 9000});  // paragraphs 6..9
  P(u"after");
  PerformCommand(doc, dcMatchTableToPrevious, reinterpret_cast<void*>(6));
  EXPECT_EQ(doc.UndoList.size(), matched ? 1u : 0u);
  const std::vector<std::int32_t> expected = matched
                                                 ? std::vector<std::int32_t>{0, 3167, 6333, 9500}
                                                 : std::vector<std::int32_t>{0, 3000, 6000, 9000};
  EXPECT_EQ(Edges(RowAt(1)), expected);
}

INSTANTIATE_TEST_SUITE_P(UpperWidths, MatchTableTest, ::testing::Values(9500, 10000));

TEST_F(TableWorkersTest, TabGoesThroughAMergedCellAndBackIntoItsRow) {
  MergedTable();
  CompletePagination(doc);
  doc.Caret = MakePos(4, 0);
  PerformSimple(doc, dcTabToNextCell);
  EXPECT_EQ(doc.Caret.paragraph, 2) << "into the merged cell's top cell";
  EXPECT_EQ(doc.Selection.Range(0).end.offset, 3) << "its content selected, the mark left out";
  PerformSimple(doc, dcTabToNextCell);
  EXPECT_EQ(doc.Caret.paragraph, 7) << "on in the row it came from";
  TabToPrevCell(doc, 7);
  EXPECT_EQ(doc.Caret.paragraph, 2);
  EXPECT_TRUE(doc.UndoList.empty()) << "moving between cells changes nothing";

  doc.Caret = MakePos(8, 0);
  PerformSimple(doc, dcTabToNextCell);
  const std::vector<TTableRow*> rows = TableRowsAt(1);
  ASSERT_EQ(rows.size(), 4u) << "Tab in the last cell appends a row";
  EXPECT_EQ(rows[3]->format.cells[1].merged, 0);
  EXPECT_EQ(doc.Caret.paragraph, 10);
}

TEST_F(TableWorkersTest, TypingInACoveredCellGoesOnPastIt) {
  MergedTable();
  doc.Caret = MakePos(5, 0);
  std::u16string typed = u"x";
  PerformCommand(doc, dcTypeText, &typed, 0);
  EXPECT_EQ(Show(5), "¤") << "the covered cell stays empty";
  EXPECT_EQ(Show(7), "xe¤");
}

TEST_F(TableWorkersTest, AColumnTooManyIsRefusedWithAMessage) {
  P(u"before");
  std::vector<std::u16string_view> texts(kMaxCellsPerRow, u"");
  std::vector<std::int32_t> edges;
  for (int c = 1; c <= kMaxCellsPerRow; ++c) edges.push_back(100 * c);
  AddRow(texts, edges);
  P(u"after");
  doc.Caret = MakePos(1, 0);
  EXPECT_FALSE(InsertTableColumns(doc, true, nullptr, true)) << "tested without a message";
  qm::testing::TScriptedUserInterfaceScope ui;
  PerformSimple(doc, dcInsertColumnsLeft);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked.front().text, UiText(kTxtOperationExceedMaximumNumberColumns));
  EXPECT_TRUE(doc.UndoList.empty());
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// A character typed into a cell on page 30 of a 60-page table lays the
// pages out again from there on (from the page before it, whose end the
// change could pull text back onto), and the result is what laying out the
// whole document gives.
TEST_F(TableWorkersTest, TypingInALongTableLaysOutFromTheEditedPageOn) {
  constexpr int kRows = 60 * 40;
  P(u"before");
  for (int r = 0; r < kRows; ++r) AddRow({r == 29 * 40 + 5 ? u"abcdefghi" : u"row"}, {1000});
  P(u"after");
  CompletePagination(doc);
  ASSERT_GE(PageCount(doc), 60);
  const std::int32_t cell = 1 + 2 * (29 * 40 + 5);
  ASSERT_EQ(PageOfPar(doc, cell), 29);
  const std::vector<TPage*> before(Pages(doc).begin(), Pages(doc).begin() + 28);
  std::vector<std::string> earlier;
  for (const TPage* page : before) earlier.push_back(DumpBoxTree(*page));
  // A page made again starts with its scratch values reset.
  for (TPage* page : Pages(doc)) page->HitDepth = 77;

  doc.Caret = MakePos(cell, 9);
  std::u16string typed = u"j";
  PerformCommand(doc, dcTypeText, &typed, 0);
  ASSERT_EQ(doc.Par(cell).LineCount(), 2) << "the cell grew by a line";
  CompletePagination(doc);
  for (std::size_t k = 0; k < before.size(); ++k) {
    ASSERT_EQ(Pages(doc)[k], before[k]);
    EXPECT_EQ(Pages(doc)[k]->HitDepth, 77) << "page " << k + 1 << " was laid out again";
    EXPECT_EQ(DumpBoxTree(*Pages(doc)[k]), earlier[k]);
  }
  EXPECT_NE(Pages(doc)[28]->HitDepth, 77) << "the page before the edited one was laid out again";
  std::string incremental;
  for (const TPage* page : Pages(doc)) incremental += DumpBoxTree(*page);

  DiscardLayout(doc);
  CompletePagination(doc);
  std::string whole;
  for (const TPage* page : Pages(doc)) whole += DumpBoxTree(*page);
  EXPECT_EQ(incremental, whole);
}

}  // namespace
}  // namespace qm::test
