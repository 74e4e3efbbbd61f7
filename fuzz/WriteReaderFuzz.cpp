// Feeds arbitrary bytes to the Windows Write reader through the open
// routine: whatever the input, reading and the passes after it end (with a
// document or an error) without crashing, hanging or running out of memory.
// Inputs of at least a header's length get the signature words, so that
// mutations reach the reader's offsets and blocks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ReaderFuzzSupport.h"
#include "document/Document.h"
#include "formats/Open.h"
#include "formats/write/WriteReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    qm::InstallWriteReader();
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
  fuzzing::OpenInMemory(qm::kFormatWRI, file);
  return 0;
}
