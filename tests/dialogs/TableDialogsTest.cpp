// The table dialogs driven through the table commands: what Table
// Properties' pages leave in the rows, one undo step undone exactly, none
// for an unchanged OK or Cancel; the separators Insert Table detects, the
// Split Cells limit, the sort keys' rules, Delete Cells' shifts and the
// remembered settings; and the pictures of each dialog and page.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Units.h"
#include "core/settings/SettingsFile.h"
#include "formats/DefaultTableFormat.h"
#include "core/settings/ConfigMan.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/TableCommandDialogs.h"
#include "dialogs/TablePropsDialog.h"
#include "editing/CellCommands.h"
#include "editing/CommandDispatcher.h"
#include "layout/Pages.h"
#include "layout/SelectionState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/TableObjectCommands.h"
#include "ui/controls/ColorPalette.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

// The number that ExecuteTableCommand takes to open Table Properties.
constexpr std::int32_t kTablePropertiesCommand = 16000;

// A document world with the table commands and their dialogs installed, so that a test can go
// through the real command instead of building the form by hand.
class TTableWorld : public TRuleWorld {
 public:
  // The installers come first because ExecuteTableCommand and DeleteSelectedCells reach their
  // workers and dialogs through them. The measure units are set for the whole program, so every
  // number typed into a dialog below is read as centimetres.
  TTableWorld() {
    InstallEditingWorkers();
    InstallObjectCommands();
    InstallTableDialogs();
    // Centimetres, in which 1 cm comes back as 567 twips.
    SetMeasureUnits({[](std::int32_t twips) { return TwipsToUserUnits(twips, kUnitCm); },
                     [](std::int32_t hundredths) { return UserUnitsToTwips(hundredths, kUnitCm); },
                     [] { return std::string(" cm"); }});
  }
  // Puts empty measure units back, so that centimetres do not leak into tests that run later in
  // the same program.
  ~TTableWorld() override { SetMeasureUnits({}); }
  // Rows of one-paragraph cells 1000 twips wide from x = 0, then "after".
  void Table(const std::vector<std::vector<std::u16string_view>>& rows) {
    for (const auto& cells : rows) {
      Row(cells);
      // Row has just appended this row, so back() is the one to fill in; the format has to be set
      // before the next Row call.
      TRowFormat& format = doc.TableRows.back()->format;
      format.cellCount = static_cast<std::int32_t>(cells.size());
      format.shading = kNoShading;
      for (std::size_t c = 0; c < cells.size(); ++c) {
        // Right edges are measured from x = 0 and not from the cell before: three cells end at
        // 1000, 2000 and 3000.
        format.cells[c].rightEdge = 1000 * static_cast<std::int32_t>(c + 1);
        format.cells[c].shading = kNoShading;
        for (TBorder& border : format.cells[c].borders) border = {0, kNoBorder, kAutoColor, 0};
      }
    }
    // Gives the document a paragraph outside the table, which the Insert Table step further down
    // uses for its caret.
    P(u"after");
  }
  TRowFormat& Format(std::size_t row) { return doc.TableRows[row]->format; }
  // Runs Table Properties with `act` on the form, then OK.
  bool Properties(const std::function<void(TTablePropsForm&)>& act, TDlgButtonKind button) {
    // The handler has to be in place before the command runs, because the command returns only
    // when the modal dialog has closed. The cast to a reference throws if some other dialog comes
    // up.
    uitest::TOnModal run([&](QWidget& modal) {
      act(dynamic_cast<TTablePropsForm&>(modal));
      // Closes the dialog with the button the caller passed, after act has made its edits; a test
      // of Cancel therefore still has its edits in the form.
      dialogtest::Press(modal, button);
    });
    std::int32_t editing = 0;
    ExecuteTableCommand(doc, kTablePropertiesCommand, editing);
    // False means that no dialog appeared, in which case act never ran and its expectations were
    // not checked. Callers assert on it for that reason.
    return run.Ran();
  }
};

class TableDialogsTest : public ::testing::Test {
 protected:
  // Records the messages the dialogs raise in asked and answers them from a script, so no test
  // waits for a person.
  TScriptedUserInterfaceScope ui_;
};

