// The table commands through the command manager: each row runs one command
// on a small table and checks the table after it, and that one Undo gives
// back the document exactly (or that nothing changed and no step was kept,
// or the message shown). The dialogs are scripted.
#include "ui/commands/TableObjectCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Files.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/SettingsFile.h"
#include "editing/CellCommands.h"
#include "editing/EditingTestSupport.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "support/OpenSaveFixture.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ObjectCommands.h"

namespace qm::test {
namespace {

// Dialogs that answer as the test says; a dialog without an answer is
// cancelled. What each was shown is kept.
class TScriptedTableDialogs final : public ITableDialogs {
 public:
  std::function<TInsertTableAnswer(TInsertTableDialog&)> insertTable;
  std::function<bool(std::int32_t&, std::int32_t&)> splitCells;
  std::function<bool(TRowFormatChange&)> tableProperties;
  std::function<bool(TTableCommandSettings&)> sortRows;
  std::function<bool(TSeparatorChoice&)> tableToText;
  std::vector<TInsertTableDialog> insertShown;
  std::vector<std::pair<std::int32_t, std::int32_t>> splitShown;
  std::vector<TSeparatorChoice> tableToTextShown;

  TInsertTableAnswer InsertTable(TInsertTableDialog& dialog) override {
    insertShown.push_back(dialog);
    return insertTable ? insertTable(dialog) : TInsertTableAnswer::kCancel;
  }
  // Asks through the list the scripted user interface answers.
  bool InsertCells(bool& down) override {
    const int chosen = ListChoiceDialog("Insert Cells", {u"Shift cells right", u"Shift cells down"},
                                        down ? 1 : 0, 0);
    if (chosen < 0) return false;
    down = chosen == 1;
    return true;
  }
  bool SplitCells(TDoc&, std::int32_t& columns, std::int32_t& rows) override {
    splitShown.emplace_back(columns, rows);
    return splitCells && splitCells(columns, rows);
  }
  bool TableProperties(TDoc&, TRowFormatChange& change) override {
    return tableProperties && tableProperties(change);
  }
  bool SortRows(TDoc&, TTableCommandSettings& settings) override {
    return sortRows && sortRows(settings);
  }
  bool TableToText(TSeparatorChoice& separator) override {
    tableToTextShown.push_back(separator);
    return tableToText && tableToText(separator);
  }
};

// Installs the table handlers and scripted dialogs into the scope's command
// manager.
TScriptedTableDialogs& InstallTableCommands() {
  InstallObjectCommands();
  auto dialogs = std::make_unique<TScriptedTableDialogs>();
  TScriptedTableDialogs& installed = *dialogs;
  SetTableDialogs(std::move(dialogs));
  return installed;
}

class TableCommandsTest : public EditingFixture {
 protected:
  TableCommandsTest() : dialogs(InstallTableCommands()) {
    context->active = &doc;
    context->documents = {&doc};
  }

  // Rows of one-paragraph cells 1000 twips wide, then "after".
  void Table(const std::vector<std::vector<std::u16string_view>>& rows) {
    for (const auto& cells : rows) {
      Row(cells);
      TRowFormat& format = doc.TableRows.back()->format;
      format.cellCount = static_cast<std::int32_t>(cells.size());
      for (std::size_t c = 0; c < cells.size(); ++c) {
        format.cells[c].rightEdge = 1000 * static_cast<std::int32_t>(c + 1);
      }
    }
    P(u"after");
  }
  // The three-by-three table: row r is paragraphs 4r to 4r + 3.
  void Grid() { Table({{u"a1", u"b1", u"c1"}, {u"a2", u"b2", u"c2"}, {u"a3", u"b3", u"c3"}}); }

  // The ranges selected (an empty range places the caret).
  void Sel(const std::vector<TDocRange>& ranges) {
    doc.SetFlag(kFlagFieldListDirty, true);
    Select(doc, ranges);
  }

  // The table's cell texts, rows split by "/", cells by ",".
  std::string Cells(std::int32_t paragraph) {
    std::vector<TTableRow*> rows;
    const TDocRange table = TableRangeAndRows(doc, paragraph, rows);
    std::string out;
    for (std::int32_t p = table.start.paragraph; p <= table.end.paragraph; ++p) {
      if (IsRowEnd(doc, p)) {
        out += p < table.end.paragraph ? "/" : "";
      } else {
        out += PlainText(doc, p) + (IsRowEnd(doc, p + 1) ? "" : ",");
      }
    }
    return out;
  }

