// Candidate base forms of inflected words ("stopping" -> "stop", "wolves"
// -> "wolf"), which the overused-words tool and word completion use to see
// that two words are forms of the same word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TOverusedWordsLangData;

// Appends the word in lower case and, for English and French, the base
// forms its endings (and, for English, its prefixes) suggest. Candidates of
// fewer than four characters and ones the list holds already are left out.
// `withPrefixes` off skips the English prefixes (word completion groups
// words that share a beginning anyway).
void AddWordForms(std::u16string_view word, std::int32_t language,
                  std::vector<std::u16string>& list, bool withPrefixes = true);

// The two words count as forms of one word: their forms (the language's
// groups, else AddWordForms) meet. `data` holds the language's groups;
// `lexiconSpellings`, when given, the two words as the lexicons spell them:
// words of different letter case classes ("Bill", "bills") are forms only
// when a group joins them.
bool WordsAreForms(std::u16string_view first, std::u16string_view second, std::int32_t language,
                   const TOverusedWordsLangData& data,
                   const std::u16string* firstLexiconSpelling = nullptr,
                   const std::u16string* secondLexiconSpelling = nullptr);
// The same over the program's overused-words data and spellchecker.
bool WordsAreForms(std::u16string_view first, std::u16string_view second, std::int32_t language);

}  // namespace qm
