// Feeds arbitrary bytes to the compressed-lexicon reader. What it accepts
// must keep its promises: every index offset inside the text, every entry
// NUL-terminated, and the loaded lexicon's searches staying in bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "language/Lexicon.h"
#include "language/LexiconCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::lexicon::TZlxReadResult read = qm::lexicon::ReadZlx(bytes);
  if (!read.lexicon) return 0;
  const auto& expanded = *read.lexicon;
  if (expanded.starts.size() != std::size_t{expanded.wordCount} + 1) __builtin_trap();
  if (expanded.starts.back() != expanded.text.size()) __builtin_trap();
  for (std::uint32_t i = 0; i < expanded.wordCount; ++i) {
    if (expanded.starts[i] >= expanded.starts[i + 1]) __builtin_trap();
    if (expanded.text[expanded.starts[i + 1] - 1] != '\0') __builtin_trap();
  }
  const auto lexicon =
      qm::TSpellcheckLexicon::FromExpanded(u"fuzz.zlx", std::move(*read.lexicon), 1252);
  for (std::uint32_t i = 0; i < lexicon->WordCount(); ++i) {
    const std::string_view entry = lexicon->EntryBytes(i);
    const auto [begin, end] = lexicon->EqualRange(entry);
    if (begin > end || end > lexicon->WordCount()) __builtin_trap();
    (void)lexicon->Corrections(i);
  }
  return 0;
}
