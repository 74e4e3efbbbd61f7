// The AutoCorrect dialogs: the rules of the replace list's buttons, Cancel
// putting back every change, the question about an unadded pair, files
// saved and read by another program, the smart spacing sets, the list
// editors' rules, the pop-up's answers and its blink; the pictures.
#include "dialogs/AutocorrectDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/AutocorrectPopup.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "editing/InsertDelete.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/RuleWorld.h"

namespace qm {
namespace {

// Works the AutoCorrect dialogs through their own controls and compares the result with the live
// settings they edit. The dialogs change these settings at once while open, so Cancel has to put
// back what was there before, and many checks turn on that. Questions get scripted answers, which
// must be queued before the click that asks. The pop-up waits in an event loop of its own, so its
// tests plan their clicks with timers before calling Ask. The last test compares pictures of the
// dialogs.
constexpr std::int32_t kEnglish = 9;
constexpr std::int32_t kFrench = 12;

class AutocorrectDialogsTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // Returns a reference to the live options, so a check sees each edit of an open dialog
  // immediately.
  static TAutocorrectLangOptions& English() { return GetAutocorrectManager().LangOptions(kEnglish); }
  // Qt sends textEdited only for typing, not for setText. The signal is therefore sent by hand,
  // after both texts are in, so that the form reacts as it would to a user.
  static void Enter(TAutocorrectOptionsForm& form, const char16_t* from, const char16_t* with) {
    form.ReplaceEdit().setText(QString::fromStdU16String(from));
    form.WithEdit().setText(QString::fromStdU16String(with));
    Q_EMIT form.WithEdit().textEdited(form.WithEdit().text());
  }
  static void SelectRow(TAutocorrectOptionsForm& form, int row) {
    form.List().setCurrentItem(form.List().topLevelItem(row));
  }
  // Holds the queued answers and the questions asked so far, both used through the arrow operator.
  testing::TScriptedUserInterfaceScope ui_;
};

// Add needs a new "from"; Replace an existing one (without regard to
// case) with a different line; control characters allow neither.
TEST_F(AutocorrectDialogsTest, WhenAddAndReplaceAreOffered) {
  struct TCase {
    const char16_t* from;
    const char16_t* with;
    bool add, replace;
  };
  // "teh" with "the" is already in the list, so there is nothing to add or replace; "TEH" finds
  // the same entry, and "thee" makes it a replacement. A TAB or a line break would also split the
  // row in a saved list, where a TAB parts the two texts and each row is one line.
  const TCase cases[] = {
      {u"", u"x", false, false},          {u"qzq", u"quick", true, false},
      {u"q\tz", u"x", false, false},      {u"qzq", u"a\nb", false, false},
      {u"teh", u"the", false, false},     {u"TEH", u"thee", false, true},
      {u"teh", u"t\u0001he", false, false},
  };
  TAutocorrectListRecord record(English(), false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.from));
    EXPECT_EQ(record.CanAdd(c.from, c.with), c.add);
    EXPECT_EQ(record.CanReplace(c.from, c.with), c.replace);
  }
  // The record above holds the rule; this checks that the form's buttons follow it after typing.
  TAutocorrectOptionsForm form(kEnglish, {});
  Enter(form, u"qzq", u"quick");
  EXPECT_TRUE(form.AddButton().isEnabled());
  EXPECT_FALSE(form.ReplaceButton().isEnabled());
}

