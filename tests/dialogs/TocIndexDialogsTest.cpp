// The table of contents and index dialogs over a document: the Index panel
// lists entries with their details, searches as the user types and deletes
// what is highlighted; Mark All tells how many entries it added; modifying
// an existing table or index leaves the options of the next new one alone;
// the dialogs' and the panel's pictures.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/IndexDialog.h"
#include "dialogs/IndexPanel.h"
#include "dialogs/MarkIndexEntryDialog.h"
#include "dialogs/TocDialogs.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/CommandDispatcher.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/commands/IndexCommands.h"
#include "ui/commands/MarkSelection.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

// Wraps a field instruction in an RTF field with an empty result. The code is pasted in as raw
// RTF, so a backslash of the instruction has to reach the RTF doubled: `\\\\f` in the C++ source
// is `\\f` in the RTF and `\f` in the field.
std::string Field(const char* code) {
  return std::string("{\\field{\\*\\fldinst ") + code + "}{\\fldrslt }}";
}

// Five entries in document order; the second with all its details.
const std::string kEntriesRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22 Apple" + Field("XE \"Apple\"") +
    " Mango" + Field("XE \"Mango\" \\\\f \"x\" \\\\r \"part\" \\\\b") + " Maple" +
    Field("XE \"Maple\"") + " Xylophone" + Field("XE \"Xylophone\"") + " Zebra" +
    Field("XE \"Zebra\"") + "\\par Apple pie and Apple juice\\par}";

// The caret into the document's first field of the type.
void CaretInto(TDoc& document, std::uint8_t fieldType) {
  // The list is rebuilt before the search, so a field that a dialog has just inserted is found as
  // well.
  RefreshFieldList(document);
  for (TField* field : document.FieldList) {
    if (field->kind == 0 && field->fieldType == fieldType) {
      SetCaret(document, field->start, kCaretCollapseSelection);
      return;
    }
  }
  // This failure does not end the test. Callers therefore assert that the marked fields are not
  // empty before they take the first one.
  ADD_FAILURE() << "no field of type " << int{fieldType};
}

// Runs `act` on the modal dialog as soon as it shows.
void WhenModal(std::function<void(QWidget&)> act) {
  // A zero timer fires once an event loop runs, and here that is the loop of the modal dialog.
  // WhenModal must therefore come before the call that opens the dialog, because that call returns
  // only after the dialog closes. When no modal widget is up, `act` is skipped without a failure,
  // so each test also checks an effect of its action.
  QTimer::singleShot(0, [act = std::move(act)] {
    if (QWidget* modal = QApplication::activeModalWidget()) act(*modal);
  });
}

// The cast is unchecked: the form has to be a TStdDlgForm. OK may be refused, in which case the
// form stays open and the same action can correct a value and press again.
void PressOK(QWidget& form) {
  TDlgButtons& buttons = static_cast<TStdDlgForm&>(form).Buttons();
  buttons.Press(*buttons.Button(TDlgButtonKind::kOK));
}

