// Tests of the table commands: inserting tables, converting text and
// tables into each other, sorting rows, and the structural cell commands;
// each is one undo step that undo and redo take back and forth exactly, and
// each refusal shows its message and records nothing.
#include "editing/TableCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/TextLocalization.h"
#include "editing/CellCommands.h"
#include "editing/ClipboardManager.h"
#include "editing/CopyAndPaste.h"
#include "editing/EditingTestSupport.h"
#include "editing/TablePaste.h"
#include "editing/TableWorkers.h"
#include "platform/base/Locale.h"
#include "support/ExternalTools.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

class TableCommandsTest : public EditingFixture {
 protected:
  void TearDown() override {
    TableCommandSettings() = TTableCommandSettings{};
    platform::SetUserDefaultLocale(1033);
    ClipboardManager().Options.smartCutAndPaste = true;
    EditingFixture::TearDown();
  }

  // A row of cells with the texts and the right edges (1000 twips apart
  // when none are given).
  TTableRow& AddRow(std::vector<std::u16string_view> texts, std::vector<std::int32_t> edges = {}) {
    Row(texts);
    TTableRow& row = *doc.TableRows.back();
    if (edges.empty()) {
      for (std::size_t c = 0; c < texts.size(); ++c) edges.push_back(1000 * (1 + int(c)));
    }
    row.format.cellCount = static_cast<std::int32_t>(edges.size());
    for (std::size_t c = 0; c < edges.size(); ++c) row.format.cells[c].rightEdge = edges[c];
    return row;
  }

  // The table's cell texts, rows split by "/", cells by ",".
  std::string Cells(std::int32_t paragraph) {
    std::vector<TTableRow*> rows;
    const TDocRange table = TableRangeAndRows(doc, paragraph, rows);
    std::string out;
    std::int32_t p = table.start.paragraph;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r) out += "/";
      const std::int32_t rowEnd = RowLastPar(doc, p);
      bool firstCell = true;
      for (const TDocRange& cell : RowCells(doc, p, rowEnd)) {
        if (!firstCell) out += ",";
        firstCell = false;
        for (std::int32_t q = cell.start.paragraph; q <= cell.end.paragraph; ++q) {
          if (q > cell.start.paragraph) out += "+";
          out += PlainText(doc, q);
        }
      }
      p = rowEnd + 1;
    }
    return out;
  }

  // Runs the command: it changes the document, and undo, redo and undo
  // again give the dumps of before and after exactly.
  void RunUndoable(const std::function<void()>& command) {
    const std::string before = Dump();
    command();
    const std::string after = Dump();
    ASSERT_NE(after, before);
    ExpectUndoRedo(before, after);
    doc.Undo();
    EXPECT_EQ(Dump(), before);
    doc.Redo();
  }

  // The command shows the column-limit message and changes nothing.
  void ExpectRefused(const std::function<void()>& command) {
    const std::string before = Dump();
    const std::size_t steps = doc.UndoList.size();
    qm::testing::TScriptedUserInterfaceScope ui;
    command();
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked.front().text, UiText(kTxtOperationExceedMaximumNumberColumns));
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(doc.UndoList.size(), steps) << "no undo step";
  }
};

// ---- Inserting and converting ------------------------------------------------------------

TEST_F(TableCommandsTest, AnInsertedTableStartsAParagraphAndHasAParagraphAfterIt) {
  P(u"abcdef");
  doc.Caret = MakePos(0, 3);
  RunUndoable([&] { PerformCommand(doc, dcInsertTable, nullptr, 3, 2); });
  EXPECT_EQ(Shown(), "abc¶|¤|¤|¤|‖|¤|¤|¤|‖|def¶");
  ASSERT_TRUE(InTableRow(doc, 1));
  EXPECT_EQ(RowOf(doc, 1).format.CellCount(), 3);
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(1, 0)), 0) << "the caret goes to the first cell";
}

TEST_F(TableCommandsTest, TableSizesOutsideTheRowLimitAreRefused) {
  P(u"a,b");
  doc.Caret = MakePos(0, 0);
  struct TCase {
    std::int32_t columns, rows;
  };
  for (const TCase c : {TCase{0, 1}, TCase{64, 1}, TCase{3, 0}, TCase{-1, 2}}) {
    SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows);
    ExpectRefused([&] { PerformCommand(doc, dcInsertTable, nullptr, c.columns, c.rows); });
    Select(doc, {R(0, 0, 0, 3)});
    ExpectRefused([&] { PerformCommand(doc, dcTextToTable, nullptr, c.columns, c.rows, 44); });
    doc.Caret = MakePos(0, 0);
  }
}

struct TTextCase {
  std::vector<std::u16string_view> paragraphs;
  std::int32_t columns, rows, separator;
  std::string cells;
};

class TextToTableTest : public TableCommandsTest,
                        public ::testing::WithParamInterface<TTextCase> {};

TEST_P(TextToTableTest, TextBecomesCellsAtItsSeparator) {
  const TTextCase& c = GetParam();
  P(u"before");
  for (std::u16string_view text : c.paragraphs) P(text);
  const auto last = static_cast<std::int32_t>(c.paragraphs.size());
  Select(doc, {R(1, 0, last, doc.Par(last).length - 1)});
  RunUndoable([&] { PerformCommand(doc, dcTextToTable, nullptr, c.columns, c.rows, c.separator); });
  EXPECT_EQ(Cells(1), c.cells);
  EXPECT_FALSE(IsTablePar(doc, doc.ParCount() - 1)) << "an ordinary paragraph follows";
}

INSTANTIATE_TEST_SUITE_P(Separators, TextToTableTest,
                         ::testing::Values(
                             // Commas: missing cells are added empty; separators beyond the
                             // columns stay in the last cell.
                             TTextCase{{u"a,b,c", u"d", u"e,f,g,h"}, 3, 3, 44, "a,b,c/d,,/e,f,g,h"},
                             // Tabs: tabs at the start of the last cell go.
                             TTextCase{{u"a\t\t\tb"}, 2, 1, 9, "a,b"},
                             // Paragraphs: a, b, c and d in three columns.
                             TTextCase{{u"a", u"b", u"c", u"d"}, 3, 2, 2, "a,b,c/d,,"},
                             // Any character; a dash of the dash set counts as "-".
                             TTextCase{{u"x-y\u2013z"}, 3, 1, u'-', "x,y,z"}));

