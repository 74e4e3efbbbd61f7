// The CSS of pasted HTML: element defaults, matching style sheet rules,
// declaration blocks, lengths, and the formats computed from them.
#include "formats/html/HtmlCss.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/text/AsciiText.h"
#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/Twips.h"
#include "core/text/Unicode.h"
#include "document/TableRows.h"
#include "formats/CssValues.h"
#include "formats/html/HtmlElements.h"
#include "formats/html/HtmlReader.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// The properties the reader reads; any other is passed over.
constexpr std::u16string_view kKnownProperties[] = {u"background",
                                                    u"background-color",
                                                    u"border",
                                                    u"border-bottom",
                                                    u"border-bottom-color",
                                                    u"border-bottom-style",
                                                    u"border-bottom-width",
                                                    u"border-color",
                                                    u"border-left",
                                                    u"border-left-color",
                                                    u"border-left-style",
                                                    u"border-left-width",
                                                    u"border-right",
                                                    u"border-right-color",
                                                    u"border-right-style",
                                                    u"border-right-width",
                                                    u"border-style",
                                                    u"border-top",
                                                    u"border-top-color",
                                                    u"border-top-style",
                                                    u"border-top-width",
                                                    u"border-width",
                                                    u"color",
                                                    u"float",
                                                    u"font",
                                                    u"font-family",
                                                    u"font-size",
                                                    u"font-style",
                                                    u"font-variant",
                                                    u"font-weight",
                                                    u"height",
                                                    u"line-height",
                                                    u"list-style",
                                                    u"list-style-type",
                                                    u"margin",
                                                    u"margin-bottom",
                                                    u"margin-left",
                                                    u"margin-right",
                                                    u"margin-top",
                                                    u"padding",
                                                    u"padding-bottom",
                                                    u"padding-left",
                                                    u"padding-right",
                                                    u"padding-top",
                                                    u"quotes",
                                                    u"text-align",
                                                    u"text-decoration",
                                                    u"text-decoration-color",
                                                    u"text-decoration-line",
                                                    u"text-decoration-style",
                                                    u"text-indent",
                                                    u"text-transform",
                                                    u"vertical-align",
                                                    u"width"};

// Keyword sizes xx-small .. xx-large in half-points.
constexpr std::int64_t kKeywordSizes[] = {15, 20, 24, 27, 36, 48, 72};
// In the order of kKeywordSizes, since ApplyFont pairs the two by position: "large" is at 4 and so
// means 36 half-points, 18 pt.
constexpr std::u16string_view kKeywords[] = {u"xx-small", u"x-small", u"small",   u"medium",
                                             u"large",    u"x-large", u"xx-large"};

// Cuts every character up to and including the space from both ends, so tabs and line breaks go
// too; text of nothing else becomes empty.
std::u16string Trim(std::u16string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && text[start] <= u' ') ++start;
  while (end > start && text[end - 1] <= u' ') --end;
  return std::u16string(text.substr(start, end - start));
}

// Reads a colour and tells whether there was one. ParseCssColor is handed a marker value, and
// finding it unchanged means that the text named no colour; `color` then keeps what it had.
// Callers rely on this to try word after word on the same variable.
bool ParseColor(std::u16string_view text, std::int32_t& color) {
  const std::int32_t before = color;
  std::int32_t parsed = static_cast<std::int32_t>(0x7F000000);
  ParseCssColor(Utf16ToUtf8(Trim(text)), parsed);
  if (parsed == static_cast<std::int32_t>(0x7F000000)) {
    color = before;
    return false;
  }
  color = parsed;
  return true;
}

// Clamps before rounding, so the conversion to 32 bits can't overflow; 321.6 becomes 322.
std::int32_t ClampTwips(double twips) {
  const double limit = limits::kMaxCssTwips;
  return static_cast<std::int32_t>(std::llround(std::clamp(twips, -limit, limit)));
}

// Fills the four sides (top, right, bottom, left) the CSS way from one to
// four words.
std::array<std::u16string, 4> FourSides(const std::vector<std::u16string>& words) {
  // The order of the fills matters, since the left side copies the right one after that has been
  // filled. "1em 0" gives top 1em, right 0, bottom 1em, left 0. With no words all four stay empty,
  // which the callers read as no length.
  std::array<std::u16string, 4> sides;
  for (std::size_t i = 0; i < 4 && i < words.size(); ++i) sides[i] = words[i];
  if (words.size() < 2) sides[1] = sides[0];
  if (words.size() < 3) sides[2] = sides[0];
  if (words.size() < 4) sides[3] = sides[1];
  return sides;
}

