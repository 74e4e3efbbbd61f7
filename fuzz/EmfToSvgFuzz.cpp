// Feeds arbitrary bytes to the EMF-to-SVG converter: any file converts or
// is refused, and what comes out stays within the cap.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/base/Limits.h"
#include "platform/base/MetafileSvg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto svg = qm::platform::EnhancedMetafileToSvg(bytes);
  if (svg && svg->size() > qm::limits::kMaxMetafileSvgBytes) __builtin_trap();
  return 0;
}
