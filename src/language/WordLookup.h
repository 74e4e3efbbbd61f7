// The state one lookup shares between its steps: the word, the suggestion
// list with its two leading groups, and the search modes. Private to the
// lookup and suggestion units.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "language/Spellchecker.h"

namespace qm {

// Stands for any letter of a lexicon in a wildcard search.
inline constexpr char16_t kWildcard = 1;

struct TSpellchecker::TLookup {
  std::u16string word;
  std::int32_t language = 0;
  TSuggestions* suggestions = nullptr;
  // Found entries become suggestions (group A; stored corrections group B).
  bool collecting = false;
  // The capitalisation check: a found entry must agree with the word's case.
  bool caseCheck = true;
  // AutoCorrect replacements of the word join group A.
  bool addReplacements = false;
  bool banned = false;
  // Group A: case variants and AutoCorrect replacements, kept first; group
  // B: corrections stored with the word in a lexicon, after group A.
  std::size_t groupA = 0;
  std::size_t groupB = 0;

  void AddToGroupA(std::u16string text) {
    suggestions->insert(suggestions->begin() + static_cast<std::ptrdiff_t>(groupA),
                        std::move(text));
    ++groupA;
  }
  void AddToGroupB(std::u16string text) {
    suggestions->insert(suggestions->begin() + static_cast<std::ptrdiff_t>(groupA + groupB),
                        std::move(text));
    ++groupB;
  }
  void Add(std::u16string text) { suggestions->push_back(std::move(text)); }
};

// With the capitalisation check, a found entry agrees with the text: the
// same, or the text's case is regular and the entry is all lower case or the
// text all upper case.
bool CaseAgrees(std::u16string_view text, std::u16string_view entry);

// Letters of Roman numerals, and the value of one (0 when it is none).
std::int32_t RomanValue(std::u16string_view word);
inline constexpr std::int32_t kMaxRomanWord = 2500;

}  // namespace qm