TEST_F(TableCommandsTest, ATableBecomesTextAndBackWithTheSameCells) {
  P(u"before");
  AddRow({u"a", u"b", u"c"});
  AddRow({u"d", u"", u"f"});
  P(u"after");
  doc.Caret = MakePos(1, 0);
  RunUndoable([&] { PerformSimple(doc, dcTableToText); });
  EXPECT_EQ(Shown(), "before¶|a\tb\tc¶|d\t\tf¶|after¶");
  Select(doc, {R(1, 0, 2, 4)});
  RunUndoable([&] { PerformCommand(doc, dcTextToTable, nullptr, 3, 2, 9); });
  EXPECT_EQ(Cells(1), "a,b,c/d,,f");

  TableCommandSettings().conversionSeparator = kSeparatorParagraphs;
  doc.Caret = MakePos(1, 0);
  ClearFragment(doc.Selection);
  RunUndoable([&] { PerformSimple(doc, dcTableToText); });
  EXPECT_EQ(Shown(), "before¶|a¶|b¶|c¶|d¶|¶|f¶|after¶");
}

TEST_F(TableCommandsTest, TextAroundATableStaysText) {
  P(u"before");
  AddRow({u"a", u"b"});
  P(u"after");
  Select(doc, {R(0, 0, 4, 5)});
  const std::string before = Dump();
  const std::size_t steps = doc.UndoList.size();
  for (const std::int32_t separator : {kSeparatorParagraphs, kSeparatorTab}) {
    PerformCommand(doc, dcTextToTable, nullptr, 2, 1, separator);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(doc.UndoList.size(), steps);
  }
}

TEST_F(TableCommandsTest, OnlyTheSelectedWholeRowsBecomeText) {
  P(u"before");
  AddRow({u"a", u"b"});
  AddRow({u"c", u"d"});
  AddRow({u"e", u"f"});
  P(u"after");
  TableCommandSettings().conversionSeparator = kSeparatorComma;
  Select(doc, {R(4, 0, 6, 0)});  // the second row, its row end included
  RunUndoable([&] { PerformSimple(doc, dcTableToText); });
  EXPECT_EQ(Cells(1), "a,b");
  EXPECT_EQ(Show(4), "c,d¶");
  EXPECT_EQ(Cells(5), "e,f");
}

// ---- Sorting -------------------------------------------------------------------------------

class TableSortTest : public TableCommandsTest {
 protected:
  // A header row and rows of one key cell and a second cell naming the row
  // (A, B, C...), the text in the language.
  void KeyTable(const std::vector<std::u16string_view>& keys, std::int32_t language = 1033) {
    P(u"before");
    LanguageRow({u"key", u"name"}, language).format.headerRow = 1;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const std::u16string name(1, char16_t(u'A' + k));
      LanguageRow({keys[k], name}, language);
    }
    P(u"after");
    doc.Caret = MakePos(4, 0);
  }
  TTableRow& LanguageRow(std::vector<std::u16string_view> texts, std::int32_t language) {
    doc.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *doc.TableRows.back();
    for (std::u16string_view text : texts) {
      TPar& cell = doc.AppendPar();
      cell.AppendTag(kCharLanguage, language);
      Fill(cell, text);
      cell.AppendTag(kTagCellEnd, 0);
      SetAttr(cell.format, kParTableLevel, 1);
    }
    TPar& end = doc.AppendPar();
    end.AppendTag(kTagRowEnd, row.Ref());
    SetAttr(end.format, kParTableLevel, 1);
    row.format.cellCount = static_cast<std::int32_t>(texts.size());
    for (std::size_t c = 0; c < texts.size(); ++c) {
      row.format.cells[c].rightEdge = 1000 * (1 + int(c));
    }
    return row;
  }
  // The names in row order, the header row's first.
  std::string Order() {
    std::string out;
    std::vector<TTableRow*> rows;
    std::int32_t p = TableRangeAndRows(doc, 1, rows).start.paragraph;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::int32_t rowEnd = RowLastPar(doc, p);
      out += PlainText(doc, RowCells(doc, p, rowEnd)[1].start.paragraph);
      p = rowEnd + 1;
    }
    return out;
  }
};

struct TSortCase {
  platform::Lcid locale;
  std::vector<std::u16string_view> keys;
  std::int8_t key;
  std::string order;
};

class TableSortCaseTest : public TableSortTest, public ::testing::WithParamInterface<TSortCase> {};

TEST_P(TableSortCaseTest, KeysSortByTheirKind) {
  const TSortCase& c = GetParam();
  platform::SetUserDefaultLocale(c.locale);
  KeyTable(c.keys, static_cast<std::int32_t>(c.locale));
  TableCommandSettings().sortKeys = {c.key, 0, 0};
  RunUndoable([&] { PerformSimple(doc, dcSortTableRows); });
  EXPECT_EQ(Order(), c.order);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TableSortCaseTest,
    ::testing::Values(TSortCase{1033, {u"1,200", u"$35", u"7 %"}, 1, "nameCBA"},
                      TSortCase{1031, {u"1.200", u"35 \u20AC", u"7 %"}, 1, "nameCBA"},
                      TSortCase{1033, {u"10 dollars", u"5 euros", u"7 euro"}, 1, "nameBCA"},
                      TSortCase{1033, {u"10 dollars", u"5 euros", u"7 euro"}, -1, "nameACB"},
                      // m/d/y with two-digit years: 2099, 2001, 2001 a month earlier.
                      TSortCase{1033, {u"1/5/99", u"3/1/01", u"2/1/01"}, 1, "nameCBA"},
                      TSortCase{1031, {u"01.02.2001", u"01.01.2001", u"31.12.2000"}, 1, "nameCBA"},
                      // An empty cell makes the column text: "" < "10" < "9".
                      TSortCase{1033, {u"9", u"", u"10"}, 1, "nameBCA"},
                      // Text in the locale's collation, case ignored.
                      TSortCase{1033, {u"c", u"B", u"a"}, 1, "nameCBA"},
                      TSortCase{1031, {u"b", u"\u00E4", u"z"}, 1, "nameBAC"}));

TEST_F(TableSortTest, CaseDecidesOnlyWhenAskedAndSecondKeysBreakTies) {
  platform::SetUserDefaultLocale(1033);
  KeyTable({u"b", u"B", u"a"});
  TableCommandSettings().sortKeys = {1, -2, 0};
  RunUndoable([&] { PerformSimple(doc, dcSortTableRows); });
  EXPECT_EQ(Order(), "nameCBA") << "b = B, then the names descending";
  TableCommandSettings().sortCaseSensitive = true;
  TableCommandSettings().sortKeys = {1, 0, 0};
  RunUndoable([&] { PerformSimple(doc, dcSortTableRows); });
  EXPECT_EQ(Order(), "nameCAB") << "lower case first in English";
}

