// Feeds arbitrary bytes as a word-completion cache. A cache that decodes
// must write back to one that decodes to the same lists; one that does not
// must be refused without reading or allocating past what its header may say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "language/VededOrarCache.h"

namespace {

std::u16string Latin1(std::string_view bytes) {
  return std::u16string(bytes.begin(), bytes.end());
}

bool SameEntries(const std::vector<qm::TVededOrarEntry>& a, const qm::TVededOrarWords& b) {
  if (a.size() != b.Size()) return false;
  for (const qm::TVededOrarEntry& entry : a) {
    const qm::TVededOrarEntry* found = b.Find(entry.text);
    if (!found) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto contents = qm::DecodeVededOrarCache(bytes, Latin1);
  if (!contents) return 0;
  qm::TVededOrarWords words;
  qm::TVededOrarWords phrases;
  words.Assign(contents->words);
  phrases.Assign(contents->phrases);
  const auto again = qm::DecodeVededOrarCache(qm::EncodeVededOrarCache(words, phrases), Latin1);
  if (!again || !SameEntries(again->words, words) || !SameEntries(again->phrases, phrases))
    std::abort();
  return 0;
}
