// Feeds arbitrary bytes to the OpenDocument text reader through the open
// routine: whatever the input, reading and the passes after it end (with a
// document or an error) without crashing, hanging or running out of memory.
// An input that is a ZIP archive is read as it is; any other is split at its
// first zero byte into the content and styles parts of a package built
// around them, so that mutations reach the reader rather than the archive's
// checksums.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ReaderFuzzSupport.h"
#include "core/text/Unicode.h"
#include "core/containers/ZipWriter.h"
#include "document/Document.h"
#include "formats/odt/OdtReader.h"
#include "formats/Open.h"

namespace {

std::string Package(std::string_view input) {
  const std::size_t split = input.find('\0');
  const std::string_view content = input.substr(0, split);
  const std::string_view styles =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  const std::vector<std::pair<std::string, std::string>> members = {
      {"mimetype", "application/vnd.oasis.opendocument.text"},
      {"content.xml", std::string(content)},
      {"styles.xml", std::string(styles)},
      {"Pictures/a.png", fuzzing::PngPictureStub()}};
  return fuzzing::StoredZip(members);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    qm::InstallOdtReader();
    return true;
  }();
  (void)installed;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string file = input.starts_with("PK") ? std::string(input) : Package(input);
  fuzzing::OpenInMemory(qm::kFormatODT, file);
  return 0;
}
