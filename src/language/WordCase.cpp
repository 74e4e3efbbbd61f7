/*
 * Judges from a word's capitals whether the way to write it is open, and builds the forms to
 * choose from. The question and the first choice rest on ICU's character properties alone, while
 * the forms go through the locale's case rules. The functions share no state, and those that read
 * text go by code points, so a surrogate pair is not split.
 */
#include "language/WordCase.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "platform/base/Locale.h"

namespace qm {

namespace {

// A blank ends a part here but raises no letter in WordCaseFormsOf, which looks at hyphens and
// apostrophes only: "new york" is capitalised as "New york".
bool IsWordCasePartBreak(char32_t c) {
  return c == u' ' || c == u'\t' || c == 0x00A0 || c == u'\'' || c == 0x2019 || c == u'-' ||
         c == 0x2010 || c == 0x2011;
}

bool IsWordCaseApostrophe(char32_t c) { return c == u'\'' || c == 0x2019; }
bool IsWordCaseHyphen(char32_t c) { return c == u'-' || c == 0x2010 || c == 0x2011; }

// Walks the code points of a UTF-16 text.
template <typename F>
void ForEachCodePoint(std::u16string_view text, F&& visit) {
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U16_NEXT(text.data(), i, length, c);
    visit(static_cast<char32_t>(c), start, i - start);
  }
}

// A part whose capitals make their own pattern: upper and lower case
// letters, and either a lower-case start or more than one capital.
bool IsMixedCasePart(std::u16string_view part) {
  int uppers = 0, lowers = 0;
  bool lowerStart = false, first = true;
  ForEachCodePoint(part, [&](char32_t c, std::int32_t, std::int32_t) {
    const bool upper = u_isUUppercase(static_cast<UChar32>(c));
    const bool lower = u_isULowercase(static_cast<UChar32>(c));
    if (first && lower) lowerStart = true;
    first = false;
    uppers += upper ? 1 : 0;
    lowers += lower ? 1 : 0;
  });
  // "iPhone" passes by its lower-case start and "McDonald" by its two capitals; "Paris" has one
  // capital, in front, and "NATO" no lower case, so neither passes.
  return uppers > 0 && lowers > 0 && (lowerStart || uppers > 1);
}

bool CapitalAfterApostrophe(std::int32_t language) {
  // The low ten bits are the primary language, so 0x0409 and 0x0809 both give 0x09.
  const std::int32_t primary = language & 0x3FF;
  return primary == 0x09 || primary == 0x0C || primary == 0x10;  // English, French, Italian
}

}  // namespace

const std::u16string& TWordCaseForms::Form(TWordCaseChoice choice) const {
  switch (choice) {
    case TWordCaseChoice::kLower:
      return lower;
    case TWordCaseChoice::kUpper:
      return upper;
    case TWordCaseChoice::kCapitalized:
      break;
  }
  return capitalized;
}

bool WordCaseNeedsAsking(std::u16string_view word) {
  std::int32_t characters = 0;
  bool anyUpper = false;
  ForEachCodePoint(word, [&](char32_t c, std::int32_t, std::int32_t) {
    ++characters;
    // Title-case letters such as U+01C5 lack the upper-case property, so they need the second
    // test.
    if (u_isUUppercase(static_cast<UChar32>(c)) || u_istitle(static_cast<UChar32>(c))) {
      anyUpper = true;
    }
  });
  if (characters <= 1 || !anyUpper) return false;
  std::size_t start = 0;
  bool mixed = false;
  ForEachCodePoint(word, [&](char32_t c, std::int32_t at, std::int32_t size) {
    if (!IsWordCasePartBreak(c)) return;
    mixed = mixed || IsMixedCasePart(word.substr(start, static_cast<std::size_t>(at) - start));
    start = static_cast<std::size_t>(at + size);
  });
  // No break follows the last part, so the walk leaves it over; a word without breaks is judged
  // here as a whole.
  mixed = mixed || IsMixedCasePart(word.substr(start));
  return !mixed;
}

TWordCaseForms WordCaseFormsOf(std::u16string_view word, std::int32_t language) {
  const auto locale = static_cast<platform::Lcid>(language);
  TWordCaseForms forms;
  forms.lower = platform::LowerCaseInLocale(locale, word);
  forms.upper = platform::UpperCaseInLocale(locale, word);
  const bool afterApostrophe = CapitalAfterApostrophe(language);
  std::u16string& capital = forms.capitalized;
  bool raiseNext = true;
  ForEachCodePoint(forms.lower, [&](char32_t c, std::int32_t at, std::int32_t size) {
    const std::u16string_view piece =
        std::u16string_view(forms.lower)
            .substr(static_cast<std::size_t>(at), static_cast<std::size_t>(size));
    const bool letter = u_isalpha(static_cast<UChar32>(c));
    // The flag waits for a letter: digits or marks at the start or after a hyphen are copied and
    // the first letter behind them is raised.
    if (raiseNext && letter) {
      capital += platform::UpperCaseInLocale(locale, piece);
      raiseNext = false;
    } else {
      capital += piece;
    }
    if (IsWordCaseHyphen(c) || (afterApostrophe && IsWordCaseApostrophe(c))) raiseNext = true;
  });
  return forms;
}

TWordCaseChoice InitialWordCaseChoice(std::u16string_view word) {
  bool anyLower = false;
  ForEachCodePoint(word, [&](char32_t c, std::int32_t, std::int32_t) {
    if (u_isULowercase(static_cast<UChar32>(c))) anyLower = true;
  });
  // One lower-case letter is enough: "Paris" gives the capitalised form, "NATO" the upper-case
  // one.
  return anyLower ? TWordCaseChoice::kCapitalized : TWordCaseChoice::kUpper;
}

}  // namespace qm
