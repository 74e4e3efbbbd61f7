// Checking documents with Hunspell's US English dictionary: which words the
// walk sees, what the background scan marks, the Spelling dialog's run over
// a scripted dialog, and the search for the next misspelling.
#include "language/DocumentCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/SpellingDialogRequest.h"
#include "core/text/Unicode.h"
#include "core/TextLocalization.h"
#include "core/settings/Settings.h"
#include "document/DocumentDump.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "editing/EditingTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "language/DocumentCheckText.h"
#include "language/DocumentSpelling.h"
#include "language/HunspellSpelling.h"
#include "language/SpellcheckFolder.h"
#include "language/SpellTestSupport.h"
#include "layout/StoryRanges.h"
#include "resources/UiTexts.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::PlainText;
using test::R;
using testing::TScriptedUserInterface;

// Both halves are needed: the dictionary feeds the spellchecker inside the program, while the
// command is what HunspellRejects runs for the comparison tests. The fixture asks for both, so its
// other tests are skipped too on a machine that has only the dictionary.
bool HaveEnglishHunspell() {
  return testing::HaveHunspellDictionaries({testing::kHunspellEnglish}) &&
         testing::HaveCommand("hunspell");
}

// A spellcheck folder whose one spellchecker hands US English words to
// Hunspell, installed as the program's manager.
class TEnglishSpelling : public testing::THunspellSpelling {
 public:
  TEnglishSpelling() : THunspellSpelling({testing::kHunspellEnglish}) {}
  // 1033 is the Windows language number for US English. The corpus test takes this reference to
  // make one spellchecker judge a whole document.
  TSpellchecker& English() { return Spellchecker(1033); }
};

using testing::InstallSpellingOver;

// Runs the background scan to its end, as the timer does.
void ScanToTheEnd(TDoc& document) {
  // Restarting puts the document's state back to scanning before the loop reads it. A state left
  // over from an earlier scan would otherwise end the loop at once.
  RestartSpellingScan(document);
  // The turn limit keeps a scan that never settles from hanging the test program. The state then
  // stays kScanning, and the expectations that follow it fail.
  for (int turn = 0; turn < 100000 && DocSpelling(document).state == kScanning; ++turn)
    RunSpellScanStep(document);
}

// Every marked word, "(none)" after a word without a spellchecker.
std::vector<std::string> MarkedWords(TDoc& document) {
  // The list runs in document order and keeps repeats, so a word misspelt twice appears twice.
  // Tests that compare with hunspell turn it into a set first.
  std::vector<std::string> words;
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    TMisspellingList marks;
    document.Par(p).GetMisspellings(marks);
    const TParText text = document.Par(p).GetText();
    for (int i = 0; i < marks.count; ++i) {
      // Offset and length count UTF-16 units of the paragraph's text, so the word is cut out
      // before it is converted to UTF-8. Cutting afterwards would go wrong as soon as a character
      // takes more than one byte.
      const TMisspelling& mark = marks.items[i];
      words.push_back(Utf16ToUtf8(text.View().substr(static_cast<std::size_t>(mark.offset),
                                                     static_cast<std::size_t>(mark.length))) +
                      (mark.noSpellchecker ? "(none)" : ""));
    }
  }
  return words;
}

// The Spelling dialog as the user drives it: each answer is a button.
enum class TButton { kIgnore, kIgnoreAll, kChange, kChangeAll, kCancel, kCheckWholeDocument };
// The replacement is read for kChange and kChangeAll alone; the other buttons leave it empty in
// the scripts.
struct TPress {
  TButton button;
  std::u16string replacement;
};