// Text keys come out in the order ICU's collator for the locale gives, as
// python3-icu, an independent binding of it, checks: sorting our order
// again (stably, at the same strength) changes nothing.
class TableCollationTest : public TableSortTest,
                           public ::testing::WithParamInterface<platform::Lcid> {};

TEST_P(TableCollationTest, TextKeysFollowTheLocalesCollation) {
  const std::string python = qm::testing::PythonWithIcu();
  if (python.empty()) SKIP_WITHOUT_TOOL() << "python3-icu is not installed";
  const std::vector<std::u16string_view> words = {
      u"zebra", u"\u00E9clair", u"Apple", u"-x", u"10",      u"eclair", u"B", u"\u00E4rger",
      u"Zebra", u"apple",       u"9",     u"ob", u"\u00D6l", u"b",      u"x", u"ol"};
  {
    const platform::Lcid locale = GetParam();
    platform::SetUserDefaultLocale(locale);
    KeyTable(words, static_cast<std::int32_t>(locale));
    PerformSimple(doc, dcSortTableRows);
    std::string ours;
    std::vector<TTableRow*> rows;
    std::int32_t p = TableRangeAndRows(doc, 1, rows).start.paragraph;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::int32_t rowEnd = RowLastPar(doc, p);
      if (r > 0) ours += PlainText(doc, p) + "\n";
      p = rowEnd + 1;
    }
    qm::testing::TTempFolder folder;
    qm::testing::WriteFileBytes(folder / "keys.txt", ours);
    const std::string script =
        "import icu,sys\n"
        "c=icu.Collator.createInstance(icu.Locale(sys.argv[2]))\n"
        "c.setStrength(icu.Collator.SECONDARY)\n"
        "k=open(sys.argv[1],encoding='utf-8').read().split('\\n')[:-1]\n"
        "print('sorted' if sorted(k,key=c.getSortKey)==k else 'differs')\n";
    qm::testing::WriteFileBytes(folder / "check.py", script);
    const auto verdict = qm::testing::CommandOutput(
        python + " " + qm::testing::ShellQuoted(folder / "check.py") + " " +
        qm::testing::ShellQuoted(folder / "keys.txt") + (locale == 1033u ? " en_US" : " de_DE"));
    ASSERT_TRUE(verdict.has_value());
    EXPECT_EQ(*verdict, "sorted\n") << ours;
  }
}

INSTANTIATE_TEST_SUITE_P(EnglishAndGerman, TableCollationTest, ::testing::Values(1033u, 1031u));

// Moving rows would tear a vertical merge apart (found by the fuzzer): the
// sort is refused with its reason.
TEST_F(TableSortTest, TablesWithVerticalMergesAreNotSorted) {
  KeyTable({u"b", u"a"});
  doc.TableRows[1]->format.cells[1].merged = doc.TableRows[1]->format.cells[1].mergeStart = 1;
  doc.TableRows[2]->format.cells[1].merged = 1;
  const std::string before = Dump();
  qm::testing::TScriptedUserInterfaceScope ui;
  PerformSimple(doc, dcSortTableRows);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked.front().text, UiText(kTxtReasonTableContainsVerticallyMergedCells));
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.UndoList.empty());
}

TEST_F(TableSortTest, SortedRowsNeedNoStep) {
  KeyTable({u"1", u"2", u"3"});
  const std::string before = Dump();
  PerformSimple(doc, dcSortTableRows);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.UndoList.empty());
}

// ---- Merging ---------------------------------------------------------------------------------

class CellCommandsTest : public TableCommandsTest {
 protected:
  // Rows of cells with the texts, 1000 twips wide each; "before" above.
  void Table(const std::vector<std::vector<std::u16string_view>>& rows) {
    P(u"before");
    for (const auto& texts : rows) AddRow(texts);
    P(u"after");
  }
  // The first paragraph of cell c in row r.
  std::int32_t CellPar(std::int32_t r, std::int32_t c) {
    const TTableWalk table = TTableWalk::Of(doc, 1);
    return RowCells(doc, table.First(r), table.End(r))[static_cast<std::size_t>(c)].start.paragraph;
  }
  // Selects from the start of cell (r0, c0) to the end of cell (r1, c1).
  void SelectCells(std::int32_t r0, std::int32_t c0, std::int32_t r1, std::int32_t c1) {
    const std::int32_t last = CellLastPar(doc, CellPar(r1, c1));
    Select(doc, {R(CellPar(r0, c0), 0, last, doc.Par(last).length - 1)});
  }
  // Selects cells c0..c1 in each row from r0 to r1, one range a row.
  void SelectBlock(std::int32_t r0, std::int32_t c0, std::int32_t r1, std::int32_t c1) {
    std::vector<TDocRange> ranges;
    for (std::int32_t r = r0; r <= r1; ++r) {
      const std::int32_t last = CellLastPar(doc, CellPar(r, c1));
      ranges.push_back(R(CellPar(r, c0), 0, last, doc.Par(last).length - 1));
    }
    Select(doc, ranges);
  }
  std::vector<std::int32_t> Edges(std::int32_t r) {
    const TTableWalk table = TTableWalk::Of(doc, 1);
    std::vector<std::int32_t> edges;
    for (const TCellFormat& cell : table.Row(r).format.Cells()) edges.push_back(cell.rightEdge);
    return edges;
  }
  const TCellFormat& CellFormat(std::int32_t r, std::int32_t c) {
    return TTableWalk::Of(doc, 1).Row(r).format.cells[static_cast<std::size_t>(c)];
  }
};

TEST_F(CellCommandsTest, MergedCellsKeepEveryTextAndDropEmptyCells) {
  Table({{u"a", u"b", u"x"}, {u"c", u"", u"y"}});
  SelectCells(0, 0, 0, 1);
  RunUndoable([&] { PerformSimple(doc, dcMergeCells); });
  EXPECT_EQ(Cells(1), "a+b,x/c,,y");
  EXPECT_EQ(Edges(0), (std::vector<std::int32_t>{2000, 3000}));
  SelectCells(1, 0, 1, 1);
  RunUndoable([&] { PerformSimple(doc, dcMergeCells); });
  EXPECT_EQ(Cells(1), "a+b,x/c,y") << "the empty cell disappears";
}

TEST_F(CellCommandsTest, AMergedBlockGathersItsTextsInTheTopCell) {
  Table({{u"a", u"b", u"x"}, {u"c", u"d", u"y"}, {u"e", u"f", u"z"}});
  SelectBlock(0, 0, 1, 1);
  RunUndoable([&] { PerformSimple(doc, dcMergeCells); });
  EXPECT_EQ(Cells(1), "a+b+c+d,x/,y/e,f,z");
  EXPECT_TRUE(CellFormat(0, 0).mergeStart);
  EXPECT_TRUE(CellFormat(1, 0).Covered());
  EXPECT_EQ(Edges(1), (std::vector<std::int32_t>{2000, 3000}));
}

