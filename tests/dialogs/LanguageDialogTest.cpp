// The language chooser: its list (history first, newest first, at most
// eight), what OK reports, and the Language command through it; the
// question about a word's capitals; both as pictures.
#include "dialogs/LanguageDialog.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Formats.h"
#include "core/Languages.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/DocumentDump.h"
#include "document/Paragraph.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

// Exercises the chooser and the capitals question as forms, through their Exec calls, and, for the
// chooser, through a command on a shown document. An Exec call blocks until its dialog closes, so
// a TOnModal object is created first and makes the choice from inside. The history belongs to the
// language manager and outlasts a dialog, which is why the fixture clears it before each test. The
// command fixture also swaps in a window factory and gives the former one back at the end.
constexpr std::int32_t kChooserGerman = 0x0407;
constexpr std::int32_t kChooserEnglishUS = 0x0409;

class LanguageDialogTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // Without this, languages chosen by an earlier test would still stand at the top of the list and
  // upset the checks on its first rows.
  LanguageDialogTest() { LangManager().ClearHistory(); }
};

// Selects the entry of the language in the open chooser and presses OK.
uitest::TOnModal ChooseOnModal(std::int32_t language,
                               std::vector<std::int32_t>* firstRows = nullptr) {
  // Captured by value because the returned object outlives this call. The vector behind firstRows
  // has to live until the dialog has closed.
  return uitest::TOnModal([language, firstRows](QWidget& modal) {
    // The cast to a reference throws when some other dialog is open, so a wrong dialog cannot pass
    // for the chooser.
    auto& form = dynamic_cast<TChooseLangForm&>(modal);
    QListWidget& list = form.List();
    // Read before a row is selected, so the caller gets the history as the dialog opened with it,
    // without the choice made below.
    if (firstRows) {
      firstRows->clear();
      for (int i = 0; i < form.HistoryCount(); ++i)
        firstRows->push_back(list.item(i)->data(Qt::UserRole).toInt());
    }
    // Stops at the first match, from the top. If the language is not listed, the row the dialog
    // selected itself stays current and OK reports that one.
    for (int i = 0; i < list.count(); ++i) {
      if (list.item(i)->data(Qt::UserRole).toInt() == language) {
        list.setCurrentRow(i);
        break;
      }
    }
    form.Buttons().Button(TDlgButtonKind::kOK)->click();
  });
}

// Nine choices keep the last eight, newest first, at the top of the list.
TEST_F(LanguageDialogTest, TheHistoryKeepsEightNewestFirst) {
  const std::vector<std::int32_t> chosen = {0x0409, 0x0407, 0x040C, 0x0410, 0x0C0A,
                                            0x0413, 0x0416, 0x041D, 0x0406};
  // Each dialog refills this, so after the loop it holds what the ninth one showed: the eight
  // earlier choices, from 0x041D back to 0x0409.
  std::vector<std::int32_t> shownFirst;
  for (const std::int32_t language : chosen) {
    // Starts from neutral each time, so every choice is a change and the call returns true without
    // kChooseLangAlwaysTrue.
    std::int32_t current = kLanguageNeutral;
    auto act = ChooseOnModal(language, &shownFirst);
    EXPECT_TRUE(ExecChooseLangDialog(current, kChooseLangNeutral, "Language", 16000));
    EXPECT_EQ(current, language);
  }
  // The eight run backwards from 0x0406 to 0x0407; the oldest choice, 0x0409, has dropped out.
  const std::vector<std::int32_t> expected(chosen.rbegin(), chosen.rbegin() + 8);
  EXPECT_EQ(LangManager().History(), expected);
  // The last dialog showed the history before its own choice.
  EXPECT_EQ(shownFirst, std::vector<std::int32_t>(chosen.rbegin() + 1, chosen.rend()));
}

// The language already set reports no change unless asked to; a language
// the manager does not list comes last and is selected.
TEST_F(LanguageDialogTest, WhatOKReportsAndAnUnlistedLanguage) {
  // Both rounds choose the language that is already set, so the flag alone decides the result:
  // false without it, true with it.
  for (const std::uint32_t flags :
       {kChooseLangNeutral, kChooseLangNeutral | kChooseLangAlwaysTrue}) {
    std::int32_t language = kChooserGerman;
    auto act = ChooseOnModal(kChooserGerman);
    EXPECT_EQ(ExecChooseLangDialog(language, flags, "Language", 16000),
              (flags & kChooseLangAlwaysTrue) != 0);
    EXPECT_EQ(language, kChooserGerman);
  }
  constexpr std::int32_t kUnlisted = 0x1000;
  // Built but never executed: the row and Chosen are checked as the constructor left them, before
  // any input.
  TChooseLangForm form(kUnlisted, kChooseLangNeutral, "Language");
  EXPECT_EQ(form.List().currentRow(), form.List().count() - 1);
  EXPECT_EQ(form.Chosen(), kUnlisted);
}

class LanguageCommandTest : public LanguageDialogTest {
 protected:
  // SetWindowFactory hands back the factory it replaces, and the destructor needs that one to
  // restore the former state.
  LanguageCommandTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    InstallCharacterCommands();
    InstallLanguageDialogs();
  }
  ~LanguageCommandTest() override {
    // Destroyed here while the test's factory is still installed. Left to member destruction, the
    // document would go only after the former factory was back.
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }
  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

