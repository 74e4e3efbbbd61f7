// The pictures drawn from data: the strip of small shared glyphs that menus,
// lists and panels show, and the silhouette of the picture in the layout
// glyphs of pictures (a cat).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

inline constexpr int kSharedGlyphHeight = 16;

// One glyph: 16 rows of equal length (its width), a character a pixel.
struct TGlyphArt {
  std::array<std::string_view, kSharedGlyphHeight> rows;
};

struct TGlyphPaletteEntry {
  char key;
  std::uint8_t red, green, blue;
};

struct TGlyphPoint {
  std::int16_t x, y;
};

// The first entry is the transparent colour, olive.
std::span<const TGlyphPaletteEntry> SharedGlyphPalette();
std::span<const TGlyphArt> SharedGlyphArt();

// The picture's outline as filled polygons in a box of this size.
inline constexpr int kCatSize = 200;
std::span<const std::span<const TGlyphPoint>> CatSilhouette();

}  // namespace qm
