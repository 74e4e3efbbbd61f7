// The thesaurus: ".thes" files (one per language, in the spellcheck folder),
// their loader and cache, and what the thesaurus window shows for a word:
// similar entries, the meanings with links to other entries, and the history
// of words shown before. No display: the window draws this content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TThesData {
 public:
  // Reads a ".thes" file; false when it is not valid, the entries read
  // before the fault are then kept (and sorted, so lookups still work).
  bool Load(std::string_view bytes);

  std::size_t Count() const { return entries_.size(); }
  std::u16string_view Word(std::size_t index) const;
  // The entry's meaning lines as they stand in the file.
  std::u16string_view Block(std::size_t index) const;
  // The entry of the word, compared without regard to case; -1 when none.
  std::int64_t Find(std::u16string_view word) const;
  // Entries (in list order) whose word begins with the prefix, without
  // regard to case: [first, last).
  std::pair<std::size_t, std::size_t> PrefixRange(std::u16string_view prefix) const;

 private:
  struct TEntry {
    std::u16string lowered;
    std::size_t wordStart, wordLength, blockStart, blockLength;
  };
  void Sort();

  std::u16string text_;
  std::vector<TEntry> entries_;
};

// Whether a language has a thesaurus, and the path of its file (empty when
// none: no spellchecker serves the language).
bool HasThesaurus(std::int32_t language);
std::u16string GetThesaurusFileName(std::int32_t language);
// The loaded file of the path, cached for the program run; nothing when the
// file is neither cached nor present. A file that is not valid is reported
// and the part read before the fault is used.
const TThesData* CachedThesaurus(const std::u16string& path);

// Offers to download and install the proofing module of a language (its
// spellchecker with the thesaurus). Unset: nothing can be downloaded.
void SetThesaurusDownloadOffer(std::function<void(std::int32_t language)> offer);
// The thesaurus the window shows for a language: a language without one
// gets the warning; a missing file gets the download offer once and a
// second look; nothing when there is still none.
const TThesData* ThesaurusOfLanguage(std::int32_t language);

// A piece of a definitions paragraph: plain, emphasised, or a link to the
// entry named by `link` ("<-- Go back" links to the history).
struct TThesSpan {
  std::u16string text;
  std::u16string link;
  bool emphasis = false;
};
using TThesParagraph = std::vector<TThesSpan>;

inline constexpr std::u16string_view kThesGoBackLink = u"<-- Go back";
inline constexpr std::size_t kMaxSimilarWords = 128;

// The thesaurus window's content: the current word, the history behind
// "back", the similar words and the definitions.
class TThesBrowser {
 public:
  TThesBrowser(const TThesData& data, std::u16string word);

  const std::u16string& CurrentWord() const { return current_; }
  const std::vector<std::u16string>& History() const { return history_; }
  // "Insert" is offered only for a word other than the one given.
  bool CanInsert() const { return current_ != initial_; }
  std::u16string Replacement() const;

  // Entries beginning like the word (then like it without its last one and
  // two characters), up to kMaxSimilarWords; empty: "(No suggestions)".
  std::vector<std::u16string> SimilarWords() const;
  std::vector<TThesParagraph> Definitions() const;

  // A link of the definitions or a word of the list was clicked.
  void Follow(std::u16string_view target);
  // The user typed into the lookup field.
  void Type(std::u16string word);

 private:
  const TThesData& data_;
  std::u16string initial_;
  std::u16string current_;
  std::vector<std::u16string> history_;
};

}  // namespace qm