  // Runs the command, which must change the document so that one Undo
  // takes it back exactly.
  void RunUndoable(const std::function<void()>& run, const std::function<void()>& check) {
    const std::string before = Dump();
    const std::int32_t steps = doc.UndoIndex;
    run();
    ASSERT_GT(doc.UndoIndex, steps) << "a step";
    check();
    doc.Undo();
    EXPECT_EQ(doc.UndoIndex, steps) << "one Undo takes it all back";
    EXPECT_EQ(Dump(), before);
  }
  void RunUndoable(std::int32_t command, const std::function<void()>& check) {
    ASSERT_TRUE(IsCommandEnabled(command)) << DisabledReasonText();
    RunUndoable([command] { ExecuteCommand(command); }, check);
  }
  // Runs the command, enabled, which must leave the document and its undo
  // list alone.
  void RunUnchanged(std::int32_t command) {
    EXPECT_TRUE(IsCommandEnabled(command)) << DisabledReasonText();
    const std::string before = Dump();
    const std::int32_t steps = doc.UndoIndex;
    ExecuteCommand(command);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(doc.UndoIndex, steps) << "no undo step";
  }

  qm::testing::TScriptedCommandContextScope context;
  qm::testing::TScriptedUserInterfaceScope ui;
  TScriptedTableDialogs& dialogs;
};

// ---- Insert table ----

TEST_F(TableCommandsTest, InsertTableRefusesSplitSelectionsAndCutBookmarks) {
  Object(kFieldBookmark)->text = u"mark";
  P(u"x[0ab");
  P(u"cd]0ef");
  P(u"gh");
  struct TCase {
    const char* name;
    std::vector<TDocRange> selection;
    const char* message;
  } const cases[] = {
      {"two separate fragments",
       {R(0, 0, 0, 1), R(2, 0, 2, 1)},
       "Currently, a number of non-contiguous fragments are selected in this document. This "
       "operation cannot be applied to such a multiple selection.\r\rPlease, select a single "
       "fragment and try again."},
      {"a bookmark's end and not its start",
       {R(1, 1, 2, 1)},
       "This operation cannot be applied to the current selection because of the contained "
       "bookmarks or fields."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ui->asked.clear();
    Sel(c.selection);
    RunUnchanged(15900);
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked.front().text, c.message);
    EXPECT_TRUE(dialogs.insertShown.empty()) << "the dialog does not open";
  }
}

// Without a selection the dialog inserts a table of the counts chosen and
// remembers them; over a selection it converts the text, the row box
// disabled, and remembers nothing.
TEST_F(TableCommandsTest, InsertTableInsertsOrConvertsTheSelectedText) {
  P(u"a,b");
  P(u"c,d");
  TGeneralOptions& remembered = GetConfigMan().Options().general;

  Sel({R(0, 1, 0, 1)});
  dialogs.insertTable = [](TInsertTableDialog& dialog) {
    dialog.columns = 3;
    dialog.rows = 2;
    return TInsertTableAnswer::kOK;
  };
  RunUndoable(15900, [&] {
    EXPECT_EQ(Shown(), "a¶|¤|¤|¤|‖|¤|¤|¤|‖|,b¶|c,d¶");
    EXPECT_EQ(remembered.tableData[0], 3);
    EXPECT_EQ(remembered.insertTableRows, 2);
  });
  ASSERT_EQ(dialogs.insertShown.size(), 1u);
  EXPECT_FALSE(dialogs.insertShown[0].convertText);
  EXPECT_EQ(dialogs.insertShown[0].columns, 5) << "the remembered counts";
  EXPECT_EQ(dialogs.insertShown[0].rows, 5);

  Sel({R(0, 0, 1, 3)});
  dialogs.insertTable = [](TInsertTableDialog& dialog) {
    dialog.columns = 2;
    dialog.rows = 2;
    dialog.separator = {TSeparatorChoice::kCommas, 0};
    return TInsertTableAnswer::kOK;
  };
  RunUndoable(15900, [&] { EXPECT_EQ(Cells(0), "a,b/c,d"); });
  EXPECT_TRUE(dialogs.insertShown[1].convertText);
  EXPECT_EQ(dialogs.insertShown[1].columns, 3);
}

// ---- Cells, rows and columns ----

// Split Cells answered 1 × 1 splits nothing and leaves no step; the next
// time the dialog offers two columns.
TEST_F(TableCommandsTest, SplitOneByOneDoesNothingAndOffersTwoNext) {
  Grid();
  Sel({R(0, 1, 0, 1)});
  dialogs.splitCells = [](std::int32_t& columns, std::int32_t& rows) {
    columns = rows = 1;
    return true;
  };
  RunUnchanged(16111);
  dialogs.splitCells = [](std::int32_t&, std::int32_t&) { return true; };
  RunUndoable(16111, [&] { EXPECT_EQ(Cells(0), "a1,,b1,c1/a2,b2,c2/a3,b3,c3"); });
  ASSERT_EQ(dialogs.splitShown.size(), 2u);
  EXPECT_EQ(dialogs.splitShown[0], std::make_pair(2, 1)) << "the remembered counts";
  EXPECT_EQ(dialogs.splitShown[1], std::make_pair(2, 1));
}

// Whole rows are deleted at once; plain cells ask which way the rest
// shifts, and Cancel deletes nothing. Insert Cells asks the same way and
// offers the last choice next time.
TEST_F(TableCommandsTest, CellsAskWhichWayToShiftButWholeRowsDoNot) {
  Grid();
  Sel({R(4, 0, 7, 1)});
  RunUndoable(16150, [&] { EXPECT_EQ(Cells(0), "a1,b1,c1/a3,b3,c3"); });
  EXPECT_TRUE(ui->listPresets.empty()) << "no question";

  Sel({R(4, 0, 4, 2)});
  RunUnchanged(16150);
  EXPECT_EQ(ui->listPresets.size(), 1u) << "asked, then cancelled";

  ui->listChoices = {1};
  RunUndoable(15930, [&] { EXPECT_EQ(Cells(0), "a1,b1,c1/,b2,c2/a2,b3,c3/a3,,"); });
  ui->listChoices = {};
  RunUnchanged(15930);
  EXPECT_EQ(ui->listPresets, (std::vector<int>{1, 0, 1}))
      << "Delete Cells offers up; Insert Cells right, then the last choice, down";
}

TEST_F(TableCommandsTest, MergeCellsJoinsTheSelectedCells) {
  Grid();
  context->merge = {true, 0};
  Sel({R(0, 0, 1, 3)});
  RunUndoable(16110, [&] {
    EXPECT_EQ(RowOf(doc, 0).format.CellCount(), 2);
    EXPECT_EQ(Show(0) + "|" + Show(1), "a1¶|b1¤");
  });
}

// ---- Row and cell formats ----

TEST_F(TableCommandsTest, RepeatAsHeaderRowsFollowsTheTop) {
  struct TCase {
    const char* name;
    const char* before;  // "H" a header row, "." another row
    std::vector<TDocRange> selection;
    const char* after;
  } const cases[] = {
      {"the first two rows", "...", {R(0, 0, 5, 1)}, "HH."},
      {"the same rows again", "HH.", {R(0, 0, 5, 1)}, "..."},
      {"the row under a header row", "H..", {R(4, 1, 4, 1)}, "HH."},
      {"rows in the middle", ".H.", {R(4, 1, 9, 1)}, "..."},
  };
  Grid();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t r = 0; r < 3; ++r) doc.TableRows[r]->format.headerRow = c.before[r] == 'H';
    Sel(c.selection);
    RunUndoable(16190, [&] {
      std::string headers;
      for (std::size_t r = 0; r < 3; ++r) headers += doc.TableRows[r]->format.headerRow ? "H" : ".";
      EXPECT_EQ(headers, c.after);
    });
  }
}

