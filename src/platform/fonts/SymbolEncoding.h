// Documents set bullets and mathematical signs in the "Symbol" font by its own
// single-byte codes (0xB7 for the bullet, 0x61 for alpha), or by their
// private-use forms U+F020..U+F0FF. When the machine has no font with a
// symbol character map for the family, the face that stands in is mapped by
// Unicode: looked up directly, 0xB7 would draw its MIDDLE DOT. The codes are
// translated here, once, for every face that serves the family, so that
// measuring, the screen and every export draw the same glyphs while the
// document keeps its codes.
#pragma once

#include <memory>
#include <string_view>

#include "platform/fonts/FontFace.h"

namespace qm::platform {

// Whether the family's codes follow the Symbol encoding ("Symbol", any case).
// Other symbol fonts have no standard Unicode counterparts and stay as they are.
bool IsSymbolEncodedFamily(std::string_view family);

// The Unicode character that a code of the Symbol encoding (0x20..0xFF or
// U+F020..U+F0FF) stands for; anything else, and codes the encoding leaves
// undefined, unchanged.
char32_t SymbolCodeToUnicode(char32_t code);

// The code of the Symbol encoding that stands for a Unicode character from
// U+0080 on (the first code where two stand for one); 0 when none does.
char16_t UnicodeToSymbolCode(char32_t character);

// Some fonts that stand in for Symbol (Ghostscript's Standard Symbols PS)
// keep their glyphs at the Symbol codes under a character map labelled
// Unicode: alpha at 0x61, no glyph at U+03B1. `has` tells whether the font
// has a glyph for a character.
template <class THasGlyph>
bool GlyphsAtSymbolCodes(const THasGlyph& has) {
  return has(char32_t{0x61}) && !has(char32_t{0x03B1}) && !has(char32_t{0x2200});
}

// The face that serves the family: `face` itself, unless the family is Symbol
// and `face` has no symbol character map; then a face that looks its codes up
// in `face` by the Unicode characters they stand for.
std::shared_ptr<IFontFace> FaceForSymbolCodes(std::string_view family,
                                              std::shared_ptr<IFontFace> face);

}  // namespace qm::platform
