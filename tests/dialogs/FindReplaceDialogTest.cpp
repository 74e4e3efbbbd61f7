// The Find/Replace window over a small document: each command as one undo
// step, the validation messages word for word, tabs typed into a pattern,
// Use wildcards and Whole words, the histories and options as the settings
// file keeps them (read back by Python), the proposed Find what, the symbol
// menus, and the window's pictures on both pages with More on and off.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/FindReplaceDialog.h"
#include "dialogs/SavedSearchDialogs.h"
#include "editing/FormattingWorkers.h"
#include "formats/OpenSaveTestSupport.h"
#include "layout/SelectionFormats.h"
#include "support/ExternalTools.h"
#include "support/FakeClipboard.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using dialogtest::Child;

QComboBox& Box(QWidget& form, const char* name) { return Child<QComboBox>(form, name); }

// The click is handled before this returns, so results can be checked on the next line. Qt ignores
// it on a disabled button.
void Click(QWidget& form, const char* name) { Child<QPushButton>(form, name).click(); }

// Forms work on the search they are given and do not copy it, so tests read their effects from
// search_. As a member it outlives a form made inside a test.
class FindReplaceDialogTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  void SetUp() override { InstallEditingWorkers(); }
  testing::TScriptedUserInterfaceScope ui_;
  testing::TFakeClipboardScope clipboard_;
  TFindReplace search_;
};