TEST_F(CellCommandsTest, MergesThatAreNoRectangleAreRefusedWithTheirReason) {
  Table({{u"a", u"b", u"c"}, {u"d", u"e", u"f"}});
  AddRow({u"g", u"h"});
  struct TCase {
    std::function<void()> select;
    std::uint16_t reason;
  };
  const TCase cases[] = {
      {[&] { SelectCells(0, 1, 0, 1); }, kReasonNotMultipleCells},
      {[&] {
         Select(doc, {R(4, 0, 4, 1), R(8, 0, 8, 1)});
       },
       kReasonOnlyRowEnds},
      // Two cells of the first row and one of the second.
      {[&] {
         Select(doc, {R(1, 0, 2, 1), R(5, 0, 5, 1)});
       },
       kReasonCannotMerge},
      // From the row end of the table above into both cells of the one below.
      {[&] {
         Select(doc, {R(8, 0, 11, 1)});
       },
       kReasonCannotMerge},
  };
  for (const TCase& c : cases) {
    c.select();
    EXPECT_EQ(CanMergeCells(doc).reason, c.reason);
    const std::string before = Dump();
    qm::testing::TScriptedUserInterfaceScope ui;
    PerformSimple(doc, dcMergeCells);
    ASSERT_EQ(ui->asked.size(), 1u) << "reason " << c.reason;
    EXPECT_EQ(ui->asked.front().text, UiText(*UiTextSlotOfId(1535 + c.reason)));
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(doc.UndoList.empty());
  }
}

// ---- Splitting --------------------------------------------------------------------------------

struct TRowSplitCase {
  std::int32_t rows;
  std::string cells;
};

class RowSplitTest : public CellCommandsTest,
                     public ::testing::WithParamInterface<TRowSplitCase> {};

TEST_P(RowSplitTest, ACellSplitIntoRowsSharesItsParagraphs) {
  Table({{u"1", u"x"}});
  // Four more paragraphs in the first cell.
  for (char16_t k = u'2'; k <= u'5'; ++k) {
    const std::int32_t last = CellLastPar(doc, 1);
    InsertText(doc, std::u16string{u'\r', k}, MakePos(last, doc.Par(last).length - 1), 0);
  }
  ASSERT_EQ(Cells(1), "1+2+3+4+5,x");
  doc.Caret = MakePos(1, 0);
  TableCommandSettings().splitColumns = 1;
  TableCommandSettings().splitRows = GetParam().rows;
  RunUndoable([&] { PerformSimple(doc, dcSplitCells); });
  EXPECT_EQ(Cells(1), GetParam().cells);
  EXPECT_TRUE(CellFormat(1, 1).Covered()) << "the other column spans the new rows";
}

INSTANTIATE_TEST_SUITE_P(FiveParagraphs, RowSplitTest,
                         ::testing::Values(TRowSplitCase{2, "1+2+3,x/4+5,"},
                                           TRowSplitCase{3, "1+2,x/3+4,/5,"}));

struct TColumnSplitCase {
  std::int32_t width;
  std::vector<std::int32_t> edges;
};

class ColumnSplitTest : public CellCommandsTest,
                        public ::testing::WithParamInterface<TColumnSplitCase> {};

TEST_P(ColumnSplitTest, ACellSplitIntoColumnsEndsThemInEvenSteps) {
  P(u"before");
  AddRow({u"a", u"b"}, {GetParam().width, GetParam().width + 1000});
  P(u"after");
  doc.Caret = MakePos(1, 0);
  TableCommandSettings().splitColumns = 3;
  TableCommandSettings().splitRows = 1;
  RunUndoable([&] { PerformSimple(doc, dcSplitCells); });
  EXPECT_EQ(Cells(1), "a,,,b");
  EXPECT_EQ(Edges(0), GetParam().edges);
}

// A 3001-twip cell: the first column takes the twip left over.
INSTANTIATE_TEST_SUITE_P(Widths, ColumnSplitTest,
                         ::testing::Values(TColumnSplitCase{3000, {1000, 2000, 3000, 4000}},
                                           TColumnSplitCase{3001, {1001, 2001, 3001, 4001}}));

struct TGroupSplitCase {
  std::int32_t groupRows, parts;
  std::string cells;
  std::vector<bool> starts;  // whether each row's first cell is uncovered afterwards
};

class GroupSplitTest : public CellCommandsTest,
                       public ::testing::WithParamInterface<TGroupSplitCase> {};

