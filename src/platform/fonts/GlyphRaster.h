// One character of a font drawn as grey coverage, for the writers that put
// characters of symbol fonts into pictures so that they show without the
// font.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/fonts/FontFace.h"

namespace qm::platform {

// A box of coverage values, 0 (background) to 255 (full ink), row by row
// from the top.
struct TGlyphCoverage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> alpha;
};

// Draws the character's glyph of a face that OpenFontFile opened, anti-aliased,
// with `emPixels` to the em, into a box of the size given whose baseline lies
// `baseline` pixels below its top, the glyph's origin at the left edge; ink
// outside the box is cut off. nullopt for other faces, characters the face
// lacks, boxes of no area or above 4096 pixels a side, and glyphs FreeType
// cannot render.
std::optional<TGlyphCoverage> RenderGlyph(const IFontFace& face, char32_t character,
                                          std::int32_t emPixels, std::int32_t width,
                                          std::int32_t height, std::int32_t baseline);

}  // namespace qm::platform
