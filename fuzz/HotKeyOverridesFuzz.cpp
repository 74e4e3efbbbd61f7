// Fuzz target: hot-key override buffers and their stored text from a
// settings file; what is read must write back and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/settings/HotKeyOverrides.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  const std::vector<THotKeyOverride> records = ReadHotKeyOverrides(std::span(data, size));
  if (ReadHotKeyOverrides(WriteHotKeyOverrides(records)) != records) std::abort();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<THotKeyOverride> fromText = HotKeyOverridesFromText(text);
  if (HotKeyOverridesFromText(HotKeyOverridesToText(fromText)) != fromText) std::abort();
  return 0;
}