// Top, right, bottom, left to the model's left, top, right, bottom.
constexpr std::size_t kModelSide[] = {1, 2, 3, 0};

// Tries one word of a border declaration as each kind that `parts` allows: 1 for the style, 2 for
// the colour, 4 for the width. The shorthand passes 7, as its words may come in any order, and a
// word that fits no kind changes nothing.
void ApplyBorderWord(std::u16string_view word, TBorder& border, std::int32_t size,
                     std::int32_t root, std::uint8_t parts) {
  if (parts & 1) {
    if (word == u"none" || word == u"hidden" || word == u"initial") {
      border.style = kNoBorder;
    } else if (word == u"dotted" || word == u"dashed" || word == u"solid" || word == u"double" ||
               word == u"groove" || word == u"ridge" || word == u"inset" || word == u"outset") {
      // The model gets one style for all the visible CSS ones, so "dashed" and "double" come out
      // like "solid".
      border.style = 1;
    }
  }
  if (parts & 2) {
    std::int32_t color = border.color;
    // Black is stored as the automatic colour.
    if (ParseColor(word, color)) border.color = color == 0 ? kAutoColor : color;
  }
  if (parts & 4) {
    const TCssLength length = ParseCssLength(word, size, root);
    if (length.twips != kUndefined && length.twips > 0) {
      border.width = std::min(length.twips, 1440);
      // A width without a style draws a line, but a style already read, "none" included, is kept.
      if (border.style == kUndefined) border.style = 1;
    }
  }
}

}  // namespace

// Reads a number with its unit. There are three outcomes: not valid when no number can be read;
// valid with `twips` left unset for a percentage or an unknown unit; and valid with `twips` filled
// for the rest. Callers must therefore test `twips` against kUndefined, and look at `unit` and
// `number` themselves when they accept percentages.
TCssLength ParseCssLength(std::u16string_view text, std::int32_t sizeHalfPoints,
                          std::int32_t rootHalfPoints) {
  TCssLength length;
  std::size_t end = 0;
  // Takes at most 40 characters as the number, and no plus sign or exponent; whatever follows is
  // treated as the unit.
  while (end < text.size() &&
         (text[end] == u'-' || text[end] == u'.' || (text[end] >= u'0' && text[end] <= u'9')) &&
         end < 40)
    ++end;
  std::string number = Utf16ToUtf8(text.substr(0, end));
  if (number.rfind(".", 0) == 0) number.insert(0, "0");
  if (number.rfind("-.", 0) == 0) number.insert(1, "0");
  if (number.empty()) return length;
  char* stop = nullptr;
  const double value = std::strtod(number.c_str(), &stop);
  // The scan above lets through sequences such as "1.2.3" or "1-2". strtod stops early on those,
  // and the length is refused rather than read in part.
  if (stop != number.c_str() + number.size() || !std::isfinite(value)) return length;
  length.valid = true;
  length.number = value;
  const std::u16string unit = AsciiLowered(Trim(text.substr(end)));
  // The position is stored as the unit, so this order has to agree with the kCss constants that
  // the switch below uses.
  static constexpr std::u16string_view kUnits[] = {u"%",  u"cm", u"em", u"in", u"mm",
                                                   u"pc", u"pt", u"px", u"rem"};
  length.unit = kCssOtherUnit;
  // A bare number counts as pixels. ApplyParagraph has to look at the text again to tell a line
  // height of "2" from "2px".
  if (unit.empty()) length.unit = kCssPx;
  for (std::size_t i = 0; i < std::size(kUnits); ++i) {
    if (unit == kUnits[i]) length.unit = static_cast<std::uint8_t>(i);
  }
  double factor = 0;
  switch (length.unit) {
    case kCssCm:
      // An inch is 2.54 cm or 1440 twips, so a centimetre is 144000 / 254, about 566.9 twips.
      factor = 144000.0 / 254;
      break;
    case kCssEm:
      // A half-point is 10 twips, so at a size of 24 half-points (12 pt) 1.5em gives 1.5 * 240 =
      // 360 twips.
      factor = sizeHalfPoints * 10.0;
      break;
    case kCssIn:
      factor = kTwipsPerInch;
      break;
    case kCssMm:
      factor = 14400.0 / 254;
      break;
    case kCssPc:
      factor = 240;
      break;
    case kCssPt:
      factor = 20;
      break;
    case kCssPx:
      factor = kTwipsPerPixel;
      break;
    case kCssRem:
      factor = rootHalfPoints * 10.0;
      break;
    default:
      return length;
  }
  // Lengths past what a page can hold would overflow the model's sums.
  length.twips = ClampTwips(value * factor);
  return length;
}

