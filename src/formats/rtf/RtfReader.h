// Reading Rich Text Format into a document: the reader that the open routine
// runs for RTF (and the deciphered body of encrypted documents), and a small
// entry point that reads RTF bytes or a file into a new document without a
// window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"
#include "document/TableRows.h"
#include "formats/FormatResult.h"
#include "formats/OpeningContext.h"

namespace qm {

// Reads the RTF document at the context's read position into the context's
// document. Errors show no message of their own: a damaged file reports
// what broke a rule or a limit and the byte where the reading stopped.
TFormatResult ReadRTF(TDocOpeningContext& context);

// A document read on its own, with what the open routine would apply to it
// afterwards.
struct TReadRtfResult {
  std::unique_ptr<TDoc> document;
  // The rows that the document's row-end tags carry (the document has no
  // row list of its own yet).
  std::vector<std::unique_ptr<TTableRow>> tableRows;
  TReadDocSettings settings;
  std::int32_t caretPar = 0;
  std::int32_t caretOffset = 0;
  std::int32_t formatToAdopt = 0;
  bool stylesFlag = true;
  bool ok = false;
};

// Reads RTF into a new document without a window (it keeps no undo history);
// the stories read are handed over, and a document without styles gets the
// default ones.
TReadRtfResult ReadRtfDocument(std::string_view bytes, std::uint8_t loadTarget = 0);
TReadRtfResult ReadRtfFile(const std::u16string& path);

}  // namespace qm
