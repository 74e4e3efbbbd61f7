/*
 * Turns link addresses and headings into what the PDF writer needs. PdfLinkUri trims an address,
 * checks its scheme and escapes it to printable ASCII; PdfUriAnnotation then wraps such a URI and
 * its rectangle into dictionary text, with FormatPdfRect and PdfLiteralString supplying the parts.
 * The collector files links under its current `page`, so that field has to be set before the links
 * of a page are added.
 */
#include "layout/PdfLinks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "core/text/Unicode.h"

namespace qm {
namespace {

// Lower case, since HasLinkScheme lowers the scheme before it compares.
constexpr std::array<std::string_view, 4> kLinkSchemes = {"http", "https", "mailto", "ftp"};

// Narrows to one byte, so the caller has to rule out non-ASCII characters first.
char LowerAscii(char16_t c) {
  return static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
}

// The scheme is the text before the first colon, compared whole: "C:\a.txt" gives "c" and is
// refused, as is an address without a colon.
bool HasLinkScheme(std::u16string_view address) {
  const std::size_t colon = address.find(u':');
  if (colon == std::u16string_view::npos) return false;
  std::string scheme;
  for (char16_t c : address.substr(0, colon)) {
    // Must come before the narrowing in LowerAscii: U+0168 would otherwise be cut to 0x68 and pass
    // as "h".
    if (c > 0x7F) return false;
    scheme += LowerAscii(c);
  }
  return std::find(kLinkSchemes.begin(), kLinkSchemes.end(), scheme) != kLinkSchemes.end();
}

void AppendEscaped(std::string& out, std::u16string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char byte : Utf16ToUtf8(std::u16string(text))) {
    // Works on UTF-8 bytes, so "é" becomes "%C3%A9" and a space "%20". A "%" is copied as it is,
    // which keeps an address that is already escaped from being escaped twice.
    if (byte > 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

std::u16string Trimmed(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

}  // namespace

void TPdfLinkCollector::AddOutlineEntry(std::u16string text, std::int32_t outlineLevel,
                                        TPdfDestination destination) {
  const std::int32_t previous = outline.empty() ? -1 : outline.back().level;
  // With no entry yet `previous` is -1, which forces the first one to level 0. After an entry of
  // level 0, a heading of level 3 is stored as min(1, 3) = 1, so no level is skipped.
  const std::int32_t level = std::min(previous + 1, std::max(outlineLevel, 0));
  outline.push_back({std::move(text), level, destination});
}

void TPdfLinkCollector::AddLink(TPdfLink link) {
  const auto index = static_cast<std::size_t>(std::max(page, 0));
  // Grows only as far as the page that has a link: pages skipped over get empty lists, and later
  // pages without links have no list at all.
  if (linksByPage.size() <= index) linksByPage.resize(index + 1);
  linksByPage[index].push_back(std::move(link));
}

std::optional<std::string> PdfLinkUri(std::u16string_view address, std::u16string_view location) {
  const std::u16string trimmed = Trimmed(address);
  if (!HasLinkScheme(trimmed)) return std::nullopt;
  std::string uri;
  AppendEscaped(uri, trimmed);
  if (!location.empty()) {
    uri += '#';
    AppendEscaped(uri, location);
  }
  return uri;
}

std::string FormatPdfNumber(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 6);
  std::string text(buffer.data(), result.ptr);
  // Negative zero would otherwise be written with its sign.
  return text == "-0" ? "0" : text;
}

std::string FormatPdfRect(double left, double bottom, double right, double top) {
  return FormatPdfNumber(left) + ' ' + FormatPdfNumber(bottom) + ' ' + FormatPdfNumber(right) +
         ' ' + FormatPdfNumber(top);
}

std::string PdfLiteralString(std::string_view bytes) {
  std::string out = "(";
  for (unsigned char byte : bytes) {
    if (byte == '(' || byte == ')' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte >= 0x7F) {
      std::array<char, 8> octal{};
      // Three octal digits every time, so that a digit following the byte is not read as part of
      // the escape: a line feed and then "1" gives "\0121".
      std::snprintf(octal.data(), octal.size(), "\\%03o", byte);
      out += octal.data();
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out + ")";
}

std::string PdfUriAnnotation(const std::string& uri, double left, double bottom, double right,
                             double top) {
  // The URI still needs PdfLiteralString, because AppendEscaped leaves parentheses and backslashes
  // alone and these would upset the string's end.
  return "<< /Border [0 0 0] /Subtype /Link /Type /Annot /F 4 /Rect [" +
         FormatPdfRect(left, bottom, right, top) + "] /A << /S /URI /URI " + PdfLiteralString(uri) +
         " >> >>";
}

}  // namespace qm