void TableClick(QAbstractButton& button) { button.click(); }
void TableType(TUpDownEdit& edit, const char* text) { edit.setText(QString::fromUtf8(text)); }

// Each edit through the dialog: what the rows hold after OK, one undo step
// that gives the table back exactly.
TEST_F(TableDialogsTest, TablePropertiesEditsAreOneStepUndoneExactly) {
  // act edits the open form and check reads the rows after OK. Each case starts from the same
  // table of two rows and three cells, with the caret in the first cell.
  const struct {
    const char* name;
    std::function<void(TTablePropsForm&)> act;
    std::function<void(TTableWorld&)> check;
  } cases[] = {
      {"100 % is the text column",
       [](TTablePropsForm& f) {
         // Entry 0 of the width type is the percentage; it is chosen before the number so that 100
         // is read as percent and not as centimetres.
         dialogtest::Choose(f.TableWidthType(), 0);
         TableType(f.TableWidth(), "100");
       },
       [](TTableWorld& w) {
         const std::int32_t column = TextWidthOf(PageSetupOfPar(w.doc, 0));
         EXPECT_EQ(w.Format(0).RightEnd() - w.Format(0).leftEdge, column);
         // The preferred width is kept in fiftieths of a percent: 100 * 50 = 5000. It is read from
         // the second row to show that the width applies to the whole table.
         EXPECT_EQ(w.Format(1).preferredWidth, 5000);
       }},
      {"centred",
       [](TTablePropsForm& f) { TableClick(f.Alignment(1)); },
       [](TTableWorld& w) { EXPECT_EQ(w.Format(1).alignment, 1); }},
      {"height exactly 1 cm",
       [](TTablePropsForm& f) {
         f.Pages().setCurrentIndex(TTablePropsForm::kRowPage);
         TableClick(f.RowHeightCheck());
         dialogtest::Choose(f.RowHeightKind(), 1);
         TableType(f.RowHeight(), "1");
       },
       [](TTableWorld& w) {
         // An exact height is stored as a negative number: 1 cm is 567 twips, kept as -567.
         EXPECT_EQ(w.Format(0).height, -567);
         EXPECT_EQ(w.Format(1).height, 0) << "only the caret's row";
       }},
      {"header row",
       [](TTablePropsForm& f) { TableClick(f.HeaderRow()); },
       [](TTableWorld& w) { EXPECT_EQ(w.Format(0).headerRow, 1); }},
      {"a cell at 50 % of the table",
       [](TTablePropsForm& f) {
         dialogtest::Choose(f.CellWidthType(), 0);
         TableType(f.CellWidth(), "50");
       },
       [](TTableWorld& w) {
         // Half of the 3000 twips that the three cells span is 1500. The row still ends at 3000,
         // so the other two cells share the remaining 1500.
         EXPECT_EQ(w.Format(0).cells[0].rightEdge, 1500);
         EXPECT_EQ(w.Format(0).cells[0].relativeWidth, 1);
         EXPECT_EQ(w.Format(0).RightEnd(), 3000) << "the row keeps its width";
       }},
      {"cell margins the same as the table",
       [](TTablePropsForm& f) {
         // Unchecking first gives the click a known state to start from, so it always ends in
         // checked and runs the form's click handling.
         f.SameAsTable().setCheckState(Qt::Unchecked);
         TableClick(f.SameAsTable());
       },
       [](TTableWorld& w) {
         // Four undefined margins mean that the cell has none of its own. The case starts with 50
         // on each side, so this shows that they were cleared.
         EXPECT_EQ(w.Format(0).cells[0].margins, (std::array<std::int32_t, 4>{kUndefined, kUndefined, kUndefined, kUndefined}));
       }},
      {"shading over row shading",
       [](TTablePropsForm& f) {
         f.ShadingColor().SetValue(0x0000FF);
         // The callback is called by hand after the value is set, so that the form takes the new
         // colour in as a change.
         f.ShadingColor().onChange(f.ShadingColor());
       },
       [](TTableWorld& w) {
         // One cell cannot differ while the row holds a single shading, so the row's colour is
         // handed down to its cells and then cleared. Cell 0 takes the new colour and cell 1 keeps
         // the 0x00FF00 that used to be the row's.
         EXPECT_EQ(w.Format(0).shading, kNoShading);
         EXPECT_EQ(w.Format(0).cells[0].shading, 0x0000FFu);
         EXPECT_EQ(w.Format(0).cells[1].shading, 0x00FF00u) << "keeps the row's";
       }},
      {"all borders of the whole table",
       [](TTablePropsForm& f) {
         // With only a caret the targets are the current cell and then the whole table, so entry 1
         // is the whole table.
         dialogtest::Choose(f.BorderTarget(), 1);
         dialogtest::Choose(f.BorderWidthBox(), 6);
         TableClick(f.Preset(3));
       },
       [](TTableWorld& w) {
         // Goes through every border of every cell in both rows, inner ones included; the chosen
         // width is stored as 60.
         for (std::size_t r = 0; r < 2; ++r)
           for (const TCellFormat& cell : w.Format(r).Cells())
             for (const TBorder& border : cell.borders) EXPECT_EQ(border.width, 60);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTableWorld w;
    w.Table({{u"a", u"b", u"c"}, {u"d", u"e", u"f"}});
    // Margins and row shading are there for the cases that clear or replace them. They are written
    // straight into the rows, so this has to come before the history is cleared and the dump is
    // taken.
    w.Format(0).cells[0].margins = {50, 50, 50, 50};
    w.Format(0).shading = 0x00FF00;
    w.Caret(0, 0);
    // Without this the steps counted below could include some from building the table.
    w.doc.ClearUndoHistory();
    const std::string before = w.Dump();
    ASSERT_TRUE(w.Properties(c.act, TDlgButtonKind::kOK));
    c.check(w);
    // Exactly one step must hold the whole edit, or the single Undo below could not give back the
    // first dump.
    ASSERT_EQ(w.doc.UndoList.size(), 1u);
    w.doc.Undo();
    EXPECT_EQ(w.Dump(), before);
  }
}

TEST_F(TableDialogsTest, UnchangedOKAndCancelLeaveNoStep) {
  TTableWorld w;
  w.Table({{u"a", u"b"}, {u"c", u"d"}});
  w.Caret(0, 0);
  w.doc.ClearUndoHistory();
  const std::string before = w.Dump();
  // The form is filled from the rows and read back on OK; a value that changed on that round trip
  // would show up here as an undo step.
  ASSERT_TRUE(w.Properties([](TTablePropsForm&) {}, TDlgButtonKind::kOK));
  EXPECT_TRUE(w.doc.UndoList.empty());
  ASSERT_TRUE(w.Properties([](TTablePropsForm& f) { TableClick(f.Alignment(2)); }, TDlgButtonKind::kCancel));
  EXPECT_TRUE(w.doc.UndoList.empty());
  EXPECT_EQ(w.Dump(), before);
  // Stepping to the next row selects it in the document, and Cancel leaves
  // the selection there.
  ASSERT_TRUE(w.Properties(
      [](TTablePropsForm& f) {
        EXPECT_EQ(f.RowLabel().text().toStdString(), "Row 1");
        TableClick(f.RowStep(true));
        EXPECT_EQ(f.RowLabel().text().toStdString(), "Row 2");
      },
      TDlgButtonKind::kCancel));
  EXPECT_TRUE(w.doc.UndoList.empty());
  ASSERT_TRUE(HasSelection(w.doc));
  // Each cell is one paragraph and each row end takes one more: a is 0, b is 1, the row end is 2,
  // so c is 3.
  EXPECT_EQ(w.doc.Selection.Range(0).start.paragraph, 3) << "the second row's first cell";
  // Stepping to the next column selects its cells in every row.
  w.Caret(0, 0);
  // The caret is put back in the first cell before this run, because the row step above left the
  // second row selected.
  ASSERT_TRUE(w.Properties(
      [](TTablePropsForm& f) {
        EXPECT_EQ(f.ColumnLabel().text().toStdString(), "Column 1");
        TableClick(f.ColumnStep(true));
        EXPECT_EQ(f.ColumnLabel().text().toStdString(), "Column 2");
      },
      TDlgButtonKind::kCancel));
  // A column is one range for each row and not one continuous range: b is paragraph 1 and d, past
  // the first row end, is paragraph 4.
  ASSERT_EQ(w.doc.Selection.Count(), 2);
  EXPECT_EQ(w.doc.Selection.Range(0).start.paragraph, 1) << "b";
  EXPECT_EQ(w.doc.Selection.Range(1).start.paragraph, 4) << "d";
}

// The borders and shading act on the caret's cell or the whole table; with
// the whole table selected only the table is offered.
TEST_F(TableDialogsTest, TargetsOfferTheCellsUnlessTheWholeTableIsSelected) {
  TTableWorld w;
  w.Table({{u"a", u"b"}});
  const struct {
    const char* name;
    bool wholeTable;
    std::vector<std::string> items;
  } cases[] = {
      {"caret", false, {"current cell", "whole table"}},
      {"whole table", true, {"whole table"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wholeTable) {
      const TDocRange table = TableRange(w.doc, 0);
      // Selects from the table's first position to its end as TableRange gives them, so the test
      // does not depend on how paragraphs are counted.
      w.Sel(table.start.paragraph, table.start.offset, table.end.paragraph, table.end.offset);
    } else {
      w.Caret(0, 0);
    }
    ASSERT_TRUE(w.Properties(
        [&](TTablePropsForm& f) {
          // Borders and shading have a target box each, and both must offer the same entries in
          // the same order, since other cases choose them by index.
          for (QComboBox* box : {&f.BorderTarget(), &f.ShadingTarget()}) {
            std::vector<std::string> items;
            for (int k = 0; k < box->count(); ++k) items.push_back(box->itemText(k).toStdString());
            EXPECT_EQ(items, c.items);
          }
        },
        TDlgButtonKind::kCancel));
  }
}

TEST_F(TableDialogsTest, BadNumbersKeepTheDialogOpenWithTheirMessage) {
  TTableWorld w;
  w.Table({{u"a", u"b"}});
  w.Caret(0, 0);
  bool stayedOpen = false;
  ASSERT_TRUE(w.Properties(
      [&](TTablePropsForm& f) {
        TableType(f.LeftIndent(), "abc");
        // OK is pressed inside act, while the form is open, and its visibility is read straight
        // after. The Cancel that Properties presses next is what closes the dialog, so the flag
        // has to be taken here.
        dialogtest::Press(f, TDlgButtonKind::kOK);
        stayedOpen = f.isVisible();
      },
      TDlgButtonKind::kCancel));
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(w.doc.UndoList.empty());
}

// "Default..." writes the edited rows as the table new tables copy,
// replacing the earlier file whole rather than deleting it first.
TEST_F(TableDialogsTest, DefaultWritesTheEditedRowsForNewTables) {
  // The temporary home has to exist before the path is asked for, so that the default table is
  // written there and not in the user's own settings.
  qm::testing::TTempHome home;
  const std::filesystem::path file(GetDefaultTablePath());
  std::filesystem::create_directories(file.parent_path());
  TTableWorld w;
  w.Table({{u"a", u"b"}});
  w.Caret(0, 0);
  // The world installs services of its own: the questions come here.
  TScriptedUserInterfaceScope ui;
  // The answer is queued before the dialog opens, because the question comes up while the Default
  // button's click is still being handled.
  ui->answers = {kResultYes};
  ASSERT_TRUE(w.Properties(
      [](TTablePropsForm& f) {
        TableClick(f.Alignment(2));
        TableClick(f.DefaultButton());
      },
      TDlgButtonKind::kCancel));
  // Cancel closes the form, so the file can only come from the Default button. Alignment 2 in the
  // loaded row shows that it holds the form's edits and not the document's rows.
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked.front().text,
            "Do you want the current table properties to be used to create new tables?");
  const std::vector<TRowFormat> rows = LoadDefaultTableFormat(nullptr);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].alignment, 2);
  EXPECT_EQ(rows[0].CellCount(), 2);
  EXPECT_TRUE(w.doc.UndoList.empty()) << "the table itself is left as it was";
}

