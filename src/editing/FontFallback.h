// Font substitution for typed text: whether a font has a character, and the
// font that typing switches to when it does not: the fonts the document
// already uses, then the recently used fonts, then the installed fallbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/Fonts.h"

namespace qm {

class TDoc;

// Whether the registered font has the character. No font (0) and unknown
// references count as having every character: the text keeps its format.
bool FontCovers(TFontRef font, char32_t character);

// The first font that has the character, or 0: the given font (a symbol
// font also has c >= 0xF000 when it has c - 0xF000, and the character is
// then lowered); with `searchDocument` the fonts named in the document's
// paragraphs, last paragraph first, then the recently used fonts; then the
// installed fallback fonts and any installed font.
TFontRef FindFontForChar(TDoc& document, char32_t& character, TFontRef font, bool searchDocument);

struct TFontFallbackServices {
  // The font manager's recently used fonts, most recent first. Empty: none.
  std::function<std::vector<TFontRef>()> recentFonts;
};
const TFontFallbackServices& FontFallbackServices();
void SetFontFallbackServices(TFontFallbackServices services);

}  // namespace qm
