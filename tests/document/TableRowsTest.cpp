// Tests of the table model: row records, the cell, row and table queries
// with their caches, column grids and the placing of widths.
#include "document/TableRows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

// Writes a position as paragraph.offset and a range as start-end, so a failed expectation shows
// readable text such as 2.0-4.1.
std::string Text(const TDocPos& pos) {
  return std::to_string(pos.paragraph) + "." + std::to_string(pos.offset);
}
std::string Text(const TDocRange& range) { return Text(range.start) + "-" + Text(range.end); }

TEST(TableRowsTest, ACopiedRowHasItsOwnReferenceAndTheSameFormat) {
  TTableRow row;
  row.format.cellCount = 2;
  row.format.cells[1].rightEdge = 2880;
  row.rowNumber = 7;
  const std::unique_ptr<TTableRow> copy = NewTableRowFrom(row);
  // Each row registers under its own reference, and the copy's must lead back to the copy;
  // otherwise a row end tag made for the copy would resolve to the source row.
  EXPECT_NE(copy->Ref(), row.Ref());
  EXPECT_EQ(ObjectFromRef<TTableRow>(copy->Ref()), copy.get());
  EXPECT_TRUE(SameRowRecord(copy->format, row.format));
  EXPECT_EQ(copy->rowNumber, 0) << "numbering is the layout's, not copied";
}

TEST(TableRowsTest, FormatsDifferWhereverAFieldDiffers) {
  TRowFormat a;
  TRowFormat b;
  EXPECT_TRUE(SameRowRecord(a, b));
  // The cell count of b is 0 here, so the comparison has to look at stored records beyond the
  // count and inside their borders.
  b.cells[62].borders[3].spacing = 20;  // beyond the cell count, in a border
  EXPECT_FALSE(SameRowRecord(a, b));
  b = a;
  b.tableBorders[5].color = 1;
  EXPECT_FALSE(SameRowRecord(a, b));
  b = a;
  b.readerValue = 2;
  EXPECT_FALSE(SameRowRecord(a, b));
}

// A row stores only the cell records up to the last one written, so records
// written as zero and records never written are the same value.
TEST(TableRowsTest, CellRecordsNeverWrittenReadAndCompareAsZero) {
  const TRowFormat two = NewRowFormat(2);
  TRowFormat grown = two;
  // Writing a zero record at 40 makes this row store 41 records where the other stores fewer. The
  // comparison is made in both directions because either side may be the shorter one.
  grown.cells[40] = TCellFormat{};
  EXPECT_TRUE(SameRowRecord(two, grown));
  EXPECT_TRUE(SameRowRecord(grown, two));
  EXPECT_EQ(two.cells[40].rightEdge, 0);
  grown.cells[40].rightEdge = 5;
  EXPECT_FALSE(SameRowRecord(two, grown));
  EXPECT_FALSE(SameRowRecord(grown, two));
  TRowFormat counted;
  counted.cellCount = 3;  // counted without being written: the cells read as zero records
  // std::as_const selects the const access, so the cells are read without asking the row for
  // writable records.
  ASSERT_EQ(std::as_const(counted).Cells().size(), 3u);
  EXPECT_EQ(std::as_const(counted).Cells()[2].rightEdge, 0);
}

// Documents of plain paragraphs and table rows, without layout.
class TableModelTest : public ::testing::Test {
 protected:
  TDoc doc{false};
  bool used = false;

  // A new document already has one paragraph. The first call hands that one out and later calls
  // append, so paragraph numbers in the tests start at 0 with no empty paragraph in front.
  TPar& NewPar() {
    TPar& par = used ? doc.AppendPar() : *doc.Pars.front();
    used = true;
    return par;
  }

