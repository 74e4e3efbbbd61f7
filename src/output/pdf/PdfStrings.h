// The text forms of a PDF file: text strings (document information,
// outline titles), dates with their time zone, hexadecimal strings and
// the literal strings of the file's syntax.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace qm {

// Bytes for a PDF text string: one byte per character when every character
// reads the same in PDFDocEncoding as in Latin-1, else FE FF and UTF-16
// big-endian (also for a text that would start with the byte-order mark).
std::string PdfTextString(std::u16string_view text);

// A moment in local time and how far its zone lies east of UTC.
struct TPdfMoment {
  std::tm local{};
  std::int32_t utcOffsetMinutes = 0;
};
// Now, in the C library's local time zone.
TPdfMoment PdfNow();
// "D:YYYYMMDDHHmmSS" with "Z" or "+HH'MM'" / "-HH'MM'".
std::string PdfDate(const TPdfMoment& moment);
// "YYYY-MM-DDTHH:MM:SS" with "Z" or "+HH:MM" / "-HH:MM".
std::string XmpDate(const TPdfMoment& moment);

// "<...>" with two upper-case hexadecimal digits a byte.
std::string PdfHexString(std::string_view bytes);

}  // namespace qm
