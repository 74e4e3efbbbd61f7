// What the items of the spelling and language menus do. The spelling menu
// offers the word at the caret that the spellcheck manager checked last (its
// text, range, language, spellchecker and suggestions); its items and those
// of the language menus hand their numbers to these routines.
#pragma once

#include <cstdint>

namespace qm {

// Adds the spelling menu's word (a doubled word: both) to the user
// dictionary whose index is the item's number (-1: a new dictionary).
void AddWordToDictionaryItemClick(int dictionary);
// Opens the editor of the user dictionary whose index is the item's number.
void EditDictionaryItemClick(int dictionary);

// The item's number n names the suggestion at index -n - 1. The spelling
// language's AutoCorrect list learns to replace the menu's word by it, and
// the word in the active document is replaced by it now.
void AutoCorrectSuggestionItemClick(int itemNumber);

// The item's number is minus a language: the target's selection (or the
// word at the caret, for an item of the main window's language menu) takes
// that language in one language-change step, and the language heads the
// history of chosen languages. A read-only document is only warned about.
void LanguageItemClick(int itemNumber, bool fromMainMenu);

}  // namespace qm
