// The OOXML name tables and their lookups: a binary search within the names
// that share the first letter.
#include "formats/docx/OoxmlNames.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm {
namespace {

// Builds package content type and relationship strings from fixed prefixes and turns element names
// and value keywords into numbers and back. Both name tables follow one scheme: a name's position
// plus 1 is its enum number, so 0 stays free for "not found". The compiler checks the order of
// each table and builds a letter index from it; Lookup takes the range for the first letter from
// that index and searches only there. The reverse functions subtract the 1 again and index the
// same tables. Everything shared is constant, so no call depends on an earlier one.
constexpr std::string_view kContentTypePrefix =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.";
constexpr std::string_view kRelationshipPrefix =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Sorted in byte order; the position + 1 is the number of TDocxElement.
constexpr std::array<std::string_view, kDocxElementCount> kDocxElementNames = {
    "autoHyphenation",
    "b",
    "bookmarkEnd",
    "bookmarkStart",
    "br",
    "caps",
    "col",
    "color",
    "cols",
    "contextualSpacing",
    "defaultTabStop",
    "doNotHyphenateCaps",
    "docDefaults",
    "drawing",
    "dstrike",
    "emboss",
    "endnotePr",
    "endnoteRef",
    "endnoteReference",
    "evenAndOddHeaders",
    "fldChar",
    "fldSimple",
    "footerReference",
    "footnotePr",
    "footnoteRef",
    "footnoteReference",
    "framePr",
    "headerReference",
    "highlight",
    "hyperlink",
    "hyphenationZone",
    "i",
    "imprint",
    "ind",
    "instrText",
    "isLgl",
    "jc",
    "keepLines",
    "keepNext",
    "kern",
    "kerning",
    "lang",
    "lnNumType",
    "lvl",
    "lvlJc",
    "lvlPicBulletId",
    "lvlRestart",
    "lvlText",
    "mirrorMargins",
    "noBreakHyphen",
    "noEndnote",
    "noProof",
    "numFmt",
    "numPr",
    "numRestart",
    "numStart",
    "numStyleLink",
    "object",
    "outline",
    "outlineLvl",
    "p",
    "pBdr",
    "pPr",
    "pStyle",
    "pageBreakBefore",
    "pgMar",
    "pgNum",
    "pgNumType",
    "pgSz",
    "pict",
    "pos",
    "position",
    "ptab",
    "r",
    "rFonts",
    "rPr",
    "rStyle",
    "sectPr",
    "shadow",
    "shd",
    "smallCaps",
    "softHyphen",
    "spacing",
    "start",
    "strike",
    "style",
    "suff",
    "suppressAutoHyphens",
    "suppressLineNumbers",
    "sym",
    "sz",
    "t",
    "tab",
    "tabs",
    "tbl",
    "tc",
    "titlePg",
    "tr",
    "trPr",
    "type",
    "u",
    "vertAlign",
    "w",
    "widowControl",
    "zoom",
};

// The position + 1 is the number of TDocxKeyword, so a name added here moves every number behind
// it and needs its enumerator at the same place. A name too few would leave an empty last entry,
// which the order check below refuses.
constexpr std::array<std::string_view, kDocxKeywordCount> kKeywordNames = {
    "bar",          "begin",       "beneathText", "bestFit",     "both",        "bullet",
    "cardinalText", "center",      "character",   "chicago",     "clear",       "column",
    "continuous",   "decimal",     "decimalZero", "default",     "docEnd",      "dot",
    "eachPage",     "eachSect",    "end",         "even",        "evenPage",    "first",
    "fullPage",     "heavy",       "hyphen",      "left",        "lowerLetter", "lowerRoman",
    "middleDot",    "none",        "nothing",     "numbering",   "oddPage",     "ordinal",
    "ordinalText",  "page",        "pageBottom",  "paragraph",   "right",       "sectEnd",
    "separate",     "space",       "subscript",   "superscript", "textFit",     "textWrapping",
    "underscore",   "upperLetter", "upperRoman",
};

// The comparison is strict, so a name listed twice fails as well as one out of order.
constexpr bool SortedInByteOrder(const auto& names) {
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (!(names[i - 1] < names[i])) return false;
  }
  return true;
}
// The letter ranges and the binary search both rely on this order; a misplaced name would be
// missed without any error at run time.
static_assert(SortedInByteOrder(kDocxElementNames));
static_assert(SortedInByteOrder(kKeywordNames));

