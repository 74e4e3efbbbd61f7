// Saved searches and batches: the stored RTF of searches with formats read
// back as they were, short or damaged stored texts, the names each dialog
// refuses, the description of a search, and a batch run over two documents
// that leaves one undo step in each.
#include "ui/commands/SavedSearches.h"

#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "editing/FormattingWorkers.h"
#include "language/SearchCommands.h"
#include "support/FakeClipboard.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/commands/StrEditDialog.h"

namespace qm::test {
namespace {

// The replace flag follows from the text: a search built with an empty replace text is find-only,
// and stays so even when a test later gives it a replace format or style.
TSavedSearch Search(std::u16string name, std::u16string find, std::u16string replace,
                    std::uint8_t options = 0) {
  TSavedSearch search;
  search.name = std::move(name);
  search.findText = std::move(find);
  search.replaceText = std::move(replace);
  search.replace = !search.replaceText.empty();
  search.options = options;
  return search;
}

// Joins the names in list order with bare commas, so one string comparison checks order, count and
// spelling together. An empty list gives an empty string.
std::string Names(const TSavedSearchList& searches) {
  std::string names;
  for (const TSavedSearch& search : searches) names += (names.empty() ? "" : ",") + Utf16ToUtf8(search.name);
  return names;
}

class SavedSearchesTest : public ::testing::Test {};

TEST_F(SavedSearchesTest, SearchesWithFormatsReadBackAsTheyWereStored) {
  TSavedSearch bold = Search(u"Bold cats", u"cat", u"dog", kSavedExact);
  bold.findFormat.font[kCharBold] = 1;
  TSavedSearch centred = Search(u"centre", u"^p", u"^p", kSavedWildcards | kSavedWholeWords);
  SetAttr(centred.replaceFormat.par, kParAlignment, 1);
  centred.replaceFormat.style = u"Heading 1";
  TSavedSearch named = Search(u"apple", u"x", u"");
  named.replaceFormat.style = u"Quote";  // a style name alone travels as text
  // Deliberately not in name order: reading sorts without regard to case, giving apple, Bold cats,
  // centre. A plain code unit sort would put "Bold cats" first, since "B" (0x42) comes before "a"
  // (0x61).
  const TSavedSearchList stored = {bold, centred, named};

  const std::string rtf = SavedSearchesToRtf(stored);
  EXPECT_EQ(rtf.find('\n'), std::string::npos) << "one line";
  // Only bold, the first search stored, has a find format, and only centred, the second, has
  // replace attributes besides a style name.
  EXPECT_NE(rtf.find("f1;"), std::string::npos);
  EXPECT_NE(rtf.find("r2;"), std::string::npos);
  // Style names end with ";" in the style sheet; the bare letters also occur in the
  // creation time (\hr3 at three o'clock).
  EXPECT_EQ(rtf.find("r3;"), std::string::npos) << "no style for a name alone";
  const TSavedSearchList read = SavedSearchesFromRtf(rtf);
  EXPECT_EQ(Names(read), "apple,Bold cats,centre") << "sorted by name";
  ASSERT_EQ(read.size(), 3u);
  for (const TSavedSearch& original : stored) {
    // Looked up by name because sorting moves the searches: apple goes from index 2 to 0. The
    // check on the index must stop the test before the cast, which would turn a negative index
    // into a huge one.
    const int index = IndexOfSavedSearch(read, original.name);
    ASSERT_GE(index, 0);
    const TSavedSearch& back = read[static_cast<std::size_t>(index)];
    EXPECT_TRUE(back.SameSearch(original)) << Utf16ToUtf8(original.name);
  }
  // An empty list is stored as an empty text, not as an RTF document without paragraphs.
  EXPECT_EQ(SavedSearchesToRtf({}), "");
}

TEST_F(SavedSearchesTest, AShortOrDamagedStoredTextLoadsWhatItCan) {
  // The first digit of a search's first paragraph says how many flags follow, and the name comes
  // after them. In "41000alpha" four flags put the name at index 5; "9abcde" would put it at index
  // 10 of a six-character paragraph, so only alpha, read before it, is kept. "4100" has four
  // characters where its count needs five, and the sound beta after it is not loaded either.
  const struct {
    const char* name;
    std::string rtf;
    std::string names;
  } cases[] = {
      {"one search", "{\\rtf1\\ansi 41000alpha\\par a\\par \\par b\\par x}", "alpha"},
      {"five flags: the name starts one later", "{\\rtf1\\ansi 511110five\\par a\\par \\par b\\par x}",
       "five"},
      {"the name would start past the paragraph's end",
       "{\\rtf1\\ansi 41000alpha\\par a\\par \\par b\\par \\par 9abcde\\par a\\par \\par b\\par x}",
       "alpha"},
      {"a paragraph too short ends the list",
       "{\\rtf1\\ansi 4100\\par a\\par \\par b\\par \\par 41000beta\\par a\\par \\par b\\par x}", ""},
      {"not a multiple of five paragraphs", "{\\rtf1\\ansi 41000alpha\\par a\\par x}", ""},
      {"no RTF at all", "41000alpha", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Names(SavedSearchesFromRtf(c.rtf)), c.names);
  }
  // Picks the five-flag case by its position, so a case added or moved ahead of it changes what is
  // checked here.
  const TSavedSearchList five = SavedSearchesFromRtf(cases[1].rtf);
  // In "511110five" the digits after the count are exact match, whole words, wildcards and
  // replace, all 1, then a fifth flag that sets no option but still moves the name to index 6.
  EXPECT_EQ(five.at(0).options, kSavedExact | kSavedWholeWords | kSavedWildcards);
  EXPECT_TRUE(five.at(0).replace);
}

// The last argument is the index of the entry being renamed, or -1 for a new one. That entry is
// left out of the duplicate check, so "SECOND" passes for index 1 while "second" is refused for
// index 0.
TEST_F(SavedSearchesTest, NamesAreRefusedWithTheDialogsMessages) {
  const TSavedSearchList searches = {Search(u"First", u"a", u""), Search(u"Second", u"b", u"")};
  EXPECT_EQ(SavedSearchNameRefusal(searches, u"a|b", -1), "'|' not allowed.");
  EXPECT_EQ(SavedSearchNameRefusal(searches, u"second", 0),
            "This name is already used by another saved search.");
  EXPECT_EQ(SavedSearchNameRefusal(searches, u"SECOND", 1), "") << "its own name";
  EXPECT_EQ(SavedSearchNameRefusal(searches, u"", -1), "This value cannot be blank.");
  // A batch is one string: its name, then its searches in running order, split by "|". This is why
  // neither kind of name may contain that character.
  const std::vector<std::u16string> batches = {u"Clean|First", u"Tidy|Second|First"};
  EXPECT_EQ(BatchNameRefusal(batches, u"x|y", -1), "'|' not allowed.");
  EXPECT_EQ(BatchNameRefusal(batches, u"tidy", 0),
            "A Batch Find & Replace with this name already exists.");
  EXPECT_EQ(BatchNameRefusal(batches, u"clean", 0), "");
  EXPECT_EQ(BatchItems(batches[1]), (std::vector<std::u16string>{u"Second", u"First"}));
  // BatchLine is the inverse of BatchItems: name and items put together give the stored line
  // again, order included.
  EXPECT_EQ(BatchLine(u"Tidy", {u"Second", u"First"}), batches[1]);
}

TEST_F(SavedSearchesTest, TheDescriptionNamesTextsFormatsAndOptions) {
  TSavedSearch search = Search(u"n", u"cat", u"dog", kSavedWholeWords | kSavedWildcards);
  search.replaceFormat.style = u"Quote";
  // Whole words is set as well but not listed: with wildcards on, the description names only the
  // wildcards.
  EXPECT_EQ(DescribeSearch(search),
            "Find what:\ncat\n\nReplace with:\ndog\n\nApply \"Quote\" style to found text.\n\n"
            "Options: use wildcards.");
  search.options = kSavedWholeWords | kSavedExact;
  search.replaceText.clear();
  search.replaceFormat.style.clear();
  // The replace flag is still true from the "dog" given at the start, yet the replace part is
  // gone: with no replace text, format or style there is nothing to describe.
  EXPECT_EQ(DescribeSearch(search), "Find what:\ncat\n\nOptions: whole words, exact match.");
}

TEST_F(SavedSearchesTest, ABatchRunsOverEachDocumentAsOneUndoStep) {
  TRuleWorld w;
  TRuleWorld other;
  testing::TScriptedUserInterfaceScope ui;
  InstallEditingWorkers();
  // RunBatch receives only names, so the searches themselves must be in the settings before it is
  // called.
  GetConfigMan().Options().general.savedSearches =
      SavedSearchesToRtf({Search(u"cats", u"cat", u"dog"), Search(u"dogs", u"dog", u"wolf")});
  w.Text({u"cat and cat"});
  other.Text({u"a cat"});
  const std::string before = w.Dump();
  const std::string otherBefore = other.Dump();
  TFindReplace search;
  search.findWhat = u"kept";
  const TBatchRun run = RunBatch(search, u"Pets|cats|dogs", {&w.doc, &other.doc});
  EXPECT_EQ(run.missing, u"");
  EXPECT_TRUE(run.completed);
  // "cats" replaces two in the first document and one in the second. "dogs" then finds those same
  // three as "dog", which makes six. Run in the other order, "dogs" would find nothing.
  EXPECT_EQ(run.total, 6);
  ASSERT_FALSE(ui->asked.empty());
  EXPECT_EQ(ui->asked.back().text, "Search complete. Replaced 6 occurrence(s).");
  EXPECT_EQ(PlainText(w.doc, 0), "wolf and wolf");
  EXPECT_EQ(PlainText(other.doc, 0), "a wolf");
  EXPECT_EQ(search.findWhat, u"kept") << "the search being composed comes back";
  // Two searches changed each document, but a single Undo in each must bring back its first state.
  w.doc.Undo();
  other.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
  EXPECT_EQ(other.Dump(), otherBefore);

  // "cats" exists and would find matches, so the unchanged document shows that the names are all
  // looked up before the first search runs. The missing item is counted from 0 after the batch
  // name: cats is 0, birds is 1.
  const TBatchRun missing = RunBatch(search, u"Pets|cats|birds", {&w.doc});
  EXPECT_FALSE(missing.completed);
  EXPECT_EQ(missing.missing, u"birds");
  EXPECT_EQ(missing.missingItem, 1);
  EXPECT_EQ(ui->asked.back().text, "No saved search named \"birds\".");
  EXPECT_EQ(w.Dump(), before) << "nothing ran";
  // The two worlds' boxes are counted together: the first goes before the
  // second checks that none is left.
  w.doc.LayoutState.reset();
}

// Save Search As over a scripted name editor: each name typed in turn until
// one passes the editor's check; the editor is cancelled when none does.
class SaveSearchAsTest : public testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  SaveSearchAsTest() {
    // The editor calls back into this fixture through the captured pointer, so it must not stay
    // installed after the fixture is gone.
    SetStrEditDialog([this](const std::string& caption, std::u16string& value, int,
                            const TStrEditCheck& check) {
      captions.push_back(caption);
      proposed.push_back(value);
      while (!typed.empty()) {
        const std::u16string name = typed.front();
        // A name is used up whether or not it passes, so what is left in typed shows how far the
        // editor got. The value changes only for a name that passes.
        typed.erase(typed.begin());
        if (check(name)) {
          value = name;
          return true;
        }
      }
      return false;
    });
  }
  // Runs before the members are destroyed, so the editor is removed while the lists it writes to
  // still exist.
  ~SaveSearchAsTest() override { SetStrEditDialog({}); }

