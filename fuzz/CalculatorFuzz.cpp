// Feeds arbitrary text to the Calculate tool's evaluator and formats what it
// accepts; an error must name a part that lies inside the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editing/Calculator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  const qm::TCalcResult result = qm::EvaluateExpression(text, size % 2 == 1);
  if (result.ok) {
    static_cast<void>(qm::FormatCalcResult(result));
  } else if (result.errorStart < 0 || result.errorLength < 0 ||
             static_cast<std::size_t>(result.errorStart + result.errorLength) > text.size()) {
    __builtin_trap();
  }
  return 0;
}