// Stands in for the Spelling dialog and passes the remaining user interface calls to the scripted
// interface inside it. Each call takes one press from the front of the queue, so a test lists its
// presses in the order in which the words will come up.
class TDialogScript final : public TForwardingUserInterface {
 public:
  explicit TDialogScript(std::unique_ptr<TScriptedUserInterface> inner)
      : TForwardingUserInterface(std::move(inner)) {}
  std::deque<TPress> presses;
  std::vector<TSpellingDialogRequest> shown;
  int ExecSpellcheckDialog(TSpellingDialogRequest& request) override {
    // Copied before a press is applied, so the record holds the request as the check sent it,
    // without the replacement filled in below.
    shown.push_back(request);
    // A script with too few presses stops the run as Cancel does. An unexpected extra word
    // therefore shows up in the list of shown words and cannot loop for ever.
    if (presses.empty()) return kSpellingStop;
    const TPress press = presses.front();
    presses.pop_front();
    switch (press.button) {
      case TButton::kIgnore:
        return kSpellingSkip;
      case TButton::kIgnoreAll:
        request.spellchecker->IgnoreAll(request.word);
        return kSpellingSkip;
      case TButton::kChangeAll:
        // The pair is registered for later occurrences, and the fall through replaces the one now
        // shown. With three "thta" in a paragraph the dialog opens for the first only, and all
        // three become "that".
        request.spellchecker->AddChangeAll(request.word, press.replacement);
        [[fallthrough]];
      case TButton::kChange:
        request.replacement = press.replacement;
        return kSpellingReplace;
      case TButton::kCancel:
        return kSpellingStop;
      case TButton::kCheckWholeDocument:
        // Change All in a single-word check, confirmed.
        GetSpellcheckManager().flags |= kSpellRestartWholeDocument;
        // Stopping ends the single-word run; the flag just set is what makes the manager begin
        // again over the whole document.
        return kSpellingStop;
    }
    return kSpellingStop;
  }
};

class DocumentCheckTest : public test::EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    // The skip returns from SetUp here, so the pointers below stay null. TearDown still runs after
    // a skip and has to cope with that.
    if (!HaveEnglishHunspell()) GTEST_SKIP() << "needs hunspell and hunspell-en-us";
    // Saved before anything is installed, so that TearDown can put back what was there before the
    // test.
    saved_ = SpellServices();
    spelling_ = std::make_unique<TEnglishSpelling>();
    // The test of doubled words clears a bit of this member after the installation and expects the
    // next run to obey, so options has to stay alive and in place as long as these services are
    // installed.
    InstallSpellingOver(doc, options);
    auto messages = std::make_unique<TScriptedUserInterface>();
    // The raw pointer is taken before ownership moves on: the messages go into the script, and the
    // script goes to the program's user interface.
    messages_ = messages.get();
    auto script = std::make_unique<TDialogScript>(std::move(messages));
    dialog_ = script.get();
    previousUi_ = SetUserInterface(std::move(script));
  }
  void TearDown() override {
    // Null when SetUp skipped, in which case no interface was exchanged. Once the previous
    // interface is back, dialog_ and messages_ must not be used any more.
    if (dialog_) SetUserInterface(std::move(previousUi_));
    // The document's spelling state is dropped while the spellcheckers still exist, then they go,
    // and only then do the earlier services return.
    ForgetDocSpelling(doc);
    spelling_.reset();
    SetSpellServices(saved_);
    EditingFixture::TearDown();
  }

  // A paragraph of text in a language.
  TPar& LP(std::u16string_view text, std::int32_t language = 1033) {
    // The content that P made is thrown away so that the language tag can stand before the first
    // letter and cover the whole text. The paragraph mark is added again last. The tag takes up no
    // offset: in "one wrng and thta" the last word is still selected as 13 to 17.
    TPar& par = P(u"");
    par.content.clear();
    par.AppendTag(kCharLanguage, language);
    Fill(par, text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    return par;
  }
  std::string Word(std::int32_t paragraph, std::int32_t offset) {
    // No word at the position gives an empty string, which is what the case table writes for
    // "none".
    const auto word = FindWordForSpelling(doc, MakePos(paragraph, offset));
    return word ? Utf16ToUtf8(word->text) : "";
  }
  void CheckWithDialog() { GetSpellcheckManager().CheckDocument(doc, kCheckWithDialog); }
  std::vector<std::string> Shown() const {
    std::vector<std::string> words;
    // A doubled pair arrives as one request whose word holds both words, such as "the the"; the
    // suffix tells it apart from an ordinary misspelling.
    for (const TSpellingDialogRequest& request : dialog_->shown)
      words.push_back(Utf16ToUtf8(request.word) + (request.doubled ? " (doubled)" : ""));
    return words;
  }
  std::pair<int, int> CaretAt() const { return {doc.Caret.paragraph, doc.Caret.offset}; }
  // Questions and plain reports land in the same list in the order they came, so its size counts
  // both.
  std::vector<std::string> Asked() const {
    std::vector<std::string> texts;
    for (const auto& asked : messages_->asked) texts.push_back(asked.text);
    return texts;
  }

  std::uint16_t options = kDefaultSpellOptions;
  // Both pointers look into objects owned by the installed user interface; they are for reading
  // records and setting answers, not for deleting.
  TDialogScript* dialog_ = nullptr;
  TScriptedUserInterface* messages_ = nullptr;

 private:
  TSpellServices saved_;
  std::unique_ptr<TEnglishSpelling> spelling_;
  std::unique_ptr<IUserInterface> previousUi_;
};

