// Feeds arbitrary text to the roman numeral parser and checks that a parsed
// value written back reads as the same value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::int32_t value = qm::RomanToInt(text, -1);
  if (value > 0 && value <= 3999) {
    if (qm::RomanToInt(qm::IntToRoman(value), -1) != value) __builtin_trap();
  }
  return 0;
}
