// Characters of symbol fonts as small PNG pictures, so that a web page shows
// them without the font (browsers draw such text in some other font, where
// the codes mean ordinary letters).
#pragma once

#include <cstdint>
#include <vector>

#include "core/FormatTypes.h"

namespace qm {

// True when the format's font is a symbol font (its record's character set).
bool IsSymbolFontFormat(const TFontFormat& format);

// The character drawn in the format's font, size, bold and italic and in its
// colour (a Windows colour value; the automatic colour draws black) on
// white, as wide as its advance and as high as the font's cell, reduced to a
// palette and encoded as PNG. Empty when no installed font file draws it.
std::vector<std::uint8_t> RenderSymbolGlyphPng(const TFontFormat& format, char16_t character);

// The character's advance in pixels at 96 per inch in the format's font,
// size, bold and italic; 0 when it cannot be measured.
std::int32_t CharAdvancePixels(const TFontFormat& format, char16_t character);

}  // namespace qm