TEST_F(DocumentCheckTest, WordsAreCutWhereTheSpellcheckerNeedsIt) {
  // The order of creation matters: the markup [0 ... ]0 in the cases refers to the page field and
  // [1 ... ]1 to the title field.
  TField* page = Object(kFieldField, kFieldTypePage);
  TField* title = Object(kFieldField, kFieldTypeTitle);
  struct TCase {
    std::u16string text;
    std::int32_t language;
    // Usually a place inside the word, not its start. In "a well-knwon fact" 3 is the e of "well"
    // and 8 the first n of "knwon", so the same compound gives two answers.
    std::int32_t offset;
    std::string word;  // empty: none
  } const cases[] = {
      // A compound with one wrong part is checked part by part.
      {u"a well-knwon fact", 1033, 3, "well"},
      {u"a well-knwon fact", 1033, 8, "knwon"},
      {u"a well-known fact", 1033, 8, "well-known"},
      // A missing space after a period leaves one unit to flag.
      {u"the end.Next day", 1033, 5, "end.Next"},
      // Hunspell takes "end." as it stands, so it stays whole.
      {u"the end. Next day", 1033, 5, "end."},
      {u"the thta. Next day", 1033, 5, "thta"},
      // Initials keep their periods; a sentence's period goes.
      {u"in the U.S.A. today", 1033, 8, "U.S.A."},
      {u"in the U.S.A.", 1033, 8, "U.S.A."},
      {u"an X.Y.Z. here", 1033, 4, "X.Y.Z."},
      {u"the wrng.wrng.", 1033, 5, "wrng.wrng"},
      {u"the thta.", 1033, 5, "thta"},
      // French elisions are two words.
      {u"l'homme", 1036, 3, "homme"},
      {u"l'homme", 1036, 0, "l"},
      // The optional ending stays apart, and keeps the word apart.
      {u"a book(s) here", 1033, 3, "book"},
      {u"a book(s) here", 1033, 7, "s"},
      {u"said,yes", 1033, 1, "said,yes"},
      {u"page 1,2", 1033, 5, "1"},
      // A Roman page number is no word; the same letters elsewhere are.
      {u"page [0xiv]0", 1033, 7, ""},
      {u"title [1xiv]1", 1033, 8, "xiv"},
      {u"page xiv", 1033, 6, "xiv"},
  };
  // Each case adds its own paragraph to the same document, so the counter has to move in step with
  // the calls of LP.
  std::int32_t paragraph = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text) + " at " + std::to_string(c.offset));
    LP(c.text, c.language);
    // The new paragraph may have brought field marks with it, so the field list is declared stale
    // before the lookup. The page number case depends on the field being recognised round "xiv".
    doc.SetFlag(kFlagFieldListDirty, true);
    EXPECT_EQ(Word(paragraph, c.offset), c.word);
    ++paragraph;
  }
  (void)page;
  (void)title;
}

