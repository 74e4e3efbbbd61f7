// Painting a document's view: the visible pages (laid out as they come into
// view) drawn into the shared off-screen bitmap, then the highlight layers,
// the Spotlight and the page frames over them, and the result copied to the
// window, whole or only where a fragment was repainted. Also a page painted
// straight onto an outside device (printing, previews, export to images).
#pragma once

#include <cstdint>

#include "canvas/Canvas.h"
#include "document/Document.h"

namespace qm {

// Paints the view onto the window's canvas (window pixels of the text
// area), or with a fragment only the lines its ranges touch. Without a
// canvas the window is asked to repaint, and its paint handler calls back
// with one. A paint asked for while another runs is not lost: the window is
// asked to repaint that area once the running paint has ended. Nor is one
// that comes while a command runs (kFlagRepaintSuspended): it sets
// kFlagPaintRefused, and the command has the windows repainted at its end.
void Paint(TDoc& document, ICanvas* target, const TCompoundFragment* fragment);
// A paint of any document is running.
bool PaintRunning();
class TDocView;
// A document's view goes: a paint it asked for is dropped.
void ForgetDeferredPaint(const TDocView& view);

// Paints the page (laid out) straight onto the canvas, its top-left corner
// at (x, y): no service bitmap, no highlights, no screen decorations.
void PaintPageDirect(TDoc& document, std::int32_t page, ICanvas& canvas, std::int32_t x,
                     std::int32_t y);

// The frame around a page rectangle (window pixels).
void PaintPageFrame(TDoc& document, ICanvas& canvas, const TBoxRect& page);

// The placed line that shows the position (its line hint deciding at a
// wrap point), or none.
TLine* LaidOutLineAt(TDoc& document, const TDocPos& position);

// The range the Spotlight lights: the selection widened to whole
// paragraphs, else the caret's paragraph (paragraph mode) or line.
TDocRange SpotlightRange(TDoc& document);
// Dims or blurs the bitmap outside the lit band.
void PaintSpotlight(TDoc& document, ICanvas& bitmap, const TBoxRect* rowsLimit);

}  // namespace qm
