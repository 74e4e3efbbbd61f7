// Feeds arbitrary bytes to the Windows Write reader through the open
// routine: whatever the input, reading and the passes after it end (with a
// document or an error) without crashing, hanging or running out of memory.
// Inputs of at least a header's length get the signature words, so that
// mutations reach the reader's offsets and blocks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/Document.h"
#include "formats/Open.h"
#include "formats/WriReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    qm::InstallWriReader();
    return true;
  }();
  (void)installed;
  std::string file(reinterpret_cast<const char*>(data), size);
  if (file.size() >= 6) {
    file[0] = '\x31';
    file[1] = '\xBE';
    file[4] = '\x00';
    file[5] = '\xAB';
  }
  qm::TDoc document(false);
  qm::TDocOpeningOptions options;
  options.sourceKind = qm::kSourceMemory;
  options.format = qm::kFormatWRI;
  options.block = reinterpret_cast<const std::uint8_t*>(file.data());
  options.blockSize = static_cast<std::uint32_t>(file.size());
  options.mode = qm::kOpenComplete;
  qm::LoadFromFile(document, options);
  return 0;
}