// Alignment k = 4 centres the caret's cell both ways and leaves the others.
TEST_F(TableCommandsTest, CellAlignmentCentresBothWays) {
  Grid();
  Sel({R(5, 1, 5, 1)});
  RunUndoable(16124, [&] {
    const TRowFormat& row = RowOf(doc, 5).format;
    EXPECT_EQ(row.cells[1].verticalAlignment, 1);
    EXPECT_EQ(row.cells[0].verticalAlignment, 0);
    EXPECT_EQ(GetAttr(doc.Par(5).format, kParAlignment), 1);
    EXPECT_NE(GetAttr(doc.Par(4).format, kParAlignment), 1);
  });
}

// Cell shading colours the cells the selection touches, or the caret's.
TEST_F(TableCommandsTest, CellShadingColoursTheTouchedCells) {
  struct TCase {
    const char* name;
    std::vector<TDocRange> selection;
    const char* shaded;  // row by row, "#" a shaded cell
  } const cases[] = {
      {"a cell of each of two rows", {R(1, 0, 1, 2), R(5, 0, 5, 2)}, ".#./.#./..."},
      {"from one row into the next", {R(1, 1, 4, 1)}, ".##/#../..."},
      {"the caret's cell", {R(8, 0, 8, 0)}, ".../.../#.."},
  };
  Grid();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sel(c.selection);
    TCommandValue color;
    color.number = 0x00FF00;
    RunUndoable([&] { ExecuteValueCommand(215100, color); },
                [&] {
                  std::string shaded;
                  for (std::size_t r = 0; r < 3; ++r) {
                    if (r) shaded += "/";
                    for (const TCellFormat& cell : doc.TableRows[r]->format.Cells()) {
                      shaded += cell.shading == 0x00FF00 ? "#" : ".";
                    }
                  }
                  EXPECT_EQ(shaded, c.shaded);
                });
  }
}

