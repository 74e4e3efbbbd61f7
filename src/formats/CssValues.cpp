// The CSS colour and underline values: the extended colour names as a
// sorted table, the "#rrggbb" and "rgb()" forms.
#include "formats/CssValues.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include "core/text/NumberText.h"

namespace qm {
namespace {

// The extended colour keywords, sorted by name, as Windows colour values.
constexpr TNamedColor kExtendedColors[] = {{"aliceblue", 0xFFF8F0},
                                           {"antiquewhite", 0xD7EBFA},
                                           {"aqua", 0xFFFF00},
                                           {"aquamarine", 0xD4FF7F},
                                           {"azure", 0xFFFFF0},
                                           {"beige", 0xDCF5F5},
                                           {"bisque", 0xC4E4FF},
                                           {"black", 0x000000},
                                           {"blanchedalmond", 0xCDEBFF},
                                           {"blue", 0xFF0000},
                                           {"blueviolet", 0xE22B8A},
                                           {"brown", 0x2A2AA5},
                                           {"burlywood", 0x87B8DE},
                                           {"cadetblue", 0xA09E5F},
                                           {"chartreuse", 0x00FF7F},
                                           {"chocolate", 0x1E69D2},
                                           {"coral", 0x507FFF},
                                           {"cornflowerblue", 0xED9564},
                                           {"cornsilk", 0xDCF8FF},
                                           {"crimson", 0x3C14DC},
                                           {"cyan", 0xFFFF00},
                                           {"darkblue", 0x8B0000},
                                           {"darkcyan", 0x8B8B00},
                                           {"darkgray", 0xA9A9A9},
                                           {"darkgreen", 0x006400},
                                           {"darkkhaki", 0x6BB7BD},
                                           {"darkmagenta", 0x8B008B},
                                           {"darkolivegreen", 0x2F6B55},
                                           {"darkorange", 0x008CFF},
                                           {"darkorchid", 0xCC3299},
                                           {"darkred", 0x00008B},
                                           {"darksalmon", 0x7A96E9},
                                           {"darkseagreen", 0x8FBC8F},
                                           {"darkslateblue", 0x8B3D48},
                                           {"darkslategray", 0x4F4F2F},
                                           {"darkturquoise", 0xD1CE00},
                                           {"darkviolet", 0xD30094},
                                           {"deeppink", 0x9314FF},
                                           {"deepskyblue", 0xFFBF00},
                                           {"dimgray", 0x696969},
                                           {"dodgerblue", 0xFF901E},
                                           {"firebrick", 0x2222B2},
                                           {"floralwhite", 0xF0FAFF},
                                           {"forestgreen", 0x228B22},
                                           {"fuchsia", 0xFF00FF},
                                           {"gainsboro", 0xDCDCDC},
                                           {"ghostwhite", 0xFFF8F8},
                                           {"gold", 0x00D7FF},
                                           {"goldenrod", 0x20A5DA},
                                           {"gray", 0x808080},
                                           {"green", 0x008000},
                                           {"greenyellow", 0x2FFFAD},
                                           {"honeydew", 0xF0FFF0},
                                           {"hotpink", 0xB469FF},
                                           {"indianred", 0x5C5CCD},
                                           {"indigo", 0x82004B},
                                           {"ivory", 0xF0FFFF},
                                           {"khaki", 0x8CE6F0},
                                           {"lavender", 0xFAE6E6},
                                           {"lavenderblush", 0xF5F0FF},
                                           {"lawngreen", 0x00FC7C},
                                           {"lemonchiffon", 0xCDFAFF},
                                           {"lightblue", 0xE6D8AD},
                                           {"lightcoral", 0x8080F0},
                                           {"lightcyan", 0xFFFFE0},
                                           {"lightgoldenrodyellow", 0xD2FAFA},
                                           {"lightgray", 0xD3D3D3},
                                           {"lightgreen", 0x90EE90},
                                           {"lightpink", 0xC1B6FF},
                                           {"lightsalmon", 0x7AA0FF},
                                           {"lightseagreen", 0xAAB220},
                                           {"lightskyblue", 0xFACE87},
                                           {"lightslategray", 0x998877},
                                           {"lightsteelblue", 0xDEC4B0},
                                           {"lightyellow", 0xE0FFFF},
                                           {"lime", 0x00FF00},
                                           {"limegreen", 0x32CD32},
                                           {"linen", 0xE6F0FA},
                                           {"magenta", 0xFF00FF},
                                           {"maroon", 0x000080},
                                           {"mediumaquamarine", 0xAACD66},
                                           {"mediumblue", 0xCD0000},
                                           {"mediumorchid", 0xD355BA},
                                           {"mediumpurple", 0xDB7093},
                                           {"mediumseagreen", 0x71B33C},
                                           {"mediumslateblue", 0xEE687B},
                                           {"mediumspringgreen", 0x9AFA00},
                                           {"mediumturquoise", 0xCCD148},
                                           {"mediumvioletred", 0x8515C7},
                                           {"midnightblue", 0x701919},
                                           {"mintcream", 0xFAFFF5},
                                           {"mistyrose", 0xE1E4FF},
                                           {"moccasin", 0xB5E4FF},
                                           {"navajowhite", 0xADDEFF},
                                           {"navy", 0x800000},
                                           {"oldlace", 0xE6F5FD},
                                           {"olive", 0x008080},
                                           {"olivedrab", 0x238E6B},
                                           {"orange", 0x00A5FF},
                                           {"orangered", 0x0045FF},
                                           {"orchid", 0xD670DA},
                                           {"palegoldenrod", 0xAAE8EE},
                                           {"palegreen", 0x98FB98},
                                           {"paleturquoise", 0xEEEEAF},
                                           {"palevioletred", 0x9370DB},
                                           {"papayawhip", 0xD5EFFF},
                                           {"peachpuff", 0xB9DAFF},
                                           {"peru", 0x3F85CD},
                                           {"pink", 0xCBC0FF},
                                           {"plum", 0xDDA0DD},
                                           {"powderblue", 0xE6E0B0},
                                           {"purple", 0x800080},
                                           {"red", 0x0000FF},
                                           {"rosybrown", 0x8F8FBC},
                                           {"royalblue", 0xE16941},
                                           {"saddlebrown", 0x13458B},
                                           {"salmon", 0x7280FA},
                                           {"sandybrown", 0x60A4F4},
                                           {"seagreen", 0x578B2E},
                                           {"seashell", 0xEEF5FF},
                                           {"sienna", 0x2D52A0},
                                           {"silver", 0xC0C0C0},
                                           {"skyblue", 0xEBCE87},
                                           {"slateblue", 0xCD5A6A},
                                           {"slategray", 0x908070},
                                           {"snow", 0xFAFAFF},
                                           {"springgreen", 0x7FFF00},
                                           {"steelblue", 0xB48246},
                                           {"tan", 0x8CB4D2},
                                           {"teal", 0x808000},
                                           {"thistle", 0xD8BFD8},
                                           {"tomato", 0x4763FF},
                                           {"turquoise", 0xD0E040},
                                           {"violet", 0xEE82EE},
                                           {"wheat", 0xB3DEF5},
                                           {"white", 0xFFFFFF},
                                           {"whitesmoke", 0xF5F5F5},
                                           {"yellow", 0x00FFFF},
                                           {"yellowgreen", 0x32CD9A}

};

// Pairs a CSS underline style name with the number that ParseCssUnderlineStyle hands out for it.
struct TUnderlineStyle {
  // Lower case, since the parser compares it with the text exactly as given.
  std::string_view name;
  std::int32_t kind;
};
// Compared in this order.
constexpr TUnderlineStyle kUnderlineStyles[] = {
    {"wavy", 11}, {"solid", 1}, {"dotted", 4}, {"double", 3}, {"dashed", 7}};

// Evaluated by the compiler for the static_assert below. The comparison is strict, so a name
// entered twice fails just as one out of order does; a table of no or one entry passes.
constexpr bool SortedByName(const auto& table) {
  for (std::size_t i = 1; i < std::size(table); ++i) {
    if (!(table[i - 1].name < table[i].name)) return false;
  }
  return true;
}
// CssNamedColor searches the table by halving, which misses names if the order is broken. A new
// colour has to go in at its sorted place and the count has to be raised with it, or the build
// stops here.
static_assert(std::size(kExtendedColors) == 139 && SortedByName(kExtendedColors));

// Changes only the letters A to Z and leaves other bytes alone, so the result does not depend on
// the locale and the bytes of a UTF-8 sequence stay intact.
std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // The offset within the alphabet is carried over: 'R' is 17 after 'A' and becomes 'r', 17
    // after 'a'.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Converts between the CSS order, red in the high byte of the three, and the Windows order, red in
// the lowest. The swap undoes itself, so reading and writing both use it. Green and the top byte
// stay in place: 0xFF8000 becomes 0x0080FF, and that becomes 0xFF8000 again.
std::int32_t SwapRedBlue(std::uint32_t value) {
  return static_cast<std::int32_t>((value & 0xFF00FF00u) | ((value & 0xFF) << 16) |
                                   ((value >> 16) & 0xFF));
}

// MulDiv: the product over the divisor, rounded half away from zero.
std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator) {
  // Widened before multiplying, since the product of two 32-bit numbers may need 64 bits.
  const std::int64_t product = std::int64_t{number} * numerator;
  // Half the divisor is added to the size of the product because integer division cuts off the
  // fraction. The divisor must not be zero, and the rounding holds for positive divisors.
  const std::int64_t half = denominator / 2;
  // Division truncates towards zero, so a negative product needs the half subtracted. With 255, 50
  // and 100 the product 12750 becomes 12800 and gives 128; with -255 it becomes -12800 and gives
  // -128.
  return static_cast<std::int32_t>(product >= 0 ? (product + half) / denominator
                                                : (product - half) / denominator);
}

// One part of "rgb(...)": 0..255, or -1 when it is not valid.
std::int32_t RgbPart(std::string_view part) {
  // Two commas in a row, or nothing between the brackets, give an empty part, and back() may not
  // be called on one.
  if (part.empty()) return -1;
  const bool percent = part.back() == '%';
  if (percent) part.remove_suffix(1);
  std::int32_t value = -1;
  // The number has to fill the whole part. from_chars stops at the first character it cannot use,
  // so "12.5" and "12px" are caught by the end test; a lone "%" is empty by now and is caught by
  // the error test, as is a number too large for 32 bits.
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) value = -1;
  // Percentages are scaled to bytes: "100%" gives 255, and "50%" is 127.5, which rounds up to 128.
  if (percent && value >= 0 && value <= 100) value = MulDiv(255, value, 100);
  return value >= 0 && value <= 255 ? value : -1;
}