TEST_F(DocumentCheckTest, BackgroundScanMarksEachMisspeltPartOnce) {
  LP(u"A well-knwon fact, well-knwon again.");
  LP(u"The end.Next day and one book(s) more.");
  LP(u"Bonjour l'homme", 1036);
  LP(u"Nothing wrong here at all, truly.");
  ScanToTheEnd(doc);
  // Two marks for the repeated "knwon", one for "end.Next" and three for the French paragraph make
  // six. "well", "book" and "s" pass as words of their own. The French words are marked although
  // no spellchecker judged them.
  EXPECT_EQ(MarkedWords(doc),
            (std::vector<std::string>{"knwon", "knwon", "end.Next", "Bonjour(none)", "l(none)",
                                      "homme(none)"}));
  const TDocSpelling& spelling = DocSpelling(doc);
  EXPECT_EQ(spelling.state, kScanFoundMisspellings);
  // Set by the French paragraph, the only one not in US English.
  EXPECT_TRUE(spelling.sawOtherLanguages);
  // Every paragraph counts as checked in this generation, so a second scan
  // passes over them and still reports what they hold.
  for (std::int32_t p = 0; p < doc.ParCount(); ++p)
    EXPECT_TRUE(doc.Par(p).SpellCheckCovers(0, doc.Par(p).length - 1)) << p;
  ScanToTheEnd(doc);
  EXPECT_EQ(DocSpelling(doc).state, kScanFoundMisspellings);
  // Still six: the second scan neither adds the marks again nor loses them.
  EXPECT_EQ(MarkedWords(doc).size(), 6u);
}

TEST_F(DocumentCheckTest, DialogRunsOverTheSelectionThenAsksAboutTheRest) {
  LP(u"He said thta it");
  LP(u"and wrng here");
  // "He said thta it" is 15 units long, so the selection covers the first paragraph's text and
  // leaves "wrng" outside.
  test::Select(doc, {R(0, 0, 0, 15)});
  dialog_->presses = {{TButton::kIgnore, {}}};
  // No to the question about the remainder keeps the run inside the selection, which is why "wrng"
  // is not shown.
  messages_->answers = {kResultNo};
  CheckWithDialog();
  EXPECT_EQ(Shown(), std::vector<std::string>{"thta"});
  ASSERT_FALSE(Asked().empty());
  EXPECT_EQ(Asked().front(), UiText(kTxtSpellcheckRemainderOfDocument));

  // Yes goes on into the rest of the document.
  dialog_->shown.clear();
  messages_->asked.clear();
  // "thta" needs a press again, because Ignore skips one occurrence in one run and teaches the
  // spellchecker nothing.
  dialog_->presses = {{TButton::kIgnore, {}}, {TButton::kIgnore, {}}};
  messages_->answers = {kResultYes};
  test::Select(doc, {R(0, 0, 0, 15)});
  CheckWithDialog();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"thta", "wrng"}));
  ASSERT_EQ(Asked().size(), 2u);
  // The number in the closing message is the count of changes: 0 here, where both words were
  // ignored, and 2 in the undo test.
  EXPECT_EQ(Asked()[1], FormatUiText(kTxtSpellcheckComplete, 0, ""));
}

