// Feeds arbitrary bytes to the Word binary reader through the open routine:
// whatever the input, reading and the passes after it end (with a document
// or an error) without crashing, hanging or running out of memory. An input
// that is a compound file is read as it is; any other is split into the
// "WordDocument" and "1Table" streams (a 32-bit length, then the first
// stream, then the second) and put into a compound file first, so that
// mutations reach the reader rather than the container's checks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ReaderFuzzSupport.h"
#include "document/Document.h"
#include "formats/word/WordReader.h"
#include "formats/Open.h"
#include "platform/base/CompoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    qm::InstallWordReader();
    return true;
  }();
  (void)installed;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string file(input);
  if (!qm::platform::StartsLikeCompoundFile(input)) {
    if (size < 4) return 0;
    const std::size_t split = std::min<std::size_t>(
        size - 4, data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::size_t>(data[3]) << 24);
    const auto built =
        qm::platform::BuildCompoundFile({{"WordDocument", std::string(input.substr(4, split))},
                                         {"1Table", std::string(input.substr(4 + split))}});
    if (!built) return 0;
    file = *built;
  }
  fuzzing::OpenInMemory(qm::kFormatWord, file);
  return 0;
}
