// Feeds arbitrary bytes to the DOCX reader through the open routine:
// whatever the input, reading and the passes after it end (with a document
// or an error) without crashing, hanging or running out of memory. An input
// that is a ZIP archive is read as it is; any other is split at its zero
// bytes into the document, styles, numbering, footnotes and header parts of
// a package built around them, so that mutations reach the reader rather
// than the archive's checksums.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ReaderFuzzSupport.h"
#include "core/text/Unicode.h"
#include "core/containers/ZipWriter.h"
#include "document/Document.h"
#include "formats/docx/DocxReader.h"
#include "formats/Open.h"

namespace {

constexpr std::string_view kParts[] = {"document", "styles", "numbering", "footnotes", "header1"};

std::string Package(std::string_view input) {
  const std::string prefix = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  const std::string relationships =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::string types = "<Types>";
  std::string rels = "<Relationships>";
  std::vector<std::pair<std::string, std::string>> members;
  std::size_t start = 0;
  for (const std::string_view part : kParts) {
    if (start > input.size()) break;
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string name(part);
    const std::string type = part == "document"  ? "document.main"
                             : part == "header1" ? "header"
                                                 : name;
    types +=
        "<Override PartName=\"/word/" + name + ".xml\" ContentType=\"" + prefix + type + "+xml\"/>";
    if (part != "document") {
      const std::string kind = part == "header1" ? "header" : name;
      rels += "<Relationship Id=\"rId" + name + "\" Type=\"" + relationships + kind +
              "\" Target=\"" + name + ".xml\"/>";
    }
    members.emplace_back("word/" + name + ".xml", std::string(input.substr(start, end - start)));
    start = end + 1;
  }
  rels += "<Relationship Id=\"rId1\" Type=\"" + relationships +
          "image\" Target=\"media/image1.png\"/></Relationships>";
  members.emplace_back("[Content_Types].xml", types + "</Types>");
  members.emplace_back("word/_rels/document.xml.rels", rels);
  members.emplace_back("word/media/image1.png", fuzzing::PngPictureStub());
  return fuzzing::StoredZip(members);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    qm::InstallDocxReader();
    return true;
  }();
  (void)installed;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string file = input.starts_with("PK") ? std::string(input) : Package(input);
  fuzzing::OpenInMemory(qm::kFormatDOCX, file);
  return 0;
}