TEST_F(FindReplaceDialogTest, EachCommandIsOneUndoStep) {
  const struct {
    const char* name;
    const char* find;
    const char* replace;
    bool wildcards;
    bool boldOnly;
    const char* button;
    std::string text;
  } cases[] = {
      {"Replace replaces the selected occurrence", "cat", "dog", false, false, "RplcBtn",
       "dog sat, cat ran"},
      {"Replace All with wildcards and a group", "(c?t)", "<\\1>", true, false, "RplcAllBtn",
       "<cat> sat, <cat> ran"},
      {"Replace All with the bold format only", "cat", "", false, true, "RplcAllBtn",
       "cat sat, cat ran"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRuleWorld w;
    w.Text({u"cat sat, cat ran"});
    // Selects the first "cat", since Replace acts on the selected occurrence.
    w.Sel(0, 0, 0, 3);
    const std::string before = w.Dump();
    TFindReplace search;
    // Bit 8 is Use wildcards. With it "(c?t)" captures "cat", and "\1" in the replacement puts the
    // captured text back between the angle brackets.
    search.SetOptionBits(c.wildcards ? 8 : 0);
    search.moreShown = c.boldOnly;
    TFindReplaceForm form(search);
    form.SetActivePage(1);
    Box(form, "FindCmbBx").setEditText(QString::fromUtf8(c.find));
    Box(form, "ReplaceCmbBx").setEditText(QString::fromUtf8(c.replace));
    if (c.boldOnly) {
      Child<QCheckBox>(form, "RplcFmtChkBx").setChecked(true);
      // The format is written straight into the search in place of choosing it in a dialog. With
      // an empty replacement text and a format checked, Replace All keeps the words and only makes
      // them bold.
      search.replaceFormat.font[kCharBold] = 1;
    }
    Click(form, c.button);
    EXPECT_EQ(PlainText(w.doc, 0), c.text);
    // The index of the first undo step is 0, so two replacements recorded separately would give a
    // higher number.
    EXPECT_EQ(w.doc.UndoIndex, 0) << "one step";
    if (c.boldOnly) {
      // The second "cat" covers offsets 9 to 11, so 10 lies inside it. Offset 5 lies in "sat",
      // which must stay as it was.
      EXPECT_EQ(CharFormatAtParOffset(w.doc, 0, 10)[kCharBold], 1);
      EXPECT_NE(CharFormatAtParOffset(w.doc, 0, 5)[kCharBold], 1);
    }
    // The dump from before the command is compared after a single undo, so anything that one step
    // failed to restore would show.
    w.doc.Undo();
    EXPECT_EQ(w.Dump(), before);
  }
}

TEST_F(FindReplaceDialogTest, MessagesAreTheStoredTextsWordForWord) {
  const struct {
    const char* find;
    bool more;
    bool format;
    std::string message;
  } cases[] = {
      {"", false, false, "Please specify text to find."},
      {"", true, true,
       "Please either specify text to find, or use the buttons below the \"Find what\" box to "
       "specify a format pattern to search for."},
      {"", true, false,
       "Please either specify text to find, or check \"Format\" below the \"Find what\" box and "
       "specify a format pattern to search for."},
      {"a{2", false, false,
       "The \"Find what\" pattern is invalid.\r\rMissing closing bracket \"}\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TRuleWorld w;
    w.Text({u"aa"});
    // A scope for each case, so the messages of an earlier case cannot satisfy the check for a
    // later one.
    testing::TScriptedUserInterfaceScope ui;
    TFindReplace search;
    // Wildcards are on throughout because the last case needs them: "a{2" is only invalid when the
    // brace opens a count. The other cases have no text to find.
    search.SetOptionBits(8);
    search.moreShown = c.more;
    TFindReplaceForm form(search);
    Child<QCheckBox>(form, "FindFmtChkBx").setChecked(c.format);
    Box(form, "FindCmbBx").setEditText(QString::fromUtf8(c.find));
    Click(form, "FindNextBtn");
    ASSERT_FALSE(ui->asked.empty());
    EXPECT_EQ(ui->asked.back().text, c.message);
  }
}

TEST_F(FindReplaceDialogTest, BoldAloneIsFoundWithFormatChecked) {
  TRuleWorld w;
  w.Text({u"plain bold"});
  w.Sel(0, 6, 0, 10);
  TFontFormat bold;
  // The format is cleared first so that bold is the one attribute it sets, and the rest of the
  // text's formatting is left alone.
  ClearCharFormat(bold);
  bold[kCharBold] = 1;
  FormatFont(w.doc, nullptr, nullptr, bold);
  // Drops the selection used for formatting. It covers the very range that the search must find,
  // so leaving it would let the checks pass without a search.
  w.Caret(0, 0);
  search_.moreShown = true;
  TFindReplaceForm form(search_);
  Child<QCheckBox>(form, "FindFmtChkBx").setChecked(true);
  search_.findFormat.font[kCharBold] = 1;
  Click(form, "FindNextBtn");
  ASSERT_EQ(w.doc.Selection.Count(), 1);
  EXPECT_EQ(w.doc.Selection.Range(0).start.offset, 6);
  EXPECT_EQ(w.doc.Selection.Range(0).end.offset, 10);
}

TEST_F(FindReplaceDialogTest, ATabBecomesItsCodeWithTheCaretAfterIt) {
  TFindReplaceForm form(search_);
  QLineEdit& edit = *Box(form, "FindCmbBx").lineEdit();
  edit.setText(QStringLiteral("ab"));
  edit.setCursorPosition(1);
  // Inserted at the cursor as typing would do it. The tab turns into the two characters "^t", so
  // the caret goes from 1 to 3 and not to 2.
  edit.insert(QStringLiteral("\t"));
  EXPECT_EQ(edit.text(), QStringLiteral("a^tb"));
  EXPECT_EQ(edit.cursorPosition(), 3);
}

TEST_F(FindReplaceDialogTest, WildcardsDisableWholeWordsAndGiveItBack) {
  search_.moreShown = true;
  TFindReplaceForm form(search_);
  auto& whole = Child<QCheckBox>(form, "WholeWordsChkBx");
  auto& wild = Child<QCheckBox>(form, "WildcardChkBx");
  whole.click();
  EXPECT_TRUE(whole.isChecked());
  wild.click();
  EXPECT_FALSE(whole.isChecked());
  EXPECT_FALSE(whole.isEnabled());
  // The box shows whole words off while bit 2 stays stored. That is how the second click on
  // wildcards can bring the check mark back.
  EXPECT_EQ(search_.OptionBits(), 2 | 8) << "the stored Whole words stays";
  wild.click();
  EXPECT_TRUE(whole.isChecked());
  EXPECT_TRUE(whole.isEnabled());
}

TEST_F(FindReplaceDialogTest, TheSymbolMenuOffersWhatEachPatternAllows) {
  TFindReplaceForm form(search_);
  const auto captions = [&](bool replacement) {
    QStringList list;
    // The caller owns the menu that BuildSymbolMenu returns, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(form.BuildSymbolMenu(replacement));
    for (const QAction* action : menu->actions()) list << action->text();
    return list;
  };
  const QStringList find = captions(false);
  const QStringList replace = captions(true);
  EXPECT_TRUE(find.contains("An&y Character"));
  EXPECT_FALSE(find.contains("Find What Text"));
  EXPECT_FALSE(find.contains("Clipboard Contents"));
  EXPECT_TRUE(replace.contains("Find What Text"));
  EXPECT_TRUE(replace.contains("Clipboard Contents"));
  EXPECT_FALSE(replace.contains("An&y Character"));
  EXPECT_EQ(find.back(), "Symbols && Characters...");

  std::unique_ptr<QMenu> menu(form.BuildSymbolMenu(false));
  // The entry is picked by position, so adding or moving entries before it in the menu changes
  // what this triggers.
  menu->actions().at(5)->trigger();
  EXPECT_EQ(Box(form, "FindCmbBx").currentText(), "^t");
}

TEST_F(FindReplaceDialogTest, ASelectionIsProposedAsATextThatFindsItself) {
  // In a pattern "^" starts a code, so a literal one is doubled: "a^tb" left as it is would look
  // for a tab. With wildcards on, brackets and "<" have a meaning too and get a backslash.
  const struct {
    std::u16string text;
    bool wildcards;
    std::u16string proposed;
  } cases[] = {
      {u"2^10", false, u"2^^10"},
      {u"a^tb", false, u"a^^tb"},
      {u"2^10", true, u"2^^10"},
      {u"(a)<", true, u"\\(a\\)\\<"},
      {u"(a)<", false, u"(a)<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    TRuleWorld w;
    // The real tab at offset 1 is a trap. The selected text starts at offset 2, so a match found
    // anywhere else is wrong.
    w.Text({u"x\t" + c.text + u" y"});
    w.Sel(0, 2, 0, 2 + static_cast<std::int32_t>(c.text.size()));
    testing::TScriptedUserInterfaceScope ui;
    TFindReplace search;
    search.SetOptionBits(c.wildcards ? 8 : 0);
    GetConfigMan().Options().editing.flags |= 8;  // the selection is proposed
    TFindReplaceForm form(search);
    form.ShowFindDialog(0, &w.doc);
    EXPECT_EQ(Box(form, "FindCmbBx").currentText().toStdU16String(), c.proposed);
    // Without a selection and from the start of the text, Find Next has to find the proposed text
    // by itself.
    w.Caret(0, 0);
    Click(form, "FindNextBtn");
    EXPECT_TRUE(ui->asked.empty()) << "no message: the pattern is valid and found";
    ASSERT_EQ(w.doc.Selection.Count(), 1);
    EXPECT_EQ(w.doc.Selection.Range(0).start.offset, 2) << "the selected text, not a tab";
    form.hide();
  }
}

TEST_F(FindReplaceDialogTest, HistoriesAndOptionsAreStoredAsTheSettingsFileReadsThem) {
  TRuleWorld w;
  w.Text({u"one two one"});
  TFindReplace search;
  search.historySize = 10;
  TFindReplaceForm form(search);
  form.SetActivePage(1);
  // "ONE" differs from "one" only in case, so it takes the place of the older entry and moves to
  // the front. The history is then "ONE", "two".
  for (const char* find : {"one", "two", "ONE"}) {
    Box(form, "FindCmbBx").setEditText(QString::fromUtf8(find));
    Box(form, "ReplaceCmbBx").setEditText(QStringLiteral("1"));
    Click(form, "FindNextBtn");
  }
  ASSERT_EQ(search.findHistory.size(), 2u) << "one entry for each text";
  EXPECT_EQ(search.findHistory[0], u"ONE");
  EXPECT_EQ(Box(form, "FindCmbBx").count(), 2);
  // Opens the lower half, where the check boxes clicked next are.
  form.ToggleMore();
  Child<QCheckBox>(form, "MatchChkBx").click();
  Child<QCheckBox>(form, "WildcardChkBx").click();
  Click(form, "RplcAllBtn");
  ASSERT_EQ(search.replaceHistory.size(), 1u);

  // The checks above need no Python, so only reading the file back is skipped where it is not
  // installed.
  if (!testing::HaveCommand("python3")) SKIP_WITHOUT_TOOL() << "python3 is not installed";
  TIniFile saved(u"unused", true);
  GetConfigMan().Save(saved);
  testing::TTempFolder folder;
  const fs::path file = folder.Path() / "settings.ini";
  testing::WriteFileBytes(file, saved.FileBytes());
  const auto read = testing::CommandOutput(
      "python3 -c 'import configparser, sys; p = configparser.ConfigParser(interpolation=None); "
      "p.optionxform = str; p.read(sys.argv[1], encoding=\"utf-8-sig\"); s = p[\"FindReplace\"]; "
      "print(s[\"FindTextFlags\"], s[\"Size\"], s[\"FindCount\"], s[\"F0\"], s[\"F1\"], "
      "s[\"ReplaceCount\"], s[\"R0\"])' " +
      testing::ShellQuoted(file));
  ASSERT_TRUE(read.has_value());
  // The flags are 1 for match case plus 8 for wildcards, which makes 9. The two counts agree with
  // the entries that follow them.
  EXPECT_EQ(*read, "9 1 2 ONE two 1 1\n");
}

TEST_F(FindReplaceDialogTest, ABatchNamingAMissingSearchOpensTheBatchDialogThere) {
  TRuleWorld w;
  w.Text({u"a cat"});
  testing::TScriptedUserInterfaceScope ui;
  TSavedSearch cats;
  cats.name = u"cats";
  cats.findText = u"cat";
  GetConfigMan().Options().general.savedSearches = SavedSearchesToRtf({cats});
  SetBatchLines({u"Other|cats", u"Pets|cats|birds"});
  const std::string before = w.Dump();
  // Must be in place before the batch runs, because the modal dialog holds up the call until it is
  // closed.
  uitest::TOnModal act([](QWidget& modal) {
    auto& form = dynamic_cast<TBFRForm&>(modal);
    // Rows count from 0: "Pets" is the second batch, and "birds" the second search in it.
    EXPECT_EQ(form.Batches().currentRow(), 1);
    EXPECT_EQ(form.Items().currentRow(), 1);
    EXPECT_EQ(form.Items().currentItem()->text(), "birds");
    dialogtest::Press(modal, TDlgButtonKind::kOK);
    EXPECT_TRUE(modal.isVisible()) << "OK keeps it open while a search is missing";
    EXPECT_EQ(form.Items().currentItem()->text(), "birds");
    form.DeleteItem();
    dialogtest::Press(modal, TDlgButtonKind::kOK);
    // If OK did not close the dialog, Cancel does, so the test fails on the checks below and does
    // not hang.
    if (modal.isVisible()) dialogtest::Press(modal, TDlgButtonKind::kCancel);
  });
  const TBatchRun run = RunBatchOrShowIt(search_, u"Pets|cats|birds", {&w.doc});
  // The checks inside the handler count only if it was called, so this is asserted first.
  ASSERT_TRUE(act.Ran());
  EXPECT_EQ(run.missing, u"birds");
  // The batch contains "cats", which exists, yet the text is unchanged: one missing name stops the
  // batch before its first search.
  EXPECT_EQ(w.Dump(), before) << "nothing ran";
  EXPECT_EQ(BatchLines(), (std::vector<std::u16string>{u"Other|cats", u"Pets|cats"}));
  const std::vector<std::string> messages = [&] {
    std::vector<std::string> texts;
    for (const auto& asked : ui->asked) texts.push_back(asked.text);
    return texts;
  }();
  // The same message comes twice: once for the batch that could not run, and once for the first
  // OK.
  EXPECT_EQ(messages, (std::vector<std::string>{"No saved search named \"birds\".",
                                                "No saved search named \"birds\"."}));
}

class FindReplaceDialogPicturesTest : public TDialogPicturesTest {};

TEST_F(FindReplaceDialogPicturesTest, BothPagesWithTheLowerHalfShownAndHidden) {
  for (const int page : {0, 1}) {
    for (const bool more : {false, true}) {
      // A new search and form for each of the four pictures, so nothing carries over from one to
      // the next. The page and the state of More form the name, as in "find_replace_find_less".
      TFindReplace search;
      search.moreShown = more;
      search.SetOptionBits(2);
      search.findWhat = u"colour";
      search.replaceWith = u"color";
      TFindReplaceForm form(search);
      form.SetActivePage(page);
      Compare(form, QStringLiteral("find_replace_%1_%2")
                        .arg(page == 0 ? "find" : "replace", more ? "more" : "less"));
    }
  }
}

}  // namespace
}  // namespace qm::test