// Restore, add, delete, switches, display bits, bullets and extensions are
// all put back by Cancel; OK keeps them.
TEST_F(AutocorrectDialogsTest, CancelPutsEveryChangeBack) {
  // A reference to the live switches, while the copies taken below it keep the state to compare
  // with.
  TAutocorrectSwitches& switches = GetAutocorrectManager().Switches();
  std::int32_t& display = GetConfigMan().Options().general.flagsDefaultOn;
  const std::vector<std::u16string> list = English().ReplaceList();
  const TAutocorrectSwitches before = switches;
  const std::int32_t displayBefore = display;
  // Cancel has to come first: it restores the starting state for the second round, whereas OK
  // leaves its changes in place.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TAutocorrectOptionsForm form(kEnglish, {});
    Enter(form, u"qzq", u"quick");
    form.AddButton().click();
    // Restore asks for confirmation during the click, so the answer must already be waiting.
    ui_->answers.push_back(kResultYes);
    form.RestoreButton().click();
    // Restoring also throws away "qzq", added a moment ago, which is why it is missing after OK.
    EXPECT_EQ(English().ReplaceList(), English().BuiltInReplaceList());
    Enter(form, u"zzq", u"buzz");
    form.AddButton().click();
    // The last row shown is some other entry than "zzq", as the check after OK still finds that
    // one.
    SelectRow(form, form.Record().RowCount() - 1);
    form.DeleteButton().click();
    form.SwitchBox(0).click();
    form.ToggleDisplayBit(kAcShowUserAddedFirst);
    form.ToggleDisplayBit(kAcUserAddedBold);
    form.ToggleAutoBullet(1);
    // Changed directly in the live switches and not through a control of this form, so Cancel can
    // only undo it from a copy taken earlier.
    switches.fileExtensions.push_back(u"qzx");
    // Proves that the list really changed; otherwise finding it unchanged after Cancel would mean
    // nothing.
    EXPECT_NE(English().ReplaceList(), list);
    dialogtest::Press(form, ok ? TDlgButtonKind::kOK : TDlgButtonKind::kCancel);
    if (ok) {
      EXPECT_GE(English().FindReplacement(u"zzq"), 0);
      EXPECT_LT(English().FindReplacement(u"qzq"), 0);
      EXPECT_NE(switches.flags, before.flags);
      EXPECT_NE(display, displayBefore);
      // The checks below are for Cancel only and would fail after OK.
      break;
    }
    EXPECT_EQ(English().ReplaceList(), list);
    EXPECT_EQ(switches.flags, before.flags);
    EXPECT_EQ(switches.autoBullets, before.autoBullets);
    EXPECT_EQ(switches.fileExtensions, before.fileExtensions);
    EXPECT_EQ(display, displayBefore);
  }
}

// With user-added entries first, the row deleted is the entry shown there.
TEST_F(AutocorrectDialogsTest, DeletingAUserAddedRowShownFirst) {
  // The bit is cleared first, so the toggle further down surely turns it on, whatever the default
  // is.
  GetConfigMan().Options().general.flagsDefaultOn &= ~kAcShowUserAddedFirst;
  TAutocorrectOptionsForm form(kEnglish, {});
  const std::size_t builtIn = English().ReplaceList().size();
  for (const auto& [from, with] : {std::pair{u"qzq", u"quick"}, std::pair{u"zzb", u"bee"}}) {
    Enter(form, from, with);
    form.AddButton().click();
  }
  form.ToggleDisplayBit(kAcShowUserAddedFirst);
  ASSERT_EQ(form.Record().UserAddedCount(), 2);
  // Shown first, the added entries take rows 0 and 1. A deletion that used the row as an index
  // into the stored list could hit a different entry.
  EXPECT_EQ(form.List().topLevelItem(1)->text(0), QStringLiteral("zzb"));
  SelectRow(form, 1);
  form.DeleteButton().click();
  EXPECT_LT(English().FindReplacement(u"zzb"), 0);
  EXPECT_GE(English().FindReplacement(u"qzq"), 0);
  // Two entries were added and one deleted, so one more than at the start remains.
  EXPECT_EQ(English().ReplaceList().size(), builtIn + 1);
  dialogtest::Press(form, TDlgButtonKind::kCancel);
}

// OK with a pair not added asks once; No keeps the dialog and its texts.
TEST_F(AutocorrectDialogsTest, AnUnaddedPairIsAskedAboutOnce) {
  // The second argument fills the Replace field when the dialog opens.
  TAutocorrectOptionsForm form(kEnglish, u"qzq");
  EXPECT_EQ(form.ReplaceEdit().text(), QStringLiteral("qzq"));
  Enter(form, u"qzq", u"quick");
  // The first OK is answered No and the second Yes, in this order.
  ui_->answers = {kResultNo, kResultYes};
  dialogtest::Press(form, TDlgButtonKind::kOK);
  EXPECT_EQ(form.ModalResult(), kModalNone);
  EXPECT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(form.WithEdit().text(), QStringLiteral("quick"));
  dialogtest::Press(form, TDlgButtonKind::kOK);
  EXPECT_EQ(form.ModalResult(), kModalOK);
  EXPECT_EQ(ui_->asked.size(), 2u);
  // Yes closes the dialog without adding the pair; it does not add it on the way out.
  EXPECT_LT(English().FindReplacement(u"qzq"), 0);
}

