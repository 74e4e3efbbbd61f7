// Feeds arbitrary bytes to the word-list reader of user dictionaries: any
// file loads, and what is written back loads again as the same words.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "language/Lexicon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::TSpellcheckLexicon read;
  read.ReadWordListFile(bytes, 1250);
  qm::TSpellcheckLexicon back;
  back.ReadWordListFile(read.WordListFileBytes(), 1250);
  if (back.Words() != read.Words()) __builtin_trap();
  for (const std::u16string& word : read.Words()) {
    const auto [begin, end] = read.WordRange(word);
    if (begin >= end) __builtin_trap();
  }
  return 0;
}