// Expects text that starts with "rgb(" and ends with ")", as ParseCssColor checks beforehand; the
// two cuts below rely on that length. The colour is written only when all three parts are valid,
// so a false result leaves it as it was.
bool ParseRgb(std::string_view text, std::int32_t& color) {
  text.remove_prefix(4);
  text.remove_suffix(1);
  // Spaces are taken out before splitting because from_chars skips no leading blanks: "255, 128,
  // 0" becomes "255,128,0". Only the space character goes; a tab stays and makes its part invalid.
  std::string compact;
  for (const char c : text) {
    if (c != ' ') compact.push_back(c);
  }
  std::array<std::int32_t, 3> parts{};
  std::size_t count = 0, start = 0;
  // Each turn takes the text up to the next comma. The last part has no comma after it, so its
  // length is npos, which substr reads as "to the end".
  while (true) {
    const std::size_t comma = compact.find(',', start);
    const std::string_view part =
        std::string_view(compact).substr(start, comma == std::string::npos ? comma : comma - start);
    // Tested before the store, so that a fourth part cannot be written past the array. "1,2,3,"
    // fails here as well, because an empty part follows its last comma.
    if (count == parts.size()) return false;
    parts[count++] = RgbPart(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Too few parts end the loop normally and are refused here, along with any part that RgbPart
  // marked with -1.
  if (count != 3 || parts[0] < 0 || parts[1] < 0 || parts[2] < 0) return false;
  // Red goes into the lowest byte, the order of the colour table, so no swap is needed: 255, 128,
  // 0 gives 0x0080FF.
  color = parts[0] | (parts[1] << 8) | (parts[2] << 16);
  return true;
}

}  // namespace

// Gives "#rrggbb" in lower case. The precision pads with zeros to six digits, so black is
// "#000000", and 0x0080FF is swapped to 0xFF8000 and written "#ff8000".
std::string CssColorHex(std::int32_t color) {
  char text[16];
  // "%x" takes an unsigned argument, hence the outer cast. The buffer has room to spare: even with
  // the top byte set there are only a '#', eight digits and the closing null.
  std::snprintf(text, sizeof text, "#%.6x",
                static_cast<std::uint32_t>(SwapRedBlue(static_cast<std::uint32_t>(color))));
  return text;
}

// Prefers a name from the basic colours and falls back to the hex form. Only an exact match
// counts, and if two names share a value, the one earlier in the table is written.
std::string CssColor(std::int32_t color) {
  for (const TNamedColor& named : kCssBasicColors) {
    if (named.color == color) return std::string(named.name);
  }
  return CssColorHex(color);
}

// Ignores the case of ASCII letters by lowering the name before the search. When the name is
// unknown the result is false and the colour is left untouched.
bool CssNamedColor(std::string_view name, std::int32_t& color) {
  const std::string lower = LowerAscii(name);
  const auto* end = std::end(kExtendedColors);
  // Finds the first entry whose name does not sort before the key, which need not be equal to it.
  const auto* found = std::lower_bound(
      std::begin(kExtendedColors), end, lower,
      [](const TNamedColor& entry, const std::string& key) { return entry.name < key; });
  // The end test has to precede the access: "zebra" sorts after all the names and yields end.
  // "gree" stops at "green", and comparing the names refuses it.
  if (found == end || found->name != lower) return false;
  color = found->color;
  return true;
}

// Reports no failure: text that cannot be read leaves the colour as the caller set it, so a
// default has to be stored before the call.
void ParseCssColor(std::string_view text, std::int32_t& color) {
  // Needs the '#' and at least six more characters. A shorter text such as "#fff" falls through to
  // the name search, where no name begins with '#', and changes nothing.
  if (text.size() > 6 && text[0] == '#') {
    const std::uint32_t value = HexToInt(text.substr(1));
    // The digits are in CSS order and are swapped to the Windows order; kInvalidHex marks text
    // that is no hex number and is kept out of the colour.
    if (value != kInvalidHex) color = SwapRedBlue(value);
    return;
  }
  // The shortest complete form, "rgb(0,0,0)", has ten characters. This test also guarantees the
  // prefix and the bracket that ParseRgb cuts off unchecked.
  if (text.size() > 9 && text.starts_with("rgb(") && text.back() == ')') {
    // The result can be ignored, since ParseRgb leaves the colour alone when it fails.
    ParseRgb(text, color);
    return;
  }
  CssNamedColor(text, color);
}

// The whole text has to equal one of the names, in lower case and without blanks around it.
// Otherwise the kind keeps the caller's value, so "none" or a list of several words changes
// nothing.
void ParseCssUnderlineStyle(std::string_view text, std::int32_t& kind) {
  for (const TUnderlineStyle& style : kUnderlineStyles) {
    if (style.name == text) {
      kind = style.kind;
      return;
    }
  }
}

}  // namespace qm
