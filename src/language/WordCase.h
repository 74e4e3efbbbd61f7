// The capitals of a word added to a user dictionary: whether the user must
// be asked how the word may be written, and the three forms offered (all
// lower case, capitalised, all upper case) by the language's case rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

enum class TWordCaseChoice { kLower, kCapitalized, kUpper };

struct TWordCaseForms {
  std::u16string lower;
  // The lower form with its first letter and every letter after a hyphen in
  // upper case; in English, French and Italian also every letter after an
  // apostrophe (O'Neil), elsewhere not (O'neil).
  std::u16string capitalized;
  std::u16string upper;

  const std::u16string& Form(TWordCaseChoice choice) const;
};

// False when the word goes in as it is: one character, no capital at all,
// or a part (between blanks, apostrophes and hyphens) whose capitals are a
// pattern of their own (iPhone, McDonald).
bool WordCaseNeedsAsking(std::u16string_view word);

TWordCaseForms WordCaseFormsOf(std::u16string_view word, std::int32_t language);

// The choice offered first: upper case for a word written entirely in it,
// else the capitalised form.
TWordCaseChoice InitialWordCaseChoice(std::u16string_view word);

}  // namespace qm
