// The HTML reader: HTML pasted from browsers and word processors becomes
// formatted paragraphs, lists, tables, pictures and links. The page is found
// in the clipboard block by its header, parsed forgivingly into a tree of
// elements and texts with the white space a browser would show, and then
// converted with a small CSS cascade of element defaults, style sheet rules,
// attributes and style attributes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/FormatResult.h"

namespace qm {

class TDocOpeningContext;

// Element numbers of the names the reader knows (the sorted list); names it
// does not know get numbers from kHtmlKnownElements on, per parse.
enum THtmlElement : int {
  kHtmlA = 0,
  kHtmlB = 9,
  kHtmlBig = 14,
  kHtmlBlockquote = 15,
  kHtmlBody = 16,
  kHtmlBr = 17,
  kHtmlCode = 23,
  kHtmlDd = 28,
  kHtmlDiv = 34,
  kHtmlDt = 36,
  kHtmlEm = 37,
  kHtmlFont = 42,
  kHtmlH1 = 47,
  kHtmlH9 = 55,
  kHtmlHead = 56,
  kHtmlHr = 58,
  kHtmlHtml = 59,
  kHtmlI = 60,
  kHtmlImg = 62,
  kHtmlLi = 68,
  kHtmlOl = 79,
  kHtmlOptgroup = 80,
  kHtmlOption = 81,
  kHtmlP = 83,
  kHtmlPre = 86,
  kHtmlQ = 88,
  kHtmlS = 92,
  kHtmlScript = 94,
  kHtmlSmall = 97,
  kHtmlStrike = 100,
  kHtmlStrong = 101,
  kHtmlStyle = 102,
  kHtmlSub = 103,
  kHtmlSup = 105,
  kHtmlTable = 107,
  kHtmlTbody = 108,
  kHtmlTd = 109,
  kHtmlTemplate = 110,
  kHtmlTextarea = 111,
  kHtmlTfoot = 112,
  kHtmlTh = 113,
  kHtmlThead = 114,
  kHtmlTitle = 116,
  kHtmlTr = 117,
  kHtmlU = 120,
  kHtmlUl = 121,
  kHtmlKnownElements = 125,
};

// One node of the parsed page: an element (number >= 0) or a text (-1).
struct THtmlNode {
  int element = -1;
  std::string name;  // as typed, letters and digits only
  std::vector<std::pair<std::string, std::u16string>> attributes;  // names in lower case
  std::u16string text;
  THtmlNode* parent = nullptr;
  std::vector<std::unique_ptr<THtmlNode>> children;
  bool blockInside = false;  // a block element stands among the descendants

  bool IsText() const { return element < 0; }
  // The attribute's value; nullptr when the element has none of that name.
  const std::u16string* Attribute(std::string_view attributeName) const;
};

// A parsed page: its root, the rules of its style sheets and the numbers
// given to unknown element names.
struct THtmlPage {
  THtmlPage();
  ~THtmlPage();
  THtmlPage(const THtmlPage&) = delete;
  THtmlPage& operator=(const THtmlPage&) = delete;

  std::unique_ptr<THtmlNode> root;
  std::vector<std::pair<std::string, std::u16string>> rules;  // selector, declarations
  std::vector<std::string> unknownNames;
  // The address the page was taken from (a clipboard block's SourceURL),
  // against which relative picture addresses are read; empty when unknown.
  std::u16string sourceUrl;
};

// The number of an element name (case ignored); unknown names are numbered
// in the page's own list.
int HtmlElementNumber(std::string_view name, std::vector<std::string>& unknownNames);
// Replaces character references: "&#N;", "&#xH;" and the names quot, amp,
// apos, lt, gt and nbsp. A code that names no character (0, surrogates,
// above 0x10FFFF) becomes U+FFFD; other references stay as they are.
std::u16string DecodeHtmlEntities(std::u16string_view text);
// The page of UTF-8 HTML text (UTF-16 after its byte-order mark; a NUL
// reads as a blank), white space collapsed as a browser shows it,
// the style sheets of its head collected. Nesting beyond the reader's depth
// cap opens no further elements; their text stays.
std::unique_ptr<THtmlPage> ParseHtmlPage(std::string_view html);
// The offset after "StartHTML:" in a clipboard block when it lies within
// the block; -1 when there is none, it has more than ten digits or points
// past the end.
std::int64_t ClipboardHtmlStart(std::string_view block);
// The "SourceURL:" line of a clipboard block's header (before `start`, the
// page's offset); empty when there is none.
std::u16string ClipboardHtmlSourceUrl(std::string_view block, std::int64_t start);
// Bare HTML (as the desktop's clipboard carries it) in the header of the
// clipboard block, so that it reads like a block from any other program;
// a source address, when given, becomes the header's SourceURL line.
std::string FrameBareHtml(std::string_view html, std::string_view sourceUrl = {});

// Where a picture that is no data address comes from, given the address of
// the page (its source address, empty when unknown) and the picture's address
// as the page names it: the program installs a loader that reads the files
// beside a local page and downloads web addresses within its caps
// (HtmlPictureFetch.h); without one such pictures are left out.
using THtmlPictureLoader = std::function<std::vector<std::uint8_t>(
    std::u16string_view pageAddress, std::u16string_view address)>;
THtmlPictureLoader& HtmlPictureLoader();

// Reads a clipboard block (format code 0xF000) into the document.
TFormatResult ReadHTML(TDocOpeningContext& context);
void InstallHtmlReader();

}  // namespace qm