  std::int32_t Plain(std::u16string_view text = u"text") {
    TPar& par = NewPar();
    par.AppendText(text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    return doc.ParCount() - 1;
  }

  // A row of cells, cell c holding parsPerCell[c] paragraphs (1 when not
  // given), edges every 1000 twips; returns the row's first paragraph.
  std::int32_t Row(int cells, std::vector<int> parsPerCell = {}) {
    // Before first use ParCount() already counts the unused initial paragraph, which this row will
    // take over, so the row then starts at 0 and not at the count.
    const std::int32_t first = used ? doc.ParCount() : 0;
    doc.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *doc.TableRows.back();
    row.format.cellCount = cells;
    for (int c = 0; c < cells; ++c) {
      row.format.cells[static_cast<std::size_t>(c)].rightEdge = 1000 * (c + 1);
      const int pars = c < static_cast<int>(parsPerCell.size()) ? parsPerCell[c] : 1;
      for (int k = 0; k < pars; ++k) {
        TPar& par = NewPar();
        // Within a cell the earlier paragraphs end with a paragraph mark and the last one with the
        // cell end. With parsPerCell {1, 3} the paragraphs are one cell end, then two marked
        // paragraphs and a cell end, then the row end.
        if (k + 1 < pars) {
          par.AppendText(u"x");
          par.AppendTag(kTagSpecialChar, kSpecialParMark);
        } else {
          par.AppendTag(kTagCellEnd, 0);
        }
        SetAttr(par.format, kParTableLevel, 1);
      }
    }
    TPar& end = NewPar();
    // The row end tag carries the row's reference, which ties these paragraphs to their TTableRow
    // record; the cell paragraphs hold no reference of their own.
    end.AppendTag(kTagRowEnd, row.Ref());
    SetAttr(end.format, kParTableLevel, 1);
    return first;
  }

  TTableRow& RowAt(std::size_t index) { return *doc.TableRows[index]; }
};

TEST_F(TableModelTest, CellsRowsAndTablesAreFoundFromAnyOfTheirParagraphs) {
  Plain();                                    // 0
  const std::int32_t first = Row(2, {1, 3});  // 1 | 2 3 4 | 5 row end
  const std::int32_t second = Row(2);         // 6 | 7 | 8 row end
  Plain();                                    // 9
  ASSERT_EQ(first, 1);
  ASSERT_EQ(second, 6);

  EXPECT_EQ(Text(CellRange(doc, 1)), "1.0-1.1") << "an empty cell is its mark alone";
  EXPECT_EQ(Text(CellRange(doc, 3)), "2.0-4.1");
  EXPECT_EQ(CellIndex(doc, 3), 1);
  EXPECT_EQ(CellIndex(doc, 5), 2) << "a row end's index is the cell count";
  EXPECT_EQ(Text(CellRange(doc, 5)), "5.0-5.1") << "a row end is a range of its own";
  // Row() puts the right edges at 1000 and 2000, so the second cell reaches from its left
  // neighbour's edge to its own. A row end has no extent and gives a marker value for both sides.
  EXPECT_EQ(CellXExtent(doc, 3), std::make_pair(1000, 2000));
  EXPECT_EQ(CellXExtent(doc, 5), std::make_pair(kRowEndExtent, kRowEndExtent));
  EXPECT_TRUE(InSameCell(doc, 2, 4));
  EXPECT_FALSE(InSameCell(doc, 1, 2));

  EXPECT_EQ(Text(RowRange(doc, 3)), "1.0-5.1");
  EXPECT_EQ(&RowOf(doc, 7), &RowAt(1));
  EXPECT_EQ(TableFirstPar(doc, 7), 1);
  EXPECT_EQ(TableLastPar(doc, 2), 8);
  std::vector<TTableRow*> rows;
  TableRangeAndRows(doc, 4, rows);
  EXPECT_EQ(rows, (std::vector<TTableRow*>{&RowAt(0), &RowAt(1)}));
  EXPECT_TRUE(InSameTable(doc, 1, 8));
  EXPECT_FALSE(InSameTable(doc, 8, 9));
}

TEST_F(TableModelTest, StepsThroughCellsPastTheRowEndIntoTheNextRow) {
  Row(3);  // 0 1 2 | 3
  Row(2);  // 4 5 | 6
  Plain();
  struct TCase {
    std::int32_t from, n, expectedFirst;
  };
  const TCase cases[] = {
      {0, 0, 0}, {1, 1, 2}, {1, 2, 3},  // the cells after cell 1 end with the row end
      {1, 3, 4},                        // one more: the next row's first cell
      {3, 1, 4}, {0, 5, 5},
  };
  // The row end counts as a step of its own. From paragraph 0 five steps pass 1, 2, the row end 3,
  // then 4, and arrive at 5.
  for (const TCase& c : cases) {
    EXPECT_EQ(NthCellRange(doc, c.from, c.n).start.paragraph, c.expectedFirst)
        << "from " << c.from << " by " << c.n;
  }
}

TEST_F(TableModelTest, OnlyCellsAndRowsOfMoreThan65ParagraphsAreCached) {
  // The cache test looks at last minus first paragraph: 65 - 0 = 65 qualifies, 130 - 66 = 64 does
  // not. The row and the table, with their row end at 131, are well over the limit.
  Row(2, {66, 65});  // cell 0: paragraphs 0..65 (difference 65), cell 1: 66..130
  Plain();
  EXPECT_EQ(CellRange(doc, 30).end.paragraph, 65);
  EXPECT_EQ(CellRange(doc, 100).start.paragraph, 66);
  ASSERT_EQ(doc.TableCaches.cells.size(), 1u) << "difference 65 is cached, 64 is not";
  EXPECT_EQ(doc.TableCaches.cells.front(), std::make_pair(0, 65));
  EXPECT_EQ(doc.TableCaches.cellIndices.front()[2], 0);
  EXPECT_EQ(CellIndex(doc, 40), 0) << "answered from the cache";
  RowRange(doc, 3);
  EXPECT_EQ(doc.TableCaches.rows.size(), 1u);
  TableRange(doc, 3);
  EXPECT_EQ(doc.TableCaches.tables.size(), 1u);

  ClearTableCaches(doc);
  EXPECT_TRUE(doc.TableCaches.cells.empty() && doc.TableCaches.cellIndices.empty() &&
              doc.TableCaches.rows.empty() && doc.TableCaches.tables.empty());
}

TEST_F(TableModelTest, TwoTablesBecomeOneWhenTheParagraphBetweenThemGoes) {
  Row(1);                                // 0 | 1
  const std::int32_t between = Plain();  // 2
  Row(1);                                // 3 | 4
  Plain();
  EXPECT_FALSE(InSameTable(doc, 0, 3));
  EXPECT_EQ(TableLastPar(doc, 0), 1);

  // The paragraph is taken out of the array directly, so everything derived from it is put right
  // by hand: the story length, the cached index of each paragraph, and the table caches, whose
  // ranges would still describe two tables.
  doc.Pars.erase(doc.Pars.begin() + between);
  --doc.StoryLen[kStoryMain];
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) doc.Par(p).cachedIndex = p;
  ClearTableCaches(doc);
  EXPECT_TRUE(InSameTable(doc, 0, 2));
  EXPECT_EQ(TableLastPar(doc, 0), 3);
}