// Splits a value at the spaces that stand outside double quotes and parentheses, so "rgb(1, 2, 3)
// solid" gives two words and not four. Runs of spaces give no empty words, and callers can rely on
// each word having at least one character.
std::vector<std::u16string> SplitCssValue(std::u16string_view value) {
  std::vector<std::u16string> words;
  std::u16string word;
  bool quoted = false;
  int parentheses = 0;
  for (const char16_t c : value) {
    if (c == u'"') quoted = !quoted;
    if (!quoted && c == u'(') ++parentheses;
    // A stray closing parenthesis is not counted; a negative depth would stop all further
    // splitting.
    if (!quoted && c == u')' && parentheses > 0) --parentheses;
    if (c == u' ' && !quoted && parentheses == 0) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    word.push_back(c);
  }
  if (!word.empty()) words.push_back(std::move(word));
  for (std::u16string& w : words) {
    // Quotes are kept during the scan and removed only from a word that is quoted as a whole. A
    // word of just two quotes stays as it is, so that it doesn't become empty.
    if (w.size() > 2 && w.front() == u'"' && w.back() == u'"') w = w.substr(1, w.size() - 2);
  }
  return words;
}

// Appends and never replaces. Since the readers go through the list in order and let the later
// entry win, the order of the calls is the cascade. The name is lowered here but the value is not;
// the functions that read it do that.
void THtmlCss::Add(std::u16string_view property, std::u16string_view value) {
  const std::u16string name = AsciiLowered(property);
  if (std::find(std::begin(kKnownProperties), std::end(kKnownProperties), name) ==
      std::end(kKnownProperties))
    return;
  declarations.emplace_back(name, std::u16string(value));
}

// Reads "name: value; name: value" and passes each pair to Add, which drops unknown names. It is
// used for the blocks of matching rules, and its order of appending decides which declaration
// wins.
void THtmlCss::ParseDeclarations(std::u16string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] <= u' ') ++at;
    const std::size_t nameStart = at;
    // A name also ends at a character past 255, so the name is made only of one-byte characters.
    while (at < text.size() && text[at] != u' ' && text[at] != u':' && text[at] != u';' &&
           text[at] < 256)
      ++at;
    const std::u16string_view name = text.substr(nameStart, at - nameStart);
    while (at < text.size() && text[at] == u' ') ++at;
    // The colon may be missing: "color red" is read like "color: red".
    if (at < text.size() && text[at] == u':') ++at;
    while (at < text.size() && text[at] == u' ') ++at;
    std::size_t end = text.find(u';', at);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view value = text.substr(at, end - at);
    while (!value.empty() && value.back() <= u' ') value.remove_suffix(1);
    if (!name.empty()) Add(name, value);
    // Goes on behind the semicolon, so every round moves ahead, even for ";;", where name and
    // value are both empty. Without a semicolon `end` is the text's size and the loop ends.
    at = std::max(end + 1, nameStart + 1);
  }
}

// Adds what an element looks like without any style sheet, written as CSS so that Compute and
// ApplyParagraph need no special cases for it. Declarations added later override these, so this
// has to run before the element's rules are added. With `structureIgnored` the paragraph margins
// are left out while the character formats stay.
void THtmlCss::AddElementDefaults(const THtmlNode& node, bool structureIgnored,
                                  bool outermostLink) {
  const int e = node.element;
  if (e == kHtmlA && outermostLink && node.Attribute("href")) {
    Add(u"text-decoration", u"underline");
    Add(u"color", u"#0000ff");
  }
  if (e == kHtmlB || e == kHtmlStrong) Add(u"font-weight", u"bold");
  if (e == kHtmlBig) Add(u"font-size", u"larger");
  if (e == kHtmlCode) Add(u"font-family", u"monospace");
  if (e == kHtmlEm || e == kHtmlI) Add(u"font-style", u"italic");
  if (e >= kHtmlH1 && e <= kHtmlH9) {
    static constexpr std::u16string_view kSizes[] = {u"2em", u"1.5em",  u"1.17em",
                                                     u"1em", u"0.83em", u"0.67em"};
    static constexpr std::u16string_view kMargins[] = {u"0.67em 0", u"0.83em 0", u"1em 0",
                                                       u"1.33em 0", u"1.67em 0", u"2.33em 0"};
    // h7 to h9 take the values of h6, as the tables end there.
    const std::size_t level = static_cast<std::size_t>(std::min(e - kHtmlH1, 5));
    Add(u"font-weight", u"bold");
    Add(u"font-size", kSizes[level]);
    // ApplyParagraph measures these by the heading's computed size. An h1 in 12 pt text has 48
    // half-points, so its 0.67em is 0.67 * 480, rounded to 322 twips above and below.
    if (!structureIgnored) Add(u"margin", kMargins[level]);
  }
  if (e == kHtmlImg) Add(u"text-decoration", u"none");
  if ((e == kHtmlP || e == kHtmlPre) && !structureIgnored) Add(u"margin", u"1em 0");
  if (e == kHtmlPre) Add(u"font-family", u"monospace");
  if (e == kHtmlSmall) Add(u"font-size", u"smaller");
  if (e == kHtmlTd || e == kHtmlTh) {
    Add(u"vertical-align", u"middle");
    // Without a unit this is 3 pixels. ApplyBorderWord also turns the border on when it gets a
    // width and no style has been read yet.
    Add(u"border-width", u"3");
  }
  if (e == kHtmlTh) {
    Add(u"font-weight", u"bold");
    Add(u"text-align", u"center");
  }
  if (e == kHtmlU) Add(u"text-decoration", u"underline");
  if (e == kHtmlS || e == kHtmlStrike) Add(u"text-decoration", u"line-through");
}

