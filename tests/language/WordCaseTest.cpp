// The capitals of a word added to a user dictionary: which words need the
// question, the option chosen first, and the forms offered in a language
// that raises the letter after an apostrophe and in one that does not.
#include "language/WordCase.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/Unicode.h"

namespace qm {
namespace {

constexpr std::int32_t kEnglish = 0x0409;
constexpr std::int32_t kGerman = 0x0407;

TEST(WordCaseTest, CapitalisationTable) {
  const struct {
    std::u16string word;
    std::int32_t language;
    bool asks;
    TWordCaseChoice first;
    const char* lower;
    const char* capitalized;
    const char* upper;
  } rows[] = {
      {u"NASA", kEnglish, true, TWordCaseChoice::kUpper, "nasa", "Nasa", "NASA"},
      {u"NASA", kGerman, true, TWordCaseChoice::kUpper, "nasa", "Nasa", "NASA"},
      {u"Paris", kEnglish, true, TWordCaseChoice::kCapitalized, "paris", "Paris", "PARIS"},
      {u"Paris", kGerman, true, TWordCaseChoice::kCapitalized, "paris", "Paris", "PARIS"},
      {u"iPhone", kEnglish, false, TWordCaseChoice::kCapitalized, "iphone", "Iphone", "IPHONE"},
      {u"iPhone", kGerman, false, TWordCaseChoice::kCapitalized, "iphone", "Iphone", "IPHONE"},
      {u"McDonald", kEnglish, false, TWordCaseChoice::kCapitalized, "mcdonald", "Mcdonald",
       "MCDONALD"},
      {u"McDonald", kGerman, false, TWordCaseChoice::kCapitalized, "mcdonald", "Mcdonald",
       "MCDONALD"},
      {u"O'NEIL", kEnglish, true, TWordCaseChoice::kUpper, "o'neil", "O'Neil", "O'NEIL"},
      {u"O'NEIL", kGerman, true, TWordCaseChoice::kUpper, "o'neil", "O'neil", "O'NEIL"},
      // Hyphens raise the next letter in every language; a German sharp s
      // grows in upper case.
      {u"Jean-PAUL", kGerman, true, TWordCaseChoice::kCapitalized, "jean-paul", "Jean-Paul",
       "JEAN-PAUL"},
      {u"Straße", kGerman, true, TWordCaseChoice::kCapitalized, "straße", "Straße", "STRASSE"},
      {u"A", kEnglish, false, TWordCaseChoice::kUpper, "a", "A", "A"},
      {u"word", kEnglish, false, TWordCaseChoice::kCapitalized, "word", "Word", "WORD"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Utf16ToUtf8(row.word) + " in " + std::to_string(row.language));
    EXPECT_EQ(WordCaseNeedsAsking(row.word), row.asks);
    EXPECT_EQ(InitialWordCaseChoice(row.word), row.first);
    const TWordCaseForms forms = WordCaseFormsOf(row.word, row.language);
    EXPECT_EQ(Utf16ToUtf8(forms.lower), row.lower);
    EXPECT_EQ(Utf16ToUtf8(forms.capitalized), row.capitalized);
    EXPECT_EQ(Utf16ToUtf8(forms.upper), row.upper);
  }
}

}  // namespace
}  // namespace qm
