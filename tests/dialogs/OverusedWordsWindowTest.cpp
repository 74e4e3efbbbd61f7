// The Overused Words window on a scripted document: the frequency list with
// a double click selecting every occurrence, a repetition found and
// ignored, entering a header closing the window, and its pictures.
#include "dialogs/OverusedWordsWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/StringListEditor.h"
#include "editing/HeaderFooterEditing.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/CaretAndScroll.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/commands/BrowseObjects.h"
#include "ui/dialogs/Forms.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

// Gives a position as zero-based "paragraph:offset", so a failed check prints both places as plain
// text. "1:12" is in the second paragraph, after the twelve characters of "The dog was ".
std::string PlaceOf(const TDocPos& position) {
  return std::to_string(position.paragraph) + ":" + std::to_string(position.offset);
}

// Runs `act` on the modal dialog as soon as it shows.
void WhenModal(std::function<void(QWidget&)> act) {
  // A zero timer fires when an event loop next runs, which here is the dialog's own loop, so this
  // must be called before the blocking call that opens the dialog. What `act` captures by
  // reference has to outlive that call.
  QTimer::singleShot(0, [act = std::move(act)] {
    // Without an active modal widget `act` is skipped silently, so a caller needs a result of its
    // own to show that it ran.
    if (QWidget* modal = QApplication::activeModalWidget()) act(*modal);
  });
}

// Writes an item as "text=count", with "!" added when it is unwanted, so a single string compare
// covers the word, its count and its mark. The rows keep the order of Items().
std::vector<std::string> RowTexts(TOverusedWordsForm& form) {
  std::vector<std::string> rows;
  for (const TFrequencyItem& item : form.Items())
    rows.push_back(Utf16ToUtf8(item.text) + "=" + std::to_string(item.Count()) +
                   (item.unwanted ? "!" : ""));
  return rows;
}

// The expected places and counts follow from this fixture's text, so rewording it breaks them:
// "very" stands at 0:7, 0:21 and 1:12, "was very" at 0:3 and 1:8, and the two sentences have seven
// and five words.
class OverusedWordsWindowTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // SetWindowFactory hands back the factory it replaces; it is kept here so that the destructor
  // can put it back.
  OverusedWordsWindowTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InstallOverusedWordsWindow();
    opened_ = testing::OpenRtf(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20\\lang1033 It was very "
        "cold and very dark.\\par The dog was very tired.\\par}");
    context_->active = opened_.document.get();
    context_->documents = {opened_.document.get()};
  }
  ~OverusedWordsWindowTest() override {
    // The destructor body runs before the members are destroyed, so the form goes while the
    // document, the scripted context and the scripted interface still exist. The factory is
    // restored last, after the document is gone.
    delete &EnsureOverusedWordsForm();
    opened_.document.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  TDoc& Doc() { return *opened_.document; }

  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui;
  testing::TOpened opened_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

TEST_F(OverusedWordsWindowTest, FrequenciesListVeryAndSelectAllItsOccurrences) {
  ShowOverusedWords();
  TOverusedWordsForm& form = EnsureOverusedWordsForm();
  form.Pages().setCurrentIndex(1);
  ASSERT_FALSE(form.Items().empty());
  const auto very = std::find_if(form.Items().begin(), form.Items().end(),
                                 [](const TFrequencyItem& item) { return item.text == u"very"; });
  ASSERT_NE(very, form.Items().end());
  EXPECT_EQ(very->Count(), 3);
  EXPECT_EQ(very, form.Items().begin()) << "the most frequent first";
  // The position in Items() serves as the list row, so the two must stay in the same order.
  form.FrequencyList().setCurrentRow(static_cast<int>(very - form.Items().begin()));
  form.SelectAllOccurrences();
  ASSERT_EQ(Doc().Selection.Count(), 3);
  // The third range is the one in the second paragraph, so the ranges are expected in document
  // order: 0:7, 0:21, 1:12.
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(2).start), "1:12");
}

