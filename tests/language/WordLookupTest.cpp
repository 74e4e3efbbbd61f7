// Word lookup and suggestions over the built-in lexicons: the language
// variants, the case rules, Roman numerals, names, banned words, contraction
// endings, split words and stored misspellings.
#include <gtest/gtest.h>

#include <chrono>

#include "language/SpellTestSupport.h"

namespace qm {
namespace {

using testing::TSpellFolder;

// One row: a word in UTF-8, the result that CheckWord has to give for it in the language, and two
// optional demands on the suggestions, one for the first place and one for any place.
struct TLookupCase {
  const char* word;
  std::int32_t language;
  TSpellResult result;
  const char* firstSuggestion;  // nullptr: not checked
  // Also nullptr when not checked; otherwise the word may stand anywhere in the list.
  const char* amongSuggestions;
};

TEST(WordLookupTest, WordsOfTheBuiltInLexicons) {
  TSpellFolder folder;
  // A word held with a capital passes in all capitals but not in lower case: "Paris" and "PARIS"
  // are correct, "paris" is not. Corrections follow the typed case, so "recieve", "Recieve" and
  // "RECIEVE" lead to "receive", "Receive" and "RECEIVE".
  const TLookupCase cases[] = {
      {"color", 1033, kSpellCorrect, nullptr, nullptr},
      {"color", 2057, kSpellMisspelt, nullptr, "colour"},
      {"colour", 2057, kSpellCorrect, nullptr, nullptr},
      {"colour", 1033, kSpellMisspelt, nullptr, "color"},
      {"house", 1033, kSpellCorrect, nullptr, nullptr},
      {"House", 1033, kSpellCorrect, nullptr, nullptr},
      {"HOUSE", 1033, kSpellCorrect, nullptr, nullptr},
      {"HoUse", 1033, kSpellMisspelt, "House", nullptr},
      {"Paris", 1033, kSpellCorrect, nullptr, nullptr},
      {"PARIS", 1033, kSpellCorrect, nullptr, nullptr},
      {"paris", 1033, kSpellMisspelt, "Paris", nullptr},
      {"PAris", 1033, kSpellMisspelt, "Paris", nullptr},
      {"McDONALD", 1033, kSpellCorrect, nullptr, nullptr},
      {"MCMXCIX", 1033, kSpellCorrect, nullptr, nullptr},
      {"IIII", 1033, kSpellCorrect, nullptr, nullptr},
      {"MMMM", 1033, kSpellMisspelt, nullptr, nullptr},
      {"mcmxcix", 1033, kSpellMisspelt, nullptr, "MCMXCIX"},
      {"&", 1033, kSpellCorrect, nullptr, nullptr},
      {"1,024", 1033, kSpellMisspelt, nullptr, nullptr},
      {"3.14", 1033, kSpellCorrect, nullptr, nullptr},
      {"alot", 1033, kSpellMisspelt, nullptr, "allot"},
      {"Alice'S", 1033, kSpellMisspelt, "Alice's", nullptr},
      {"John'S", 1033, kSpellCorrect, nullptr, nullptr},  // the lexicons also hold "john's"
      {"dog's", 1033, kSpellCorrect, nullptr, nullptr},
      {"dog’s", 1033, kSpellCorrect, nullptr, nullptr},
      {"dgo's", 1033, kSpellMisspelt, "dog's", nullptr},
      {"thankyou", 1033, kSpellMisspelt, nullptr, "thank you"},
      {"antiinflammatory", 1033, kSpellMisspelt, nullptr, "anti-inflammatory"},
      {"recieve", 1033, kSpellMisspelt, "receive", nullptr},
      {"Recieve", 1033, kSpellMisspelt, "Receive", nullptr},
      {"RECIEVE", 1033, kSpellMisspelt, "RECEIVE", nullptr},
      {"teh", 1033, kSpellMisspelt, nullptr, "the"},
      {"end.The", 1033, kSpellMisspelt, nullptr, "end. The"},
      {"why?because", 1033, kSpellMisspelt, nullptr, "why? Because"},
      {"élève", 1036, kSpellCorrect, nullptr, nullptr},
      {"eleve", 1036, kSpellMisspelt, nullptr, "élève"},
  };
  for (const TLookupCase& c : cases) {
    TSpellchecker& spellchecker = folder.Spellchecker(c.language);
    // Made anew for each row, so that the check for an empty list at the end cannot meet
    // suggestions left by an earlier word.
    TSuggestions suggestions;
    const std::u16string word = Utf8ToUtf16(c.word);
    EXPECT_EQ(spellchecker.CheckWord(word, false, &suggestions, c.language), c.result)
        << c.word << " in " << c.language;
    EXPECT_LE(suggestions.size(), kMaxSuggestions) << c.word;
    std::string listed;
    for (const auto& s : suggestions) listed += Utf16ToUtf8(s) + "|";
    if (c.firstSuggestion) {
      // ASSERT leaves the test before suggestions[0] would read from an empty list.
      ASSERT_FALSE(suggestions.empty()) << c.word;
      EXPECT_EQ(Utf16ToUtf8(suggestions[0]), c.firstSuggestion) << c.word << ": " << listed;
    }
    if (c.amongSuggestions) {
      EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), Utf8ToUtf16(c.amongSuggestions)),
                suggestions.end())
          << c.word << ": " << listed;
    }
    if (c.result == kSpellCorrect) {
      EXPECT_TRUE(suggestions.empty()) << c.word;
    }
  }
}