TEST_F(TableModelTest, AQueryOutsideATableIsOurBug) {
  Plain();
  Row(1);
  Plain();
  EXPECT_FALSE(IsTablePar(doc, 0));
  EXPECT_FALSE(IsRowEnd(doc, 0));
  EXPECT_THROW(CellRange(doc, 0), EInternalError);
  EXPECT_THROW(RowOf(doc, 3), EInternalError);
  EXPECT_THROW(TableRange(doc, 3), EInternalError);
  // Paragraph 1 is the cell and 2 the row end, so the second step would land on plain paragraph 3.
  EXPECT_THROW(NthCellRange(doc, 1, 2), EInternalError) << "stepping out of the table";
}

TEST_F(TableModelTest, TheSelectionTouchesEachRowOnceInSelectionOrder) {
  Row(2);  // 0 1 | 2
  Row(2);  // 3 4 | 5
  Row(2);  // 6 7 | 8
  Plain();
  doc.Selection.SetRange(4, 0, 7, 0);
  // The second fragment lies earlier in the document than the first. Its row comes last in the
  // result, which shows that rows follow the order of the fragments and not of the text.
  doc.Selection.Insert(1, {MakePos(0, 0), MakePos(1, 0)});
  const std::vector<TTableRow*> rows = RowsOfSelection(doc);
  EXPECT_EQ(rows, (std::vector<TTableRow*>{&RowAt(1), &RowAt(2), &RowAt(0)}));
  // RowsOfSelection also leaves each row's range in its record, so callers can read rowRange
  // afterwards.
  EXPECT_EQ(Text(RowAt(2).rowRange), "6.0-8.1");
}