// Saved lists read by Python: the rows in display order, one per line,
// with the UTF-8 mark only when a character is outside ASCII; a loaded
// line without a TAB is dropped.
TEST_F(AutocorrectDialogsTest, SavedListsAsAnotherProgramReadsThem) {
  if (!testing::HaveCommand("python3")) SKIP_WITHOUT_TOOL() << "python3 is not installed";
  const testing::TTempFolder folder;
  // Out of order, with both kinds of line end and one line without a TAB, so that reading, sorting
  // and dropping are all covered.
  testing::WriteFileBytes(folder / "plain.txt", "zeta\tlast\r\nalpha\tfirst\nno tab here\n");
  TAutocorrectOptionsForm form(kEnglish, {});
  // Saved before the load, which replaces the whole list in the form.
  form.SaveFile((folder / "english.txt").u16string());
  form.LoadFile((folder / "plain.txt").u16string());
  form.SaveFile((folder / "plain-saved.txt").u16string());
  // Cancel brings the English list back, so the comparison below can use it as the expected
  // content of the first file.
  dialogtest::Press(form, TDlgButtonKind::kCancel);
  testing::WriteFileBytes(folder / "read.py",
                          "import sys\n"
                          "for name in sys.argv[1:]:\n"
                          "    data = open(name, 'rb').read()\n"
                          "    bom = data.startswith(b'\\xef\\xbb\\xbf')\n"
                          "    lines = data.decode('utf-8-sig').split('\\r\\n')\n"
                          "    print(int(bom), len(lines), lines[0].split('\\t')[1],\n"
                          "          '\\u00a9' in lines[0] + ''.join(lines))\n");
  const auto out = testing::CommandOutput(
      "python3 " + testing::ShellQuoted(folder / "read.py") + " " +
      testing::ShellQuoted(folder / "english.txt") + " " +
      testing::ShellQuoted(folder / "plain-saved.txt"));
  ASSERT_TRUE(out);
  const std::string englishFirst = Utf16ToUtf8(English().GetPair(0).second);
  // The second file has two rows, so the line without a TAB is gone and no line break follows the
  // last row. Its first row gives "first", as "alpha" now stands before "zeta".
  EXPECT_EQ(*out, "1 " + std::to_string(English().ReplaceList().size()) + " " + englishFirst +
                      " True\n0 2 first False\n");
}

