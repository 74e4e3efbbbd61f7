// Feeds arbitrary bytes to the menu definition converter (as a language
// pack's text) and to the reader of the binary form (as data); whatever they
// accept must keep the promises the menu builder relies on.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "resources/MenuDefinitions.h"

namespace {

// Checks a tree and returns its depth.
std::size_t CheckedMenuDepth(const std::vector<qm::TMenuDefItem>& items, bool fromText) {
  std::size_t depth = 0;
  for (const qm::TMenuDefItem& item : items) {
    if (item.caption.size() > qm::kMaxMenuCaptionBytes) __builtin_trap();
    if (fromText && (item.caption.empty() || item.caption.find(';') != std::string_view::npos ||
                     item.caption.find('\n') != std::string_view::npos)) {
      __builtin_trap();
    }
    const std::size_t below = CheckedMenuDepth(item.items, fromText);
    if (below + 1 > depth) depth = below + 1;
  }
  return depth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (CheckedMenuDepth(qm::ReadMenuDefinition(bytes), false) > qm::kMaxMenuDepth) __builtin_trap();
  if (const auto binary = qm::ConvertMenuText(bytes)) {
    const std::vector<qm::TMenuDefItem> tree = qm::ReadMenuDefinition(*binary);
    if (CheckedMenuDepth(tree, true) > qm::kMaxMenuDepth) __builtin_trap();
  }
  return 0;
}