// ---- Separators of Convert Text to Table ----

TEST_F(TableDialogsTest, TheSeparatorFoundInEveryParagraphProposesTheColumns) {
  // A separator counts only if every paragraph has it equally often. "a,b,c" has two commas, which
  // makes 3 columns; one tab against two rules tabs out; hyphen, en dash and em dash count as the
  // same separator. When nothing agrees, paragraphs are used, with 1 column.
  const struct {
    const char* name;
    std::vector<std::u16string> texts;
    TSeparatorChoice::TKind kind;
    std::int32_t columns;
  } cases[] = {
      {"tabs", {u"a\tb\tc", u"d\te\tf"}, TSeparatorChoice::kTabs, 3},
      {"commas", {u"a,b,c", u"d,e,f", u"g,h,i"}, TSeparatorChoice::kCommas, 3},
      {"dashes of three kinds", {u"a-b", u"c\u2013d", u"e\u2014f"}, TSeparatorChoice::kOther, 2},
      {"tabs differ, commas absent", {u"a\tb", u"c\td\te"}, TSeparatorChoice::kParagraphs, 1},
      {"mixed: commas agree though tabs do not", {u"a\tb,c", u"d,e"}, TSeparatorChoice::kCommas, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSeparatorChoice found = DetectSeparator(c.texts);
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(ProposedColumns(c.texts, SeparatorCode(found, kSeparatorParagraphs)), c.columns);
  }
  // Paragraph marks: the rows follow the columns typed.
  TInsertTableDialog dialog;
  // Has to be set before the form is built from the dialog's data, as it decides between inserting
  // an empty table and converting the paragraphs.
  dialog.convertText = true;
  TInsTableForm form(dialog, std::vector<std::u16string>(7, u"x"));
  EXPECT_EQ(form.Columns().Value(), 1);
  EXPECT_EQ(form.Rows().Value(), 7);
  TableType(form.Columns(), "3");
  // Seven paragraphs in 3 columns need 7 / 3 rounded up, which is 3 rows, the last one partly
  // filled. The row count follows from the columns, so its field is disabled.
  EXPECT_EQ(form.Rows().Value(), 3);
  EXPECT_FALSE(form.Rows().isEnabled());
}

TEST_F(TableDialogsTest, OtherSeparatorMayNotBeBlank) {
  TSeparatorChoice choice{TSeparatorChoice::kOther, u'-'};
  TTableToTextForm form(choice);
  EXPECT_TRUE(form.Other().isEnabled());
  // The field can be emptied only because the choice starts as kOther, which enables it. OK then
  // has to raise the message instead of accepting a blank separator.
  form.Other().clear();
  dialogtest::Press(form, TDlgButtonKind::kOK);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked.front().text, "This value cannot be blank.");
}

