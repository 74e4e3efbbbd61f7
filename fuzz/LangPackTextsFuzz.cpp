// Feeds arbitrary bytes to the reader of a language pack's table of texts and
// fills every text it yields with arguments of each kind: nothing may crash,
// and a text that does not fit its arguments is refused, never misread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/TextLocalization.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qm::TUiTextReplacements texts = qm::ParseLangPackTexts(bytes);
  const std::array<qm::TFormatArg, 4> arguments = {qm::TFormatArg("text"), qm::TFormatArg(42),
                                                   qm::TFormatArg(2.5), qm::TFormatArg(u"wide")};
  for (const auto& [slot, text] : texts) {
    for (std::size_t count = 0; count <= arguments.size(); ++count) {
      (void)qm::TryFormatText(text, std::span(arguments.data(), count));
    }
  }
  qm::ApplyUiTextReplacements(texts);
  for (const auto& [slot, text] : texts) {
    if (qm::UiText(slot) != text) __builtin_trap();
  }
  qm::RestoreBuiltinUiTexts();
  return 0;
}