TEST_F(OverusedWordsWindowTest, ARepetitionIsSelectedAndIgnoredAndAHeaderClosesTheWindow) {
  ShowOverusedWords();
  TOverusedWordsForm& form = EnsureOverusedWordsForm();
  // "was" repeats in the next sentence, and so does the word after it.
  form.FindRepetition(true);
  ASSERT_EQ(Doc().Selection.Count(), 2);
  // The match takes in both words: "was very" runs from 3 to 11, and its second copy follows the
  // eight characters of "The dog ".
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(0).start), "0:3");
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(0).end), "0:11");
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(1).start), "1:8");
  form.AlwaysIgnore();
  // The caret goes back to the start so that the next find meets the first sentence again.
  SetCaret(Doc(), MakePos(0, 0), 0);
  form.FindRepetition(true);
  ASSERT_EQ(Doc().Selection.Count(), 2);
  // With the phrase ignored, the single word "very" still repeats, now inside the first sentence
  // at 7 and 21.
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(0).start), "0:7") << "the ignored phrase is passed over";
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(1).start), "0:21");

  // Checked first, because finding the window hidden afterwards proves nothing unless it was
  // showing before.
  ASSERT_TRUE(form.isVisible());
  HeaderFooterServices().closeNavigationWindows.Call();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(OverusedWordsWindowTest, OverlongSentencesAreSelectedInTurnAndBrowsedQuietly) {
  TOverusedWordsForm& form = EnsureOverusedWordsForm();
  // The second sentence has exactly five words and is still expected below, so a sentence that
  // reaches the size already counts as overlong.
  form.SentenceSize().setValue(5);
  form.FindOverlongSentence(true);
  ASSERT_EQ(Doc().Selection.Count(), 1);
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(0).start), "0:0");
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(0).end), "0:31");
  form.FindOverlongSentence(true);
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(0).start), "1:0");
  EXPECT_EQ(GetConfigMan().Options().misc.overusedSentenceSize, 5);
  // Both sentences have been visited, so this third search finds nothing more and shows the
  // message.
  form.FindOverlongSentence(true);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "No overlong sentences.");

  // The browse command steps through the same page without the message.
  SetCaret(Doc(), MakePos(0, 0), kCaretCollapseSelection);
  BrowseObject(Doc(), kBrowseOverlongSentence, true);
  EXPECT_EQ(form.Pages().currentIndex(), TOverusedWordsForm::kOverlongSentencesPage);
  EXPECT_EQ(PlaceOf(Doc().Selection.Range(0).start), "0:0");
  BrowseObject(Doc(), kBrowseOverlongSentence, true);
  // This step runs past the second sentence. The count stays at the one message that the earlier
  // search left.
  BrowseObject(Doc(), kBrowseOverlongSentence, true);
  EXPECT_EQ(ui->asked.size(), 1u) << "no message while browsing";
}

