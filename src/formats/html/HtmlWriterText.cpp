// The text, address and CSS pieces of the HTML writer: escaping, lengths in
// points, paragraph and character formats as CSS and tags, and the
// clipboard block around a written page.
#include <algorithm>
#include <array>
#include <cstdio>

#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/text/Unicode.h"
#include "core/text/WebAddress.h"
#include "document/NumberFormats.h"
#include "formats/CssValues.h"
#include "formats/html/HtmlElements.h"
#include "formats/html/HtmlWriter.h"

namespace qm {
namespace {

// A number as "%g" with at most five significant digits and "." as point.
std::string GeneralNumber(double value) {
  char text[32];
  // Trailing zeros and a bare point are dropped by %g, so 12.0 gives "12" and 1.50 gives "1.5".
  // The buffer holds the longest form, a sign, five digits, the point and an exponent.
  std::snprintf(text, sizeof text, "%.5g", value);
  return text;
}

void AppendDeclaration(std::string& css, std::string_view name, std::string_view value) {
  css.append(name).append(":").append(value).append(";");
}

std::string WithoutLastSemicolon(std::string css) {
  if (!css.empty() && css.back() == ';') css.pop_back();
  return css;
}

std::string FontName(std::int32_t ref) {
  const TRegFont* font = RegFontByRef(ref);
  return font ? Utf16ToUtf8(font->name) : std::string();
}

std::string CssFontFamily(std::int32_t ref) { return CssFontFamilyName(Utf8ToUtf16(FontName(ref))); }

// With no body given, the defined slots are written out for the page's body style. With one, a
// slot counts only where it differs from the body, because the run inherits the rest. The result
// is empty when nothing differs, and CharFormatToHtml then writes no span.
std::string CharCss(const TFontFormat& format, const TFontFormat* body) {
  std::string css;
  const auto takes = [&](int slot) {
    return IsDefined(format[slot]) && (!body || format[slot] != (*body)[slot]);
  };
  const bool bodyMode = body == nullptr;
  if (takes(kCharFont) && format[kCharFont] > 0)
    AppendDeclaration(css, "font-family", CssFontFamily(format[kCharFont]));
  // Sizes are held in half points, so 24 gives "12pt" and 21 gives "10.5pt".
  if (takes(kCharSize) && format[kCharSize] > 0)
    AppendDeclaration(css, "font-size", GeneralNumber(format[kCharSize] / 2.0) + "pt");
  // A run that turns bold on gets its b tag from CharFormatToHtml, so only "normal" is written
  // here for runs: no tag can switch off the body's bold. The body has no tags around it and needs
  // both values. Italic, vertical position and vertical offset follow the same split.
  if (takes(kCharBold) && (format[kCharBold] == 0 || bodyMode))
    AppendDeclaration(css, "font-weight", format[kCharBold] == 0 ? "normal" : "bold");
  if (takes(kCharItalic) && (format[kCharItalic] == 0 || bodyMode))
    AppendDeclaration(css, "font-style", format[kCharItalic] == 0 ? "normal" : "italic");
  if (takes(kCharSmallCaps))
    AppendDeclaration(css, "font-variant", format[kCharSmallCaps] ? "small-caps" : "normal");
  if (takes(kCharAllCaps))
    AppendDeclaration(css, "text-transform", format[kCharAllCaps] ? "uppercase" : "none");
  if (takes(kCharColor) && format[kCharColor] != kAutoColor)
    AppendDeclaration(css, "color", CssColor(format[kCharColor]));
  if (takes(kCharHighlight) && format[kCharHighlight] != kAutoColor && format[kCharHighlight] >= 0)
    AppendDeclaration(css, "background", CssColor(format[kCharHighlight]));
  if (takes(kCharVerticalPosition) && (format[kCharVerticalPosition] == 0 || bodyMode))
    AppendDeclaration(css, "vertical-align",
                      format[kCharVerticalPosition] == 0   ? "baseline"
                      : format[kCharVerticalPosition] == 1 ? "super"
                                                           : "sub");
  if (takes(kCharSpacing))
    AppendDeclaration(css, "letter-spacing", CssPoints(format[kCharSpacing]));
  // The offset is in points and CssPoints takes twips, hence the factor 20: an offset of 3 becomes
  // 60 and then "3pt". This stands after the position's "vertical-align", so the offset wins when
  // both are written, as CSS keeps the last of equal declarations.
  if (takes(kCharVerticalOffset) && (format[kCharVerticalOffset] == 0 || bodyMode))
    AppendDeclaration(css, "vertical-align",
                      format[kCharVerticalOffset] == 0
                          ? std::string("baseline")
                          : CssPoints(format[kCharVerticalOffset] * 20));
  return WithoutLastSemicolon(std::move(css));
}

// "&", "<" and ">" as references; in an attribute also the double quote
// and the carriage return.
std::string EscapeMarkup(std::u16string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  // Working on single bytes is enough, as the bytes of a multi-byte UTF-8 character are 0x80 or
  // above and cannot equal one of the characters tested.
  for (const char ch : Utf16ToUtf8(text)) {
    if (ch == '&') {
      out += "&amp;";
    } else if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else if (attribute && ch == '"') {
      out += "&quot;";
    } else if (attribute && ch == '\r') {
      // An HTML parser turns a raw carriage return into a line feed, so only the reference brings
      // it back unchanged.
      out += "&#13;";
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string CssFontFamilyName(std::u16string_view fontName) {
  std::string name = Utf16ToUtf8(fontName);
  // Quotes go first, so the single quotes added below cannot be closed early by the name. They are
  // single because the style attribute around them uses double ones: Times New Roman becomes
  // 'Times New Roman'.
  std::erase_if(name, [](char c) {
    return c == '"' || c == '\'' || c == ';' || c == '<' || c == '>' || c == '&' || c == '\\' ||
           static_cast<unsigned char>(c) < 32;
  });
  return name.find(' ') == std::string::npos ? name : "'" + name + "'";
}

std::string HtmlText(std::u16string_view text) {
  std::u16string spaced(text);
  // The last blank of a run stays an ordinary one, so a line can still wrap there: three blanks
  // become U+00A0, U+00A0, blank. Writing the bound as i + 1 keeps an empty text from wrapping
  // below zero.
  for (std::size_t i = 0; i + 1 < spaced.size(); ++i) {
    if (spaced[i] == u' ' && spaced[i + 1] == u' ') spaced[i] = u'\u00A0';
  }
  return EscapeMarkup(spaced, false);
}

std::string HtmlAttr(std::u16string_view text) { return EscapeMarkup(text, true); }

std::string HtmlUrlPath(std::u16string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : Utf16ToUtf8(address)) {
    // The byte is taken before "\" is replaced; 0x5C is in none of the escaped ranges, so it
    // leaves as a plain "/". A "%" passes unchanged, which keeps an address that is already
    // escaped: "%20" does not become "%2520".
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '\\') ch = '/';
    if (byte <= 32 || byte >= 0x7F || ch == '"' || ch == '<' || ch == '>') {
      out += '%';
      // High half first, then low: the two UTF-8 bytes of "é", 0xC3 and 0xA9, give "%C3%A9".
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::u16string WebLinkHref(std::u16string_view address) {
  const std::size_t first = address.find_first_not_of(u" \t\r\n");
  if (first == std::u16string_view::npos) return {};
  const std::size_t last = address.find_last_not_of(u" \t\r\n");
  const std::u16string_view text = address.substr(first, last - first + 1);
  // A scheme is a letter, then letters, digits, "+", "-" or ".", then ":".
  std::string scheme;
  // The loop ends in one of three ways: at a ":" with the scheme collected, at a character no
  // scheme can hold with the scheme cleared, or at the end of the text. In "host/a:b" the "/"
  // clears it, so the later ":" does not count.
  for (const char16_t c : text) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (c == u':' && !scheme.empty()) break;
    if (!letter && (!other || scheme.empty())) {
      scheme.clear();
      break;
    }
    // Setting bit 0x20 lowers an ASCII letter, so "HTTP:" compares equal to "http" below.
    scheme += static_cast<char>(letter ? (c | 0x20) : c);
  }
  if (scheme.size() == text.size()) scheme.clear();  // no ":" followed
  if (!scheme.empty()) {
    const bool web = scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
    return web ? std::u16string(text) : std::u16string();
  }
  // Reached only without a scheme. A "/" means a path, so "host/@name" is taken for a web address
  // and "name@host" for mail.
  if (text.find(u'@') != std::u16string_view::npos && text.find(u'/') == std::u16string_view::npos)
    return u"mailto:" + std::u16string(text);
  return EnsureURLScheme(text);
}

bool IsSafeLinkAddress(std::u16string_view address) {
  // Browsers skip blanks and controls anywhere in a scheme and ignore case,
  // so "java\tscript:" and " JavaScript:" are the same address.
  std::string scheme;
  for (const char16_t c : address) {
    if (c <= 32 || c == 0x7F) continue;
    if (c == u':') break;
    // The longest name refused below has ten letters, so a scheme of 16 characters, or one with a
    // character beyond ASCII, can match none of them and the scan stops early.
    if (c > 0x7F || scheme.size() >= 16) return true;
    scheme += static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
  }
  return scheme != "javascript" && scheme != "vbscript" && scheme != "data";
}

std::string CssPoints(std::int32_t twips) {
  if (twips == 0) return "0";
  return GeneralNumber(twips / 20.0) + "pt";
}

std::string ParFormatToCss(const TParFormat& format) {
  std::string css;
  const std::int32_t first = GetAttr(format, kParFirstIndent);
  if (IsDefined(first)) AppendDeclaration(css, "text-indent", CssPoints(first));
  const std::int32_t left = GetAttr(format, kParLeftIndent);
  if (IsDefined(left)) AppendDeclaration(css, "margin-left", CssPoints(left));
  const std::int32_t spacing = GetAttr(format, kParLineSpacing);
  if (IsDefined(spacing)) {
    const std::int32_t multiple = GetAttr(format, kParLineSpacingMultiple);
    std::string value = "1";
    // A multiple counts 240 as one line, so 360 gives a plain "1.5". A negative spacing is a fixed
    // height with its sign reversed: -240 gives "12pt". What remains, a positive spacing without
    // the multiple flag or zero, is written as "1".
    if (multiple == 1 && spacing > 0) {
      value = GeneralNumber(spacing / 240.0);
    } else if (spacing < 0) {
      value = CssPoints(-spacing);
    }
    AppendDeclaration(css, "line-height", value);
  }
  const std::int32_t right = GetAttr(format, kParRightIndent);
  if (IsDefined(right)) AppendDeclaration(css, "margin-right", CssPoints(right));
  static constexpr std::array<std::string_view, 4> kAlignments = {"left", "center", "right",
                                                                  "justify"};
  const std::int32_t alignment = GetAttr(format, kParAlignment);
  // The range test also keeps the table index valid; a value outside 0 to 3 writes no declaration.
  if (alignment >= 0 && alignment <= 3)
    AppendDeclaration(css, "text-align", kAlignments[static_cast<std::size_t>(alignment)]);
  const std::int32_t pageBreak = GetAttr(format, kParPageBreakBefore);
  if (IsDefined(pageBreak))
    AppendDeclaration(css, "page-break-before", pageBreak > 0 ? "always" : "auto");
  const std::int32_t before = GetAttr(format, kParSpaceBefore);
  if (IsDefined(before)) AppendDeclaration(css, "margin-top", CssPoints(std::max(before, 0)));
  const std::int32_t after = GetAttr(format, kParSpaceAfter);
  if (IsDefined(after)) AppendDeclaration(css, "margin-bottom", CssPoints(std::max(after, 0)));
  return WithoutLastSemicolon(std::move(css));
}

std::string CharFormatToBodyCss(const TFontFormat& format) { return CharCss(format, nullptr); }

// CharCss writes what differs from the body as one outer span, and the tags nested inside it carry
// the states that are switched on. The source is copied because shadow changes the bold slot
// before both steps read it.
THtmlRunTags CharFormatToHtml(const TFontFormat& source, const TFontFormat& body) {
  TFontFormat format = source;
  // Shadowed text reads best as bold; embossed and engraved text keep the
  // automatic colour the caller resolved.
  if (format[kCharShadow] == 1) format[kCharBold] = 1;
  THtmlRunTags tags;
  const std::string css = CharCss(format, &body);
  if (!css.empty()) {
    tags.open = "<span style=\"" + css + "\">";
    tags.close = "</span>";
  }
  // Opening text is added at the end and closing text at the front, so the closings mirror the
  // openings: bold and italic give "<b><i>" and "</i></b>", inside the span.
  const auto wrap = [&](std::string_view open, std::string_view close) {
    tags.open.append(open);
    tags.close.insert(0, close);
  };
  const auto on = [&](int slot) { return IsDefined(format[slot]) && format[slot] != 0; };
  if (on(kCharBold) && format[kCharBold] != body[kCharBold]) wrap("<b>", "</b>");
  if (on(kCharItalic) && format[kCharItalic] != body[kCharItalic]) wrap("<i>", "</i>");
  // Strike and underline are not compared with the body, since CharCss writes neither into the
  // body's style and the run would have nothing to inherit.
  if (on(kCharStrike)) wrap("<s>", "</s>");
  if (on(kCharDoubleStrike)) wrap("<s>", "</s>");
  if (on(kCharUnderline)) wrap("<u>", "</u>");
  if (on(kCharVerticalPosition) && format[kCharVerticalPosition] != body[kCharVerticalPosition]) {
    const bool super = format[kCharVerticalPosition] == 1;
    wrap(super ? "<sup>" : "<sub>", super ? "</sup>" : "</sub>");
    // The size is in half points and the text is shown at 80 percent: 24 gives 24 * 8 / 20 =
    // "9.6pt" in place of 12pt. The span sits inside sup or sub, so it sets the size in place of
    // the browser's own.
    const std::int32_t size = IsDefined(format[kCharSize]) ? format[kCharSize] : body[kCharSize];
    if (size > 0)
      wrap("<span style=\"font-size:" + GeneralNumber(size * 8 / 20.0) + "pt;\">", "</span>");
  }
  if (IsDefined(format[kCharVerticalOffset]) && format[kCharVerticalOffset] != 0 &&
      format[kCharVerticalOffset] != body[kCharVerticalOffset]) {
    const bool raised = format[kCharVerticalOffset] > 0;
    wrap(raised ? "<sup>" : "<sub>", raised ? "</sup>" : "</sub>");
  }
  return tags;
}

std::string OrderedListAttributes(std::int32_t numberingStyle, std::int32_t firstNumber) {
  std::string attributes;
  switch (numberingStyle) {
    case kNumberingLowerLetter:
      attributes = " type=\"a\"";
      break;
    case kNumberingUpperLetter:
      attributes = " type=\"A\"";
      break;
    case kNumberingLowerRoman:
      attributes = " type=\"i\"";
      break;
    case kNumberingUpperRoman:
      attributes = " type=\"I\"";
      break;
    // No type letter stands for these; the style says it.
    case kNumberingLeadingZero:
      attributes = " style=\"list-style-type:decimal-leading-zero\"";
      break;
    case kNumberingNone:
      attributes = " style=\"list-style-type:none\"";
      break;
    default:
      break;
  }
  // Appended after the style, so upper roman from 4 gives both type="I" and start="4"; a decimal
  // list from 1 reaches the end with an empty text.
  if (firstNumber != 1) attributes += " start=\"" + std::to_string(firstNumber) + "\"";
  return attributes;
}

std::string MakeClipboardHtmlBlock(std::string_view page) {
  if (page.empty()) return {};
  const std::size_t start = page.find("<!--StartFragment-->\r\n");
  // The first comment is 20 characters and its line end 2, so the fragment begins 22 after the
  // match; it ends before the line end that precedes the second comment. The offsets count bytes
  // of the UTF-8 page. A page without the comments is offered whole, from 0 to its size.
  const std::size_t end = page.find("\r\n<!--EndFragment-->");
  std::string block =
      ClipboardHtmlHeader(page.size(), start == std::string_view::npos ? 0 : start + 22,
                          end == std::string_view::npos ? page.size() : end);
  block.append(page);
  return block;
}

}  // namespace qm