// Handles a single simple selector: "*", "#id", "name", ".class" and "name.class", all compared
// without regard to case. Selectors with a space, such as "div p", are refused. Other forms, such
// as "a:hover", are compared whole with the element's name and so don't match.
bool THtmlCss::Matches(std::string_view selector, const THtmlNode& node) const {
  if (selector.empty() || selector.find(' ') != std::string_view::npos) return false;
  if (selector == "*") return true;
  if (selector.size() > 1 && selector[0] == '#') {
    const std::u16string* id = node.Attribute("id");
    return id && SameNoCase(Utf16ToUtf8(*id), selector.substr(1));
  }
  const std::size_t dot = selector.find('.');
  if (dot == std::string_view::npos) return SameNoCase(selector, node.name);
  if (dot > 0 && !SameNoCase(selector.substr(0, dot), node.name)) return false;
  const std::u16string* classes = node.Attribute("class");
  if (!classes) return false;
  // The element may carry several classes, and one equal to the selector's is enough. A selector
  // that starts with the dot has skipped the name check and fits any element.
  for (const std::u16string& word : SplitCssValue(*classes)) {
    if (SameNoCase(Utf16ToUtf8(word), selector.substr(dot + 1))) return true;
  }
  return false;
}

// Appends the block of each matching rule in the order of the page's rules. No specificity is
// worked out: a later "p" rule wins over an earlier "#id" rule, because it stands later in the
// list.
void THtmlCss::ApplyRules(const THtmlNode& node) {
  for (const auto& [selectors, block] : page_.rules) {
    std::size_t at = 0;
    // The bound is inclusive so that the part after the last comma is tried too; an empty part is
    // refused by Matches.
    while (at <= selectors.size()) {
      std::size_t comma = selectors.find(',', at);
      if (comma == std::string::npos) comma = selectors.size();
      std::string_view part = std::string_view(selectors).substr(at, comma - at);
      while (!part.empty() && static_cast<unsigned char>(part.front()) <= ' ')
        part.remove_prefix(1);
      while (!part.empty() && static_cast<unsigned char>(part.back()) <= ' ') part.remove_suffix(1);
      if (Matches(part, node)) ParseDeclarations(block);
      at = comma + 1;
    }
  }
}

