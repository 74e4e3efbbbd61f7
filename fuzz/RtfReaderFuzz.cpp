// Feeds arbitrary bytes to the RTF reader: whatever the input, reading ends
// (with a document or an error) without crashing, hanging or running out of
// memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qm::TReadRtfResult read = qm::ReadRtfDocument(bytes);
  if (!read.document) __builtin_trap();
  return 0;
}
