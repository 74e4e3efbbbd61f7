// The notes that sub-operations leave for the update after an operation: the
// earliest place whose layout changed, the caret and selection to show, the
// point to scroll to and the part that alone needs repainting.
#pragma once

#include <cstdint>

#include "core/FormatTypes.h"
#include "document/Positions.h"

namespace qm {

struct TPostActions {
  // The first page to paginate again; kNone: nothing to lay out again.
  std::int32_t RelayoutFrom = kNone;
  // The earliest paragraph whose layout changed; kNone: none. The
  // pagination turns it into a page.
  std::int32_t RelayoutFromPar = kNone;
  // When not empty, the only part of the document that needs repainting.
  TDocRange RepaintRange{};
  TDocPos Caret{};
  // One empty range: no selection.
  TCompoundFragment Selection;
  // A point to bring into view (twips, relative to the line holding
  // ScrollPos); ScrollX kNone: none.
  std::int32_t ScrollX = kNone;
  std::int32_t ScrollY = 0;
  TDocPos ScrollPos{};

  void Reset();
};

}  // namespace qm