  // Empties the record as it reads it, so each call returns only the messages shown since the
  // previous one.
  std::vector<std::u16string> Asked() {
    std::vector<std::u16string> texts;
    for (const auto& asked : ui->asked) texts.push_back(Utf8ToUtf16(asked.text));
    ui->asked.clear();
    return texts;
  }

  testing::TScriptedUserInterfaceScope ui;
  std::vector<std::u16string> typed;
  std::vector<std::string> captions;
  // The value the editor held on each opening, recorded before any typed name replaces it.
  std::vector<std::u16string> proposed;
};

TEST_F(SaveSearchAsTest, AskingBeforeSavingTheSameSearchOrUnderATakenName) {
  TFindReplace search;
  search.findWhat = u"cat";
  search.findFormatChecked = true;
  search.findFormat.font[kCharBold] = 1;

  typed = {u"  ", u"a|b", u"  Bold cat "};
  EXPECT_TRUE(SaveCurrentSearchAs(search));
  EXPECT_EQ(captions.back(), "Save Search As...");
  EXPECT_EQ(proposed.back(), u"cat") << "the find text is proposed";
  EXPECT_EQ(Asked(), (std::vector<std::u16string>{u"This value cannot be blank.", u"'|' not allowed."}));
  ASSERT_EQ(SavedSearches().size(), 1u);
  EXPECT_EQ(SavedSearches()[0].name, u"Bold cat") << "trimmed";
  EXPECT_EQ(GetConfigMan().Options().general.savedSearches, SavedSearchesToRtf(SavedSearches()))
      << "stored at once";

  // The same search again: No ends it before a name is asked.
  ui->answers = {kResultNo};
  typed = {u"other"};
  EXPECT_FALSE(SaveCurrentSearchAs(search));
  EXPECT_EQ(Asked(), (std::vector<std::u16string>{
                         u"The current search has already been saved as \"Bold cat\". Save the "
                         u"current search under a new name anyway?"}));
  EXPECT_EQ(typed.size(), 1u) << "no name asked";

  // A taken name in another case: No keeps the editor open, Yes replaces.
  search.findWhat = u"dog";
  // The find text is now "dog", so the question about an already saved search does not come up and
  // both answers go to the question about the taken name.
  ui->answers = {kResultNo, kResultYes};
  typed = {u"BOLD CAT", u"bold cat"};
  EXPECT_TRUE(SaveCurrentSearchAs(search));
  const std::u16string replaceQuestion =
      u"This name is already used by another saved search. Replace that saved search with the "
      u"current search?";
  EXPECT_EQ(Asked(), (std::vector<std::u16string>{replaceQuestion, replaceQuestion}));
  ASSERT_EQ(SavedSearches().size(), 1u);
  // The replaced entry takes the new spelling of the name along with the new search.
  EXPECT_EQ(SavedSearches()[0].name, u"bold cat");
  EXPECT_EQ(SavedSearches()[0].findText, u"dog");
}

TEST_F(SaveSearchAsTest, ThreeSearchesWithFormatsSurviveARestart) {
  TFindReplace search;
  // The assertion inside returns from this lambda only, so after a failed save the test goes on to
  // the next one.
  const auto save = [&](const char16_t* name, const char16_t* find, const char16_t* replace,
                        const auto& withFormats) {
    // Starts from a blank search each time, so formats and options of the previous save do not
    // leak into the next.
    search = TFindReplace();
    search.findWhat = find;
    search.replaceWith = replace;
    search.moreShown = true;
    withFormats(search);
    typed = {name};
    ASSERT_TRUE(SaveCurrentSearchAs(search)) << Utf16ToUtf8(name);
  };
  save(u"Bold", u"cat", u"dog", [](TFindReplace& s) {
    s.findFormatChecked = true;
    s.findFormat.font[kCharBold] = 1;
    s.options.exact = true;
  });
  save(u"Centre headings", u"^p", u"^p", [](TFindReplace& s) {
    s.replaceFormatChecked = true;
    SetAttr(s.replaceFormat.par, kParAlignment, 1);
    s.replaceFormat.style = u"Heading 1";
    s.options.wildcards = true;
  });
  save(u"Italic quotes", u"\"", u"'", [](TFindReplace& s) {
    s.findFormatChecked = true;
    s.findFormat.font[kCharItalic] = 1;
    s.replaceFormatChecked = true;
    s.replaceFormat.font[kCharUnderline] = 1;
    s.options.wholeWords = true;
  });
  // Must be a copy: a reference to the program's list could not be compared with the list loaded
  // after the restart.
  const TSavedSearchList before = SavedSearches();
  TIniFile file(u"unused", true);
  GetConfigMan().Save(file);
  const std::string bytes = file.FileBytes();

  TFreshProgramState restarted;
  // Load takes no argument, so the settings read back from the bytes have to be made current
  // first.
  SetCurrentSettings(TIniFile::FromBytes(bytes));
  GetConfigMan().Load();
  const TSavedSearchList& after = SavedSearches();
  EXPECT_EQ(Names(after), "Bold,Centre headings,Italic quotes");
  ASSERT_EQ(after.size(), before.size());
  // Comparing by index works because both lists are sorted by name.
  for (std::size_t k = 0; k < after.size(); ++k) {
    EXPECT_TRUE(after[k].SameSearch(before[k])) << Utf16ToUtf8(after[k].name);
    EXPECT_EQ(after[k].replace, before[k].replace);
  }
  // Checked against fixed values as well, since a format lost while saving would be missing from
  // both lists and the comparison above would still pass.
  EXPECT_EQ(after[0].findFormat.font[kCharBold], 1);
  EXPECT_EQ(after[2].replaceFormat.font[kCharUnderline], 1);
}

}  // namespace
}  // namespace qm::test
