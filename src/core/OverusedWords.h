// What the overused-words tool knows per language about words that count as
// the same word: inflected forms and homophones (built in or read from the
// spellcheck folder) and the user's own groups, with sorted indexes; and the
// user's part of it as the one binary value the settings file keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// A word with the number of the line (group) it belongs to.
struct TGroupedWord {
  std::u16string word;
  std::int32_t line = 0;
};
// Sorted by word, letter case ignored.
using TWordGroupIndex = std::vector<TGroupedWord>;

// Words compare equal for the overused-words tool when they differ at most
// in letter case.
bool WordsEqualForLang(std::u16string_view a, std::u16string_view b);
void SortWordGroupIndex(TWordGroupIndex& index);

class TOverusedWordsLangData {
 public:
  explicit TOverusedWordsLangData(std::uint32_t languageId) : language(languageId & 0x3FF) {}

  std::uint32_t language;                        // primary language only
  std::vector<std::u16string> inflectionGroups;  // comma-separated forms, one word a line
  TWordGroupIndex inflectionIndex;
  TWordGroupIndex homophoneIndex;  // the groups themselves are not kept
  std::vector<std::u16string> userGroups;
  std::vector<std::u16string> userHomophones;
  TWordGroupIndex userGroupIndex;
  TWordGroupIndex userHomophoneIndex;
  std::vector<std::u16string> pairs;    // word pairs not to report, sorted
  std::vector<std::u16string> further;  // the tool's own list, sorted
  std::u16string builtinPairs;          // the pairs text as built in, to see a change
  // The language's inflection file was looked for and is not there (its
  // spellchecker download brings it).
  bool inflectionFileMissing = false;

  // Indexes the user groups again; a group sharing a word with an earlier
  // one is merged into it. The user homophones are indexed as they are.
  void BuildIndex();
  // a and b share a group of the index; false when either is not in it.
  bool SameGroup(std::u16string_view a, std::u16string_view b, const TWordGroupIndex& index) const;
  // Nothing of the user's to store.
  bool Unchanged() const;
};

// The built-in word pairs English does not report ("a,an", "the,the", ...).
const std::vector<std::u16string>& EnglishBuiltinPairs();

// Appends the words of the user group holding `word`, then those of its
// inflection group; the counts are the result's length minus one after each
// step. When neither added anything, `addWordForms` (the spellchecker's
// suffix rules) is asked instead.
void FindOverusedWordForms(
    const TOverusedWordsLangData& data, std::u16string_view word, int& userForms, int& builtinForms,
    std::vector<std::u16string>& result,
    const std::function<void(std::u16string_view, std::vector<std::u16string>&)>& addWordForms =
        {});

// Groups of a text resource: one group a line, words separated by commas; a
// word starting with a character of code 14 to 31 repeats the first
// (code - 13) characters of the word before it (across lines too). Every
// word goes into the index with its line's number.
void IndexFrontCodedGroups(std::u16string_view text, TWordGroupIndex& index);

// Reads "infl<n>.dat": a 4-byte header, a count of lines each with a 16-bit
// length and Windows-1252 bytes, then a count of index entries each with a
// one-byte length, the word and its 32-bit line. False, with both lists
// empty, for a file that is missing, short or inconsistent.
bool ReadInflectionFile(std::span<const std::uint8_t> bytes, TOverusedWordsLangData& data);

// The per-language data the configuration manager keeps, made on first use
// from the value the settings file held.
class TOverusedWordsStore {
 public:
  // The "CustomData" bytes as read, and the version that wrote them (older
  // files hold the texts in the language's ANSI code page).
  void SetStoredValue(std::vector<std::uint8_t> bytes, std::int32_t writtenByVersion);
  // Where the inflection files live ("infl<n>.dat"); empty: none are read.
  void SetInflectionFolder(std::u16string folder) { folder_ = std::move(folder); }

  TOverusedWordsLangData& ForLanguage(std::uint32_t language);
  bool Parsed() const { return parsed_; }
  // The value to store: unchanged when nothing was asked for, else each
  // language with something of the user's; nullopt when there is nothing.
  std::optional<std::vector<std::uint8_t>> StoredValue() const;

 private:
  void ParseStoredValue();
  void LoadBuiltinData(TOverusedWordsLangData& data) const;

  std::vector<std::uint8_t> raw_;
  std::int32_t rawVersion_ = 0;
  bool parsed_ = false;
  std::u16string folder_;
  std::vector<std::unique_ptr<TOverusedWordsLangData>> languages_;
};

}  // namespace qm
