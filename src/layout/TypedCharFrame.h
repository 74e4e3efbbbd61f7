// The picture of one frame of the typing animation: the character just
// typed, drawn larger than it is on the baseline of its place, and which
// paints of the window take the frames' pixels away.
#pragma once

#include "canvas/Rects.h"
#include "core/FormatTypes.h"

namespace qm {

class ICanvas;
class TDoc;
struct TTypingAnimation;

// Draws the animated character in the frame's format on a canvas whose
// (0, 0) is the top left of the animation's rectangle and which holds the
// background already. The enlarged character keeps the baseline of its
// place, never reaches above the window's top, and is left out when it
// does not fit in the rectangle. True when it was drawn.
bool DrawTypedCharFrame(const TDoc& document, ICanvas& canvas, const TTypingAnimation& animation,
                        const TFontFormat& format);

// Whether a paint of the area (window pixels) covers part of what the
// frames show: only such a paint ends the animation.
bool PaintMeetsTypingAnimation(const TTypingAnimation& animation, const TBoxRect& area);

}  // namespace qm
