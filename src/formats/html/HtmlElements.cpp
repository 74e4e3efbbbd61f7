// The element names of HTML as the reader numbers them, and the element
// sets that drive its tokenizer and white space.
#include "formats/html/HtmlElements.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <initializer_list>

namespace qm {
namespace {

// Sorted: an element's number is its index.
constexpr std::array<std::string_view, 125> kElementNames = {
    "a",        "abbr",       "acronym", "address",  "applet",   "area",       "article",
    "aside",    "audio",      "b",       "base",     "basefont", "bdi",        "bdo",
    "big",      "blockquote", "body",    "br",       "button",   "canvas",     "caption",
    "center",   "cite",       "code",    "col",      "colgroup", "data",       "datalist",
    "dd",       "del",        "details", "dfn",      "dialog",   "dir",        "div",
    "dl",       "dt",         "em",      "embed",    "fieldset", "figcaption", "figure",
    "font",     "footer",     "form",    "frame",    "frameset", "h1",         "h2",
    "h3",       "h4",         "h5",      "h6",       "h7",       "h8",         "h9",
    "head",     "header",     "hr",      "html",     "i",        "iframe",     "img",
    "input",    "ins",        "kbd",     "label",    "legend",   "li",         "link",
    "main",     "map",        "mark",    "meta",     "meter",    "nav",        "noframes",
    "noscript", "object",     "ol",      "optgroup", "option",   "output",     "p",
    "param",    "picture",    "pre",     "progress", "q",        "rp",         "rt",
    "ruby",     "s",          "samp",    "script",   "section",  "select",     "small",
    "source",   "span",       "strike",  "strong",   "style",    "sub",        "summary",
    "sup",      "svg",        "table",   "tbody",    "td",       "template",   "textarea",
    "tfoot",    "th",         "thead",   "time",     "title",    "tr",         "track",
    "tt",       "u",          "ul",      "var",      "video",    "wbr"};

using TElementSet = std::bitset<kElementNames.size()>;

// Turns names into bits through KnownHtmlElementNumber, so the sets stay right when the table
// gains a name and the numbers shift. A name that isn't in the table is skipped without any error,
// so a misspelt entry simply leaves its element out of the set.
TElementSet SetOf(std::initializer_list<std::string_view> names) {
  TElementSet set;
  for (const std::string_view name : names) {
    const int number = KnownHtmlElementNumber(name);
    if (number >= 0) set.set(static_cast<std::size_t>(number));
  }
  return set;
}

// Takes any int, including the -1 of an unknown name. The sign is tested before the cast, and the
// bound before test(), which would throw for a number of 125 or more.
bool InSet(const TElementSet& set, int element) {
  return element >= 0 && static_cast<std::size_t>(element) < set.size() &&
         set.test(static_cast<std::size_t>(element));
}

}  // namespace

// Gives the index in kElementNames, or -1 for an unknown name. Case is ignored: "BR" is lowered to
// "br" and gives 17.
int KnownHtmlElementNumber(std::string_view name) {
  // Ten is the length of the longest names in the table, "blockquote" and "figcaption"; a longer
  // entry would need this limit raised to be found.
  if (name.empty() || name.size() > 10) return -1;
  std::string lower(name);
  // Only A to Z are lowered, whatever the locale; other bytes stay as they are.
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  // The binary search relies on the table's byte order. It gives the first name not less than the
  // one sought, so "bq" lands on "br" and the comparison below rejects it.
  const auto found = std::lower_bound(kElementNames.begin(), kElementNames.end(), lower);
  if (found == kElementNames.end() || *found != lower) return -1;
  return static_cast<int>(found - kElementNames.begin());
}

// True for elements that have no content and no end tag. The set is built on the first call and
// kept, as in the two functions below.
bool IsEmptyHtmlElement(int element) {
  static const TElementSet set = SetOf({"area", "base", "br", "col", "embed", "hr", "img", "input",
                                        "link", "meta", "param", "source", "track", "wbr"});
  return InSet(set, element);
}

bool IsBlockHtmlElement(int element) {
  static const TElementSet set =
      SetOf({"address", "article",  "aside", "blockquote", "body",       "canvas",  "dd",
             "div",     "dl",       "dt",    "fieldset",   "figcaption", "figure",  "footer",
             "form",    "h1",       "h2",    "h3",         "h4",         "h5",      "h6",
             "h7",      "h8",       "h9",    "header",     "hr",         "li",      "main",
             "nav",     "noscript", "ol",    "p",          "pre",        "section", "table",
             "td",      "tfoot",    "th",    "thead",      "tr",         "ul",      "video"});
  return InSet(set, element);
}

// True for elements whose start tag ends an open p, p itself included. This differs from the block
// set: "details" is only here, while "li", "td" and "body" are only there.
bool ClosesHtmlParagraph(int element) {
  static const TElementSet set =
      SetOf({"address",    "article", "aside",  "blockquote", "details", "div",    "dl", "fieldset",
             "figcaption", "figure",  "footer", "form",       "h1",      "h2",     "h3", "h4",
             "h5",         "h6",      "h7",     "h8",         "h9",      "header", "hr", "main",
             "nav",        "ol",      "p",      "pre",        "section", "table",  "ul"});
  return InSet(set, element);
}

// The offsets count bytes from the start of the header, while the arguments count from the start
// of the page. With no extra lines, a page of 200 and a fragment from 50 to 90 give 105, 305, 155
// and 195.
std::string ClipboardHtmlHeader(std::size_t pageSize, std::size_t fragmentStart,
                                std::size_t fragmentEnd, std::string_view extraLines) {
  // The length of the text below with each number at ten digits: 13 + 22 + 20 + 26 + 24. It must
  // change with the format string, since every offset is based on it.
  constexpr std::size_t kHeaderSize = 105;
  const std::size_t size = kHeaderSize + extraLines.size();
  char header[kHeaderSize + 1];
  // Zero padding keeps the header's length the same whatever the values, so the offsets can be
  // worked out before it is written. A fragment end before its start is raised to the start,
  // giving an empty fragment.
  std::snprintf(header, sizeof header,
                "Version:0.9\r\nStartHTML:%.10zu\r\nEndHTML:%.10zu\r\nStartFragment:%.10zu\r\n"
                "EndFragment:%.10zu\r\n",
                size, size + pageSize, size + fragmentStart,
                size + std::max(fragmentStart, fragmentEnd));
  // The extra lines follow the fixed fields unchanged, so they must bring their own line breaks.
  return std::string(header, kHeaderSize) + std::string(extraLines);
}

}  // namespace qm
