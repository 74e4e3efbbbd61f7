// What the Overused Words window finds: words repeated within a short
// distance (widened to whole repeated phrases), and the document's word
// frequencies grouped by inflected forms. Free of widgets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/OverusedWords.h"
#include "document/Document.h"

namespace qm {

// The "OverusedWords" "Flags" bits.
inline constexpr std::uint8_t kOverusedInflected = 0x01;
inline constexpr std::uint8_t kOverusedHomophones = 0x02;
inline constexpr std::uint8_t kOverusedSortAlphabetically = 0x04;
inline constexpr std::uint8_t kOverusedUnwantedFirst = 0x08;
inline constexpr std::uint8_t kOverusedGroupForms = 0x10;
inline constexpr std::uint8_t kOverusedNumerals = 0x20;
inline constexpr std::uint8_t kOverusedPhrases = 0x40;

// How words are compared: the language's groups, the option bits, and the
// inflection test (empty: the program's spellchecker-backed one).
struct TWordTests {
  const TOverusedWordsLangData& data;
  std::uint8_t flags = 0;
  std::function<bool(std::u16string_view, std::u16string_view)> areForms;
};

// Equal without regard to case, forms of each other (with the option), or
// homophones of one group (with the option).
bool WordsMatch(const TWordTests& tests, std::u16string_view a, std::u16string_view b);
// The language's words to ignore hold the pair, in either order.
bool IsIgnoredPair(const TOverusedWordsLangData& data, std::u16string_view a,
                   std::u16string_view b);
// Adds the pair to the words to ignore (once).
void AddIgnoredPair(TOverusedWordsLangData& data, std::u16string_view a, std::u16string_view b);
// Only the digits 0 to 9.
bool IsNumeral(std::u16string_view word);

// A word of the document with its place; quotes normalised, straight
// apostrophes at either end cut off.
struct TToolWord {
  TDocRange range;
  std::u16string text;
};
std::vector<TToolWord> WordsOfRange(const TDoc& document, const TDocRange& range);

// Two places that repeat a word or a phrase, with their texts.
struct TRepetition {
  TDocRange first;
  TDocRange second;
  std::u16string firstText;
  std::u16string secondText;
};

// The next (or previous) repetition from `from` within the search range:
// the second occurrence is at most `distance` words after the first; a
// numeral is never reported by itself, an ignored pair not at all, and a
// found pair is widened to the longest phrase both places repeat.
// Words marked as having no language are passed over.
std::optional<TRepetition> FindRepetition(TDoc& document, const TDocPos& from, bool next,
                                          std::int32_t distance, const TWordTests& tests);

// A sentence of at least the asked number of words, counted as the
// document statistics count them.
struct TOverlongSentence {
  TDocRange range;
  std::int32_t words = 0;
};
// The next (or previous) such sentence from the selection or the caret,
// within the search range, passing over paragraphs hidden under folded
// headings.
std::optional<TOverlongSentence> FindOverlongSentence(TDoc& document, bool next,
                                                      std::int32_t size);

// One row of the Frequencies list.
struct TFrequencyItem {
  std::u16string text;  // grouped forms joined with " / "
  std::vector<TWordOccurrence> occurrences;
  bool unwanted = false;
  std::int32_t Count() const { return static_cast<std::int32_t>(occurrences.size()); }
};

// The rows from the document's frequency list under the option bits:
// numerals and phrases only when asked, forms grouped when asked, sorted
// by count (or alphabetically), unwanted items first when asked.
// `addWordForms` derives forms of a word no group holds.
std::vector<TFrequencyItem> BuildFrequencyItems(
    const TWordFrequencyList& list, const TOverusedWordsLangData& data, std::uint8_t flags,
    const std::function<void(std::u16string_view, std::vector<std::u16string>&)>& addWordForms =
        {});

// The list as text for the clipboard: each item, a TAB and its count, the
// lines separated by CR LF.
std::u16string FrequencyListText(const std::vector<TFrequencyItem>& items);

// Marks the form unwanted (or not) in a document's list; a phrase found once
// is only listed while unwanted, so it leaves the list when it stops being.
void MarkUnwanted(TWordFrequencyList& list, std::u16string_view form, bool unwanted);

// An entry of a word-group list: two or more words separated by commas
// (exactly two with `pairOnly`), none of them empty.
bool IsWordGroupEntry(std::u16string_view entry, bool pairOnly);
// Each line trimmed, with no blanks after a comma nor one before it and no
// empty parts; lines left with fewer than two parts are dropped.
void TidyWordGroupLines(std::vector<std::u16string>& lines);

}  // namespace qm
