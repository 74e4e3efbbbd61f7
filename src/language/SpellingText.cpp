// Character and word normalisations of spelling lookups.
#include "language/SpellingText.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "language/LanguageIds.h"
#include "language/SpellServices.h"

namespace qm {

// Brings document text into the form in which spelling lookups compare it: straight quotes, one
// letter case, no contraction endings. The functions work on one UTF-16 unit at a time and, apart
// from the ligature hook, share no state. Letter case rests on LowerChar and UpperChar: a
// character is upper case when lowering changes it, and the word tests, case classes and
// comparisons build on that. NormalizeSpellingWord has to straighten apostrophes before it looks
// for an ending, because the endings are spelt with the straight one.
bool IsApostrophe(char16_t c) {
  return c == u'\'' || c == u'`' || c == 0x00B4 || c == 0x2018 || c == 0x2019;
}

bool IsQuotationMark(char16_t c) {
  return IsApostrophe(c) || c == u'"' || c == 0x00AB || c == 0x00BB || c == 0x201C || c == 0x201D ||
         c == 0x201E;
}

char16_t NormalizeQuoteChar(char16_t c) {
  // Apostrophes are tested first because IsQuotationMark accepts them too and would turn them into
  // a double quote.
  if (IsApostrophe(c)) return u'\'';
  return IsQuotationMark(c) ? u'"' : c;
}

std::u16string NormalizeQuotes(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = NormalizeQuoteChar(c);
  return out;
}

// Surrogates map to themselves: letters outside the basic plane have no
// case in the scripts spellcheckers serve.
char16_t LowerChar(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  const UChar32 lower = u_tolower(c);
  // A mapping outside the basic plane does not fit one char16_t, so the character stays as it was
  // and the text keeps its length.
  return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}

char16_t UpperChar(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  const UChar32 upper = u_toupper(c);
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

bool IsUpperChar(char16_t c) { return LowerChar(c) != c; }
bool IsLowerChar(char16_t c) { return UpperChar(c) != c; }

std::u16string ToLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = LowerChar(c);
  return out;
}

std::u16string ToUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperChar(c);
  return out;
}

std::u16string Capitalized(std::u16string_view text) {
  std::u16string out(text);
  if (!out.empty()) out[0] = UpperChar(out[0]);
  return out;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = LowerChar(a[i]);
    const char16_t y = LowerChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When the common part is equal the shorter text sorts first: "Ab" against "abc" gives -1.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool IsAllLower(std::u16string_view word) {
  return std::none_of(word.begin(), word.end(), IsUpperChar);
}

bool IsAllUpper(std::u16string_view word) {
  return std::none_of(word.begin(), word.end(), IsLowerChar);
}

TCaseClass CaseClassOf(std::u16string_view word) {
  // The order decides for text without letters: "123" and an empty word pass both tests and count
  // as all lower case.
  if (IsAllLower(word)) return kCaseAllLower;
  if (IsAllUpper(word)) return kCaseAllUpper;
  std::size_t start = 0;
  while (start < word.size()) {
    std::size_t end = start;
    while (end < word.size() && word[end] != u' ' && word[end] != u'-' && !IsApostrophe(word[end]))
      ++end;
    const std::u16string_view part = word.substr(start, end - start);
    const auto uppers = std::count_if(part.begin(), part.end(), IsUpperChar);
    const auto lowers = std::count_if(part.begin(), part.end(), IsLowerChar);
    const bool lowerThenUpper = !part.empty() && IsLowerChar(part[0]) &&
                                std::any_of(part.begin() + 1, part.end(), IsUpperChar);
    // Each part is judged alone: "McDonald" has two capitals beside small letters and is
    // irregular, while "O'Neil" splits into "O" and "Neil" and ends as capitalized.
    if (lowerThenUpper || (uppers >= 2 && lowers >= 1)) return kCaseIrregular;
    start = end + 1;
  }
  return kCaseCapitalized;
}

std::size_t ContractionEndingLength(std::u16string_view word, std::int32_t language) {
  const std::int32_t primary = PrimaryLang(language);
  if (primary != kPrimaryEnglish && primary != kPrimaryDutch) return 0;
  for (const std::u16string_view ending : kEnglishEndings) {
    if (primary == kPrimaryDutch && ending != u"'s") continue;
    // An ending as long as the word is passed over, so "'s" alone gives 0 and cutting the ending
    // off leaves at least one character.
    if (ending.size() >= word.size()) continue;
    if (EqualNoCase(word.substr(word.size() - ending.size()), ending)) return ending.size();
  }
  return 0;
}

void NormalizeSpellingWord(std::u16string& word, std::int32_t language, bool dropEndings) {
  for (char16_t& c : word) {
    if (c == kOptionalHyphen) c = u'-';
    if (IsApostrophe(c)) c = u'\'';
  }
  const std::int32_t primary = PrimaryLang(language);
  if (dropEndings && (primary == kPrimaryEnglish || primary == kPrimaryDutch) && word.size() > 2) {
    // A final apostrophe is cut here for Dutch too, which ContractionEndingLength would not
    // report. "dogs'" becomes "dogs", "they'll" becomes "they".
    if (word.back() == u'\'') {
      word.pop_back();
    } else {
      word.resize(word.size() - ContractionEndingLength(word, language));
    }
  }
  const auto& expand = SpellServices().expandLigatures;
  if (expand && (primary == kPrimaryEnglish || primary == kPrimaryFrench)) {
    word = expand(word, language);
  }
}

bool IsParenthesizedEnding(std::u16string_view paragraph, std::size_t start, std::size_t length,
                           std::int32_t language) {
  // Room is needed for "(" and one character before the word and for ")" after it, which also
  // keeps both reads below inside the paragraph. "word(s)" has start 5, length 1 and size 7.
  if (start < 2 || start + length >= paragraph.size()) return false;
  if (paragraph[start - 1] != u'(' || paragraph[start + length] != u')') return false;
  const std::u16string word = ToLower(paragraph.substr(start, length));
  switch (PrimaryLang(language)) {
    case kPrimaryEnglish:
      return word == u"s" || word == u"es";
    case kPrimaryFrench:
      return word == u"e" || word == u"s";
    default:
      return false;
  }
}

}  // namespace qm