TEST_P(GroupSplitTest, ACellOverAVerticalGroupSplitsIntoTheGroupsRows) {
  const TGroupSplitCase& c = GetParam();
  const char16_t* right[] = {u"x", u"y", u"z", u"w"};
  P(u"before");
  for (std::int32_t r = 0; r < c.groupRows; ++r) AddRow({r == 0 ? u"1" : u"", right[r]});
  P(u"after");
  for (char16_t k = u'2'; k < u'1' + c.groupRows; ++k) {
    const std::int32_t last = CellLastPar(doc, 1);
    InsertText(doc, std::u16string{u'\r', k}, MakePos(last, doc.Par(last).length - 1), 0);
  }
  const TTableWalk table = TTableWalk::Of(doc, 1);
  for (std::int32_t r = 0; r < table.Rows(); ++r) {
    table.Row(r).format.cells[0].merged = 1;
    table.Row(r).format.cells[0].mergeStart = r == 0;
  }
  doc.Caret = MakePos(1, 0);
  TableCommandSettings().splitColumns = 1;
  TableCommandSettings().splitRows = c.parts;
  RunUndoable([&] { PerformSimple(doc, dcSplitCells); });
  EXPECT_EQ(Cells(1), c.cells);
  const TTableWalk after = TTableWalk::Of(doc, 1);
  // Rows are inserted only where the group has fewer rows than parts.
  ASSERT_EQ(after.Rows(), std::max(c.groupRows, c.parts));
  for (std::int32_t r = 0; r < after.Rows(); ++r) {
    EXPECT_EQ(!after.Row(r).format.cells[0].Covered(), c.starts[static_cast<std::size_t>(r)]) << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, GroupSplitTest,
    ::testing::Values(TGroupSplitCase{3, 3, "1,x/2,y/3,z", {true, true, true}},
                      // Four rows, two parts: the third row starts the second.
                      TGroupSplitCase{4, 2, "1+2,x/,y/3+4,z/,w", {true, false, true, false}},
                      // Two rows, three parts: the first row gets the new row.
                      TGroupSplitCase{2, 3, "1,x/2,/,y", {true, true, true}},
                      // Two rows, four parts: one new row below each.
                      TGroupSplitCase{2, 4, "1,x/2,/,y/,", {true, true, true, true}}));

TEST_F(CellCommandsTest, SplittingTheFirstRowPutsAParagraphAboveTheTable) {
  Table({{u"a", u"b"}, {u"c", u"d"}});
  doc.Caret = MakePos(4, 0);
  RunUndoable([&] { PerformSimple(doc, dcSplitTable); });
  EXPECT_EQ(Shown(), "before¶|a¤|b¤|‖|¶|c¤|d¤|‖|after¶");
  doc.Caret = MakePos(1, 0);
  RunUndoable([&] { PerformSimple(doc, dcSplitTable); });
  EXPECT_EQ(Shown(), "before¶|¶|a¤|b¤|‖|¶|c¤|d¤|‖|after¶");
}

// ---- Deleting and inserting ---------------------------------------------------------------

TEST_F(CellCommandsTest, DeletedCellsShiftUpOrLeft) {
  Table({{u"a", u"x", u"p"}, {u"b", u"y", u"q"}, {u"c", u"z", u"r"}});
  doc.Caret = MakePos(CellPar(0, 0), 0);
  RunUndoable([&] { PerformCommand(doc, dcDeleteCells, reinterpret_cast<void*>(kDeleteShiftUp)); });
  EXPECT_EQ(Cells(1), "b,x,p/c,y,q/,z,r");
  doc.Caret = MakePos(CellPar(1, 1), 0);
  RunUndoable(
      [&] { PerformCommand(doc, dcDeleteCells, reinterpret_cast<void*>(kDeleteShiftLeft)); });
  EXPECT_EQ(Cells(1), "b,x,p/c,q/,z,r");
  EXPECT_EQ(Edges(1), (std::vector<std::int32_t>{1000, 2000}));
  doc.Caret = MakePos(CellPar(1, 0), 0);
  RunUndoable([&] { PerformCommand(doc, dcDeleteCells, reinterpret_cast<void*>(kDeleteRows)); });
  EXPECT_EQ(Cells(1), "b,x,p/,z,r");
  RunUndoable([&] { PerformCommand(doc, dcDeleteCells, reinterpret_cast<void*>(kDeleteTable)); });
  EXPECT_EQ(Shown(), "before¶|after¶");
}

TEST_F(CellCommandsTest, InsertedCellsGoLeftOfTheSelectedOnes) {
  Table({{u"a", u"b", u"c"}, {u"d", u"e", u"f"}});
  SelectCells(0, 1, 0, 2);
  RunUndoable([&] { PerformCommand(doc, dcInsertCells, nullptr); });
  EXPECT_EQ(Cells(1), "a,,,b,c/d,e,f");
}

TEST_F(CellCommandsTest, CellsShiftedDownMoveTheirColumnIntoAppendedRows) {
  struct TCase {
    std::int32_t r0, c0, r1, c1;
    std::string cells;
    std::int32_t freeCells;
  };
  Table({{u"a", u"b"}, {u"c", u"d"}, {u"e", u"f"}});
  for (const TCase& c : {TCase{1, 1, 1, 1, "a,b/c,/e,d/,f", 1},
                         // Two cells of one column: two empty cells above them, two rows more.
                         TCase{0, 0, 1, 0, ",b/,d/a,f/c,/e,", 2},
                         // Side by side in one row: both columns go down (the
                         // selection of the two new cells is one range).
                         TCase{1, 0, 1, 1, "a,b/,/c,d/e,f", 1}}) {
    SCOPED_TRACE(c.cells);
    SelectBlock(c.r0, c.c0, c.r1, c.c1);
    RunUndoable([&] { PerformCommand(doc, dcInsertCells, reinterpret_cast<void*>(1)); });
    EXPECT_EQ(Cells(1), c.cells);
    EXPECT_EQ(doc.Selection.Count(), c.freeCells) << "the new empty cells are selected";
    doc.Undo();
  }
}

TEST_F(CellCommandsTest, ANewTableNotYetLaidOutSplitsOnPlacedEdges) {
  // A new table's edges are placed by the layout; a document that was not
  // laid out still splits its cells on edges that follow one another.
  P(u"x");
  doc.Caret = MakePos(0, 0);
  PerformCommand(doc, dcInsertTable, nullptr, 3, 1);
  doc.Caret = MakePos(CellPar(0, 1), 0);
  TableCommandSettings().splitColumns = 2;
  TableCommandSettings().splitRows = 1;
  PerformSimple(doc, dcSplitCells);
  const std::vector<std::int32_t> edges = Edges(0);
  ASSERT_EQ(edges.size(), 4u);
  EXPECT_GT(edges.front(), 0);
  EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end())) << ::testing::PrintToString(edges);
  EXPECT_LT(edges[1], edges[2]);
}