// Table Properties and Sort Table Rows apply what their dialogs chose;
// cancelled, they change nothing.
TEST_F(TableCommandsTest, TablePropertiesAndSortApplyTheirDialogs) {
  Grid();
  Sel({R(5, 1, 5, 1)});
  RunUnchanged(16000);
  dialogs.tableProperties = [](TRowFormatChange& change) {
    EXPECT_EQ(change.rows.size(), 3u) << "the whole table";
    for (TRowFormat& format : change.formats) format.height = 600;
    return true;
  };
  RunUndoable(16000, [&] {
    for (const auto& row : doc.TableRows) EXPECT_EQ(row->format.height, 600);
  });
  Sel({R(0, 0, 11, 1)});
  RunUnchanged(16113);
  dialogs.sortRows = [](TTableCommandSettings& settings) {
    settings.sortKeys = {-1, 0, 0};
    return true;
  };
  RunUndoable(16113, [&] { EXPECT_EQ(Cells(0), "a3,b3,c3/a2,b2,c2/a1,b1,c1"); });
}

// ---- Selecting and converting ----

TEST_F(TableCommandsTest, SelectionCommandsTakeTheCaretsCellColumnRowOrTable) {
  Grid();
  const std::int32_t rowEnd = 1;  // a row end's length
  struct TCase {
    std::int32_t command;
    std::vector<TDocRange> selected;
  } const cases[] = {
      {15951, {R(5, 0, 5, 3)}},
      {15952, {R(1, 0, 1, 3), R(5, 0, 5, 3), R(9, 0, 9, 3)}},
      {15953, {R(4, 0, 7, rowEnd)}},
      {15954, {R(0, 0, 11, rowEnd)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Sel({R(5, 1, 5, 1)});
    RunUnchanged(c.command);
    ASSERT_EQ(doc.Selection.Count(), static_cast<std::int32_t>(c.selected.size()));
    for (std::size_t i = 0; i < c.selected.size(); ++i) {
      const TDocRange& range = doc.Selection.Range(static_cast<std::int32_t>(i));
      EXPECT_EQ(ComparePos(range.start, c.selected[i].start), 0) << i;
      EXPECT_EQ(ComparePos(range.end, c.selected[i].end), 0) << i;
    }
  }
}

// Convert Table to Text starts from the remembered separator and remembers
// the one chosen.
TEST_F(TableCommandsTest, TableToTextRemembersTheSeparator) {
  Table({{u"a", u"b"}, {u"c", u"d"}});
  Sel({R(0, 0, 0, 0)});
  dialogs.tableToText = [](TSeparatorChoice& separator) {
    separator = {TSeparatorChoice::kOther, u';'};
    return true;
  };
  RunUndoable(16160, [&] { EXPECT_EQ(Shown(), "a;b¶|c;d¶|after¶"); });
  EXPECT_EQ(GetConfigMan().Options().general.cellSeparator, ';');
  dialogs.tableToText = nullptr;
  RunUnchanged(16160);
  ASSERT_EQ(dialogs.tableToTextShown.size(), 2u);
  EXPECT_EQ(dialogs.tableToTextShown[0].kind, TSeparatorChoice::kParagraphs);
  EXPECT_EQ(dialogs.tableToTextShown[1].kind, TSeparatorChoice::kOther);
  EXPECT_EQ(dialogs.tableToTextShown[1].other, u';');
}

// ---- Dialogs the program lacks ----

// The program's own context offers none of the table dialogs yet.
class TContextWithoutDialogs final : public ICommandContext {
 public:
  explicit TContextWithoutDialogs(TDoc& document) : document_(document) {}
  TDoc* ActiveDocument() override { return &document_; }
  std::vector<TDoc*> OpenDocuments() override { return {&document_}; }

 private:
  TDoc& document_;
};

TEST_F(TableCommandsTest, CommandsWithoutTheirDialogAreDisabledWithItsName) {
  Grid();
  Sel({R(5, 1, 5, 1)});
  std::unique_ptr<ICommandContext> saved =
      SetCommandContext(std::make_unique<TContextWithoutDialogs>(doc));
  const struct {
    std::int32_t command;
    const char* reason;
  } cases[] = {
      {15900, "the Insert Table dialog is not part of this version"},
      {16000, "the Table Properties dialog is not part of this version"},
      {16111, "the Split Cells dialog is not part of this version"},
      {16113, "the Sort Table Rows dialog is not part of this version"},
      {16160, "the Convert Table to Text dialog is not part of this version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_FALSE(IsCommandEnabled(c.command));
    EXPECT_EQ(DisabledReasonText(), c.reason);
  }
  EXPECT_TRUE(IsCommandEnabled(16150)) << "Delete Cells asks through a list of its own";
  SetCommandContext(std::move(saved));
}

// ---- The default table document ----

class DefaultTableCommandTest : public qm::testing::TOpenSaveTest {
 protected:
  DefaultTableCommandTest() : dialogs(InstallTableCommands()) {}

  qm::testing::TTempHome home;
  qm::testing::TScriptedCommandContextScope context;
  TScriptedTableDialogs& dialogs;
};

// Without "Default Table.rtf", editing the default properties makes a
// document of that name holding a 10 × 10 table, selected, unmodified and
// with nothing to undo.
TEST_F(DefaultTableCommandTest, EditingTheDefaultsMakesAnUnmodified10By10Table) {
  TDoc* target = DocDispatcher().NewDocumentQuietly();
  ASSERT_NE(target, nullptr);
  context->active = target;
  dialogs.insertTable = [](TInsertTableDialog&) { return TInsertTableAnswer::kEditDefaults; };
  ExecuteCommand(15900);

  const std::u16string path = ShellCanonicalPath(GetDefaultTablePath());
  TDoc* defaults = DocDispatcher().FindOpenDoc(path, false);
  ASSERT_NE(defaults, nullptr);
  EXPECT_NE(defaults, target);
  EXPECT_EQ(DocDispatcher().ActiveDocument(), defaults);
  EXPECT_FALSE(defaults->IsModifiedOrNew());
  EXPECT_TRUE(defaults->UndoList.empty());
  std::vector<TTableRow*> rows;
  const TDocRange table = TableRangeAndRows(*defaults, 0, rows);
  ASSERT_EQ(rows.size(), 10u);
  for (const TTableRow* row : rows) EXPECT_EQ(row->format.CellCount(), 10);
  ASSERT_EQ(defaults->Selection.Count(), 1);
  EXPECT_EQ(ComparePos(defaults->Selection.Range(0).start, table.start), 0);
  EXPECT_EQ(ComparePos(defaults->Selection.Range(0).end, table.end), 0);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text,
            "Apply the desired default formatting (borders, margins, align, shading, etc) to the "
            "selected table, then choose the \"File | Save\" menu command to save changes.");
  ASSERT_EQ(dialogs.insertShown.size(), 1u);
  EXPECT_TRUE(dialogs.insertShown[0].defaultsEnabled);
  EXPECT_FALSE(dialogs.insertShown[0].restoreEnabled) << "no file to restore from";

  // In the default table document itself the defaults are not offered.
  context->active = defaults;
  Deselect(*defaults);
  SetCaret(*defaults, MakePos(defaults->ParCount() - 1, 0), kCaretCollapseSelection);
  ExecuteCommand(15900);
  ASSERT_EQ(dialogs.insertShown.size(), 2u);
  EXPECT_FALSE(dialogs.insertShown[1].defaultsEnabled);
}

}  // namespace
}  // namespace qm::test
