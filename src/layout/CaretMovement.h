// Moving the caret for the document window's keys and mouse: to a
// position (past cells merged away, laid out, at a wrap point at the end
// of one line or the start of the next), and with the selection extended
// from its anchor.
#pragma once

#include <cstdint>

#include "document/Document.h"

namespace qm {

// Skips cells merged into the cell above, clamps the offset, lays the
// position out with the line hint and sets the caret (TSetCaretFlag flags).
void MoveCaretTo(TDoc& document, std::int32_t paragraph, std::int32_t offset, std::uint32_t flags,
                 std::int32_t lineHint);
// At a wrap point the caret shows at the end of the previous line.
void MoveCaretToPos(TDoc& document, const TDocPos& position, std::uint32_t flags);
// At a wrap point the caret shows at the start of the next line.
void MoveCaretToPosAtLineStart(TDoc& document, const TDocPos& position, std::uint32_t flags);

// Modes of MoveCaretAndSelect.
enum TCaretMoveMode : int {
  kMoveExtend = 0,    // the selection runs from the anchor to the position
  kMoveCollapse = 1,  // the caret moves and the selection goes
  kMoveOnly = 2,      // the caret moves, the selection stays
};
// The caret movement of a key (its virtual-key code) or the mouse (0):
// never into a hidden paragraph; with "Discrete scrolling" the arrow, Home
// and End keys scroll in larger steps.
void MoveCaretAndSelect(TDoc& document, const TDocPos& position, int mode, int keyCode);

}  // namespace qm