TEST_F(TableDialogsTest, SplitCellsRefusesRowsPastTheCellLimit) {
  const struct {
    // The two cases lie on either side of the limit: for the same {62, 1}, two columns still fit
    // and one more does not.
    std::int32_t columns;
    bool accepted;
  } cases[] = {{2, true}, {3, false}};
  for (const auto& c : cases) {
    // Both cases share the fixture's recorder, so a message left from one would be counted in the
    // next.
    ui_->asked.clear();
    TSplitCellsForm form(c.columns, 1, {{62, 1}});
    // The form must be shown first: a form that was never shown is not visible, and the check
    // below could not tell acceptance from refusal.
    form.show();
    dialogtest::Press(form, TDlgButtonKind::kOK);
    EXPECT_EQ(form.isVisible(), !c.accepted) << c.columns;
    if (c.accepted) {
      EXPECT_TRUE(ui_->asked.empty());
    } else {
      ASSERT_EQ(ui_->asked.size(), 1u);
      EXPECT_EQ(ui_->asked.front().text,
                "This operation would exceed the maximum number of columns in a table row.");
    }
  }
}

TEST_F(TableDialogsTest, SortKeysStayDistinct) {
  // Column 0 means that a key is unused. When the first key takes column 2 from the second, the
  // second gets column 1 in return. Clearing a key clears those after it. Setting the third while
  // the second is empty fills the second with a free column, here 1, so used keys leave no gap.
  const struct {
    const char* name;
    std::array<std::int32_t, 3> start;
    int key;
    std::int32_t column;
    std::array<std::int32_t, 3> after;
  } cases[] = {
      {"the first takes the second's column", {1, 2, 0}, 0, 2, {2, 1, 0}},
      {"clearing the second clears the third", {1, 2, 3}, 1, 0, {1, 0, 0}},
      {"a third key without a second", {2, 0, 0}, 2, 3, {2, 1, 3}},
  };
  for (const auto& c : cases) {
    TSortKeys keys;
    keys.columns = c.start;
    keys.Choose(c.key, c.column, 4);
    EXPECT_EQ(keys.columns, c.after) << c.name;
  }
  TSortRowsForm form(1, false);
  EXPECT_FALSE(form.Key(1).isEnabled()) << "one column: no second key";
  EXPECT_FALSE(form.Key(2).isEnabled());
}