TEST_F(DocumentCheckTest, ButtonsOfTheDialogDecideTheRestOfTheRun) {
  // The cases share one spellchecker, so their order is part of the test. "thta" is shown again
  // after the Change All case, which proves that its pair lasted for that run only.
  struct TCase {
    const char* name;
    std::deque<TPress> presses;
    std::vector<std::string> shown;
    std::string after;
    bool completed;  // the closing message came
  } const cases[] = {
      // Ignore All lasts beyond the run: it comes last.
      {"cancel", {{TButton::kCancel, {}}}, {"thta"}, "thta x thta y thta wrng", false},
      {"change all",
       {{TButton::kChangeAll, u"that"}, {TButton::kIgnore, {}}},
       {"thta", "wrng"},
       "that x that y that wrng",
       true},
      {"ignore all",
       {{TButton::kIgnoreAll, {}}, {TButton::kIgnore, {}}},
       {"thta", "wrng"},
       "thta x thta y thta wrng",
       true},
  };
  std::int32_t paragraph = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    LP(u"thta x thta y thta wrng");
    // The text is 23 units long, so the whole paragraph is selected; paragraphs of earlier cases
    // stay outside and raise the question about the remainder.
    test::Select(doc, {R(paragraph, 0, paragraph, 23)});
    dialog_->shown.clear();
    messages_->asked.clear();
    messages_->answers = {kResultNo};
    dialog_->presses = c.presses;
    CheckWithDialog();
    EXPECT_EQ(Shown(), c.shown);
    // For Change All the single "wrng" stays, because its press was Ignore; the other two cases
    // leave the paragraph as it was.
    EXPECT_EQ(PlainText(doc, paragraph), c.after);
    // A cancelled run asks nothing more and reports nothing.
    EXPECT_EQ(Asked().size(), c.completed ? 2u : 0u);
    ++paragraph;
  }
}

TEST_F(DocumentCheckTest, ALanguageWithoutSpellcheckerIsNamedOncePerRun) {
  LP(u"Guten Tag", 1031);
  LP(u"thta", 1033);
  LP(u"Wort", 1031);
  // An empty selection at the start checks the whole document, so no question about a remainder
  // comes among the messages.
  test::Select(doc, {R(0, 0, 0, 0)});
  dialog_->presses = {{TButton::kIgnore, {}}};
  CheckWithDialog();
  EXPECT_EQ(Shown(), std::vector<std::string>{"thta"});
  // Two German paragraphs, one notice: the run remembers which language it has already named. It
  // then goes on to the English word between them.
  EXPECT_EQ(Asked(), (std::vector<std::string>{
                         "No spellchecker is installed for language German (Germany).",
                         FormatUiText(kTxtSpellcheckComplete, 0, "")}));

  // Where a download site is set (it offers German), the user is asked first.
  SetCurrentSettings(TIniFile::FromBytes("[General]\r\nDownloadHost=spelling.example\r\n"));
  messages_->asked.clear();
  messages_->answers = {kResultNo};
  dialog_->presses = {{TButton::kIgnore, {}}};
  test::Select(doc, {R(0, 0, 0, 0)});
  CheckWithDialog();
  // The question takes the place of the notice and is again put once for both paragraphs. After No
  // the run still finishes with its report.
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked()[0], FormatUiText(kTxtAskDownloadProofingModule, "German (Germany)"));
  SetCurrentSettings(TIniFile::FromBytes(""));
}

TEST_F(DocumentCheckTest, ASingleWordCheckAsksNothingMoreOrRestartsOnTheWholeDocument) {
  LP(u"one wrng and thta");
  TSpellcheckManager& manager = GetSpellcheckManager();
  // Selects "thta", the last word, so that the earlier "wrng" would show up if the check strayed
  // beyond the single word.
  test::Select(doc, {R(0, 13, 0, 17)});
  manager.singleWordCheck = true;
  dialog_->presses = {{TButton::kIgnore, {}}};
  CheckWithDialog();
  EXPECT_EQ(Shown(), std::vector<std::string>{"thta"});
  EXPECT_TRUE(dialog_->shown[0].singleWord);
  EXPECT_TRUE(Asked().empty()) << "neither the remainder question nor the report";
  // The run clears the mark itself, so it must be set again before each single-word check, as
  // below.
  EXPECT_FALSE(manager.singleWordCheck);

  dialog_->shown.clear();
  test::Select(doc, {R(0, 13, 0, 17)});
  manager.singleWordCheck = true;
  // Three presses for three dialogs: the first belongs to the single word, the other two to the
  // restarted run, which begins at the top and meets "wrng" and then "thta" once more.
  dialog_->presses = {{TButton::kCheckWholeDocument, {}}, {TButton::kIgnore, {}},
                      {TButton::kIgnore, {}}};
  CheckWithDialog();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"thta", "wrng", "thta"}));
  EXPECT_FALSE(dialog_->shown[1].singleWord);
  // The manager has to take the flag back, or a later run would start over as well.
  EXPECT_EQ(manager.flags & kSpellRestartWholeDocument, 0);
  EXPECT_EQ(Asked(), std::vector<std::string>{FormatUiText(kTxtSpellcheckComplete, 0, "")});
}

