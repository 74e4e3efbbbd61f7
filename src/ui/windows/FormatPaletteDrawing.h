// Drawing the Format Palette's entries, shared by its panel and by the
// drop-down menu under the Format Brush button.
#pragma once

class QPainter;
class QRect;

namespace qm {

// The height of one palette row in pixels, scaled by the interface font.
int PaletteItemHeight();

// Draws entry `index` (1..n; 0 is the palette's base style) into `rect`: a
// sample of its name in the entry's formats, framed when it is the Format
// Brush's format, with its hot key when asked. Gives the width the sample
// needs, so that a caller can size the item before drawing it: an empty
// rect only measures.
int DrawPaletteItem(int index, QPainter& painter, const QRect& rect, int frameInset, bool withHotKey,
                    bool selected);

}  // namespace qm
