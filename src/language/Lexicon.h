// One lexicon a spellchecker searches, loaded: a compressed lexicon expanded
// into one text block with a pointer index, an editable word list (a user
// dictionary or another plain list), or the placeholder that stands for the
// Hunspell engine's dictionary.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/LexiconCodec.h"

namespace qm {

class TSpellcheckLexicon {
 public:
  enum class TKind { kCompressed, kWordList, kEnginePlaceholder };

  // An editable word list, empty, for `path` (empty: in memory only).
  explicit TSpellcheckLexicon(std::u16string path = {});
  // A compressed lexicon whose entries are in `codePage`.
  static std::unique_ptr<TSpellcheckLexicon> FromExpanded(std::u16string path,
                                                          lexicon::TExpandedLexicon expanded,
                                                          int codePage);
  static std::unique_ptr<TSpellcheckLexicon> EnginePlaceholder(std::u16string path);

  TKind Kind() const { return kind_; }
  bool Editable() const { return kind_ == TKind::kWordList; }
  const std::u16string& Path() const { return path_; }
  // The longest entry in characters: no longer text can be found here.
  std::size_t LongestEntry() const { return longest_; }

  // ---- Compressed lexicons ----
  std::uint32_t WordCount() const { return expanded_.wordCount; }
  // The entry's word in the lexicon's code page, and whether it is a stored
  // misspelling (a word followed by its corrections).
  std::string_view EntryBytes(std::uint32_t index) const;
  bool IsStoredMisspelling(std::uint32_t index) const;
  std::vector<std::u16string> Corrections(std::uint32_t index) const;
  std::u16string EntryText(std::uint32_t index) const;
  // The index range of the entries equal to `key` without regard to case
  // (Windows-1252 rules): a range of the key's first letter, then a binary
  // search. Empty text finds nothing.
  std::pair<std::uint32_t, std::uint32_t> EqualRange(std::string_view key) const;
  // The text in the lexicon's code page; empty when a character has no byte
  // there.
  std::optional<std::string> Encode(std::u16string_view text) const;
  int CodePage() const { return codePage_; }

  // ---- Word lists ----
  // Entries sorted without regard to case; exact duplicates are dropped.
  const std::vector<std::u16string>& Words() const { return words_; }
  std::pair<std::size_t, std::size_t> WordRange(std::u16string_view word) const;
  bool ContainsExactly(std::u16string_view word) const;
  // Adds a word (true when it was new) and its characters to the alphabet;
  // with `value`, the entry carries it (a replacement).
  bool AddWord(std::u16string_view word, std::u16string value = {});
  bool RemoveWord(std::u16string_view word);
  void SetWords(std::vector<std::u16string> words);
  void Clear();
  // The value stored with entry `index`.
  const std::u16string& Value(std::size_t index) const { return values_[index]; }

  // ---- Both kinds ----
  // Every character the entries use, lowered and without repeats: the
  // letters that a wildcard stands for.
  const std::u16string& WildcardLetters() const { return letters_; }

  // ---- Files of word lists ----
  // Reads a word-list file: UTF-8 with a byte-order mark or valid UTF-8,
  // else 8-bit text in `codePage`; lines end with CR, LF or CR LF. Comment
  // lines (empty, "#", ";") are dropped and make the lexicon modified.
  void ReadWordListFile(std::string_view bytes, int codePage);
  // The sorted entries as UTF-8 joined by CR LF, with a byte-order mark only
  // when some entry is not ASCII.
  std::string WordListFileBytes() const;
  // Writes an editable, modified lexicon to its path and clears the flag;
  // nothing while writing is not allowed. A failed write is ignored.
  void SaveIfModified(bool writingAllowed);

  bool modified = false;
  int holders = 0;

 private:
  void AddLetters(std::u16string_view word);
  void BuildCompressedIndex();

  TKind kind_ = TKind::kWordList;
  std::u16string path_;
  std::size_t longest_ = 0;
  std::u16string letters_;
  // Compressed.
  lexicon::TExpandedLexicon expanded_;
  int codePage_ = 1252;
  std::array<std::uint32_t, 224> first_{};
  std::array<std::uint32_t, 224> last_{};
  // Word lists.
  std::vector<std::u16string> words_;
  std::vector<std::u16string> values_;
};

// No entry begins with this byte.
inline constexpr std::uint32_t kNoEntry = 0x80000000u;

}  // namespace qm
