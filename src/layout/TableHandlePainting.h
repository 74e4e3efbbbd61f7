// The marks that the table under the mouse shows on the screen: where the
// table starts (page layout view only) its move handle, a framed square
// with a bar and two ticks, where it ends its size handle, a framed
// square, and the insert marker under the mouse with the line along which
// the row or column goes in. While one of its borders is hovered the table
// shows no handles.
#pragma once

#include <cstdint>

#include "canvas/Canvas.h"

namespace qm {

class TPage;

// Paints the marks of the table under the mouse that lie on the page, whose
// top-left corner is at (x, y) on the canvas.
void PaintTableHandles(TPage& page, ICanvas& canvas, std::int32_t x, std::int32_t y);

}  // namespace qm
