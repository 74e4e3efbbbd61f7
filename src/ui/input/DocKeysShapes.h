// Keys that act on the selected floating shapes while no text is selected:
// Tab and Shift+Tab step the selection from shape to shape in the order the
// pages show them, the arrows move the shapes (Shift: resize them).
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// The next shape (`back`: the previous one) after the first selected one
// becomes the only selected shape and the caret goes to its anchor.
void CycleSelectedShape(TDoc& document, bool back);

// The arrow `key` (a virtual-key code) moves every selected shape by `step`
// twips, or with `resize` grows (Right, Up) or shrinks (Left, Down) it on
// both sides, as one undo step. A shape a resize would make too small or
// too large is left alone.
void NudgeSelectedShapes(TDoc& document, int key, bool resize, std::int32_t step);

}  // namespace qm
