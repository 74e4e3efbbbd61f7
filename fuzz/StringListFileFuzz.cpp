// Feeds arbitrary bytes to the reader of plain-text word lists: any file
// loads, and the tidied list written back reads again as the same items.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/StringListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::u16string> items = qm::StringListLines(bytes);
  qm::TidyLoadedStringList(items, {});
  std::vector<std::u16string> back = qm::StringListLines(qm::StringListFileBytes(items));
  if (back != items) __builtin_trap();
  return 0;
}