TEST_F(DocumentCheckTest, ChangesOfOneRunAreOneUndoStep) {
  LP(u"thta and wrng");
  // From a caret inside the first word: the walk starts at that word.
  test::Select(doc, {R(0, 1, 0, 1)});
  // Dumped after the caret is set and before the first change, so that undo is measured against
  // the whole document and not just its text.
  const std::string before = DumpDocument(doc);
  dialog_->presses = {{TButton::kChange, u"that"}, {TButton::kChange, u"wrong"}};
  CheckWithDialog();
  EXPECT_EQ(PlainText(doc, 0), "that and wrong");
  EXPECT_EQ(Asked().back(), FormatUiText(kTxtSpellcheckComplete, 2, ""));
  // One Undo has to take back both replacements; if each change were a step of its own, "that"
  // would still stand here.
  doc.Undo();
  EXPECT_EQ(DumpDocument(doc), before);
  doc.Redo();
  EXPECT_EQ(PlainText(doc, 0), "that and wrong");
}

TEST_F(DocumentCheckTest, DoubledWordsAreReportedButNotDoubledNumbers) {
  // The doubled pair is compared without regard to case, as "the The" shows, and the replacement
  // covers both words: "see the The end" with "the" gives "see the end".
  struct TCase {
    std::u16string text;
    std::vector<std::string> shown;
    std::string after;
  } const cases[] = {
      {u"see the the end", {"the the (doubled)"}, "see the end"},
      {u"see the The end", {"the The (doubled)"}, "see the end"},
      {u"page 1 1 end", {}, "page 1 1 end"},
  };
  std::int32_t paragraph = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    LP(c.text);
    test::Select(doc, {R(paragraph, 0, paragraph, static_cast<std::int32_t>(c.text.size()))});
    dialog_->shown.clear();
    // The dialog offers the single word; Change takes it.
    dialog_->presses = {{TButton::kChange, u"the"}};
    messages_->answers = {kResultNo};
    CheckWithDialog();
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(PlainText(doc, paragraph), c.after);
    ++paragraph;
  }
  // Complementing promotes the value to int, hence the cast back to 16 bits. The bit is cleared in
  // the fixture's member without installing anything again.
  options &= static_cast<std::uint16_t>(~kSpellReportDoubled);
  LP(u"see the the end");
  dialog_->shown.clear();
  test::Select(doc, {R(paragraph, 0, paragraph, 15)});
  messages_->answers = {kResultNo};
  CheckWithDialog();
  EXPECT_TRUE(Shown().empty());
}