TEST_F(OverusedWordsWindowTest, ListButtonsSortMarkUnwantedAndCopyTheList) {
  // The flags live in the shared options, so they are cleared for a known start: sorted by
  // frequency and without phrases.
  GetConfigMan().Options().misc.overusedFlags = 0;
  ShowOverusedWords();
  TOverusedWordsForm& form = EnsureOverusedWordsForm();
  form.Pages().setCurrentIndex(TOverusedWordsForm::kFrequenciesPage);
  ASSERT_EQ(RowTexts(form).front(), "very=3");
  form.OptionButton(kOverusedSortAlphabetically).click();
  EXPECT_EQ(RowTexts(form).front(), "and=1");
  EXPECT_TRUE(form.OptionButton(kOverusedSortAlphabetically).isChecked());
  form.OptionButton(kOverusedPhrases).click();
  const std::vector<std::string> withPhrases = RowTexts(form);
  EXPECT_NE(std::find(withPhrases.begin(), withPhrases.end(), "was very=2"), withPhrases.end())
      << "phrases are listed once asked for";

  // The button is a toggle: a second click takes the phrases out again, while the alphabetical
  // order stays.
  form.OptionButton(kOverusedPhrases).click();
  const std::vector<std::string> alphabetical = RowTexts(form);
  const int very = static_cast<int>(
      std::find(alphabetical.begin(), alphabetical.end(), "very=3") - alphabetical.begin());
  // A failed find gives the end, whose index equals the size, so this stops the test before a
  // wrong row is used.
  ASSERT_LT(very, static_cast<int>(alphabetical.size()));
  form.FrequencyList().setCurrentRow(very);
  EXPECT_TRUE(form.AddUnwantedButton().isEnabled());
  EXPECT_FALSE(form.RemoveUnwantedButton().isEnabled());
  form.AddUnwantedButton().click();
  // The same index still fits because marking a word does not move it in the alphabetical order.
  EXPECT_EQ(RowTexts(form)[static_cast<std::size_t>(very)], "very=3!");
  EXPECT_EQ(form.FrequencyList().currentRow(), very) << "the item stays highlighted";
  EXPECT_TRUE(form.RemoveUnwantedButton().isEnabled());
  // 1033 is the language the fixture's text carries (\lang1033), and the unwanted words are kept
  // by language.
  const std::vector<std::u16string>& unwanted = GetConfigMan().GetOverusedWordsData(1033).further;
  EXPECT_NE(std::find(unwanted.begin(), unwanted.end(), u"very"), unwanted.end());

  testing::TFakeClipboardScope clipboard;
  form.SendToClipboard();
  const std::string copied = clipboard->Data(kClipUnicodeText).value_or("");
  EXPECT_TRUE(copied.starts_with("and\t1\r\n")) << copied;
  // The leading line break shows that "very" begins its row. The word is marked unwanted at this
  // point, yet the copied row carries no mark.
  EXPECT_NE(copied.find("\r\nvery\t3\r\n"), std::string::npos) << copied;

  form.RemoveUnwantedButton().click();
  EXPECT_EQ(RowTexts(form)[static_cast<std::size_t>(very)], "very=3");
}

TEST_F(OverusedWordsWindowTest, WordGroupEditorTakesOnlyGroupsAndTidiesThem) {
  TOverusedWordsForm& form = EnsureOverusedWordsForm();
  // Starts as true so that the check after the dialog also fails if the lambda never ran.
  bool addOffered = true;
  WhenModal([&](QWidget& modal) {
    auto* edit = modal.findChild<QLineEdit*>(QStringLiteral("StrEdt"));
    auto* add = modal.findChild<QPushButton*>(QStringLiteral("AddBtn"));
    ASSERT_TRUE(edit && add);
    edit->setText(QStringLiteral("dog,"));
    addOffered = add->isEnabled();
    // Stray spaces around the words are typed on purpose; the stored group must come out as
    // "go,went,goes".
    edit->setText(QStringLiteral(" go ,  went,goes "));
    add->click();
    TDlgButtons& buttons = static_cast<TStdDlgForm&>(modal).Buttons();
    // OK ends the modal loop, which lets EditWordList return.
    buttons.Press(*buttons.Button(TDlgButtonKind::kOK));
  });
  form.EditWordList(TOverusedWordsForm::kCustomInflectedForms);
  EXPECT_FALSE(addOffered) << "a line ending with a comma is refused";
  TOverusedWordsLangData& data = GetConfigMan().GetOverusedWordsData(1033);
  EXPECT_EQ(data.userGroups, (std::vector<std::u16string>{u"go,went,goes"}));
  // Neither word is the first of its group, so the index has to link the members with one another
  // and not just with the leading word.
  EXPECT_TRUE(data.SameGroup(u"went", u"goes", data.userGroupIndex));
}

// Adds nothing but a suite name, by which a test filter can run the picture tests apart from the
// others.
class OverusedWordsWindowPicturesTest : public OverusedWordsWindowTest {};

TEST_F(OverusedWordsWindowPicturesTest, BothPages) {
  TOverusedWordsForm& form = EnsureOverusedWordsForm();
  form.Pages().setCurrentIndex(0);
  dialogtest::ExpectDialogPicture(form, QStringLiteral("overused-words-repetitions"));
  form.Pages().setCurrentIndex(1);
  dialogtest::ExpectDialogPicture(form, QStringLiteral("overused-words-frequencies"));
  form.Pages().setCurrentIndex(2);
  dialogtest::ExpectDialogPicture(form, QStringLiteral("overused-words-overlong-sentences"));
}

}  // namespace
}  // namespace qm
