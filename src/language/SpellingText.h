// The character and word normalisations applied before every spelling
// lookup: apostrophes and quotation marks, letter case and its classes, and
// the contraction endings that user dictionaries leave out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// Character 12 in document text stands for an optional hyphen.
inline constexpr char16_t kOptionalHyphen = 12;

// U+0027, U+0060, U+00B4, U+2018, U+2019.
bool IsApostrophe(char16_t c);
// The apostrophes and U+0022, U+00AB, U+00BB, U+201C, U+201D, U+201E.
bool IsQuotationMark(char16_t c);
// An apostrophe gives ', another quotation mark ", anything else stays.
char16_t NormalizeQuoteChar(char16_t c);
std::u16string NormalizeQuotes(std::u16string_view text);

// ---- Letter case (Unicode simple case mapping) ----

char16_t LowerChar(char16_t c);
char16_t UpperChar(char16_t c);
// A character that lowering changes, or one that uppering changes.
bool IsUpperChar(char16_t c);
bool IsLowerChar(char16_t c);
std::u16string ToLower(std::u16string_view text);
std::u16string ToUpper(std::u16string_view text);
// The first character in upper case, the rest as it is.
std::u16string Capitalized(std::u16string_view text);
// Compares by lowered characters, then exactly.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// No character changes when lowered (so words without letters count too).
bool IsAllLower(std::u16string_view word);
// No character changes when uppered.
bool IsAllUpper(std::u16string_view word);

enum TCaseClass : int {
  kCaseAllLower = 0,
  kCaseCapitalized = 1,  // some part (split at space, apostrophe, hyphen) is "Word"
  kCaseIrregular = 2,    // some part is "wOrd" or "WOrd"
  kCaseAllUpper = 3,
};
TCaseClass CaseClassOf(std::u16string_view word);

// ---- Words ----

// The contraction endings tried for English, in order; Dutch uses only "'s".
inline constexpr std::u16string_view kEnglishEndings[] = {u"'",   u"'d", u"'ll",
                                                          u"'re", u"'s", u"'ve"};

// The length of the first contraction ending of the language (English or
// Dutch) that is shorter than the word and ends it, letter case ignored; 0
// when none does or the language has none.
std::size_t ContractionEndingLength(std::u16string_view word, std::int32_t language);

// Character 12 becomes '-' and every apostrophe '; with `dropEndings`, an
// English or Dutch word longer than two characters loses a final ' or else
// its contraction ending. Ligatures are expanded for English and French
// through the installed hook.
void NormalizeSpellingWord(std::u16string& word, std::int32_t language, bool dropEndings);

// The word (at `start`, `length` in the paragraph's text) stands directly
// between "(" and ")" right after other text, and is "s" or "es" (English)
// or "e" or "s" (French), in any case.
bool IsParenthesizedEnding(std::u16string_view paragraph, std::size_t start, std::size_t length,
                           std::int32_t language);

}  // namespace qm