TEST(WordLookupTest, UserDictionariesBanAndAddWords) {
  TSpellFolder folder;
  // A leading minus bans the word, a plain line adds it with the capital it is written with.
  testing::WriteFileBytes(folder.File("Mine.tlx"), "-alright\r\nQuilmere\r\n");
  TSpellchecker& us = folder.Spellchecker(1033);
  TSuggestions suggestions;
  EXPECT_EQ(us.CheckWord(u"alright", false, nullptr, 1033), kSpellCorrect);  // the lexicons hold it
  us.AddLexiconFile(Utf8ToUtf16(folder.File("Mine.tlx").string()), 1);
  EXPECT_EQ(us.CheckWord(u"alright", false, &suggestions, 1033), kSpellMisspelt);
  EXPECT_FALSE(suggestions.empty());
  // The banned word must not come back as a suggestion for itself, although the built-in lexicons
  // hold it.
  EXPECT_EQ(std::find(suggestions.begin(), suggestions.end(), u"alright"), suggestions.end());
  EXPECT_EQ(us.CheckWord(u"Quilmere", false, nullptr, 1033), kSpellCorrect);
  // The entry has a capital, so the lower-case form stays wrong while all capitals pass, as with
  // "Paris" in the table above.
  EXPECT_EQ(us.CheckWord(u"quilmere", false, nullptr, 1033), kSpellMisspelt);
  EXPECT_EQ(us.CheckWord(u"QUILMERE", false, nullptr, 1033), kSpellCorrect);

  EXPECT_EQ(us.CheckWord(u"Zorbl", true, nullptr, 1033), kSpellMisspelt);
  us.IgnoreAll(u"Zorbl");
  EXPECT_EQ(us.CheckWord(u"Zorbl", true, nullptr, 1033), kSpellCorrect);
  us.AddChangeAll(u"Zorbx", u"Zorbl");
  // A change-all pair has a result of its own, and the list then holds its replacement alone: what
  // the check of "alright" left there is gone.
  EXPECT_EQ(us.CheckWord(u"Zorbx", true, &suggestions, 1033), kSpellChangeAll);
  EXPECT_EQ(suggestions, TSuggestions{u"Zorbl"});
}

// Endings and hyphens of hostile length cost time in proportion to their
// length, never a stack of their own depth or a square of it.
TEST(WordLookupTest, LongRunsOfEndingsAndHyphensStayCheap) {
  TSpellFolder folder;
  TSpellchecker& us = folder.Spellchecker(1033);
  std::u16string endings = u"dog";
  // 400 endings of two characters after the three of "dog" make a word of 803.
  for (int i = 0; i < 400; ++i) endings += u"'s";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(us.CheckWord(endings, false, nullptr, 1033), kSpellCorrect);
  TSuggestions suggestions;
  // substr(3) drops "dog", so the same endings follow a misspelt stem, and the search for
  // suggestions is timed as well.
  EXPECT_EQ(us.CheckWord(u"dgo" + endings.substr(3), false, &suggestions, 1033), kSpellMisspelt);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The two calls share the five seconds. A steady clock is not moved by changes of the system
  // time.
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(WordLookupTest, LexiconSpellingFollowsTheLexicons) {
  TSpellFolder folder;
  TSpellchecker& us = folder.Spellchecker(1033);
  EXPECT_EQ(us.GetLexiconSpelling(u"paris"), u"Paris");
  EXPECT_EQ(us.GetLexiconSpelling(u"HOUSE"), u"house");
  // An unknown word comes back as it was given. The two above take the stored case, which may
  // raise a letter or lower them all.
  EXPECT_EQ(us.GetLexiconSpelling(u"Xqzzv"), u"Xqzzv");
}

}  // namespace
}  // namespace qm
