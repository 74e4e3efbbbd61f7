// Helpers for the HTML tests: pasting bare HTML into a document through the
// open routine, the character format in force at a paragraph's first text,
// and a document written as HTML to memory or to a page file.
#pragma once

#include <string>
#include <string_view>

#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "formats/Dispatch.h"
#include "formats/html/HtmlReader.h"
#include "formats/html/HtmlWriter.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/rtf/RtfTestSupport.h"

namespace qm::testing {

inline void InstallHtml() {
  static const bool installed = [] {
    InstallHtmlReader();
    InstallHtmlWriter();
    return true;
  }();
  (void)installed;
}

// Bare HTML read as if pasted from the desktop's clipboard.
inline TOpened PasteHtml(std::string_view html) {
  InstallHtml();
  static std::string framed;
  framed = FrameBareHtml(html);
  return OpenBytes(framed, kFormatHTML);
}

// The running character format at the first text unit of the paragraph.
inline TFontFormat FormatAtFirstText(const TPar& paragraph) {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.isTag) break;
    if (IsAttrCode(item.code)) format[item.code] = item.value;
  }
  return format;
}

// The document written as HTML into memory (clipboard mode).
inline std::string HtmlInMemory(TDoc& document) {
  InstallHtml();
  TDocSavingOptions options;
  options.target = kTargetMemory;
  options.format = kFormatHTML;
  options.flags = kSaveCopy;
  options.range = WholeDocumentRange(document);
  if (WriteDocument(document, options) != kWriteDone) return {};
  return options.memory;
}

}  // namespace qm::testing
