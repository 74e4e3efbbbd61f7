// Feeds arbitrary bytes to the reader of a language pack's dialog template
// files; whatever it accepts must keep the promises its callers build on.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/DialogTemplateText.h"
#include "platform/base/Limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = qm::ParseDialogTemplateText(text);
  if (!parsed) return 0;
  if (parsed->width == 0 || parsed->height == 0) __builtin_trap();
  if (parsed->controls.size() < 2 ||
      parsed->controls.size() > qm::limits::kMaxDialogTemplateControls) {
    __builtin_trap();
  }
  for (const qm::TDialogControl& control : parsed->controls) {
    if (control.classAtom < qm::kClassButton || control.classAtom > qm::kClassComboBox) {
      __builtin_trap();
    }
    if (control.text.find('"') != std::string_view::npos) __builtin_trap();
  }
  return 0;
}
