// CSS values as the HTML reader and writer, the DOCX reader and the exports
// use them: a colour written as CSS text and parsed back, and the
// text-decoration styles that name underline kinds. Colours are Windows
// colour values (red in bits 0-7, green 8-15, blue 16-23).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// "#rrggbb" in lower case (at least six digits).
std::string CssColorHex(std::int32_t color);
// The name of one of the sixteen basic colours when the value is one (all
// 32 bits compared), else CssColorHex.
std::string CssColor(std::int32_t color);
// Sets the colour when the text is "#" and at least six hex digits, an
// "rgb(r, g, b)" with numbers or percentages, or one of the 139 extended
// colour names (case ignored; no "grey" spellings, no darkgoldenrod);
// leaves it untouched otherwise, so that the caller's default stays.
void ParseCssColor(std::string_view text, std::int32_t& color);
// The colour of a basic or extended colour name (case ignored); false when
// the text names none.
bool CssNamedColor(std::string_view name, std::int32_t& color);
// Sets the underline kind of "wavy", "solid", "dotted", "double" or
// "dashed" (exact case); leaves it untouched otherwise.
void ParseCssUnderlineStyle(std::string_view text, std::int32_t& kind);

// The sixteen basic colour names with their values, in the order in which
// CssColor searches them.
struct TNamedColor {
  std::string_view name;
  std::int32_t color;
};
inline constexpr TNamedColor kCssBasicColors[] = {
    {"black", 0x000000},  {"green", 0x008000}, {"silver", 0xC0C0C0},  {"lime", 0x00FF00},
    {"gray", 0x808080},   {"olive", 0x008080}, {"white", 0xFFFFFF},   {"yellow", 0x00FFFF},
    {"maroon", 0x000080}, {"navy", 0x800000},  {"red", 0x0000FF},     {"blue", 0xFF0000},
    {"purple", 0x800080}, {"teal", 0x808000},  {"fuchsia", 0xFF00FF}, {"aqua", 0xFFFF00},
};

}  // namespace qm
