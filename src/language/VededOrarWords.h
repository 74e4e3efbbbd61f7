// The words and phrases Veded Orar completes from, for one spellchecker:
// texts kept sorted without regard to letter case, each with the number of
// times it was typed or added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
  // Adds a text that the list does not hold yet, in its sorted place.
  TVededOrarEntry& Add(std::u16string text, std::int32_t count);
  const std::vector<TVededOrarEntry>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }

 private:
  std::vector<TVededOrarEntry>::iterator LowerBound(std::u16string_view lowered);

  std::vector<TVededOrarEntry> entries_;
};

}  // namespace qm