// For each letter "a".."z": the first and one past the last position of the
// names that begin with it (equal when none does).
struct TLetterRange {
  // One byte is enough while a table has at most 255 names, since `end` can equal the table's
  // size.
  std::uint8_t first = 0;
  std::uint8_t end = 0;
};
using TLetterIndex = std::array<TLetterRange, 26>;

// Each letter scans from the start: past the smaller first letters, then over its own. For "b" in
// the keywords this gives first 0 and end 6, "bar" to "bullet".
template <std::size_t N>
constexpr TLetterIndex BuildLetterIndex(const std::array<std::string_view, N>& names) {
  TLetterIndex index{};
  for (std::size_t letter = 0; letter < 26; ++letter) {
    const char c = static_cast<char>('a' + letter);
    std::size_t at = 0;
    while (at < N && names[at][0] < c) ++at;
    index[letter].first = static_cast<std::uint8_t>(at);
    while (at < N && names[at][0] == c) ++at;
    index[letter].end = static_cast<std::uint8_t>(at);
  }
  return index;
}

constexpr TLetterIndex kElementLetters = BuildLetterIndex(kDocxElementNames);
constexpr TLetterIndex kKeywordLetters = BuildLetterIndex(kKeywordNames);

// Returns the position + 1. "clear" searches positions 6 to 12: "chicago" at 9 is smaller,
// "column" at 11 is greater, and 10 matches, which gives 11, kKwClear.
template <std::size_t N>
int Lookup(const std::array<std::string_view, N>& names, const TLetterIndex& letters,
           std::string_view name) {
  // This also keeps the index into the 26 letter ranges within bounds.
  if (name.empty() || name[0] < 'a' || name[0] > 'z') return 0;
  const TLetterRange range = letters[static_cast<std::size_t>(name[0] - 'a')];
  // The bounds are signed because an empty range at the table's start, as for "a" in the keywords,
  // gives high = -1 and must end the loop at once.
  int low = range.first, high = static_cast<int>(range.end) - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const std::string_view candidate = names[static_cast<std::size_t>(middle)];
    if (candidate == name) return middle + 1;
    if (candidate < name) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return 0;
}

}  // namespace

std::string OoxmlContentType(std::string_view suffix) {
  std::string type(kContentTypePrefix);
  type.append(suffix);
  type.append("+xml");
  return type;
}

std::string OoxmlRelationshipUri(std::string_view suffix) {
  std::string uri(kRelationshipPrefix);
  uri.append(suffix);
  return uri;
}

int DocxElementIndex(std::string_view qualifiedName) {
  // The prefix is compared as text, so a document that binds another prefix to the namespace gets
  // 0 here. A bare "w:" leaves an empty name, for which Lookup gives 0 too.
  if (!qualifiedName.starts_with("w:")) return 0;
  return Lookup(kDocxElementNames, kElementLetters, qualifiedName.substr(2));
}

int DocxKeywordIndex(std::string_view text) { return Lookup(kKeywordNames, kKeywordLetters, text); }

std::string_view DocxElementName(int number) {
  // The check comes before the cast, which would turn 0 or a negative number into a huge index.
  // The view returned points at a string literal and stays valid for the whole run.
  return number >= 1 && number <= kDocxElementCount
             ? kDocxElementNames[static_cast<std::size_t>(number - 1)]
             : std::string_view{};
}

std::string_view DocxKeywordName(int number) {
  return number >= 1 && number <= kDocxKeywordCount
             ? kKeywordNames[static_cast<std::size_t>(number - 1)]
             : std::string_view{};
}

}  // namespace qm
