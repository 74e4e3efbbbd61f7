// The word and phrase frequencies of a document as the overused-words tool
// reads them, kept until the undo history changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// Where a word or phrase occurs: its paragraph and its span there.
struct TWordOccurrence {
  std::int32_t paragraph = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
  bool isNumber = false;
  bool isPhrase = false;
};

struct TWordFrequency {
  std::u16string text;
  std::vector<TWordOccurrence> occurrences;  // by position
  bool isCommon = false;  // a common word of the language, listed whatever its count
  std::int32_t Count() const { return static_cast<std::int32_t>(occurrences.size()); }
};

struct TWordFrequencyList {
  bool built = false;
  std::vector<TWordFrequency> entries;  // letter case ignored, in order
  std::int32_t language = 0;            // the language the list was judged in
  // The undo history the list was made for: the last operation's id and the
  // next one to redo.
  std::uint32_t lastOperationId = 0;
  std::uint32_t nextRedoId = 0;

  // Forgets the list: the next request builds it anew.
  void Invalidate() { *this = TWordFrequencyList{}; }
};

}  // namespace qm