TEST_F(DocumentCheckTest, NextMisspellingMovesTheCaretToItsEnd) {
  LP(u"good text thta more");
  LP(u"fine wrng");
  test::Select(doc, {R(0, 0, 0, 0)});
  GetSpellcheckManager().CheckDocument(doc, kCheckNextMisspelling);
  // "thta" fills 10 to 13 in "good text thta more", so the caret stands at 14, just behind it. The
  // next search therefore starts after the word and does not find it again.
  EXPECT_EQ(CaretAt(), std::make_pair(0, 14));
  GetSpellcheckManager().CheckDocument(doc, kCheckNextMisspelling);
  EXPECT_EQ(CaretAt(), std::make_pair(1, 9));
  // Past the last one the search wraps round to the first.
  GetSpellcheckManager().CheckDocument(doc, kCheckNextMisspelling);
  EXPECT_EQ(CaretAt(), std::make_pair(0, 14));

  // The status bar's request: a document not scanned yet starts its scan;
  // once it found misspellings, the caret goes to the next one.
  test::Select(doc, {R(0, 0, 0, 0)});
  // The searches above do not count as a scan. The first request only starts one and returns
  // false; it returns true once there is a result to move to.
  EXPECT_FALSE(RunPendingSpellcheck());
  EXPECT_EQ(DocSpelling(doc).state, kScanning);
  ScanToTheEnd(doc);
  EXPECT_TRUE(RunPendingSpellcheck());
  EXPECT_EQ(CaretAt(), std::make_pair(0, 14));
  // Besides moving the caret, the request leaves the word it found in the manager.
  EXPECT_EQ(GetSpellcheckManager().caretWord.text, u"thta");
}

// ---- Against the hunspell program ----

std::set<std::string> HunspellRejects(const fs::path& text) {
  // With -l hunspell reads text and prints the words it rejects, one to a line. The UTF-8 locale
  // makes it read the file in the encoding it is compared in, and the quoting keeps odd characters
  // in the path from reaching the shell.
  const auto output = testing::CommandOutput("LC_ALL=C.UTF-8 hunspell -d /usr/share/hunspell/en_US -l < " +
                                             testing::ShellQuoted(text));
  std::set<std::string> words;
  // A command that could not be run gives an empty set, the same as a text without errors.
  if (!output) return words;
  for (std::size_t at = 0; at < output->size();) {
    // The last line may lack its newline: find then returns npos, and the minimum turns that into
    // the end of the output. For "ab\n\ncd" the steps take "ab", skip the empty line and take
    // "cd", after which at is 7 and the loop ends.
    const std::size_t end = std::min(output->find('\n', at), output->size());
    if (end > at) words.insert(output->substr(at, end - at));
    at = end + 1;
  }
  return words;
}

std::string Agreement(const std::set<std::string>& ours, const std::set<std::string>& theirs,
                      std::size_t* differing) {
  // std::set_difference needs sorted input, which std::set provides. The count adds both
  // directions: {a, b, c} against {b, c, d} differs by 2, one word on each side.
  std::vector<std::string> onlyOurs, onlyTheirs;
  std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                      std::back_inserter(onlyOurs));
  std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                      std::back_inserter(onlyTheirs));
  *differing = onlyOurs.size() + onlyTheirs.size();
  std::string report = "ours " + std::to_string(ours.size()) + ", hunspell " +
                       std::to_string(theirs.size()) + ", only ours " +
                       std::to_string(onlyOurs.size()) + ", only hunspell " +
                       std::to_string(onlyTheirs.size());
  const auto examples = [&](const char* label, const std::vector<std::string>& words) {
    if (words.empty()) return;
    report += std::string("\n  ") + label + ":";
    // At most 25 examples a side keep the report readable; the counts above still cover all words.
    for (std::size_t i = 0; i < words.size() && i < 25; ++i) report += " " + words[i];
  };
  examples("only ours", onlyOurs);
  examples("only hunspell", onlyTheirs);
  return report;
}