// German set through the chooser is one step; the next chooser offers it first.
TEST_F(LanguageCommandTest, GermanThroughTheChooserThenOfferedFirst) {
  document_ = uitest::NewDocumentOfParagraphs({u"Guten Tag"});
  TDoc& doc = *document_;
  uitest::ShowAsActiveDocument(doc, context_, 500, 300);
  TDocPos caret = MakePos(0, 0);
  LayOutToPos(doc, caret, false);
  SetCaret(doc, caret, kCaretCollapseSelection);
  // The text has nine characters, so 0 to 9 selects the whole paragraph and the format check at
  // character 3 falls inside it.
  Select(doc, 0, 0, 0, 9, 0);
  const std::string before = DumpDocument(doc);
  {
    // The braces end the life of this callback before the next one is created, so the two choosers
    // are not handled by the same object.
    auto act = ChooseOnModal(kChooserGerman);
    ExecuteCommand(12440);
  }
  EXPECT_EQ(CharFormatAt(doc, MakePos(0, 3))[kCharLanguage], kChooserGerman);
  // Setting the language on the whole selection has to add a single undo entry.
  ASSERT_EQ(doc.UndoList.size(), 1u);
  std::vector<std::int32_t> firstRows;
  {
    auto act = ChooseOnModal(kChooserEnglishUS, &firstRows);
    ExecuteCommand(12440);
  }
  // Asserted because front() on an empty vector is undefined.
  ASSERT_FALSE(firstRows.empty());
  EXPECT_EQ(firstRows.front(), kChooserGerman);
  // Run twice, once for each language set above; the dump then equals the one taken before the
  // first chooser.
  ExecuteCommand(3840);
  ExecuteCommand(3840);
  EXPECT_EQ(DumpDocument(doc), before);
}

// The question's first option and what OK stores; words whose capitals
// need no question pass without a dialog.
TEST_F(LanguageDialogTest, AddedWordsGetTheChosenCapitals) {
  // The two O'NEIL rows differ only in language: English capitalizes after the apostrophe and
  // gives O'Neil, German gives O'neil. In the rows that ask nothing, shown is a filler that is not
  // compared.
  const struct {
    std::u16string word;
    std::int32_t language;
    bool asks;
    TWordCaseChoice shown;
    std::optional<TWordCaseChoice> pick;  // none: OK as shown
    std::u16string stored;
  } rows[] = {
      {u"NASA", kChooserEnglishUS, true, TWordCaseChoice::kUpper, std::nullopt, u"NASA"},
      {u"Paris", kChooserEnglishUS, true, TWordCaseChoice::kCapitalized, TWordCaseChoice::kLower,
       u"paris"},
      {u"O'NEIL", kChooserEnglishUS, true, TWordCaseChoice::kUpper, TWordCaseChoice::kCapitalized,
       u"O'Neil"},
      {u"O'NEIL", kChooserGerman, true, TWordCaseChoice::kUpper, TWordCaseChoice::kCapitalized,
       u"O'neil"},
      {u"iPhone", kChooserEnglishUS, false, {}, std::nullopt, u"iPhone"},
      {u"McDonald", kChooserGerman, false, {}, std::nullopt, u"McDonald"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf16ToUtf8(row.word));
    std::optional<TWordCaseChoice> shown;
    // Created for the rows without a question too, since act.Ran() staying false is the proof that
    // no dialog opened.
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TAdjustWordCaseForm&>(modal);
      // Taken before the click below, so it records the option the dialog preselected and not the
      // one the row picks.
      shown = form.Choice();
      if (row.pick) QTest::mouseClick(&form.Forms(*row.pick), Qt::LeftButton);
      form.Buttons().Button(TDlgButtonKind::kOK)->click();
    });
    // A copy, because the call rewrites the word in place.
    std::u16string word = row.word;
    EXPECT_TRUE(ExecAdjustWordCaseDialog(word, row.language));
    EXPECT_EQ(act.Ran(), row.asks);
    if (row.asks) {
      EXPECT_EQ(shown, row.shown);
    }
    EXPECT_EQ(word, row.stored);
  }
  // Written like Paris, so it does raise the question; rejecting it must return false and leave
  // the word as it was.
  std::u16string word = u"Zorblax";
  uitest::TOnModal cancel([](QWidget& modal) { dynamic_cast<QDialog&>(modal).reject(); });
  EXPECT_FALSE(ExecAdjustWordCaseDialog(word, kChooserEnglishUS));
  EXPECT_EQ(word, u"Zorblax");
}

TEST_F(LanguageDialogTest, Pictures) {
  // German is added last and so comes first. Fixed entries on top of the cleared history keep the
  // picture the same from run to run.
  LangManager().AddToHistory(kChooserEnglishUS);
  LangManager().AddToHistory(kChooserGerman);
  TChooseLangForm chooser(kChooserGerman, kChooseLangNeutral, "Language");
  TAdjustWordCaseForm question(u"Paris", kChooserEnglishUS);
  const std::pair<QWidget*, const char*> forms[] = {{&chooser, "choose-language"},
                                                    {&question, "add-word-capitals"}};
  for (const auto& [form, base] : forms) {
    form->show();
    const QImage image = uitest::RenderedWidget(*form);
    const QString name = QString(base) + uitest::ScaleSuffix();
    // A mismatch does not end the test, so the image is still saved for looking at and the second
    // form is compared as well.
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), image,
                                           name.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(image), name);
  }
}

}  // namespace
}  // namespace qm
