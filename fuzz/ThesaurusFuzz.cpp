// Feeds arbitrary bytes to the ".thes" reader and builds the thesaurus
// window's content for each entry it read: every entry must be found again
// and its definitions and similar words built without fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "language/Thesaurus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::TThesData thes;
  (void)thes.Load(bytes);
  for (std::size_t i = 0; i < thes.Count() && i < 64; ++i) {
    const std::u16string word(thes.Word(i));
    if (thes.Find(word) < 0) __builtin_trap();
    qm::TThesBrowser browser(thes, word);
    (void)browser.Definitions();
    (void)browser.SimilarWords();
  }
  return 0;
}
