// The HTML writer: a document (or a range of it) as one UTF-8 HTML page that
// looks like it in a browser, for web pages and for the HTML that a copy
// offers other programs; and the text, address and CSS helpers it is built
// from, which the tests and the clipboard block use directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/FormatTypes.h"
#include "formats/FormatResult.h"

namespace qm {

class TDoc;
class TPar;
class TSaveContext;

// Writes the context's range as HTML. A file target puts its pictures into
// the folder "NAME_files" beside the page (or beside the page itself, as the
// web-page options say); a memory target (a copy) holds
// its pictures in the page itself as data addresses and marks the copied
// stories with the fragment comments.
TFormatResult WriteHTML(TSaveContext& context);
// Registers the writer for saving flag 2.
void InstallHtmlWriter();

// The width in pixels (96 an inch) of the laid-out tab at a character of the
// paragraph; below 0 when the paragraph has no layout. The program installs
// it (the layout lies above this unit); without it each tab is written as
// one no-break space.
using THtmlTabWidth = std::function<std::int32_t(TPar& paragraph, std::int32_t charIndex)>;
THtmlTabWidth& HtmlTabWidth();

// The information a web page carries in its head.
struct TWebPageInfo {
  std::u16string title, keywords, author;
};

// Writes the whole document as a web page into the file, pictures in the
// folder "NAME_files" beside it or, when the web-page options keep no
// separate folder, beside the page; the document keeps its own name and
// state. The page information given replaces the document properties'.
bool SaveWebPage(TDoc& document, const std::u16string& fileName,
                 const TWebPageInfo* info = nullptr);

// A web page's picture file: "Img", the number in six digits, the
// extension ("Img000012.png"); and whether a name is one of them, which a
// save may remove from the page's folder once the page no longer shows it.
std::string PictureFileName(int number, std::string_view extension);
bool IsWebPictureFileName(std::string_view name);

// Element content: a blank followed by another blank becomes U+00A0, and
// "&", "<", ">" become references.
std::string HtmlText(std::u16string_view text);
// A double-quoted attribute value: "&", "<", ">", the double quote and the
// carriage return become references.
std::string HtmlAttr(std::u16string_view text);
// An address for href or src: UTF-8 with blanks, controls, bytes of 0x80 and
// above and the characters `" < >` as "%XX", every "\" as "/".
std::string HtmlUrlPath(std::u16string_view address);
// The href of a link's address on a page: web (http, https, ftp) and mail
// (mailto) addresses as they are, a bare mail address ("name@host") with
// "mailto:" and a bare web address with "http://" in front; empty for
// every other scheme, which makes no link.
std::u16string WebLinkHref(std::u16string_view address);
// False for addresses that run script or carry their own content
// (javascript:, vbscript:, data:), however they are spelt: such an address
// makes no link, written or read.
bool IsSafeLinkAddress(std::u16string_view address);

// A length in points: twips / 20 with at most five significant digits;
// "0" has no unit (240 gives "12pt", 30 gives "1.5pt").
std::string CssPoints(std::int32_t twips);
// The CSS declarations of the defined attributes of a paragraph format
// (indents, line spacing, alignment, page break, spacing), without the
// last ";".
std::string ParFormatToCss(const TParFormat& format);

// The open and close texts of a character format relative to the page's
// body format: a span with the CSS of the slots that differ, then b, i, s,
// u, sup and sub tags, nested.
struct THtmlRunTags {
  std::string open;
  std::string close;
};
THtmlRunTags CharFormatToHtml(const TFontFormat& format, const TFontFormat& body);
// A font family name for a double-quoted style attribute: quotes, "\",
// ";", "<", ">", "&" and controls left out, quoted when it has a blank.
std::string CssFontFamilyName(std::u16string_view fontName);
// The body's CSS of a character format (font, size and what is defined).
std::string CharFormatToBodyCss(const TFontFormat& format);

// The attributes of an ol element (with a leading blank; empty for a
// decimal list from 1) that keep the list's numbering style and its first
// number, which a browser would otherwise show as 1., 2., ...
std::string OrderedListAttributes(std::int32_t numberingStyle, std::int32_t firstNumber);

// The clipboard block of a page written in clipboard mode: the 105-byte
// header whose offsets point at the page and at the fragment between the
// StartFragment and EndFragment comments. Empty for an empty page.
std::string MakeClipboardHtmlBlock(std::string_view page);

}  // namespace qm
