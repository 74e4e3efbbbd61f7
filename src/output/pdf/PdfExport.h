// Exporting a document as a PDF file: its pages laid out and painted as
// they look, the fonts embedded as subsets, web and mail links kept, an
// outline of the headings, document information and XMP metadata, and
// optionally a password. The file is replaced only once it is complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Encrypt.h"
#include "formats/FormatResult.h"

namespace qm {

class TDoc;

struct TPdfOptions {
  std::u16string title, subject, author, keywords;
  // One byte a character (the options admit characters below 256 only);
  // empty for no encryption. Wiped when the options end.
  TSecretBytes password;
  bool outline = true;  // bookmarks of the headings
  bool pdfA = false;    // declares PDF/A-3B in the metadata, with an sRGB output intent
};

// Writes the document to the file (UTF-8 path), laid out in page layout at
// the export's zoom with the status bar's progress over the pages; the
// view's mode, zoom, white space and origin are restored afterwards. With
// no font file installed it warns and writes nothing.
TFormatResult ExportToPdf(TDoc& document, const std::string& path, const TPdfOptions& options);

// Whether the bytes are an ICC profile of RGB colours whose header holds
// together (signature, size, colour space), fit for an output intent.
bool IsRgbColorProfile(std::string_view bytes);
// The sRGB profile of the system's colour-profile package; empty when none
// is installed. A PDF/A export without it has no output intent and does
// not claim PDF/A.
std::string SystemSrgbProfile();

// The document information entries and the XMP packet of the options at
// the moment (exposed for tests).
struct TPdfMoment;
std::string PdfInfoEntries(const TPdfOptions& options, const TPdfMoment& moment);
std::string PdfXmpPacket(const TPdfOptions& options, const TPdfMoment& moment);

}  // namespace qm