TEST_F(TableModelTest, CoveredCellsFindTheCellThatStartsTheirMerge) {
  Row(2);  // 0 1 | 2
  Row(2);  // 3 4 | 5
  Row(2);  // 6 7 | 8
  Plain();
  // The cell that starts a merge carries both flags, a covered cell just merged. The search goes
  // up from the covered cell in the same column until it meets mergeStart, here from paragraph 7
  // past 4 to 1.
  RowAt(0).format.cells[1].mergeStart = RowAt(0).format.cells[1].merged = 1;
  RowAt(1).format.cells[1].merged = 1;
  RowAt(2).format.cells[1].merged = 1;
  EXPECT_EQ(CoveringCellPar(doc, 7), 1);
  EXPECT_EQ(CoveringCellPar(doc, 4), 1);
  EXPECT_EQ(CoveringCellPar(doc, 6), 6) << "not covered";
  RowAt(0).format.cells[1].mergeStart = RowAt(0).format.cells[1].merged = 0;
  EXPECT_EQ(CoveringCellPar(doc, 7), 0) << "no merge start above: the table's start";
}

TEST(TableGridTest, NearEqualBoundariesKeepTheOneMoreRowsUse) {
  TDoc doc(false);
  TTableRow a, b, c;
  a.format.leftEdge = b.format.leftEdge = c.format.leftEdge = 0;
  a.format.cellCount = b.format.cellCount = c.format.cellCount = 2;
  a.format.cells[0].rightEdge = 1440;
  b.format.cells[0].rightEdge = 1442;
  c.format.cells[0].rightEdge = 1442;
  a.format.cells[1].rightEdge = b.format.cells[1].rightEdge = c.format.cells[1].rightEdge = 2880;
  const std::vector<TTableRow*> rows{&a, &b, &c};
  EXPECT_EQ(TableColumnGrid(doc, 0, &rows, false),
            (std::vector<std::int32_t>{0, 1440, 1442, 2880}));
  // 1440 and 1442 are close enough to be one boundary. Two rows use 1442 and one uses 1440, so
  // 1442 stays; with the last argument false both are kept.
  EXPECT_EQ(TableColumnGrid(doc, 0, &rows, true), (std::vector<std::int32_t>{0, 1442, 2880}));
  const std::vector<TTableRow*> two{&a, &b};
  EXPECT_EQ(TableColumnGrid(doc, 0, &two, true), (std::vector<std::int32_t>{0, 1440, 2880}))
      << "equal counts: the later value goes";
}

TEST(TableWidthsTest, PlacesUndefinedEdgesAndScalesToThePreferredWidth) {
  struct TCase {
    const char* what;
    std::int32_t preferred;
    std::vector<std::int32_t> edges;  // kUndefined: not placed
    std::int32_t available;
    bool keepPercent;
    std::vector<std::int32_t> expected;
  };
  // A preferred width of 5000 stands for the whole available width. With 2500 and 8000 available
  // the target is 4000, so the edges 1000 and 2000 are doubled. With 5000 and 9000 available, a
  // last edge of 9002 is near enough to the target to be left alone.
  const TCase cases[] = {
      {"one undefined edge places all", 0, {500, kUndefined, 700}, 9000, false, {3000, 6000, 9000}},
      {"half the width", 2500, {1000, 2000}, 8000, false, {2000, 4000}},
      {"keep percent", 2500, {1000, 2000}, 8000, true, {1000, 2000}},
      {"near-equal edges stay", 5000, {4500, 9002}, 9000, false, {4500, 9002}},
      // A row of zero width cannot be scaled: it keeps its edges.
      {"zero width", 5000, {0, 0}, 9000, false, {0, 0}},
  };
  for (const TCase& c : cases) {
    TTableRow row;
    row.format.preferredWidth = c.preferred;
    row.format.cellCount = static_cast<std::int32_t>(c.edges.size());
    // Set beforehand so that the check below sees the call clear it, also in the cases whose edges
    // stay as they are.
    row.format.changed = 1;
    for (std::size_t i = 0; i < c.edges.size(); ++i) row.format.cells[i].rightEdge = c.edges[i];
    TTableRow* rows[] = {&row};
    ResolveTableColumnWidths(rows, c.available, c.keepPercent);
    std::vector<std::int32_t> edges;
    for (const TCellFormat& cell : row.format.Cells()) edges.push_back(cell.rightEdge);
    EXPECT_EQ(edges, c.expected) << c.what;
    // The width the row was resolved for is noted even when no edge moved, as with keepPercent or
    // a row of zero width.
    EXPECT_EQ(row.format.resolvedWidth, c.available) << c.what;
    EXPECT_EQ(row.format.changed, 0) << c.what;
  }
}

}  // namespace
}  // namespace qm