// The smart spacing sets as edited: shown, read back, picks appended.
TEST_F(AutocorrectDialogsTest, SmartSpacingSetsAsEdited) {
  TAutocorrectLangOptions& french = GetAutocorrectManager().LangOptions(kFrench);
  // Turning a set into text and reading it back must lose nothing, including characters that the
  // text cannot show.
  for (const std::u16string* set : {&french.noSpaceBefore, &french.noSpaceAfter,
                                    &English().noSpaceBefore}) {
    EXPECT_EQ(SpacingSetFrom(*set, SpacingText(*set)), *set);
  }
  // The text names the characters that are left out of the set. So "(" goes although the old set
  // had it, "!" comes in because the text does not name it, and the no-break space is carried over
  // from the old set.
  const std::u16string fromText = SpacingSetFrom(u"\u00A0(", u"( ) x");
  EXPECT_NE(fromText.find(u'\u00A0'), std::u16string::npos);
  EXPECT_EQ(fromText.find(u'('), std::u16string::npos);
  EXPECT_EQ(fromText.find(u'x'), std::u16string::npos);
  EXPECT_NE(fromText.find(u'!'), std::u16string::npos);
  struct TPick {
    const char16_t* text;
    char16_t picked;
    std::optional<std::u16string> result;
  };
  // A character already in the text gives no result. Otherwise it is appended after exactly one
  // blank: a blank at the end is not doubled, and an empty text gets none.
  const TPick picks[] = {{u"! ?", u'!', std::nullopt},
                         {u"! ?", u';', u"! ? ;"},
                         {u"! ", u';', u"! ;"},
                         {u"", u';', u";"}};
  for (const TPick& p : picks) EXPECT_EQ(WithPicked(p.text, p.picked), p.result);
  // The bits 0x02 and 0x04 belong to boxes and are cleared as unticked, 0x20 is set, and the other
  // bits of 0x1F stay: 0x19 with 0x20 gives 0x39.
  EXPECT_EQ(WithSpacingBoxes(0x1F, 0x20), 0x39);

  TAutocorrectRulesForm english(English());
  TAutocorrectRulesForm frenchForm(french);
  // The box for a thin space before a colon is offered for French but hidden for English.
  EXPECT_TRUE(english.Box(kAcThinBeforeColon).isHidden());
  EXPECT_FALSE(frenchForm.Box(kAcThinBeforeColon).isHidden());
  // The thin space depends on the no-break spaces, so unticking those disables its box.
  frenchForm.Box(kAcNoBreakSpaces).setChecked(false);
  EXPECT_FALSE(frenchForm.Box(kAcThinBeforeColon).isEnabled());
  // An empty field names no character, so after OK every printable candidate must be in the set.
  frenchForm.Before().clear();
  dialogtest::Press(frenchForm, TDlgButtonKind::kOK);
  for (const char16_t c : PrintableSpacingCandidates())
    EXPECT_NE(french.noSpaceBefore.find(c), std::u16string::npos);
  EXPECT_EQ(french.spacingFlags & kAcNoBreakSpaces, 0);
}

// What the list editors accept, and the rule ticks.
TEST_F(AutocorrectDialogsTest, ListEditorRulesAndRuleTicks) {
  // An accepted entry ends in a full stop, "!" or "?" and has something before it. Inner dots and
  // hyphens are allowed, a slash or a blank is not.
  const std::pair<const char16_t*, bool> exceptions[] = {
      {u"e.g.", true}, {u"a.", true},   {u".", false},   {u"ab", false},
      {u"x-y?", true}, {u"a/b.", false}, {u"Dr!", true}, {u"a b.", false}};
  for (const auto& [entry, accepted] : exceptions)
    EXPECT_EQ(AcceptsCapitalisationException(entry), accepted) << Utf16ToUtf8(entry);
  for (const auto& [entry, accepted] :
       {std::pair{u"", false}, std::pair{u".txt", false}, std::pair{u"txt", true}})
    EXPECT_EQ(AcceptsFileExtension(entry), accepted);
  // Tick i decides bit i, and the bits beyond the ticks are kept. False, true, false turns the
  // lowest three bits from 111 into 010, so the last digit F becomes A.
  EXPECT_EQ(WithRuleTicks(0x7FFFFFFF, {false, true, false}), 0x7FFFFFFAu);
  // The value 0x2 has only bit 1 set, so the second box alone is ticked.
  TLangSpecificFlagsForm form("AutoCorrect - Additional Options", {"one", "two"}, 0x2);
  EXPECT_EQ(form.Ticks(), (std::vector<bool>{false, true}));
}

class AutocorrectPopupTest : public AutocorrectDialogsTest {};

