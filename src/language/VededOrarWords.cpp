// The sorted, case-blind list of Veded Orar texts and their counts.
#include "language/VededOrarWords.h"

#include <algorithm>

#include "language/SpellingText.h"

namespace qm {

std::vector<TVededOrarEntry>::iterator TVededOrarWords::LowerBound(std::u16string_view lowered) {
  return std::lower_bound(entries_.begin(), entries_.end(), lowered,
                          [](const TVededOrarEntry& entry, std::u16string_view key) {
                            return ToLower(entry.text) < key;
                          });
}

TVededOrarEntry* TVededOrarWords::Find(std::u16string_view text) {
  const std::u16string lowered = ToLower(text);
  const auto found = LowerBound(lowered);
  if (found == entries_.end() || ToLower(found->text) != lowered) return nullptr;
  return &*found;
}

TVededOrarEntry& TVededOrarWords::Add(std::u16string text, std::int32_t count) {
  const auto at = LowerBound(ToLower(text));
  return *entries_.insert(at, TVededOrarEntry{std::move(text), count});
}

}  // namespace qm
