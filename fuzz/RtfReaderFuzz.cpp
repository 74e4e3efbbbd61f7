// Feeds arbitrary bytes to the RTF reader through the open routine, as the
// program opens an RTF block: whatever the input, reading and the passes
// after it end (with a document or an error) without crashing, hanging or
// running out of memory.
#include <cstddef>
#include <cstdint>

#include "document/Document.h"
#include "formats/Open.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::TDoc document(false);
  qm::TDocOpeningOptions options;
  qm::InitOpeningOptions(options, data, static_cast<std::uint32_t>(size));
  options.mode = qm::kOpenComplete;
  qm::LoadFromFile(document, options);
  return 0;
}