// Each test gets a newly opened copy of the five-entry document, so changes made by one test never
// reach the next.
class TocIndexDialogsTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // SetWindowFactory hands back the factory it replaces, which is kept for the destructor. The
  // document is opened in the body, after the initializers, so the test's factory is already in
  // place by then.
  TocIndexDialogsTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    opened_ = testing::OpenRtf(kEntriesRtf);
    // The context gets plain pointers; `opened_` stays the owner. A test that makes another
    // document active has to point the context back before that document goes away.
    context_->active = opened_.document.get();
    context_->documents = {opened_.document.get()};
  }
  ~TocIndexDialogsTest() override {
    // The order matters: the panel that lists the document's entries goes first, then the
    // document, and the earlier factory returns only when both are gone. Left to the members' own
    // destruction, the factory would not be put back at all.
    panel_.reset();
    opened_.document.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  TDoc& Doc() { return *opened_.document; }
  // The panel is made on the first call and filled from the document as it stands then. Later
  // calls return the same panel without filling it again, so a test that switches the active
  // document calls UpdateFromDoc itself.
  TIndexPanel& Panel() {
    if (!panel_) {
      panel_ = std::make_unique<TIndexPanel>(nullptr);
      panel_->resize(240, 400);
      panel_->show();
      panel_->UpdateFromDoc();
    }
    return *panel_;
  }
  // The row must exist, since item() gives null outside the list. Tests assert the row count
  // before they read a row.
  std::string Row(int row) { return Panel().List().item(row)->text().toStdString(); }

  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui;
  testing::TOpened opened_;
  std::unique_ptr<TIndexPanel> panel_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

TEST_F(TocIndexDialogsTest, ThePanelListsEntriesWithTheirDetails) {
  ASSERT_TRUE(opened_.ok);
  ASSERT_EQ(Panel().List().count(), 5);
  EXPECT_EQ(Row(0), "Apple");
  EXPECT_EQ(Row(1), "Mango (id: x, page range - bookmark \"part\", bold)");
  // RowText puts the details on a second line, while the list item's own text has a space in that
  // place.
  EXPECT_EQ(Utf16ToUtf8(Panel().RowText(1)), "Mango\n(id: x, page range - bookmark \"part\", bold)");
  EXPECT_TRUE(Panel().List().isEnabled());
}

TEST_F(TocIndexDialogsTest, TypingSearchesTheRowsAndRestartsWhenNothingMatches) {
  TFieldListBox& list = Panel().List();
  // Rows are in document order: Apple 0, Mango 1, Maple 2, Xylophone 3, Zebra 4. "ma" fits both
  // Mango and Maple, and the earlier row wins.
  QTest::keyClicks(&list, "ma");
  EXPECT_EQ(list.currentRow(), 1);
  EXPECT_EQ(Panel().TypedPrefix(), QStringLiteral("ma"));
  QTest::keyClicks(&list, "p");
  EXPECT_EQ(list.currentRow(), 2);  // "map" goes on to Maple
  // Nothing starts with "mapx", so the search begins again with the last key alone, and "x" finds
  // Xylophone in row 3.
  QTest::keyClicks(&list, "x");
  EXPECT_EQ(Panel().TypedPrefix(), QStringLiteral("x"));
  EXPECT_EQ(list.currentRow(), 3);
  // Moving with an arrow key drops the typed prefix, so the next letter starts a new search.
  QTest::keyClick(&list, Qt::Key_Up);
  EXPECT_TRUE(Panel().TypedPrefix().isEmpty());
}

TEST_F(TocIndexDialogsTest, DeletingTheLastThreeOfFiveHighlightsTheSecond) {
  TFieldListBox& list = Panel().List();
  // ClearAndSelect starts the selection at row 2, and the plain Select calls add rows 3 and 4 to
  // it instead of replacing it.
  list.setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
  list.setCurrentRow(3, QItemSelectionModel::Select);
  list.setCurrentRow(4, QItemSelectionModel::Select);
  TPanelsState state;
  Panel().AddState(state);
  EXPECT_EQ(state.indexEntriesHighlighted, 3);
  Panel().DeleteSelected();
  // The document's entry list is brought up to date before it is counted. Apple and Mango remain,
  // and since row 2 no longer exists the highlight falls back to the new last row, 1.
  RefreshIndexEntryList(Doc(), false);
  EXPECT_EQ(Doc().IndexEntries.size(), 2u);
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.currentRow(), 1);
  EXPECT_TRUE(list.item(1)->isSelected());
}

TEST_F(TocIndexDialogsTest, AnEmptyDocumentShowsItsOneDisabledRow) {
  // This document lives only as long as the test body, whereas the context and the panel outlive
  // it. That is why the active document is switched back and the panel refilled at the end.
  testing::TOpened empty = testing::OpenRtf("{\\rtf1\\ansi Text\\par}");
  context_->active = empty.document.get();
  Panel().UpdateFromDoc();
  // The count is 1 although there are no entries: the row is a notice, and the disabled list keeps
  // it from being picked like an entry.
  ASSERT_EQ(Panel().List().count(), 1);
  EXPECT_EQ(Row(0), "<No index entries in document>");
  EXPECT_FALSE(Panel().List().isEnabled());
  context_->active = opened_.document.get();
  Panel().UpdateFromDoc();
}