TEST_F(CellCommandsTest, TheSelectionKindTellsColumnsRowsAndTheTable) {
  Table({{u"a", u"b", u"c"}, {u"d", u"e", u"f"}});
  struct TCase {
    std::int32_t r0, c0, r1, c1;
    bool block;
    std::uint8_t kind;
  };
  for (const TCase& c :
       {TCase{0, 1, 0, 1, false, 0}, TCase{0, 0, 0, 2, false, 2}, TCase{0, 0, 1, 2, false, 3},
        TCase{0, 1, 1, 1, true, 1}, TCase{0, 1, 1, 2, true, 1}, TCase{0, 0, 1, 1, true, 1},
        TCase{1, 1, 1, 2, false, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.r0 << "," << c.c0 << " - " << c.r1 << "," << c.c1);
    if (c.block) {
      SelectBlock(c.r0, c.c0, c.r1, c.c1);
    } else {
      SelectCells(c.r0, c.c0, c.r1, c.c1);
    }
    EXPECT_EQ(TableSelectionKind(doc), c.kind);
  }
  ClearFragment(doc.Selection);
  doc.Caret = MakePos(CellPar(0, 0), 0);
  EXPECT_EQ(TableSelectionKind(doc), 0) << "a caret in a row of three cells";
  doc.Caret = MakePos(0, 0);
  EXPECT_EQ(TableSelectionKind(doc), 0) << "outside the table";
}

TEST_F(CellCommandsTest, ACaretInARowOfOneCellIsItsRowOrTheTable) {
  Table({{u"a"}, {u"b"}});
  doc.Caret = MakePos(CellPar(0, 0), 0);
  EXPECT_EQ(TableSelectionKind(doc), 2);
  // A table of one row after the first one.
  AddRow({u"c"});
  P(u"end");
  doc.Caret = MakePos(doc.ParCount() - 3, 0);
  EXPECT_EQ(TableSelectionKind(doc), 3);
}

// Whole columns, rows or the table are deleted as such; for plain cells
// the user picks the shift, the last pick offered first, and Cancel deletes
// nothing.
TEST_F(CellCommandsTest, DeleteCellsAsksOnlyForPlainCells) {
  Table({{u"a", u"b"}, {u"c", u"d"}});
  struct TCase {
    const char* name;
    std::function<void()> select;
    std::optional<int> answer;  // the list's answer; none: no list shown
    std::optional<TDeleteCellsMode> mode;
    int preset;  // the item the list offers first
  };
  const auto cell = [&] { doc.Caret = MakePos(CellPar(0, 0), 0); };
  const std::vector<TCase> cases = {
      {"column", [&] { SelectBlock(0, 0, 1, 0); }, std::nullopt, kDeleteShiftLeft, 0},
      {"row", [&] { SelectCells(0, 0, 0, 1); }, std::nullopt, kDeleteRows, 0},
      {"table", [&] { SelectCells(0, 0, 1, 1); }, std::nullopt, kDeleteTable, 0},
      {"cell, up first", cell, 0, kDeleteShiftLeft, 1},
      {"cell, left remembered", cell, 1, kDeleteShiftUp, 0},
      {"cell, cancelled", cell, -1, std::nullopt, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearFragment(doc.Selection);
    c.select();
    const std::string before = Dump();
    std::string expected = before;
    if (c.mode) {
      PerformCommand(doc, dcDeleteCells, reinterpret_cast<void*>(std::intptr_t{*c.mode}));
      expected = Dump();
      doc.Undo();
      ClearFragment(doc.Selection);
      c.select();
    }
    const std::size_t steps = doc.UndoList.size();
    qm::testing::TScriptedUserInterfaceScope ui;
    if (c.answer) ui->listChoices.push_back(*c.answer);
    DeleteSelectedCells(doc);
    EXPECT_EQ(Dump(), expected);
    EXPECT_EQ(ui->listPresets, c.answer ? std::vector<int>{c.preset} : std::vector<int>{});
    if (!c.mode) {
      EXPECT_EQ(doc.UndoList.size(), steps) << "no undo step";
    }
    if (c.mode) doc.Undo();
    ASSERT_EQ(Dump(), before);
  }
}

TEST_F(CellCommandsTest, RowsPastTheCellLimitAreRefused) {
  P(u"before");
  std::vector<std::u16string_view> wide(62, u"");
  AddRow(wide);
  AddRow({u"a", u"b"});
  P(u"after");
  doc.Caret = MakePos(1, 0);
  TableCommandSettings().splitColumns = 3;
  TableCommandSettings().splitRows = 1;
  ExpectRefused([&] { PerformSimple(doc, dcSplitCells); });
  TableCommandSettings().splitColumns = 2;
  RunUndoable([&] { PerformSimple(doc, dcSplitCells); });
  EXPECT_EQ(TTableWalk::Of(doc, 1).Row(0).format.CellCount(), kMaxCellsPerRow);
  doc.UndoList.clear();
  ExpectRefused([&] { PerformCommand(doc, dcInsertCells, nullptr); });
}

// ---- Pasting into tables -------------------------------------------------------------------

class TablePasteTest : public CellCommandsTest {
 protected:
  // RTF of a table whose rows hold the texts, 1000-twip cells.
  static std::string RtfTable(const std::vector<std::vector<std::string>>& rows) {
    std::string rtf = "{\\rtf1\\ansi ";
    for (const auto& texts : rows) {
      rtf += "\\trowd";
      for (std::size_t c = 0; c < texts.size(); ++c)
        rtf += "\\cellx" + std::to_string(1000 * (c + 1));
      rtf += "\\pard\\intbl ";
      for (const std::string& text : texts) rtf += text + "\\cell ";
      rtf += "\\row ";
    }
    return rtf + "\\pard\\par}";
  }
  void PasteTable(std::int32_t mode, const std::vector<std::vector<std::string>>& rows) {
    TPasteRequest request;
    request.source = kPasteFromMemory;
    request.memory = RtfTable(rows);
    request.command = mode;
    PerformCommand(doc, dcPaste, &request);
  }
};

TEST_F(TablePasteTest, RowsColumnsAndCellsGoWhereTheModeSays) {
  Table({{u"a", u"b"}, {u"c", u"d"}, {u"e", u"f"}});
  doc.Caret = MakePos(CellPar(1, 0), 0);
  RunUndoable([&] { PasteTable(kPasteNewRows, {{"1", "2"}}); });
  EXPECT_EQ(Cells(1), "a,b/1,2/c,d/e,f");
  doc.Undo();
  // Two rows as new columns before the caret's column: the first two rows only.
  doc.Caret = MakePos(CellPar(0, 1), 0);
  RunUndoable([&] { PasteTable(kPasteNewColumns, {{"1"}, {"2"}}); });
  EXPECT_EQ(Cells(1), "a,1,b/c,2,d/e,f");
  EXPECT_EQ(Edges(0), (std::vector<std::int32_t>{1000, 2000, 3000}));
  doc.Undo();
  // Cells from the caret's cell on; the row grows where the paste is wider,
  // and a missing row is appended.
  doc.Caret = MakePos(CellPar(2, 1), 0);
  RunUndoable([&] { PasteTable(kPasteCells, {{"1", "2"}, {"3", "4"}}); });
  EXPECT_EQ(Cells(1), "a,b/c,d/e,1,2/,3,4");
}

// Rows pasted into a vertical merge, and text pasted as rows over a
// selection across rows: the table keeps whole rows and no covered cell is
// left without its merged cell above.
TEST_F(TablePasteTest, PastesAsRowsKeepTheTableWhole) {
  Table({{u"a", u"b"}, {u"c", u""}, {u"e", u"f"}});
  TTableWalk table = TTableWalk::Of(doc, 1);
  table.Row(0).format.cells[1].merged = table.Row(0).format.cells[1].mergeStart = 1;
  table.Row(1).format.cells[1].merged = 1;
  doc.Caret = MakePos(CellPar(1, 0), 0);
  RunUndoable([&] { PasteTable(kPasteNewRows, {{"1", "2"}}); });
  EXPECT_EQ(Cells(1), "a,b/1,2/c,/e,f");
  table = TTableWalk::Of(doc, 1);
  EXPECT_FALSE(table.Row(2).format.cells[1].Covered());
  EXPECT_FALSE(table.Row(0).format.cells[1].merged);
  doc.Undo();

  qm::testing::TFakeClipboardScope clipboard;
  clipboard->SetData({{std::string(kClipUnicodeText), "x"}});
  const std::int32_t last = CellPar(2, 0);
  Select(doc, {R(CellPar(0, 1), 0, last, doc.Par(last).length - 1)});
  doc.Caret = MakePos(last, 1);
  TPasteRequest request;
  request.command = kPasteNewRows;
  RunUndoable([&] { PerformCommand(doc, dcPaste, &request); });
  EXPECT_EQ(Cells(1), "a,b/c,/ex,f");
}

// A copy that ended inside a row: its cells after the last whole row go in
// as paragraphs, so that no row lacks its end.
TEST_F(TablePasteTest, CellsAfterTheLastWholeRowGoInAsParagraphs) {
  P(u"before");
  P(u"after");
  doc.Caret = MakePos(1, 0);
  TPasteRequest request;
  request.source = kPasteFromMemory;
  request.memory =
      "{\\rtf1\\ansi \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell \\row "
      "\\trowd\\cellx1000\\cellx2000\\pard\\intbl c\\cell d\\cell }";
  RunUndoable([&] { PerformCommand(doc, dcPaste, &request); });
  EXPECT_EQ(Cells(1), "a,b");
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    if (IsTablePar(doc, p)) {
      EXPECT_NO_THROW(RowOf(doc, p)) << "paragraph " << p;
    }
  }
}

TEST_F(TablePasteTest, ATableOverSelectedCellsRepeatsItsCells) {
  Table({{u"a", u"b", u"c", u"d", u"e"}});
  SelectCells(0, 0, 0, 4);
  RunUndoable([&] { PasteTable(kPasteTableOverCells, {{"1", "2"}}); });
  EXPECT_EQ(Cells(1), "1,2,1,2,1");
}

TEST_F(TablePasteTest, CellsOverASelectionIntoTheNextTableFillTheFirstTableOnly) {
  P(u"before");
  AddRow({u"a", u"b"});
  P(u"mid");
  AddRow({u"c", u"d", u"e"});
  P(u"after");
  Select(doc, {R(1, 0, 7, 1)});
  RunUndoable([&] { PasteTable(kPasteTableOverCells, {{"1", "2", "3"}}); });
  EXPECT_EQ(Cells(1), "1,2");
  EXPECT_EQ(Cells(5), "c,d,e");
}

// A document that had no table before a paste holds one after it: a copy
// of the pasted rows writes them as rows.
TEST_F(TablePasteTest, PastedRowsAreCopiedAsRows) {
  qm::testing::TFakeClipboardScope clipboard;
  P(u"");
  doc.Caret = MakePos(0, 0);
  PasteTable(kPasteCommand, {{"1", "2"}});
  ASSERT_TRUE(InTableRow(doc, 0));
  const std::int32_t rowEnd = RowLastPar(doc, 0);
  Select(doc, {R(0, 0, rowEnd, doc.Par(rowEnd).length)});
  ASSERT_TRUE(ClipboardManager().CopyFromDoc(doc));
  EXPECT_NE(clipboard->Data(kClipRtf).value_or("").find("\\trowd"), std::string::npos);
}

void PasteRtf(TDoc& doc, std::int32_t mode, const std::string& rtf) {
  TPasteRequest request;
  request.source = kPasteFromMemory;
  request.memory = rtf;
  request.command = mode;
  PerformCommand(doc, dcPaste, &request);
}

TEST_F(TablePasteTest, TextOverSelectedCellsSpreadsItsParagraphsOrTabs) {
  struct TCase {
    std::string rtf, cells;
  };
  Table({{u"p", u"q"}, {u"r", u"s"}});
  for (const TCase& c : {TCase{"{\\rtf1 a\\tab b\\par c\\tab d}", "a,b/c,d"},
                         TCase{"{\\rtf1 a b\\par c d}", "a b,c d/a b,c d"},
                         // A table read as text: one paragraph a cell.
                         TCase{RtfTable({{"1", "2", "3"}}), "1,2/3,1"}}) {
    SCOPED_TRACE(c.rtf);
    SelectCells(0, 0, 1, 1);
    RunUndoable([&] { PasteRtf(doc, kPasteTextOverCells, c.rtf); });
    EXPECT_EQ(Cells(1), c.cells);
    doc.Undo();
  }
}

TEST_F(TablePasteTest, CellContentsAndFragmentsKeepTheRowsCells) {
  Table({{u"ab", u"cd"}, {u"ef", u"gh"}});
  // A table as cell contents: its cells become paragraphs of the caret's cell.
  doc.Caret = MakePos(CellPar(0, 1), 1);
  RunUndoable([&] { PasteRtf(doc, kPasteAsCellContents, RtfTable({{"1", "2"}})); });
  EXPECT_EQ(Cells(1), "ab,c1+2d/ef,gh");
  doc.Undo();
  // Each fragment takes the text; one across two cells takes it in both.
  const std::int32_t second = CellPar(1, 0);
  Select(doc,
         {R(CellPar(0, 0), 1, CellPar(0, 0), 2), R(second, 1, CellLastPar(doc, CellPar(1, 1)), 1)});
  RunUndoable([&] { PasteRtf(doc, kPasteIntoEachFragment, "{\\rtf1 x}"); });
  EXPECT_EQ(Cells(1), "ax,cd/ex,xh");
  EXPECT_EQ(TTableWalk::Of(doc, 1).Row(1).format.CellCount(), 2);
}

TEST_F(TablePasteTest, PastesPastTheCellLimitAreRefused) {
  std::vector<std::string> forty(40, "x");
  std::vector<std::u16string_view> thirty(30, u"");
  Table({thirty});
  doc.Caret = MakePos(CellPar(0, 29), 0);
  ExpectRefused([&] { PasteTable(kPasteCells, {forty}); });
  doc.Caret = MakePos(CellPar(0, 19), 0);
  RunUndoable([&] { PasteTable(kPasteCells, {forty}); });
  EXPECT_EQ(TTableWalk::Of(doc, 1).Row(0).format.CellCount(), 59);
}

TEST_F(TablePasteTest, AppendedRowsAreCheckedBeforeAnythingChanges) {
  // The appended row copies the last row (40 cells): 40 + 30 is too many,
  // though the row that exists has room.
  std::vector<std::u16string_view> forty(40, u"");
  Table({{u"a"}, forty});
  doc.Caret = MakePos(CellPar(0, 0), 0);
  std::vector<std::string> thirty(30, "x");
  ExpectRefused([&] { PasteTable(kPasteNewColumns, {{"1"}, {"2"}, thirty}); });
  doc.Caret = MakePos(CellPar(1, 39), 0);
  ExpectRefused([&] { PasteTable(kPasteCells, {{"1"}, std::vector<std::string>(30, "y")}); });
}

// What was copied from a table decides how Paste puts it into a table:
// rows as rows (or as cells on a row end), columns as columns in the first
// row and as cells below it, cells as cells; a table from elsewhere as new
// rows, or over selected cells cell by cell; rows over selected rows
// replace them; text spreads over selected cells.
TEST_F(TablePasteTest, PasteChoosesTheModeByWhatWasCopiedAndWhereItGoes) {
  qm::testing::TFakeClipboardScope clipboard;
  ClipboardManager().Options.smartCutAndPaste = false;
  Table({{u"a", u"b", u"c"}, {u"d", u"e", u"f"}});
  doc.SetFlag(kFlagHoldsTables, true);
  const auto caretIn = [&](std::int32_t r, std::int32_t c) {
    return [=, this] { doc.Caret = MakePos(CellPar(r, c), 0); };
  };
  const auto copyCells = [&](std::int32_t r0, std::int32_t c0, std::int32_t r1, std::int32_t c1,
                             bool block) {
    // Whole cells, their end marks included.
    return [=, this] {
      std::vector<TDocRange> ranges;
      for (std::int32_t r = r0; r <= r1; ++r) {
        if (!block && r > r0) break;
        const std::int32_t last = CellLastPar(doc, CellPar(block ? r : r1, c1));
        ranges.push_back(R(CellPar(r, c0), 0, last, doc.Par(last).length));
      }
      Select(doc, ranges);
      ASSERT_TRUE(ClipboardManager().CopyFromDoc(doc));
    };
  };
  const auto put = [&](std::string rtf) {
    return [&clipboard, rtf] { clipboard->SetData({{std::string(kClipRtf), rtf}}); };
  };
  struct TCase {
    const char* name;
    std::function<void()> copy, target;
    std::string cells;
  };
  const std::vector<TCase> cases = {
      {"a row above the caret's row", copyCells(0, 0, 0, 2, false), caretIn(1, 1),
       "a,b,c/a,b,c/d,e,f"},
      {"a row at a row end: cells after the last one", copyCells(0, 0, 0, 2, false),
       [&] { doc.Caret = MakePos(TTableWalk::Of(doc, 1).End(1), 0); }, "a,b,c/d,e,f,a,b,c"},
      {"cells from the caret's cell", copyCells(0, 0, 0, 1, false), caretIn(1, 1), "a,b,c/d,a,b"},
      {"a column in the first row", copyCells(0, 1, 1, 1, true), caretIn(0, 0), "b,a,b,c/e,d,e,f"},
      {"a column lower down: cells", copyCells(0, 1, 1, 1, true), caretIn(1, 0), "a,b,c/b,e,f/e,,"},
      {"a table from elsewhere: new rows", put(RtfTable({{"1", "2"}})), caretIn(1, 2),
       "a,b,c/1,2/d,e,f"},
      {"a table from elsewhere over cells", put(RtfTable({{"1", "2"}})),
       [&] { SelectCells(1, 0, 1, 2); }, "a,b,c/1,2,1"},
      {"the table over a selected row replaces it", copyCells(0, 0, 1, 2, false),
       [&] { SelectCells(1, 0, 1, 2); }, "a,b,c/a,b,c/d,e,f"},
      {"text over cells", put("{\\rtf1 x\\par y}"), [&] { SelectBlock(0, 1, 1, 1); },
       "a,x,c/d,y,f"},
      {"text into a cell", put("{\\rtf1 x\\par y}"), caretIn(1, 1), "a,b,c/d,x+ye,f"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearFragment(doc.Selection);
    c.copy();
    ClearFragment(doc.Selection);
    c.target();
    RunUndoable([&] { PerformCommand(doc, dcPaste, nullptr); });
    EXPECT_EQ(Cells(1), c.cells);
    doc.Undo();
  }
}

// ---- Pasting a block of lines --------------------------------------------------------------

TEST_F(TablePasteTest, ABlockGoesLineBelowLineAtTheStartsX) {
  struct TCase {
    const char* name;
    std::int32_t paragraph;
    std::string rtf;
    std::string shown;
  };
  const std::vector<TCase> cases = {
      {"over lines, the row end passed", 0, "{\\rtf1 1\\par 2\\par 3}",
       "ab1cdef¶|ab2cdef¤|‖|ab3cdef¶|abcdef¶"},
      // Below the story's last line, the lines left over get new paragraphs.
      {"at the last line", 4, "{\\rtf1 1\\par 2\\par 3}",
       "abcdef¶|abcdef¤|‖|abcdef¶|ab1cdef¶|2¶|3¶"},
      // In a cell the block stays in the cell; an empty line adds nothing.
      {"in a cell", 1, "{\\rtf1 1\\par \\par 3}", "abcdef¶|ab1cdef¶|¶|3¤|‖|abcdef¶|abcdef¶"},
  };
  P(u"abcdef");
  AddRow({u"abcdef"});
  P(u"abcdef");
  P(u"abcdef");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc.Caret = MakePos(c.paragraph, 2);
    RunUndoable([&] { PasteRtf(doc, kPasteBlock, c.rtf); });
    EXPECT_EQ(Shown(), c.shown);
    doc.Undo();
  }
}

TEST_F(TablePasteTest, ACopiedBlockIsPastedAsOneFromTheClipboard) {
  qm::testing::TFakeClipboardScope clipboard;
  for (int k = 0; k < 3; ++k) P(u"abcdef");
  TCompoundFragment block;
  block.SetRange(0, 1, 0, 3);
  block.Insert(1, R(1, 1, 1, 3));
  block.SetBlock(true);
  doc.Selection.Assign(block);
  EXPECT_TRUE(OwnDataOfSelection(doc) & kOwnDataBlockSelection);
  clipboard->SetData({{std::string(kClipOwnData), OwnDataBytes(kOwnDataBlockSelection)},
                      {std::string(kClipUnicodeText), "1\r\n2"}});
  // The selection is not replaced: the block starts at its start.
  Select(doc, {R(0, 2, 0, 4)});
  RunUndoable([&] { PerformCommand(doc, dcPaste, nullptr); });
  EXPECT_EQ(Shown(), "ab1cdef¶|ab2cdef¶|abcdef¶");
}

}  // namespace
}  // namespace qm::test
