// The small shared glyphs that menus and lists draw, cut from the shared
// glyph strip, and the picture-layout glyphs (wrapping styles and positions)
// that menus and the picture dialog show, drawn in the interface colours.
#pragma once

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>

#include "core/Colors.h"

namespace qm {

// The strip, built once from its pixel art; olive marks transparent pixels.
const QImage& SharedGlyphStrip();
int SharedGlyphCount();
// Glyphs 0 to 22 are 16 pixels wide at x = 16 x index, later ones 21 pixels
// wide at x = 21 x index - 115; all are 16 high.
QRect SharedGlyphRect(int index);
// A new image of the glyph on the background colour, the olive pixels
// replaced by it; at other than 96 DPI resampled to width x DPI / 96 by
// 16 x DPI / 96. A null image for an index outside the strip.
QImage GetGlyphBitmap(int index, TColor background, int dpi = 96);

inline constexpr int kWrappingGlyphCount = 7;  // in line, square, tight, through,
                                               // top and bottom, behind, in front
inline constexpr int kPositionGlyphCount = 9;  // index 3 x column + row
inline constexpr int kWrappingGlyphSize = 36;
inline constexpr int kPositionGlyphWidth = 40;
inline constexpr int kPositionGlyphHeight = 56;

// The screen's DPI / 96, truncated (at least 1): the glyph sizes multiply by it.
void SetCategoryGlyphScale(int scale);
// Draws the layout glyphs that do not exist yet, and all of them again when
// the colours of the drawing palette changed since they were drawn.
void CreateCategoryGlyphs();
void FreeCategoryGlyphs();
const std::array<QImage, kWrappingGlyphCount>& WrappingGlyphs();
const std::array<QImage, kPositionGlyphCount>& PositionGlyphs();

}  // namespace qm