// Applies one font property to `chars` and to `size`, which goes in and out in 1/1024 of a
// half-point so that chains of relative sizes keep their fractions. The value has to be in lower
// case already, as the words are compared as they stand. The line height of the shorthand is not
// handled here but in ApplyParagraph.
void THtmlCss::ApplyFont(std::u16string_view property, std::u16string_view value,
                         const TFontFormat& parent, TFontFormat& chars, std::int64_t& size) const {
  const bool font = property == u"font";
  // The shorthand first resets all that it can set except the size; a single property resets only
  // its own part. A family that isn't recognised below therefore gives the parent's font.
  if (font || property == u"font-family") chars[kCharFont] = parent[kCharFont];
  if (font || property == u"font-style") chars[kCharItalic] = 0;
  if (font || property == u"font-variant") chars[kCharSmallCaps] = 0;
  if (font || property == u"font-weight") chars[kCharBold] = 0;
  const std::vector<std::u16string> words = SplitCssValue(value);
  bool sizeRead = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u16string& word = words[i];
    // In the shorthand the family follows the size, so all words after the size belong to it.
    if (property == u"font-family" || (font && sizeRead)) {
      std::u16string rest;
      // An unquoted or single-quoted "courier new" was split at its space; joining the words
      // restores it before the list is cut at the commas.
      for (std::size_t j = i; j < words.size(); ++j) rest += (j > i ? u" " : u"") + words[j];
      std::size_t at = 0;
      while (at <= rest.size()) {
        std::size_t comma = rest.find(u',', at);
        if (comma == std::u16string::npos) comma = rest.size();
        std::u16string family = AsciiLowered(Trim(rest.substr(at, comma - at)));
        if (family.size() > 1 && (family.front() == u'\'' || family.front() == u'"'))
          family = family.substr(1, family.size() - 2);
        if (family == u"monospace" || family == u"courier new") {
          chars[kCharFont] = FindOrAddFont(u"Courier New").ref;
          break;
        }
        at = comma + 1;
      }
      return;
    }
    if ((font || property == u"font-style") && (word == u"italic" || word == u"oblique"))
      chars[kCharItalic] = 1;
    if ((font || property == u"font-variant") && word == u"small-caps") chars[kCharSmallCaps] = 1;
    if (font || property == u"font-weight") {
      char16_t* end = nullptr;
      const std::string digits = Utf16ToUtf8(word);
      const long weight = std::strtol(digits.c_str(), nullptr, 10);
      // strtol alone would read "12pt" as 12; only a word made wholly of digits may count as a
      // weight.
      const bool whole = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      });
      (void)end;
      if (whole && weight >= 100 && weight <= 499) chars[kCharBold] = 0;
      if ((whole && weight >= 500) || word.rfind(u"bold", 0) == 0) chars[kCharBold] = 1;
      // A weight must not go on to the size code below, where "700" would be read as 700 pixels.
      // Words such as "normal" do go on, but no length can be read from them.
      if (whole || word.rfind(u"bold", 0) == 0) continue;
    }
    if (!(font || property == u"font-size")) continue;
    std::u16string sizeWord = word;
    if (font) {
      const std::size_t slash = word.find(u'/');
      // "12pt/1.5" gives the size 12pt; what follows the slash is the line height.
      if (slash != std::u16string::npos) sizeWord = word.substr(0, slash);
    }
    const auto keyword = std::find(std::begin(kKeywords), std::end(kKeywords), sizeWord);
    if (keyword != std::end(kKeywords)) {
      size = kKeywordSizes[keyword - std::begin(kKeywords)] * 1024;
      sizeRead = true;
      continue;
    }
    // Finds the keyword size nearest to the current one and moves by the distance to its
    // neighbour. From 30 half-points the nearest is 27, so "larger" adds 36 - 27 and gives 39, and
    // "smaller" takes off 27 - 24 and gives 27. A tie goes to the bigger keyword. Past either end
    // of the table the size is scaled to 133 or 75 percent instead.
    if (sizeWord == u"larger" || sizeWord == u"smaller") {
      std::size_t nearest = 0;
      for (std::size_t k = 1; k < std::size(kKeywordSizes); ++k) {
        if (std::llabs(kKeywordSizes[k] * 1024 - size) <=
            std::llabs(kKeywordSizes[nearest] * 1024 - size))
          nearest = k;
      }
      if (sizeWord == u"larger") {
        size = nearest + 1 < std::size(kKeywordSizes)
                   ? size + (kKeywordSizes[nearest + 1] - kKeywordSizes[nearest]) * 1024
                   : size * 133 / 100;
      } else {
        size = nearest > 0 ? size - (kKeywordSizes[nearest] - kKeywordSizes[nearest - 1]) * 1024
                           : size * 75 / 100;
      }
      sizeRead = true;
      continue;
    }
    const TCssLength length =
        ParseCssLength(sizeWord, static_cast<std::int32_t>(size / 1024), rootSize);
    if (!length.valid || length.number <= 0) continue;
    // Sizes are clamped before they are multiplied, so that no value
    // overflows however large the number written.
    const double number = std::min(length.number, 1e6);
    // Works from the number and not from the rounded twips, so fractions survive: 10.5pt gives 21
    // half-points, and 16px gives 24.
    switch (length.unit) {
      case kCssPercent:
        size = static_cast<std::int64_t>(number * size / 100);
        break;
      case kCssEm:
        size = static_cast<std::int64_t>(number * size);
        break;
      case kCssPt:
        size = static_cast<std::int64_t>(number * 2 * 1024);
        break;
      case kCssPx:
        size = static_cast<std::int64_t>(number * 1.5 * 1024);
        break;
      case kCssRem:
        size = static_cast<std::int64_t>(number * rootSize * 1024);
        break;
      default:
        break;
    }
    // With this bound and the one on the number, the product in the next call stays near 10 to the
    // 15th at most, and size / 1024 fits 32 bits.
    size = std::clamp<std::int64_t>(size, 0, 1'000'000 * 1024);
    sizeRead = true;
  }
}

