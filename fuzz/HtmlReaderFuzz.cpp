// Feeds arbitrary bytes to the HTML reader through the open routine, as a
// paste would: whatever the page, reading ends with a document or an error
// without crashing, hanging or running out of memory. Inputs get the
// clipboard header in front, so that mutations reach the tokenizer and the
// conversion rather than the search for "StartHTML:". The header names a
// source address, and a loader that fetches nothing is installed, so that
// the picture addresses of the page are read against it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ReaderFuzzSupport.h"
#include "formats/Dispatch.h"
#include "formats/html/HtmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    qm::InstallHtmlReader();
    qm::HtmlPictureLoader() = [](std::u16string_view, std::u16string_view) {
      return std::vector<std::uint8_t>();
    };
    return true;
  }();
  (void)installed;
  const std::string page(reinterpret_cast<const char*>(data), size);
  fuzzing::OpenInMemory(qm::kFormatHTML, qm::FrameBareHtml(page, "http://h.example/a/b.html?q"));
  return 0;
}
