// What spelling learns of AutoCorrect once the program's services are
// installed: its exceptions are correct words, its replace list comes first
// among the suggestions, ligatures are checked written out and put back in
// the suggestions, split words get the language's curly quotes beside curly
// ones, and nothing of spelling is written when the settings file is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "core/settings/SettingsFile.h"
#include "core/text/Unicode.h"
#include "editing/EditingTestSupport.h"
#include "language/AutocorrectOptions.h"
#include "language/HunspellSpelling.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "support/TestServices.h"

namespace qm {
namespace {

constexpr std::int32_t kEnglish = 1033;

class AutocorrectSpellingTest : public test::EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    if (!testing::HaveHunspellDictionaries({testing::kHunspellEnglish}))
      GTEST_SKIP() << "needs hunspell-en-us";
    StartSpelling();
  }
  // English spelling over the system's dictionary, under the program's
  // services: the spelling folder makes its own, which the program's replace.
  void StartSpelling() {
    spelling_.reset();
    spelling_ = std::make_unique<testing::THunspellSpelling>(
        std::initializer_list<testing::THunspellLanguage>{testing::kHunspellEnglish});
    testing::InstallTestServices(true);
    SetLineBreaker(&breaker);
  }
  void TearDown() override {
    spelling_.reset();
    EditingFixture::TearDown();
  }

  TSpellchecker& English() { return spelling_->Spellchecker(kEnglish); }
  TAutocorrectLangOptions& EnglishAutocorrect() {
    return GetAutocorrectManager().LangOptions(kEnglish);
  }
  // The word's verdict and its suggestions.
  std::pair<TSpellResult, std::vector<std::string>> Check(std::u16string_view word) {
    TSuggestions suggestions;
    const TSpellResult result = English().CheckWord(word, false, &suggestions, kEnglish);
    std::vector<std::string> texts;
    for (const std::u16string& suggestion : suggestions) texts.push_back(Utf16ToUtf8(suggestion));
    return {result, texts};
  }
  static bool Holds(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
  }

  std::unique_ptr<testing::THunspellSpelling> spelling_;
};

TEST_F(AutocorrectSpellingTest, AutocorrectsListsAndLigaturesReachTheSpellchecker) {
  // A word the user tells AutoCorrect to leave alone is no misspelling
  // once the spellcheckers are reloaded, as the options dialog's OK does.
  EXPECT_EQ(Check(u"Zorblax").first, kSpellMisspelt);
  EnglishAutocorrect().SetOtherExceptions({u"Zorblax"});
  GetSpellcheckManager().ReloadAll();
  EXPECT_EQ(Check(u"Zorblax").first, kSpellCorrect);

  // A pair added to the replace list is offered first for its misspelling.
  EnglishAutocorrect().SetReplacement(u"qzxw", u"kangaroo");
  const auto [replaced, offered] = Check(u"qzxw");
  EXPECT_EQ(replaced, kSpellMisspelt);
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front(), "kangaroo");

  // Ligatures are checked written out, and the suggestions keep them.
  EXPECT_EQ(Check(u"archæology").first, kSpellCorrect);
  const auto [misspelt, ligatured] = Check(u"archæologgy");
  EXPECT_EQ(misspelt, kSpellMisspelt);
  EXPECT_TRUE(Holds(ligatured, "archæology")) << ::testing::PrintToString(ligatured);
}

TEST_F(AutocorrectSpellingTest, AWordRunOnAfterAQuoteIsSplitWithTheQuotesAround) {
  struct TCase {
    const char16_t* paragraph;
    const char* opening;
    const char* closing;
  };
  // AutoCorrect's English quotes where the text near the word has curly
  // ones; straight ones stay straight.
  std::int32_t paragraph = 0;
  for (const TCase& c :
       {TCase{u"\u201CHi,\u201D he said\"hello", "said \u201Chello", "said\u201D hello"},
        TCase{u"\"Hi,\" he said\"hello", "said \"hello", "said\" hello"}}) {
    SCOPED_TRACE(Utf16ToUtf8(c.paragraph));
    P(c.paragraph);
    const std::u16string text = c.paragraph;
    const auto start = static_cast<std::int32_t>(text.find(u"said"));
    GetSpellcheckManager().checkedWord = {
        &doc,
        {MakePos(paragraph, start), MakePos(paragraph, static_cast<std::int32_t>(text.size()))}};
    ++paragraph;
    const auto [result, offered] = Check(text.substr(static_cast<std::size_t>(start)));
    GetSpellcheckManager().checkedWord = {};
    EXPECT_EQ(result, kSpellMisspelt);
    EXPECT_TRUE(Holds(offered, c.opening)) << ::testing::PrintToString(offered);
    EXPECT_TRUE(Holds(offered, c.closing)) << ::testing::PrintToString(offered);
  }
}

TEST_F(AutocorrectSpellingTest, NothingOfSpellingIsWrittenWhenTheSettingsAreNot) {
  struct TCase {
    const char* name;
    bool dontSaveSettings;
    bool driveReleased;
    bool written;
  };
  const TCommandLine saved = CommandLine();
  for (const TCase& c :
       {TCase{"a plain start", false, false, true}, TCase{"started with -dss", true, false, false},
        TCase{"the drive released", false, true, false}}) {
    SCOPED_TRACE(c.name);
    StartSpelling();
    TCommandLine line = saved;
    if (c.dontSaveSettings) line.switches |= 1u << kSwitchDontSaveSettings;
    SetCommandLine(line);
    if (c.driveReleased) TurnSettingsWritingOff();

    ASSERT_TRUE(English().AddToUserDictionary(u"zorblax", -1));
    English().SaveUserDictionaries();
    English().SaveSettings();
    int holding = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(spelling_->Folder().folder.Path())) {
      if (entry.path().extension() != ".tlx") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      holding += bytes.find("zorblax") != std::string::npos;
    }
    EXPECT_EQ(holding, c.written ? 1 : 0);
    EXPECT_EQ(SettingsWritingAllowed(), c.written);
    SetCommandLine(saved);
  }
}

}  // namespace
}  // namespace qm