// Each button answers its number, closing answers Cancel, and the
// exception button rejects after making the word an exception.
TEST_F(AutocorrectPopupTest, EachButtonGivesItsAnswer) {
  // The pop-up is one shared object, so the rounds below also show that it can be asked again
  // after each answer.
  TAutocorrectForm& popup = AutocorrectPopup();
  for (int answer = 1; answer <= 6; ++answer) {
    // Ask returns only when answered. The click is therefore queued, and runs once the event loop
    // inside Ask has started.
    QTimer::singleShot(0, [&popup, answer] { popup.AnswerButton(answer).click(); });
    EXPECT_EQ(popup.Ask("Question", u"word", kEnglish, false), answer);
  }
  QTimer::singleShot(0, [&popup] { popup.close(); });
  // Closing the window counts as button 6, the Cancel button.
  EXPECT_EQ(popup.Ask("Question", u"word", kEnglish, false), 6);
  QTimer::singleShot(0, [&popup] { popup.ExceptionButton().click(); });
  // The exception button has no number of its own: it returns 4, the answer for rejecting, and the
  // word is in the exceptions by then.
  EXPECT_EQ(popup.Ask("Question", u"Qzword", kEnglish, false), 4);
  EXPECT_TRUE(English().IsOtherException(u"Qzword"));
  EXPECT_FALSE(AutocorrectPopupActive());
  // Without waiting only Cancel is offered, and no answer came.
  EXPECT_EQ(popup.Ask("Question", u"word", kEnglish, true), 0);
  EXPECT_FALSE(popup.AnswerButton(1).isEnabled());
  EXPECT_TRUE(popup.AnswerButton(6).isEnabled());
}

// The using line makes the inherited Run public here, so that a test body outside the class can
// call it.
struct TBlinkWorld : test::TRuleWorld {
  using EditingFixture::Run;
};

// The change blinks away; whatever the answer, it is back when answered.
TEST(AutocorrectPopupBlink, TheBlinkEndsWithTheChangeBack) {
  for (const int answer : {1, 4}) {
    TBlinkWorld w;
    w.Text({u"cat"});
    // This insertion is the change that blinks: the paragraph reads "xcat" while it stands and
    // "cat" while it is undone.
    w.Run([&w] { InsertText(w.doc, u"x", MakePos(0, 0), 0); });
    TAutocorrectForm& popup = AutocorrectPopup();
    std::u16string whileUndone;
    // Looks every 20 ms for the moment when the change is undone, since the blink follows the
    // pop-up's own timing.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!popup.Undone()) return;
      // The text is read and the button clicked in the same call, so the blink cannot turn back in
      // between and the answer surely arrives while the change is undone.
      whileUndone = std::u16string(w.doc.Par(0).GetText().View());
      popup.AnswerButton(answer).click();
    });
    poll.start();
    // A way out if the blink never comes: after five seconds Cancel answers 6, and the test fails
    // instead of hanging.
    QTimer::singleShot(5000, [&popup] { popup.AnswerButton(6).click(); });
    EXPECT_EQ(popup.Ask("Question", u"xcat", kEnglish, false), answer);
    // Only the first characters are compared, which leaves the paragraph mark out of it.
    EXPECT_EQ(whileUndone.substr(0, 3), u"cat");
    EXPECT_FALSE(popup.Undone());
    // Answering puts the insertion back before Ask returns, for either answer; acting on the
    // answer is left to the caller.
    EXPECT_EQ(std::u16string(w.doc.Par(0).GetText().View()).substr(0, 4), u"xcat");
  }
}

class AutocorrectDialogsPictures : public test::TDialogPicturesTest {};

TEST_F(AutocorrectDialogsPictures, OptionsSpacingRulesAndPopup) {
  TAutocorrectOptionsForm options(kEnglish, {});
  Compare(options, "autocorrect-options");
  // French is pictured as well as English, because what the dialogs offer depends on the language.
  TAutocorrectOptionsForm french(kFrench, {});
  Compare(french, "autocorrect-options-french");
  TAutocorrectRulesForm spacing(GetAutocorrectManager().LangOptions(kFrench));
  Compare(spacing, "smart-space-french");
  TLangSpecificFlagsForm rules("AutoCorrect - Additional Options",
                               {"Replace \"ae\" with \"\u00E6\"", "Separate thousands with spaces"},
                               0x1);
  Compare(rules, "autocorrect-more-options");
  // A pop-up of its own instead of the shared one, with its text set directly: Ask would wait for
  // an answer and start the blink.
  TAutocorrectForm popup;
  popup.Suggestion().setText(QStringLiteral("Replace \"teh\"\nwith \"the\""));
  Compare(popup, "autocorrect-popup");
}

}  // namespace
}  // namespace qm
