// The words and phrases Veded Orar completes from, for one spellchecker:
// texts kept sorted without regard to letter case, each with the number of
// times it was typed or added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

struct TVededOrarEntry {
  std::u16string text;
  std::int32_t count = 0;
};

class TVededOrarWords {
 public:
  // The entry whose text equals `text` apart from letter case; null when
  // there is none.
  TVededOrarEntry* Find(std::u16string_view text);
  const TVededOrarEntry* Find(std::u16string_view text) const;
  // The count of `text`, or `absent` when it was never counted.
  std::int32_t CountOf(std::u16string_view text, std::int32_t absent = 0) const;
  // Adds a text that the list does not hold yet, in its sorted place.
  TVededOrarEntry& Add(std::u16string text, std::int32_t count);
  // Counts one more use of `text`; a text not held yet starts at `first`.
  void Count(std::u16string_view text, std::int32_t first);
  // Replaces the entries; they are sorted when they are not in order.
  void Assign(std::vector<TVededOrarEntry> entries);
  void Clear() { entries_.clear(); }
  // The index range of the entries that begin with `prefix`, letter case
  // ignored.
  std::pair<std::size_t, std::size_t> PrefixRange(std::u16string_view prefix) const;
  const std::vector<TVededOrarEntry>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  std::size_t Size() const { return entries_.size(); }

 private:
  std::size_t LowerBound(std::u16string_view lowered) const;

  std::vector<TVededOrarEntry> entries_;
};

}  // namespace qm