TEST_F(TocIndexDialogsTest, MarkAllTellsHowManyEntriesItAdded) {
  // Paragraphs count from 0, so this takes characters 0 to 5 of paragraph 1, the first "Apple" of
  // "Apple pie and Apple juice".
  SelectChars(Doc(), 1, 0, 0, 5);  // "Apple" in the second paragraph
  const int before = CountIndexEntries(Doc());
  WhenModal([](QWidget& form) { static_cast<TXEForm&>(form).Press(kXEResultMarkAll); });
  NewIndexEntry(Doc());
  const int added = CountIndexEntries(Doc()) - before;
  // The test does not fix how many entries Mark All adds, only that there is at least one and that
  // the message gives the same number as the difference in the document.
  EXPECT_GE(added, 1);
  ASSERT_FALSE(ui->asked.empty());
  EXPECT_EQ(ui->asked.back().text, "New entries added: " + std::to_string(added));
}

TEST_F(TocIndexDialogsTest, MarkRefusesAnInvalidEntryAndMarksAfterwards) {
  SetCaret(Doc(), MakePos(1, 0), kCaretCollapseSelection);
  const int before = CountIndexEntries(Doc());
  // Both attempts happen in one action because the dialog stays open after a refusal.
  // "fruit::apple" has an empty level between its colons and is refused; "fruit:apple" has two
  // filled levels and is marked.
  WhenModal([](QWidget& form) {
    auto& xe = static_cast<TXEForm&>(form);
    xe.EntryEdit().setText(QStringLiteral("fruit::apple"));
    xe.Press(kXEResultMark);
    EXPECT_TRUE(xe.isVisible());
    xe.EntryEdit().setText(QStringLiteral("fruit:apple"));
    xe.Press(kXEResultMark);
  });
  NewIndexEntry(Doc());
  // One message for two presses: the refusal speaks, the successful Mark is silent.
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "Invalid entry text.");
  EXPECT_EQ(CountIndexEntries(Doc()), before + 1);
  // The new entry is the panel's highlighted one.
  EXPECT_EQ(Panel().RowText(Panel().List().currentRow()), u"fruit:apple");
}

// A page range to a bookmark the document lacks is marked only once the
// user says so; No leaves the dialog open on the bookmark.
TEST_F(TocIndexDialogsTest, APageRangeToAMissingBookmarkIsMarkedOnlyOnYes) {
  SetCaret(Doc(), MakePos(1, 0), kCaretCollapseSelection);
  const int before = CountIndexEntries(Doc());
  // The answers are used up in order: No for the first Mark, Yes for the second. Both presses ask
  // the same question, yet only one entry is added.
  ui->answers = {kResultNo, kResultYes};
  WhenModal([](QWidget& form) {
    auto& xe = static_cast<TXEForm&>(form);
    xe.EntryEdit().setText(QStringLiteral("fruit"));
    xe.ReferenceButton(TXEReference::kPageRange).click();
    // The name is typed rather than chosen, since the box cannot offer a bookmark the document
    // does not have.
    xe.BookmarkBox().setEditText(QStringLiteral("later"));
    xe.Press(kXEResultMark);
    EXPECT_TRUE(xe.isVisible());
    xe.Press(kXEResultMark);
  });
  NewIndexEntry(Doc());
  ASSERT_EQ(ui->asked.size(), 2u);
  for (const auto& asked : ui->asked) {
    EXPECT_EQ(asked.text,
              "There is no bookmark with name \"later\" in the active document. Are you sure that "
              "you want the index entry to refer to this bookmark name?");
    EXPECT_EQ(asked.buttons, kBtnYes | kBtnNo);
  }
  EXPECT_EQ(CountIndexEntries(Doc()), before + 1);
  EXPECT_EQ(Panel().RowText(Panel().List().currentRow()),
            u"fruit\n(page range - bookmark \"later\")");
}

