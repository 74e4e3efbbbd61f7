// The sorted, case-blind list of Veded Orar texts and their counts.
#include "language/VededOrarWords.h"

#include <algorithm>
#include <limits>

#include "language/SpellingText.h"

namespace qm {
namespace {

bool VededOrarTextBefore(const TVededOrarEntry& a, const TVededOrarEntry& b) {
  return ToLower(a.text) < ToLower(b.text);
}

}  // namespace

std::size_t TVededOrarWords::LowerBound(std::u16string_view lowered) const {
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), lowered,
                                      [](const TVededOrarEntry& entry, std::u16string_view key) {
                                        return ToLower(entry.text) < key;
                                      });
  return static_cast<std::size_t>(found - entries_.begin());
}

const TVededOrarEntry* TVededOrarWords::Find(std::u16string_view text) const {
  const std::u16string lowered = ToLower(text);
  const std::size_t at = LowerBound(lowered);
  if (at == entries_.size() || ToLower(entries_[at].text) != lowered) return nullptr;
  return &entries_[at];
}

TVededOrarEntry* TVededOrarWords::Find(std::u16string_view text) {
  return const_cast<TVededOrarEntry*>(std::as_const(*this).Find(text));
}

std::int32_t TVededOrarWords::CountOf(std::u16string_view text, std::int32_t absent) const {
  const TVededOrarEntry* entry = Find(text);
  return entry ? entry->count : absent;
}

TVededOrarEntry& TVededOrarWords::Add(std::u16string text, std::int32_t count) {
  const std::size_t at = LowerBound(ToLower(text));
  return *entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at),
                          TVededOrarEntry{std::move(text), count});
}

void TVededOrarWords::Count(std::u16string_view text, std::int32_t first) {
  if (TVededOrarEntry* entry = Find(text)) {
    // A count stops at its maximum rather than wrapping to a negative one.
    if (entry->count < std::numeric_limits<std::int32_t>::max()) ++entry->count;
    return;
  }
  Add(std::u16string(text), first);
}

void TVededOrarWords::Assign(std::vector<TVededOrarEntry> entries) {
  entries_ = std::move(entries);
  // The stored order is sorted already; a list in another order (another
  // program's case rules, a damaged file) would defeat the binary searches.
  if (!std::is_sorted(entries_.begin(), entries_.end(), VededOrarTextBefore))
    std::stable_sort(entries_.begin(), entries_.end(), VededOrarTextBefore);
}

std::pair<std::size_t, std::size_t> TVededOrarWords::PrefixRange(std::u16string_view prefix) const {
  const std::u16string lowered = ToLower(prefix);
  const std::size_t first = LowerBound(lowered);
  // The entries with the prefix are a run from the lower bound on.
  const auto end = std::partition_point(
      entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end(),
      [&](const TVededOrarEntry& entry) { return ToLower(entry.text).starts_with(lowered); });
  return {first, static_cast<std::size_t>(end - entries_.begin())};
}

}  // namespace qm
