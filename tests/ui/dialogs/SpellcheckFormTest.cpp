// The Spelling dialog offscreen over a spellchecker with the system's
// American English Hunspell dictionary: what it shows for a word, what each
// button hands back, the dictionary it offers to create, Change All with
// and without AutoCorrect, the check of one word, and its two pictures.
#include "ui/dialogs/SpellcheckForm.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "language/AutocorrectOptions.h"
#include "language/SpellTestSupport.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/QtUserInterface.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/StatusBar.h"

namespace qm {
namespace {

using Form = TSpellcheckForm;

// Returns the rows as shown, so a placeholder such as \"(no suggestions)\" counts as an item too.
std::vector<std::string> Listed(Form& form) {
  std::vector<std::string> items;
  for (int i = 0; i < form.SuggestLstBx().count(); ++i) {
    items.push_back(form.SuggestLstBx().item(i)->text().toStdString());
  }
  return items;
}

// Each test gets its own spellcheck folder, scripted answers and one form, which it may show
// several times. The form is declared last and so destroyed first, while the folder and its
// spellcheckers still exist.
class SpellcheckFormTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // The settings file naming the dictionary is written before any test asks the folder for its
  // spellchecker.
  SpellcheckFormTest() : folder(false, Utf8ToUtf16(testing::kSystemHunspell)) {
    testing::WriteFileBytes(folder.File("English (US).asc"),
                            SpellcheckerSettingsText(1033, true, {u"en_US.dic"}));
  }

  TSpellchecker& English() { return folder.Spellchecker(1033); }

  // The request a document check makes for a misspelt word.
  TSpellingDialogRequest Misspelt(const std::u16string& word) {
    TSpellingDialogRequest request;
    request.word = word;
    request.spellchecker = &English();
    // The suggestions come back through the third argument; tests that need only the verdict pass
    // nullptr there.
    English().CheckWord(word, false, &request.suggestions, 1033);
    // With no suggestions the replacement stays empty, which the test of a word without
    // suggestions relies on.
    if (!request.suggestions.empty()) request.replacement = request.suggestions.front();
    return request;
  }

  // Runs the form on the request; `act` drives it once it shows.
  int Run(TSpellingDialogRequest& request, const std::function<void(Form&)>& act) {
    // Has to be set up before Exec, which does not return until the form is closed. For the same
    // reason `act` must end by closing the form, through a button or a key.
    uitest::TOnModal onModal([&](QWidget& modal) { act(*static_cast<Form*>(&modal)); });
    const int result = form.Exec(request);
    // If the form never came up, the expectations inside `act` would be skipped silently; this
    // makes that a failure.
    EXPECT_TRUE(onModal.Ran());
    return result;
  }