// A new index where the document has one already asks first: Cancel does
// nothing, Yes edits that index and leaves the remembered settings alone,
// No makes a second index with the settings remembered for the next.
TEST_F(TocIndexDialogsTest, ANewIndexBesideAnExistingOneAsksFirst) {
  // A reference, so it follows the setting as the dialogs change it; `first` below is a copy that
  // keeps the value from after the first index.
  const std::u16string& remembered = GetConfigMan().Options().general.indexInstruction;
  SetCaret(Doc(), MakePos(1, 0), kCaretCollapseSelection);
  WhenModal([](QWidget& form) { PressOK(form); });
  RunIndexDialogCommand(Doc(), 5295);
  const std::u16string first = remembered;
  // The field list is rebuilt on every call, and the codes are returned as copies, so a result
  // stays valid when the next case changes the fields.
  const auto indexes = [&] {
    RefreshFieldList(Doc());
    std::vector<std::u16string> codes;
    for (TField* field : Doc().FieldList)
      if (field->kind == 0 && field->fieldType == kFieldTypeIndex) codes.push_back(field->text);
    return codes;
  };
  ASSERT_EQ(indexes().size(), 1u);
  // The cases build on one another and their order counts. Yes turns run-in on in the only index,
  // and that index still has it in the No case, where a second index is added and the remembered
  // settings change for the first time.
  const struct {
    TMsgResult answer;
    std::size_t indexes;
    bool firstRunIn;        // the first index was edited
    bool rememberedRunIn;   // the settings of the next new index changed
  } cases[] = {
      {kResultCancel, 1, false, false},
      {kResultYes, 1, true, false},
      {kResultNo, 2, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ui->asked.clear();
    ui->answers = {c.answer};
    // The caret away from the index, in the first paragraph.
    SetCaret(Doc(), MakePos(0, 0), kCaretCollapseSelection);
    // Cancel opens no dialog. An action queued for it would stay pending and could act on the
    // dialog of the next case.
    if (c.answer != kResultCancel) {
      WhenModal([](QWidget& form) {
        static_cast<TIndexForm&>(form).RunInButton().click();
        PressOK(form);
      });
    }
    RunIndexDialogCommand(Doc(), 5295);
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked[0].text,
              "This document already contains an index.\r\rClick \"Yes\" to modify the selected "
              "index.\r\rClick \"No\" to create a new index.");
    EXPECT_EQ(ui->asked[0].buttons, kBtnYes | kBtnNo | kBtnCancel);
    const std::vector<std::u16string> codes = indexes();
    ASSERT_EQ(codes.size(), c.indexes);
    // The first index stays last: a new one goes at the caret, before it.
    EXPECT_EQ(codes.back().find(u" \\r") != std::u16string::npos, c.firstRunIn)
        << Utf16ToUtf8(codes.back());
    EXPECT_EQ(remembered.find(u" \\r") != std::u16string::npos, c.rememberedRunIn)
        << Utf16ToUtf8(remembered);
    // Where the settings should be untouched, the whole instruction is compared, not just the
    // run-in switch.
    if (!c.rememberedRunIn) {
      EXPECT_EQ(remembered, first);
    }
  }
}

TEST_F(TocIndexDialogsTest, ModifyingLeavesTheNextNewIndexAndTableAlone) {
  // `general` is live, while `remembered` below is a copy taken before the index is modified, so
  // comparing the two shows any change made by modifying.
  TGeneralOptions& general = GetConfigMan().Options().general;
  // A new index remembers its settings.
  SetCaret(Doc(), MakePos(1, 0), kCaretCollapseSelection);
  WhenModal([](QWidget& form) {
    static_cast<TIndexForm&>(form).HeadingsBox().setChecked(true);
    PressOK(form);
  });
  RunIndexDialogCommand(Doc(), 5295);
  const std::u16string remembered = general.indexInstruction;
  EXPECT_NE(remembered.find(u"\\h \"A\""), std::u16string::npos);
  // Modifying it keeps them, and changes the index.
  CaretInto(Doc(), kFieldTypeIndex);
  // The caret has to be in the field before the marks are collected, because they are collected
  // from the selection.
  CollectMarksOfSelection(Doc());
  ASSERT_FALSE(Doc().MarkedIndexFields.empty());
  WhenModal([](QWidget& form) {
    auto& index = static_cast<TIndexForm&>(form);
    index.HeadingsBox().setChecked(false);
    index.RunInButton().click();
    PressOK(form);
  });
  RunIndexDialogCommand(Doc(), 5330);
  EXPECT_EQ(general.indexInstruction, remembered);
  // The marks are collected again so that front() gives the field as it stands after the edit.
  CaretInto(Doc(), kFieldTypeIndex);
  CollectMarksOfSelection(Doc());
  ASSERT_FALSE(Doc().MarkedIndexFields.empty());
  EXPECT_NE(Doc().MarkedIndexFields.front()->text.find(u" \\r"), std::u16string::npos);

  // The same for a table of contents.
  general.tocFieldCode = DefaultTOCFieldCode();
  SetCaret(Doc(), MakePos(0, 0), kCaretCollapseSelection);
  WhenModal([](QWidget& form) { PressOK(form); });
  RunTocDialogCommand(Doc(), 4600);
  CaretInto(Doc(), kFieldTypeTOC);
  CollectMarksOfSelection(Doc());
  ASSERT_FALSE(Doc().MarkedTocFields.empty());
  WhenModal([](QWidget& form) {
    auto& toc = static_cast<TTOCForm&>(form);
    // Page numbers are on by default, so one click turns them off, and the field then carries the
    // \n switch.
    toc.PageNumbersBox().click();
    PressOK(form);
  });
  RunTocDialogCommand(Doc(), 4601);
  EXPECT_EQ(Utf16ToUtf8(general.tocFieldCode), Utf16ToUtf8(DefaultTOCFieldCode()));
  CaretInto(Doc(), kFieldTypeTOC);
  CollectMarksOfSelection(Doc());
  ASSERT_FALSE(Doc().MarkedTocFields.empty());
  EXPECT_NE(Doc().MarkedTocFields.front()->text.find(u" \\n"), std::u16string::npos);
}

