// Feeds arbitrary settings text to the reader of AutoCorrect's stored lists
// (additions and removals against the built-in lists, ordinals, spacing
// sets). Whatever it reads must keep its promise: every replace entry is
// found again by the list's own search, and writing the lists back works.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/settings/Settings.h"
#include "language/AutocorrectOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto settings = qm::TIniFile::FromBytes(bytes);
  for (std::int32_t language : {9, 12, 16}) {
    qm::TAutocorrectLangOptions options(language, *settings, 1036);
    for (std::size_t i = 0; i < options.ReplaceList().size(); ++i) {
      const std::int64_t found = options.FindReplacement(options.GetPair(i).first);
      if (found < 0 || options.GetPair(static_cast<std::size_t>(found)).first.size() !=
                           options.GetPair(i).first.size()) {
        __builtin_trap();
      }
    }
    for (const auto& ordinal : options.Ordinals()) (void)options.FindOrdinalSuffix(ordinal);
    (void)options.ApplyLigatures(u"coeur moelle");
    qm::TIniFile written(u"", true);
    options.WriteSection(written);
  }
  return 0;
}
