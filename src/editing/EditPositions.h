// The last five places where the user edited, in any open document, and the
// Go Back command that returns to the place before the last jump or steps
// through those places in document order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "document/Positions.h"

namespace qm {

class TDoc;

struct TEditPosition {
  std::int32_t document = 0;  // the document's serial number; 0: an empty slot
  TDocPos position{};
  // Monotonic milliseconds when stored: 64 bits, so that the oldest is
  // still the smallest however long the program runs.
  std::int64_t tick = 0;
};
inline constexpr int kEditPositionSlots = 5;
using TEditPositions = std::array<TEditPosition, kEditPositionSlots>;

// What the edit positions need of the program. Empty hooks: only documents
// passed in count as open, the clock is the steady clock, and Go Back sets
// the caret without bringing a window to the front.
struct TEditPositionServices {
  // The open document with this serial number, or none.
  std::function<TDoc*(std::int32_t serial)> openDocument;
  std::function<std::int64_t()> tick;
  // Consumes the record of the last jump and returns there; false when
  // there is none.
  std::function<bool()> returnFromJump;
  // Brings the document's window to the front and focuses it.
  std::function<void(TDoc&)> bringToFront;
};
void SetEditPositionServices(TEditPositionServices services);

const TEditPositions& EditPositions();
void ClearEditPositions();

void RememberEditPosition(TDoc& document, const TDocPos& position);
// Clears this document's slots at exactly the position.
void ForgetEditPosition(TDoc& document, const TDocPos& position);
// Clears this document's slots inside the fragment, ends included.
void ForgetEditPositionsIn(TDoc& document, const TCompoundFragment& fragment);
// Returns from the last jump, else moves to the next remembered place after
// the current one (wrapping around); without any, the caret stays.
void GoBack(TDoc& current);

}  // namespace qm
