#include "ui/windows/FormatPaletteDrawing.h"

#include "core/Errors.h"

namespace qm {

// The palette's drawing comes with the palette; until then a caller is wrong.
int PaletteItemHeight() { throw EInternalError("the Format Palette cannot be drawn yet"); }

int DrawPaletteItem(int, QPainter&, const QRect&, int, bool, bool) {
  throw EInternalError("the Format Palette cannot be drawn yet");
}

}  // namespace qm