  testing::TSpellFolder folder;
  testing::TScriptedUserInterfaceScope script;
  Form form;
};

TEST_F(SpellcheckFormTest, ShowsTheWordItsSuggestionsAndVerbatimHints) {
  TSpellingDialogRequest request = Misspelt(u"thta");
  ASSERT_FALSE(request.suggestions.empty());
  // Show fills the form without a modal loop, so its controls can be read directly.
  form.Show(request);
  EXPECT_EQ(form.windowTitle(), "Spellcheck - English (United States)");
  EXPECT_EQ(form.MisspeltWordLbl().text(), "&Missing from the dictionary:");
  EXPECT_EQ(form.MisspeltWordEdt().text(), "thta");
  EXPECT_TRUE(form.MisspeltWordEdt().isReadOnly());
  EXPECT_EQ(form.RplcWithEdt().text().toStdU16String(), request.suggestions.front());
  // The proposed replacement is selected whole, so typing overwrites it.
  EXPECT_EQ(form.RplcWithEdt().selectedText(), form.RplcWithEdt().text());
  ASSERT_EQ(form.SuggestLstBx().count(), static_cast<int>(request.suggestions.size()));
  EXPECT_EQ(form.SuggestLstBx().currentRow(), 0);
  EXPECT_TRUE(form.SuggestLstBx().isEnabled());
  EXPECT_TRUE(form.Button(Form::kActIgnore).isEnabled());
  // No user dictionary yet: nothing to choose or edit.
  EXPECT_FALSE(form.LexCmbBx().isEnabled());
  EXPECT_FALSE(form.Button(Form::kActEditDictionary).isEnabled());
  EXPECT_EQ(form.HelpTopic(), 20000u);

  // A replacement of our own, with a dictionary to add it to.
  form.RplcWithEdt().setText("thy");
  // The tooltips follow the text now in the replacement field, not the suggestion the form was
  // opened with.
  EXPECT_EQ(form.Button(Form::kActChange).toolTip(),
            "Replace current document occurrence of \"thta\" with \"thy\"");
  EXPECT_EQ(form.Button(Form::kActChangeAll).toolTip(),
            "Replace all document occurrences of \"thta\" with \"thy\"");
  EXPECT_EQ(form.Button(Form::kActIgnore).toolTip(),
            "Ignore current document occurrence of \"thta\"");
  EXPECT_EQ(form.Button(Form::kActIgnoreAll).toolTip(),
            "Ignore all document occurrences of \"thta\"");
  // Without a user dictionary there is nothing to add to, so both tooltips stay empty.
  EXPECT_EQ(form.Button(Form::kActAddWord).toolTip(), "");
  EXPECT_EQ(form.Button(Form::kActAddReplacement).toolTip(), "");
  English().AddLexiconFile(folder.Folder() + u"Mine.tlx", 2);
  // Showing the request again picks up the dictionary just added. It also puts the first
  // suggestion back in the field, so \"thy\" has to be set again.
  form.Show(request);
  form.RplcWithEdt().setText("thy");
  EXPECT_TRUE(form.LexCmbBx().isEnabled());
  EXPECT_EQ(form.LexCmbBx().currentText(), "Mine");
  EXPECT_EQ(form.Button(Form::kActAddWord).toolTip(),
            "Add document word \"thta\" to current user dictionary");
  EXPECT_EQ(form.Button(Form::kActAddReplacement).toolTip(),
            "Suggested replacement \"thy\"\nis added to the current user dictionary\nand "
            "substitutes for the document word");

  // Edit... opens the dictionary in the word-list editor, and only where
  // there is one.
  EXPECT_FALSE(form.Button(Form::kActEditDictionary).isEnabled());
  std::u16string edited;
  // Starts from a copy of the current services, so that installing the new hook leaves the others
  // in place.
  TSpellServices services = SpellServices();
  services.editStringList = [&](const std::u16string& title, const std::u16string&,
                                std::vector<std::u16string>&) {
    edited = title;
    return false;
  };
  SetSpellServices(services);
  // Installing the hook does not touch a form already shown; the Edit button is worked out again
  // here.
  form.Show(request);
  form.Button(Form::kActEditDictionary).click();
  // The title carries the full file name, while the combo box shows it without the extension.
  EXPECT_EQ(edited, u"Dictionary \"Mine.tlx\"");
}

TEST_F(SpellcheckFormTest, ATypedSuggestionCannotBeAddedToTheDictionary) {
  TSpellingDialogRequest request = Misspelt(u"thta");
  form.Show(request);
  QPushButton& add = form.Button(Form::kActAddReplacement);
  // Any entry of the list would do; at() fails loudly should the dictionary offer fewer than two.
  const QString second = QString::fromStdU16String(request.suggestions.at(1));
  // A text equal to a listed suggestion disables the button and other texts enable it. Typing the
  // suggestion plus \"s\" passes through the suggestion itself one key earlier, so the button must
  // come back on the last key. Empty text leaves it enabled, since pressing it then asks for a
  // word.
  for (const auto& [typed, enabled] : std::vector<std::pair<QString, bool>>{
           {"xyzzy", true}, {second, false}, {second + "s", true}, {"", true}}) {
    form.RplcWithEdt().clear();
    // Real key events are needed: QLineEdit emits textEdited for typing but not for setText.
    QTest::keyClicks(&form.RplcWithEdt(), typed);
    EXPECT_EQ(add.isEnabled(), enabled) << typed.toStdString();
  }
}

TEST_F(SpellcheckFormTest, AWordWithoutSuggestionsShowsThemGreyedAndChangeDeletesIt) {
  TSpellingDialogRequest request = Misspelt(u"qzxqvbn");
  // The rest only makes sense if the dictionary has nothing to offer for this word.
  ASSERT_TRUE(request.suggestions.empty());
  const int result = Run(request, [](Form& shown) {
    EXPECT_EQ(Listed(shown), std::vector<std::string>{"(no suggestions)"});
    EXPECT_FALSE(shown.SuggestLstBx().isEnabled());
    // The item itself carries the palette's disabled text colour.
    EXPECT_EQ(shown.SuggestLstBx().item(0)->foreground().color(),
              shown.palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(shown.RplcWithEdt().text(), "");
    // The list's keys do nothing over the placeholder.
    QTest::keyClick(&shown.RplcWithEdt(), Qt::Key_Down);
    EXPECT_EQ(shown.RplcWithEdt().text(), "");
    QTest::keyClick(&shown.RplcWithEdt(), Qt::Key_Return);
  });
  // Return still means replace. With an empty replacement the word is replaced by nothing, which
  // deletes it.
  EXPECT_EQ(result, IUserInterface::kSpellingReplace);
  EXPECT_EQ(request.replacement, u"");
}

// What each way out of the dialog hands back.
TEST_F(SpellcheckFormTest, EachButtonHandsBackItsDecision) {
  // One way of closing the dialog, with the result and suggestion expected from it. The index is
  // compared only for kSpellingReplace, so -1 marks the rows where it is not used.
  struct TCase {
    const char* name;
    std::function<void(Form&)> act;
    int result;
    int replacementIndex;  // among the suggestions, -1 none
  };
  const std::vector<TCase> cases = {
      {"Esc", [](Form& f) { QTest::keyClick(&f.RplcWithEdt(), Qt::Key_Escape); },
       IUserInterface::kSpellingStop, -1},
      {"Close", [](Form& f) { f.Button(Form::kActClose).click(); }, IUserInterface::kSpellingStop,
       -1},
      {"Ignore", [](Form& f) { f.Button(Form::kActIgnore).click(); }, IUserInterface::kSpellingSkip,
       -1},
      {"Enter", [](Form& f) { QTest::keyClick(&f.RplcWithEdt(), Qt::Key_Return); },
       IUserInterface::kSpellingReplace, 0},
      {"Down, End, Up in the field",
       [](Form& f) {
         // The field passes its arrow keys on to the list. The form opens on row 0, so Down
         // selects row 1.
         QTest::keyClick(&f.RplcWithEdt(), Qt::Key_Down);
         EXPECT_EQ(f.SuggestLstBx().currentRow(), 1);
         // End goes to the last suggestion and Up to the one before it. With five suggestions the
         // rows run 0, 1, 4, 3, and 3 is the 5 - 2 computed below.
         QTest::keyClick(&f.RplcWithEdt(), Qt::Key_End);
         QTest::keyClick(&f.RplcWithEdt(), Qt::Key_Up);
         f.Button(Form::kActChange).click();
       },
       IUserInterface::kSpellingReplace, -2},
      {"double click on the second suggestion",
       [](Form& f) {
         QListWidget& list = f.SuggestLstBx();
         // visualItemRect gives viewport coordinates, so the mouse events go to the viewport and
         // not to the list. A plain click comes first, as with a real mouse.
         const QPoint at = list.visualItemRect(list.item(1)).center();
         QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
       },
       IUserInterface::kSpellingReplace, 1},
  };
  for (const TCase& c : cases) {
    // Each case needs a fresh request, because the form writes its decision into
    // request.replacement.
    TSpellingDialogRequest request = Misspelt(u"wrod");
    // Three suggestions keep index 1 and the last but one within range.
    ASSERT_GE(request.suggestions.size(), 3u);
    EXPECT_EQ(Run(request, c.act), c.result) << c.name;
    if (c.result != IUserInterface::kSpellingReplace) continue;
    // -2: the one before the last.
    const std::size_t index = c.replacementIndex >= 0 ? static_cast<std::size_t>(c.replacementIndex)
                                                      : request.suggestions.size() - 2;
    // The expected word comes from a new check rather than from the request the form has handled.
    TSuggestions again;
    English().CheckWord(u"wrod", false, &again, 1033);
    EXPECT_EQ(request.replacement, again.at(index)) << c.name;
  }
}

TEST_F(SpellcheckFormTest, IgnoreAllAndChangeAllTeachTheSpellchecker) {
  TSpellingDialogRequest ignored = Misspelt(u"thta");
  EXPECT_EQ(Run(ignored, [](Form& f) { f.Button(Form::kActIgnoreAll).click(); }),
            IUserInterface::kSpellingSkip);
  // Ignoring lasts beyond the dialog: the spellchecker itself now accepts the word.
  EXPECT_EQ(English().CheckWord(u"thta", false, nullptr, 1033), kSpellCorrect);
  // A word longer than the field shows is ignored whole.
  const std::u16string longWord = u"Lorem" + std::u16string(70, u'q');
  TSpellingDialogRequest longOne = Misspelt(longWord);
  Run(longOne, [](Form& f) { f.Button(Form::kActIgnoreAll).click(); });
  // The word has 5 + 70 = 75 characters. Had only a shortened form of it been remembered, the full
  // word would still be misspelt.
  EXPECT_EQ(English().CheckWord(longWord, false, nullptr, 1033), kSpellCorrect);

  // Change All: the pair goes to the spellchecker and, while AutoCorrect
  // is told so, to the language's replace list (never an empty one).
  TAutocorrectLangOptions& english = GetAutocorrectManager().LangOptions(1033);
  // `listed` tells whether the pair is expected in the language's AutoCorrect list afterwards.
  struct TChangeAll {
    std::u16string word;
    QString with;
    bool autocorrectAdds;
    bool listed;
  };
  // The first pair is listed because the switch is on, and the second is not because it is off.
  // The third has the switch on but an empty replacement, so it stays out of the list although
  // Change All itself works.
  for (const TChangeAll& c : std::vector<TChangeAll>{{u"teh", "the", true, true},
                                                     {u"wiht", "with", false, false},
                                                     {u"thsi", "", true, false}}) {
    const std::u16string& word = c.word;
    const QString& with = c.with;
    std::uint16_t& flags = GetAutocorrectManager().Switches().flags;
    // Changes this one bit and keeps the other switches as they are.
    flags = c.autocorrectAdds ? (flags | kAcChangeAllAdds) : (flags & ~kAcChangeAllAdds);
    TSpellingDialogRequest request = Misspelt(word);
    EXPECT_EQ(Run(request,
                  [&](Form& f) {
                    f.RplcWithEdt().setText(with);
                    f.Button(Form::kActChangeAll).click();
                  }),
              IUserInterface::kSpellingReplace);
    EXPECT_EQ(request.replacement, with.toStdU16String());
    TSuggestions replacement;
    // From now on a check of the word reports Change All and hands back the replacement as its
    // only suggestion. For the empty replacement that is a list holding one empty string, not an
    // empty list.
    EXPECT_EQ(English().CheckWord(word, false, &replacement, 1033), kSpellChangeAll);
    EXPECT_EQ(replacement, TSuggestions{with.toStdU16String()});
    // A negative index means not found, so it is converted to an unsigned one only after the test
    // below.
    const std::int64_t entry = english.FindReplacement(word);
    EXPECT_EQ(entry >= 0, c.listed) << Utf16ToUtf8(word);
    if (entry >= 0) {
      EXPECT_EQ(english.GetPair(static_cast<std::size_t>(entry)).second, with.toStdU16String());
    }
  }
}

TEST_F(SpellcheckFormTest, AddingOffersToCreateADictionaryFirst) {
  const std::string question =
      "No custom dictionary is currently available for this language (English (United States)). "
      "Would you like to create one?";
  TSpellServices services = SpellServices();
  // Keeps the word-list editor from opening during the test.
  services.editStringList = [](const std::u16string&, const std::u16string&,
                               std::vector<std::u16string>&) { return false; };
  SetSpellServices(services);
  // Declined: nothing made, the dialog stays.
  script->answers = {kResultNo};
  TSpellingDialogRequest request = Misspelt(u"Qulmere");
  EXPECT_EQ(Run(request,
                [](Form& f) {
                  f.Button(Form::kActAddWord).click();
                  EXPECT_TRUE(f.isVisible());
                  // After No the form is still open, so the script has to close it for Exec to
                  // return.
                  QTest::keyClick(&f.RplcWithEdt(), Qt::Key_Escape);
                }),
            IUserInterface::kSpellingStop);
  ASSERT_EQ(script->asked.size(), 1u);
  EXPECT_EQ(script->asked[0].text, question);
  EXPECT_TRUE(English().EditableLexicons().empty());

  // Accepted: a file in the spellcheck folder, listed and selected; the
  // word goes into it and the dialog skips on.
  script->answers = {kResultYes};
  // The same request is run again. With Yes, one click creates the dictionary, adds the word and
  // ends the dialog, so no closing key follows.
  EXPECT_EQ(Run(request,
                [](Form& f) {
                  f.Button(Form::kActAddWord).click();
                  // The click has already decided the result, but the form belongs to the fixture
                  // and its controls can still be read.
                  EXPECT_TRUE(f.LexCmbBx().isEnabled());
                  EXPECT_TRUE(f.Button(Form::kActEditDictionary).isEnabled());
                  EXPECT_EQ(f.LexCmbBx().currentText(), "My Dictionary 1");
                }),
            IUserInterface::kSpellingSkip);
  // The script keeps the questions of both runs: one declined and one accepted.
  EXPECT_EQ(script->asked.size(), 2u);
  ASSERT_EQ(English().EditableLexicons().size(), 1u);
  EXPECT_EQ(English().EditableLexicons()[0].path, folder.Folder() + u"My Dictionary 1.tlx");
  EXPECT_TRUE(std::filesystem::exists(folder.File("My Dictionary 1.tlx")));
  EXPECT_EQ(English().CheckWord(u"Qulmere", false, nullptr, 1033), kSpellCorrect);

  // An empty replacement is asked for; a typed one is added and changes.
  script->answers.clear();
  request = Misspelt(u"Qilmere");
  EXPECT_EQ(Run(request,
                [](Form& f) {
                  // With the field empty the button only shows a message and leaves the form open;
                  // the second press, with a word typed, finishes it.
                  f.RplcWithEdt().clear();
                  f.Button(Form::kActAddReplacement).click();
                  EXPECT_TRUE(f.isVisible());
                  f.RplcWithEdt().setText("Quilmerex");
                  f.Button(Form::kActAddReplacement).click();
                }),
            IUserInterface::kSpellingReplace);
  // One more than before: the dictionary now exists, so the offer to create one does not come
  // again.
  ASSERT_EQ(script->asked.size(), 3u);
  EXPECT_EQ(script->asked[2].text, "Please specify the word you want added to the dictionary.");
  EXPECT_EQ(script->asked[2].kind, TMsgKind::kInformation);
  EXPECT_EQ(request.replacement, u"Quilmerex");
  // It is the replacement that enters the dictionary, not the word from the document.
  EXPECT_EQ(English().CheckWord(u"Quilmerex", false, nullptr, 1033), kSpellCorrect);
}

TEST_F(SpellcheckFormTest, ASingleWordCheckOffersTheWholeDocumentForChangeAll) {
  TSpellingDialogRequest request = Misspelt(u"thta");
  request.singleWord = true;
  // Used in order: No for the first press of Change All, Yes for the second.
  script->answers = {kResultNo, kResultYes};
  EXPECT_EQ(Run(request,
                [](Form& f) {
                  EXPECT_FALSE(f.Button(Form::kActIgnore).isEnabled());
                  f.Button(Form::kActChangeAll).click();  // No: nothing happens
                  EXPECT_TRUE(f.isVisible());
                  f.Button(Form::kActChangeAll).click();
                }),
            IUserInterface::kSpellingStop);
  ASSERT_EQ(script->asked.size(), 2u);
  EXPECT_EQ(script->asked[0].text,
            "This function requires spellchecking of the entire document.\r\rDo you want Quilmere "
            "to start spellchecking the whole document?");
  // The wish to check the whole document travels as a flag on the manager, since the dialog's own
  // result is just a stop.
  EXPECT_TRUE(folder.Manager().flags & kSpellRestartWholeDocument);
  // The accepted question ends the dialog before any Change All pair is stored, so the word is
  // still misspelt.
  EXPECT_EQ(English().CheckWord(u"thta", false, nullptr, 1033), kSpellMisspelt);
}

// The service makes one form for the main window, centred on it with its
// bottom above the status bar, and shows it again for the next word.
TEST_F(SpellcheckFormTest, TheMainWindowOwnsOneFormAboveItsStatusBar) {
  TMainWindow window({});
  window.setGeometry(100, 80, 900, 600);
  window.show();
  TStatusBar& bar = *window.StatusBarWidget();
  // The form is placed by the bar's position on screen, so the bar has to be visible.
  bar.show();
  TQtUserInterface service;
  TSpellingDialogRequest request = Misspelt(u"thta");
  QWidget* first = nullptr;
  for (int run = 0; run < 2; ++run) {
    uitest::TOnModal onModal([&](QWidget& modal) {
      ASSERT_NE(dynamic_cast<Form*>(&modal), nullptr);
      // The first run remembers the form and the second must meet the same object, which shows
      // that it is kept and not built again.
      if (!first) first = &modal;
      EXPECT_EQ(&modal, first);
      QTest::keyClick(&modal, Qt::Key_Escape);
    });
    EXPECT_EQ(service.ExecSpellcheckDialog(request), IUserInterface::kSpellingStop);
  }
  ASSERT_NE(first, nullptr);
  // The service was never given the window; it finds its parent by itself.
  EXPECT_EQ(first->parentWidget(), &window);
  const QRect placed = first->frameGeometry();
  // One pixel of tolerance, because centres of odd and even widths round differently.
  EXPECT_NEAR(placed.center().x(), window.geometry().center().x(), 1);
  // QRect::bottom() is the last row inside the rectangle: a frame at 100 with height 50 has its
  // bottom at 149. Adding 1 gives the first row below it, where the bar must begin.
  EXPECT_EQ(placed.bottom() + 1, bar.mapToGlobal(QPoint(0, 0)).y());
}

// Both forms of the dialog, compared with golden pictures at the scale the
// tests run at (1, and 2 for the second run).
class SpellcheckFormPicturesTest : public SpellcheckFormTest {
 protected:
  // Renders the form as last filled by Show, so Show must come first. The scale suffix is part of
  // the name, giving each scale its own golden picture, and the form is hidden again before the
  // next one is filled.
  void Compare(const QString& name) {
    form.show();
    const QImage image = uitest::RenderedWidget(form);
    const QString full = name + uitest::ScaleSuffix();
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), image,
                                           full.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(image), full);
    form.hide();
  }
};

TEST_F(SpellcheckFormPicturesTest, AMisspeltAndADoubledWord) {
  // Fixed suggestions: the pictures do not follow the dictionary's version.
  TSpellingDialogRequest misspelt;
  misspelt.word = u"thta";
  misspelt.suggestions = {u"that", u"theta", u"Thea", u"than", u"thaw", u"the"};
  misspelt.replacement = u"that";
  misspelt.spellchecker = &English();
  form.Show(misspelt);
  Compare("spelling-misspelt");

  TSpellingDialogRequest doubled;
  doubled.word = u"the the";
  doubled.replacement = u"the";
  doubled.doubled = true;
  doubled.spellchecker = &English();
  form.Show(doubled);
  EXPECT_EQ(form.MisspeltWordLbl().text(), "&Doubled words:");
  // A doubled word comes without suggestions, yet the list offers the replacement instead of the
  // \"(no suggestions)\" placeholder.
  EXPECT_EQ(Listed(form), std::vector<std::string>{"the"});
  Compare("spelling-doubled");
}

}  // namespace
}  // namespace qm