TEST_F(TocIndexDialogsTest, EntriesDialogChecksLevelsAndBookmark) {
  TTOC_Options record;
  ParseTOCField(DefaultTOCFieldCode(), record);
  // OK is pressed three times. The first lacks a level and the second names an unknown bookmark,
  // so each brings a message and leaves the dialog open. The third, with the bookmark cleared, is
  // accepted and ends the call below.
  WhenModal([](QWidget& form) {
    auto& entries = static_cast<TTOCEntryForm&>(form);
    entries.CustomButton().click();
    PressOK(form);  // no level given
    entries.LevelOfRow(0).hidePopup();
    entries.LevelOfRow(0).setCurrentIndex(2);
    entries.BookmarkBox().setEditText(QStringLiteral("nowhere"));
    PressOK(form);
    entries.BookmarkBox().setEditText(QString());
    PressOK(form);
  });
  ASSERT_TRUE(ExecTocEntriesDialog(record, Doc()));
  ASSERT_EQ(ui->asked.size(), 2u);
  EXPECT_EQ(ui->asked[0].text, "Please specify TOC levels for custom styles.");
  EXPECT_EQ(ui->asked[1].text, "The \"nowhere\" bookmark could not be found in this document.");
  // The styles are kept as name,level pairs, so the level chosen in the first row shows up as
  // ",2". Choosing custom styles also turns the outline levels off.
  EXPECT_NE(record.styleLevels.find(u",2"), std::u16string::npos) << Utf16ToUtf8(record.styleLevels);
  EXPECT_FALSE(record.outlineLevels);
}

// ---- Pictures ----

class TocIndexDialogsPicturesTest : public TocIndexDialogsTest {};

// The forms are built directly and never run as modal dialogs, so no action is queued. The panel's
// picture shows the entries of kEntriesRtf, so a change to that text changes the picture too.
TEST_F(TocIndexDialogsPicturesTest, EachDialogAndThePanel) {
  TTOC_Options record;
  ParseTOCField(DefaultTOCFieldCode(), record);
  TTOCForm toc(Doc(), record, u"");
  dialogtest::ExpectDialogPicture(toc, "table-of-contents");
  TTOCEntryForm entries(Doc(), record);
  dialogtest::ExpectDialogPicture(entries, "table-of-contents-entries");
  // The \e value is a real tab character, the separator an index with right-aligned page numbers
  // uses.
  TIndexForm index(Doc(), u"INDEX \\h \"A\" \\e \"\t\" \\y2 \\z \"1033\"", true);
  dialogtest::ExpectDialogPicture(index, "index");
  TXEForm mark(Doc(), u"XE \"Mango\" \\f \"x\" \\r \"part\" \\b", TXEDialogMode::kNew);
  dialogtest::ExpectDialogPicture(mark, "mark-index-entry");
  TXEForm modify(Doc(), u"XE \"Pear\" \\t \"See fruit\"", TXEDialogMode::kModify);
  dialogtest::ExpectDialogPicture(modify, "modify-index-entry");
  dialogtest::ExpectDialogPicture(Panel(), "index-panel");
}

}  // namespace
}  // namespace qm
