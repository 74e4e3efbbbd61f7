// Feeds arbitrary bytes to the reader of a language pack's name lists: nothing
// may crash, and a list it accepts holds only ids with non-empty names.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/TextLocalization.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto names = qm::ParseLangPackNameList(bytes);
  if (!names) return 0;
  for (const auto& [id, name] : *names) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') __builtin_trap();
    if (name.find_first_of(";\r\n") != std::string_view::npos) __builtin_trap();
  }
  return 0;
}
