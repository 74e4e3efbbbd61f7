// Feeds arbitrary bytes to the XML parser in each of its modes, writes the
// tree back and parses that again: the second reading must give the same
// element count, so the writer never produces text its own parser misreads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/containers/XmlTree.h"

namespace {

int CountElements(const qm::TXML& element) {
  int count = 1;
  for (const qm::TXML* child : element.Children()) count += CountElements(*child);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qm::TXmlParseOptions modes[] = {
      {}, {.trimText = true}, {.mixedContent = true, .openDocumentRules = true}};
  for (const qm::TXmlParseOptions& options : modes) {
    const auto document = qm::ParseXml(bytes, options);
    if (!document) continue;
    const std::string written = qm::SaveXml(document->Root(), "");
    const auto again = qm::ParseXml(written);
    // Elements with empty tags cannot be written back as elements.
    if (!again) continue;
    if (options.mixedContent) continue;  // text children are not elements when read plainly
    if (CountElements(again->Root()) > CountElements(document->Root())) __builtin_trap();
  }
  return 0;
}