// Delete Cells asks only for plain cells and remembers the shift; Split
// Cells, Insert Table and Convert Table to Text keep their choices in the
// settings.
TEST_F(TableDialogsTest, DeleteCellsShiftsAndTheSettingsKept) {
  // Deleting a from "abc" over "def" leaves "bc" over "def" when cells shift left. Shifting up
  // moves d into its place and leaves the cell below empty.
  const struct {
    const char* name;
    int radio;  // 0 left, 1 up
    std::string cells;
  } cases[] = {{"left", 0, "b,c/d,e,f"}, {"up", 1, "d,b,c/,e,f"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTableWorld w;
    w.Table({{u"a", u"b", u"c"}, {u"d", u"e", u"f"}});
    w.Caret(0, 0);
    w.doc.ClearUndoHistory();
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TCellShiftForm&>(modal);
      // The same form class serves inserting and deleting cells, so the title shows that the right
      // role was opened.
      EXPECT_EQ(modal.windowTitle().toStdString(), "Delete Cells");
      form.Choice(c.radio).click();
      dialogtest::Press(modal, TDlgButtonKind::kOK);
    });
    DeleteSelectedCells(w.doc);
    ASSERT_TRUE(act.Ran());
    EXPECT_EQ(w.doc.UndoList.size(), 1u);
    EXPECT_EQ(TableCommandSettings().deleteShiftsLeft, c.radio == 0);
    std::string texts;
    for (std::int32_t p = 0; p < w.doc.ParCount(); ++p) {
      // Skips the paragraph after the table. Row ends lie inside the table, so they pass this test
      // and are picked out by the next one.
      if (!InTableRow(w.doc, p)) continue;
      if (IsRowEnd(w.doc, p)) {
        texts += "/";
        continue;
      }
      texts += PlainText(w.doc, p) + ",";
    }
    std::erase(texts, ',');
    std::string expected = c.cells;
    std::erase(expected, ',');
    // Commas are taken out of both sides, so the texts and the row ends are compared: shifting up
    // gives "dbc/ef/". The last slash is added here because the table of cases leaves out the
    // final row end.
    EXPECT_EQ(texts, expected + "/");
  }

  TTableWorld w;
  w.Table({{u"a", u"b"}});
  w.Caret(0, 0);
  // A reference into the shared settings, so the values read below are those the commands have
  // just stored.
  TGeneralOptions& options = GetConfigMan().Options().general;
  uitest::TOnModal split([](QWidget& modal) {
    TableType(dialogtest::Child<TUpDownEdit>(modal, "ColEdt"), "3");
    TableType(dialogtest::Child<TUpDownEdit>(modal, "RowEdt"), "2");
    dialogtest::Press(modal, TDlgButtonKind::kOK);
  });
  std::int32_t editing = 0;
  ExecuteTableCommand(w.doc, 16111, editing);
  ASSERT_TRUE(split.Ran());
  // Split Cells and Insert Table share tableData: entry 0 is the columns of Insert Table, entries
  // 1 and 2 the columns and rows of Split Cells. The rows of Insert Table are kept apart, in
  // insertTableRows.
  EXPECT_EQ(options.tableData[1], 3);
  EXPECT_EQ(options.tableData[2], 2);
  uitest::TOnModal toText([](QWidget& modal) {
    dynamic_cast<TTableToTextForm&>(modal).Separator(TSeparatorChoice::kCommas).click();
    dialogtest::Press(modal, TDlgButtonKind::kOK);
  });
  ExecuteTableCommand(w.doc, 16160, editing);
  ASSERT_TRUE(toText.Ran());
  // The separator is stored as a character code; 44 is the comma.
  EXPECT_EQ(options.cellSeparator, 44);
  // The last paragraph was never part of the table, so Insert Table starts from plain text.
  w.Caret(w.doc.ParCount() - 1, 0);
  uitest::TOnModal insert([](QWidget& modal) {
    TableType(dialogtest::Child<TUpDownEdit>(modal, "ColEdt"), "4");
    TableType(dialogtest::Child<TUpDownEdit>(modal, "RowEdt"), "6");
    dialogtest::Press(modal, TDlgButtonKind::kOK);
  });
  ExecuteTableCommand(w.doc, 15900, editing);
  ASSERT_TRUE(insert.Ran());
  EXPECT_EQ(options.tableData[0], 4);
  EXPECT_EQ(options.insertTableRows, 6);
}