// Works out the character and box formats of an element. It starts from the parent's characters
// and reads only the declarations from `own` on, because inherited character formats are already
// in `parent`. Later declarations overwrite earlier ones, and what depends on several of them,
// such as the final size and the highlight, is settled after the loop.
THtmlFormat THtmlCss::Compute(const THtmlNode& node, std::size_t own, const TFontFormat& parent,
                              std::uint32_t cellShading) const {
  THtmlFormat format;
  format.chars = parent;
  format.paddings.fill(kUndefined);
  for (TBorder& border : format.borders) border = {kUndefined, kUndefined, kAutoColor, 0};
  TFontFormat& chars = format.chars;
  std::int64_t size = std::int64_t{parent[kCharSize] > 0 ? parent[kCharSize] : rootSize} * 1024;
  const bool cell = node.element == kHtmlTd || node.element == kHtmlTh;
  for (std::size_t i = own; i < declarations.size(); ++i) {
    const std::u16string& property = declarations[i].first;
    const std::u16string value = AsciiLowered(declarations[i].second);
    // The size reached so far, by which em lengths in this declaration are measured.
    const std::int32_t half = static_cast<std::int32_t>(size / 1024);
    if (property == u"background") {
      const std::vector<std::u16string> words = SplitCssValue(value);
      // Goes backwards so that the first word that is a colour wins; words such as url(...) leave
      // the colour as it is.
      for (auto word = words.rbegin(); word != words.rend(); ++word)
        ParseColor(*word, format.background);
    } else if (property == u"background-color") {
      ParseColor(value, format.background);
    } else if (property == u"color") {
      if (ParseColor(value, chars[kCharColor])) format.ownColor = chars[kCharColor];
    } else if (property.rfind(u"font", 0) == 0) {
      ApplyFont(property, value, parent, chars, size);
    } else if (property.rfind(u"text-decoration", 0) == 0) {
      const std::vector<std::u16string> words = SplitCssValue(value);
      const bool resets = property == u"text-decoration" || property == u"text-decoration-line";
      // The shorthand and the -line property switch off the inherited lines, so "none" needs no
      // case of its own. With "inherit" they stay, while the -style and -color properties only
      // refine a line that is on.
      if (resets && std::find(words.begin(), words.end(), u"inherit") == words.end()) {
        chars[kCharUnderline] = 0;
        chars[kCharStrike] = 0;
      }
      for (const std::u16string& word : words) {
        if (word == u"underline") {
          chars[kCharUnderline] = 1;
        } else if (word == u"line-through") {
          chars[kCharStrike] = 1;
        } else if (chars[kCharUnderline] > 0) {
          ParseCssUnderlineStyle(Utf16ToUtf8(word), chars[kCharUnderline]);
          ParseColor(word, chars[kCharUnderlineColor]);
        }
      }
    } else if (property == u"text-transform") {
      chars[kCharAllCaps] = value == u"uppercase" ? 1 : 0;
    } else if (property == u"width") {
      const TCssLength length = ParseCssLength(value, half, rootSize);
      // A percentage is kept as a negative number and a length as positive twips, so 50% becomes
      // -50. The sign tells the two apart.
      if (length.valid && length.unit == kCssPercent && length.number > 0)
        format.width = -static_cast<std::int32_t>(std::min(length.number, 100.0));
      else if (length.twips != kUndefined && length.twips > 0)
        format.width = length.twips;
    } else if (cell && property == u"vertical-align") {
      if (value == u"top") format.verticalAlignment = 0;
      if (value == u"middle") format.verticalAlignment = 1;
      if (value == u"bottom") format.verticalAlignment = 2;
    } else if (cell && property.rfind(u"border", 0) == 0) {
      const std::vector<std::u16string> words = SplitCssValue(value);
      if (property == u"border-color" || property == u"border-style" ||
          property == u"border-width") {
        const std::uint8_t parts = property == u"border-style"   ? 1
                                   : property == u"border-color" ? 2
                                                                 : 4;
        const std::array<std::u16string, 4> sides = FourSides(words);
        for (std::size_t s = 0; s < 4; ++s)
          ApplyBorderWord(sides[s], format.borders[kModelSide[s]], half, rootSize, parts);
        continue;
      }
      static constexpr std::pair<std::u16string_view, std::size_t> kSides[] = {
          {u"left", 0}, {u"top", 1}, {u"right", 2}, {u"bottom", 3}};
      for (const auto& [name, index] : kSides) {
        const std::u16string prefix = u"border-" + std::u16string(name);
        // The plain "border" passes for all four sides, while "border-left-width" passes only for
        // the left one.
        if (property != u"border" && property.rfind(prefix, 0) != 0) continue;
        const std::uint8_t parts = property.ends_with(u"-style")   ? 1
                                   : property.ends_with(u"-color") ? 2
                                   : property.ends_with(u"-width") ? 4
                                                                   : 7;
        for (const std::u16string& word : words)
          ApplyBorderWord(word, format.borders[index], half, rootSize, parts);
      }
    } else if (cell && property.rfind(u"padding", 0) == 0) {
      static constexpr std::pair<std::u16string_view, std::size_t> kSides[] = {
          {u"padding-top", 1}, {u"padding-right", 2}, {u"padding-bottom", 3}, {u"padding-left", 0}};
      const std::vector<std::u16string> words = SplitCssValue(value);
      std::array<std::u16string, 4> values;
      if (property == u"padding") {
        values = FourSides(words);
      } else {
        for (std::size_t s = 0; s < 4; ++s) {
          if (property == kSides[s].first && !words.empty()) values[s] = words[0];
        }
      }
      for (std::size_t s = 0; s < 4; ++s) {
        const TCssLength length = ParseCssLength(values[s], half, rootSize);
        // A side without a value gives no length, so the padding read before it is kept.
        if (length.twips != kUndefined && length.twips >= 0)
          format.paddings[kModelSide[s]] = std::min(length.twips, 31680);
      }
    }
  }
  // Only here do the fractions go. The result lies between 1 pt and 1000 pt, whatever the page
  // asked for.
  chars[kCharSize] = static_cast<std::int32_t>(std::clamp<std::int64_t>(size / 1024, 2, 2000));
  // Looks at the element itself and then outwards; the innermost sub or sup decides.
  for (const THtmlNode* up = &node; up; up = up->parent) {
    if (up->element == kHtmlSub || up->element == kHtmlSup) {
      chars[kCharVerticalPosition] = up->element == kHtmlSub ? 2 : 1;
      break;
    }
  }
  // Outside cells a background becomes a text highlight. One equal to the shading of the
  // surrounding cell is left out, since it would show no difference.
  if (!cell && format.background != kAutoColor &&
      (cellShading == kNoShading || static_cast<std::uint32_t>(format.background) != cellShading))
    chars[kCharHighlight] = format.background;
  // White text without a background of another colour would not show on white paper, so it takes
  // the automatic colour.
  if (chars[kCharColor] == 0xFFFFFF &&
      (format.background == kAutoColor || format.background == 0xFFFFFF))
    chars[kCharColor] = kAutoColor;
  return format;
}