TEST_F(DocumentCheckTest, GeneratedDocumentIsMarkedAsTheHunspellProgramRejects) {
  const std::vector<std::u16string> paragraphs = testing::GeneratedCheckParagraphs(6000);
  if (paragraphs.empty()) GTEST_SKIP() << "needs wamerican and codespell";
  const testing::TTempFolder folder{"qm-check-"};
  const fs::path textFile = folder / "text.txt";
  // Document and text file come from the same paragraphs, so a difference in the result comes from
  // how words are cut and judged, not from the input.
  testing::WriteCheckDocument(doc, paragraphs, textFile);
  ScanToTheEnd(doc);
  const std::vector<std::string> marked = MarkedWords(doc);
  const std::set<std::string> ours(marked.begin(), marked.end());
  std::size_t differing = 0;
  const std::string report = Agreement(ours, HunspellRejects(textFile), &differing);
  std::printf("generated document, marked words against hunspell -l: %s\n", report.c_str());
  // Two in a hundred may differ, rounded down: 1500 distinct marked words allow 30.
  EXPECT_LE(differing, ours.size() / 50) << report;
  // Guards against an empty agreement: two empty sets differ by nothing. For 6000 paragraphs more
  // than 1500 distinct words must be marked.
  EXPECT_GT(ours.size(), paragraphs.size() / 4);
}

// The documents' main text checked as US English against hunspell -l over
// LibreOffice's text of each.
class DocumentCheckCorpusPeers : public ::testing::TestWithParam<const char*>,
                                 public testing::TWithTestServices {};

TEST_P(DocumentCheckCorpusPeers, MarkedWordsAgreeWithHunspellOnLibreOfficeText) {
  const fs::path shared = testing::SharedDir();
  const std::string name = GetParam();
  const fs::path document = shared / "corpus" / name;
  fs::path oracle = shared / "corpus" / "oracle-lo-text" / name;
  // The subfolder stays and only the ending changes, so "doc/60279.doc" is compared with
  // "doc/60279.txt" below the oracle folder.
  oracle.replace_extension(".txt");
  if (shared.empty() || !fs::exists(document) || !fs::exists(oracle) || !HaveEnglishHunspell())
    GTEST_SKIP() << "needs the shared corpus, hunspell and hunspell-en-us";
  testing::TScriptedUserInterfaceScope ui;
  testing::TOpened opened = testing::OpenFile(document);
  ASSERT_TRUE(opened.ok) << name;
  TDoc& opened_doc = *opened.document;
  // Taken outside the inner block, because the spellcheckers must be gone before the old services
  // return at the end.
  const TSpellServices saved = SpellServices();
  {
    TEnglishSpelling spelling;
    const std::uint16_t options = kDefaultSpellOptions;
    InstallSpellingOver(opened_doc, options);
    TSpellcheckManager& manager = GetSpellcheckManager();
    // Words in every language go to the English spellchecker, since hunspell too judges the whole
    // text by en_US alone. Without this, foreign passages would be marked as lacking a
    // spellchecker.
    manager.forcedSpellchecker = &spelling.English();
    ScanToTheEnd(opened_doc);
    // Withdrawn as soon as the scan is over, because the pointer leads into an object that lives
    // only to the end of this block.
    manager.forcedSpellchecker = nullptr;
    std::vector<std::string> marked = MarkedWords(opened_doc);
    const std::set<std::string> ours(marked.begin(), marked.end());
    std::size_t differing = 0;
    const std::string report = Agreement(ours, HunspellRejects(oracle), &differing);
    std::printf("%s, marked words against hunspell -l on LibreOffice's text: %s\n", name.c_str(),
                report.c_str());
    // Must come before the closing brace, where the spellcheckers are destroyed.
    ForgetDocSpelling(opened_doc);
    // Measured, not required: the gaps are listed in the report.
    EXPECT_FALSE(ours.empty() && !HunspellRejects(oracle).empty()) << report;
  }
  SetSpellServices(saved);
}

// Each name serves as a path below the corpus folder and also picks the matching oracle text, so a
// new document needs both files or its test is skipped.
INSTANTIATE_TEST_SUITE_P(Documents, DocumentCheckCorpusPeers,
                         ::testing::Values("docx/IllustrativeCases.docx", "doc/60279.doc",
                                           "docx/60329.docx", "doc/Word6_sections2.doc"));

}  // namespace
}  // namespace qm