// ---- Pictures ----

class TableDialogsPicturesTest : public TDialogPicturesTest {};

// Builds each form directly from made-up data, with no document or command behind it, and compares
// it with its stored picture.
TEST_F(TableDialogsPicturesTest, EachDialogAndPage) {
  auto rows = std::vector<TRowFormat>(2);
  for (TRowFormat& row : rows) {
    row.cellCount = 2;
    row.shading = kNoShading;
    row.cells[0].rightEdge = 2000;
    row.cells[1].rightEdge = 4000;
    for (TCellFormat& cell : row.Cells()) {
      cell.shading = kNoShading;
      for (TBorder& border : cell.borders) border = {10, 1, kAutoColor, 0};
    }
  }
  // One border is thicker than the 10 of all the others, so the pictures are taken of a table
  // whose borders are not uniform.
  rows[0].cells[0].borders[kTableBorderTop] = {60, 1, kAutoColor, 0};
  // The four pairs name every cell of the two rows by two, so the properties cover the whole
  // table.
  TTableProps props(rows, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {0, 1}, 9000);
  TTablePropsForm form(nullptr, {}, props);
  const char* pages[] = {"table", "row", "column", "cell", "borders", "shading"};
  for (int k = 0; k < 6; ++k) {
    // The names follow the order of the tabs, so moving a page means changing the list above, or
    // its picture is compared under another page's name.
    form.Pages().setCurrentIndex(k);
    Compare(form, QString("table-properties-") + pages[k]);
  }
  TInsertTableDialog insert;
  TInsTableForm insertForm(insert, {});
  Compare(insertForm, "insert-table");
  TInsertTableDialog convert;
  convert.convertText = true;
  // One comma in each paragraph gives the form a separator to detect, so this picture shows the
  // converting layout with a proposal filled in.
  TInsTableForm convertForm(convert, {u"a,b", u"c,d"});
  Compare(convertForm, "convert-text-to-table");
  const struct {
    TCellShiftRole role;
    const char* name;
    const char* caption;
  } shifts[] = {{TCellShiftRole::kInsert, "insert-cells", "Insert Cells"},
                {TCellShiftRole::kDelete, "delete-cells", "Delete Cells"}};
  for (const auto& shift : shifts) {
    TCellShiftForm shiftForm(shift.role, true);
    EXPECT_EQ(shiftForm.windowTitle().toStdString(), shift.caption);
    Compare(shiftForm, shift.name);
  }
  TSplitCellsForm splitForm(2, 1, {});
  Compare(splitForm, "split-cells");
  TSortRowsForm sortForm(3, false);
  Compare(sortForm, "sort-table-rows");
  TTableToTextForm toTextForm({TSeparatorChoice::kTabs, 0});
  Compare(toTextForm, "table-to-text");
}

}  // namespace
}  // namespace qm::test
