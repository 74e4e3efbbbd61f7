/*
 * Turns text, times and raw bytes into the spellings a PDF file and its XMP packet use. PdfNow
 * takes the moment once, so that PdfDate and XmpDate can write the same time in both notations,
 * sharing Zone for the offset.
 */
#include "output/pdf/PdfStrings.h"

#include <cstdio>
#include <cstdlib>

namespace qm {
namespace {

// Where PDFDocEncoding and Latin-1 disagree below 256: PDFDocEncoding puts
// accents and typographic marks at 0x18..0x1F and 0x7F..0xA0 and leaves 0xAD
// undefined, so a no-break space written as one byte reads as the euro sign.
bool ReadsDifferentlyInDocEncoding(char16_t c) {
  return (c >= 0x18 && c <= 0x1F) || (c >= 0x7F && c <= 0xA0) || c == 0xAD;
}

// Splits the magnitude, so the sign appears once: -210 minutes gives -03:30 with the XMP
// separators and -03'30' with the PDF ones.
std::string Zone(std::int32_t offsetMinutes, const char* separator, const char* end) {
  if (offsetMinutes == 0) return "Z";
  const std::int32_t magnitude = std::abs(offsetMinutes);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%c%02d%s%02d%s", offsetMinutes > 0 ? '+' : '-',
                magnitude / 60, separator, magnitude % 60, end);
  return buffer;
}

}  // namespace

std::string PdfTextString(std::u16string_view text) {
  // One byte each, these two characters would be taken for the byte-order mark.
  bool wide = text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF;
  for (char16_t c : text) wide = wide || c > 0xFF || ReadsDifferentlyInDocEncoding(c);
  std::string bytes;
  if (!wide) {
    for (char16_t c : text) bytes += static_cast<char>(c);
    return bytes;
  }
  bytes = "\xFE\xFF";
  // Surrogates pass through as the two units they already are.
  for (char16_t c : text) {
    bytes += static_cast<char>(c >> 8);
    bytes += static_cast<char>(c & 0xFF);
  }
  return bytes;
}

TPdfMoment PdfNow() {
  const std::time_t now = std::time(nullptr);
  TPdfMoment moment;
  localtime_r(&now, &moment.local);
  // tm_gmtoff counts seconds east of UTC: 19800 becomes 330 minutes.
  moment.utcOffsetMinutes = static_cast<std::int32_t>(moment.local.tm_gmtoff / 60);
  return moment;
}

std::string PdfDate(const TPdfMoment& moment) {
  const std::tm& t = moment.local;
  char buffer[96];
  // tm_year counts from 1900 and tm_mon from 0.
  std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer + Zone(moment.utcOffsetMinutes, "'", "'");
}

std::string XmpDate(const TPdfMoment& moment) {
  const std::tm& t = moment.local;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer + Zone(moment.utcOffsetMinutes, ":", "");
}

std::string PdfHexString(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "<";
  // Unsigned, so that bytes from 0x80 up do not give a negative index.
  for (unsigned char byte : bytes) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out + ">";
}

}  // namespace qm
