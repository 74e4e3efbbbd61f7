// The toolbar glyphs as drawings: a few simple shapes, strokes and letters
// per glyph on a 24-unit square, drawn at 24 and at 48 pixels when the
// program is built (tools/toolbar-glyphs) into the two strips the program
// carries.
//
// A drawing is a list of shapes separated by blanks, each a letter, a colon
// and its arguments separated by commas; coordinates are pixel centres of the
// 24-pixel cell (0 to 23), colours the keys of the palette:
//   r:x,y,w,h,c           a filled rectangle (pixels x to x+w-1, y to y+h-1)
//   R:x,y,w,h,c           the same with an outline in the outline colour
//   l:x1,y1,x2,y2,c[,w]   a stroke, w units wide (default 1)
//   o:x,y,radius,c        a filled disc with an outline
//   O:x,y,radius,c[,w]    a ring
//   p:c,x,y,x,y,...       a filled polygon with an outline
//   t:x,y,size,c,TEXT     letters in a box 3 size units wide and 5 high each,
//                         4 size units apart ("_" a blank): letters smaller
//                         than 2 pixels a square (size 1 at 24 pixels) come
//                         from the block font, all others from the type font
//   T:TEXT[,c]            a label of up to 3 letters in a box at the bottom right
//   m:name[,dx,dy]        a shared part, moved by dx, dy
// Later shapes cover earlier ones; what no shape covers stays transparent.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "resources/SharedGlyphs.h"

namespace qm {

struct TToolbarGlyphDrawing {
  std::int32_t image;  // the command or image number of the cell
  std::string_view shapes;
};

struct TToolbarGlyphPart {
  std::string_view name;
  std::string_view shapes;
};

// The block font: 3 columns by 5 rows, row by row, "#" a square. It is
// the only one that stays legible 5 pixels high.
struct TBlockLetter {
  char letter;
  std::string_view squares;
};

// The type font: each letter as round-ended strokes through points of a grid
// 5 points wide (x 0 to 4) and 9 high (y 0 to 8, the middle at 4), written
// "x,y x,y ..." with polylines separated by "|" and a lone point a dot. A
// stroke is 2 grid steps wide, so the ink fills the 3 by 5 box of a block
// letter; at 2 or 4 pixels a square the grid points fall between pixels, so
// that vertical and horizontal strokes cover whole pixels. A letter the type
// font lacks is drawn from the block font.
struct TTypeLetter {
  char letter;
  std::string_view strokes;
};

inline constexpr char kGlyphOutlineKey = 'k';

// The first entry is the transparent ground.
std::span<const TGlyphPaletteEntry> ToolbarGlyphPalette();
std::span<const TToolbarGlyphPart> ToolbarGlyphParts();
std::span<const TBlockLetter> BlockFont();
std::span<const TTypeLetter> TypeFont();
// One drawing for every cell but cell 0, in the order of the cell table.
std::span<const TToolbarGlyphDrawing> ToolbarGlyphDrawings();

}  // namespace qm