// Searches backwards, so the last declaration of the element wins. Only the exact name counts:
// "margin-left" is not taken from a "margin" shorthand. The index is compared before it is
// lowered, which lets the loop end properly when `own` is 0.
TCssLength THtmlCss::OwnLength(std::size_t own, std::u16string_view property,
                               const TFontFormat& format) const {
  for (std::size_t i = declarations.size(); i-- > own;) {
    if (declarations[i].first == property)
      return ParseCssLength(AsciiLowered(declarations[i].second), format[kCharSize], rootSize);
  }
  return {};
}

// Works out the paragraph format. Unlike Compute it reads the whole list from the start, because
// alignment, first indent and line height are inherited from the elements around. Margins and
// paddings are not, and count only from `own` on and for block elements. It needs `format` to be
// computed already, as em lengths are measured by its size.
void THtmlCss::ApplyParagraph(const THtmlNode& node, std::size_t own, THtmlFormat& format,
                              TParFormat& par, std::int32_t availableWidth) const {
  const std::int32_t half = format.chars[kCharSize];
  std::array<std::int32_t, 4> margins;  // top, right, bottom, left
  std::array<std::int32_t, 4> paddings;
  margins.fill(kUndefined);
  paddings.fill(kUndefined);
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    const std::u16string& property = declarations[i].first;
    const std::u16string value = AsciiLowered(declarations[i].second);
    const bool ownDeclaration = i >= own && IsBlockHtmlElement(node.element);
    if (property == u"text-align") {
      static constexpr std::u16string_view kAlign[] = {u"left", u"center", u"right", u"justify"};
      for (std::size_t a = 0; a < 4; ++a) {
        if (value == kAlign[a]) SetAttr(par, kParAlignment, static_cast<std::int32_t>(a));
      }
    } else if (property == u"text-indent") {
      const TCssLength length = ParseCssLength(value, half, rootSize);
      // A negative length is accepted and makes a hanging indent. A percentage is taken of the
      // available width: 10% of 9000 twips gives 900.
      if (length.twips != kUndefined)
        SetAttr(par, kParFirstIndent, length.twips);
      else if (length.valid && length.unit == kCssPercent && length.number >= 0)
        SetAttr(par, kParFirstIndent,
                ClampTwips(availableWidth * std::min(length.number, 100.0) / 100));
    } else if (property == u"line-height" ||
               (property == u"font" && value.find(u'/') != std::u16string::npos)) {
      std::u16string spacing = value;
      if (property == u"font") {
        for (const std::u16string& word : SplitCssValue(value)) {
          if (const std::size_t slash = word.find(u'/'); slash != std::u16string::npos)
            spacing = word.substr(slash + 1);
        }
      }
      if (spacing == u"normal") spacing = u"1";
      const TCssLength length = ParseCssLength(spacing, half, rootSize);
      if (!length.valid || length.number <= 0) continue;
      // A bare number comes back as pixels, so only the text shows whether it was a multiple.
      // Multiples are stored in units of 240 to the line: 1.5 gives 360, as does 150% in the next
      // branch.
      if (length.unit == kCssPx && spacing.find(u"px") == std::u16string::npos) {
        SetAttr(par, kParLineSpacingMultiple, 1);
        SetAttr(par, kParLineSpacing, ClampTwips(length.number * 240));
      } else if (length.unit == kCssPercent) {
        SetAttr(par, kParLineSpacingMultiple, 1);
        SetAttr(par, kParLineSpacing, ClampTwips(240 * std::round(length.number) / 100));
      } else if (length.twips != kUndefined && length.twips > 0) {
        // The flag is set together with the spacing, since an inherited multiple may have left it
        // on and 360 would then mean one and a half lines.
        SetAttr(par, kParLineSpacingMultiple, 0);
        SetAttr(par, kParLineSpacing, std::min(length.twips, 31680));
      }
    } else if (ownDeclaration &&
               (property.rfind(u"margin", 0) == 0 || property.rfind(u"padding", 0) == 0)) {
      const bool margin = property.rfind(u"margin", 0) == 0;
      std::array<std::int32_t, 4>& target = margin ? margins : paddings;
      const std::u16string base = margin ? u"margin" : u"padding";
      const std::vector<std::u16string> words = SplitCssValue(value);
      static constexpr std::u16string_view kSideNames[] = {u"-top", u"-right", u"-bottom",
                                                           u"-left"};
      std::array<std::u16string, 4> values;
      if (property == base) {
        // The shorthand sets every side; a side it gives no length counts as 0.
        values = FourSides(words);
        target.fill(kUndefined);
      } else {
        for (std::size_t s = 0; s < 4; ++s) {
          if (property == base + std::u16string(kSideNames[s]) && !words.empty())
            values[s] = words[0];
        }
      }
      for (std::size_t s = 0; s < 4; ++s) {
        if (values[s].empty()) continue;
        const TCssLength length = ParseCssLength(values[s], half, rootSize);
        // "auto" and negative values are passed over, so the side keeps what an earlier
        // declaration gave, or stays undefined after the shorthand.
        if (length.twips != kUndefined && length.twips >= 0)
          target[s] = std::min(length.twips, 31680);
      }
    }
  }
  const auto value = [](std::int32_t v) { return v == kUndefined ? 0 : std::max(v, 0); };
  // The space before and after is set in every case, to 0 when nothing was declared, and so
  // replaces what `par` held. Margin and padding are added up: 200 and 100 twips give 300.
  SetAttr(par, kParSpaceBefore, std::min(value(margins[0]) + value(paddings[0]), 31680));
  SetAttr(par, kParSpaceAfter, std::min(value(margins[2]) + value(paddings[2]), 31680));
  // The left indent is touched only when a left margin was read; otherwise the one in `par` stays.
  if (margins[3] != kUndefined) SetAttr(par, kParLeftIndent, margins[3]);
  (void)format;
}

}  // namespace qm
