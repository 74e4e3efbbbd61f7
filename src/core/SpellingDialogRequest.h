// What a document check shows the Spelling dialog for one word and what the
// dialog hands back.
#pragma once

#include <string>
#include <vector>

namespace qm {

class TSpellchecker;

struct TSpellingDialogRequest {
  // The word from the document; for a doubled word, the doubled text.
  std::u16string word;
  std::vector<std::u16string> suggestions;
  // In: the first suggestion (for a doubled word, the single word), or
  // empty. Out, on kSpellingReplace: the text that replaces the word.
  std::u16string replacement;
  TSpellchecker* spellchecker = nullptr;
  bool doubled = false;
  // The check covers only the word at the caret: Ignore is off, and Change
  // All asks to check the whole document instead.
  bool singleWord = false;
};

}  // namespace qm
