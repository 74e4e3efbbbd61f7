// The notes that sub-operations leave for the update after an operation (the
// first page whose layout changed, the caret and selection to show, the
// point to scroll to and the part that alone needs repainting), which the
// view that shows the document reads once after the operation.
#pragma once

#include <cstdint>

#include "core/FormatTypes.h"
#include "document/Positions.h"

namespace qm {

class TDoc;

struct TPostActions {
  // The first page to paginate again; kNone: nothing to lay out again.
  std::int32_t RelayoutFrom = kNone;
  // The earliest paragraph marked for re-layout, whether or not a page was
  // known for it; kNone: none.
  std::int32_t RelayoutFromPar = kNone;
  // When not empty, the only part of the document that needs repainting.
  TDocRange RepaintRange{};
  TDocPos Caret{};
  // One empty range: no selection.
  TCompoundFragment Selection;
  // A point to bring into view (twips, relative to the box of the line
  // holding ScrollPos); ScrollX kNone: none.
  std::int32_t ScrollX = kNone;
  std::int32_t ScrollY = 0;
  TDocPos ScrollPos{};
  // A view showed the outcome of the operation (it laid out, placed caret
  // and selection, scrolled and repainted); the document clears it before
  // it tells its watchers.
  bool ShownByView = false;

  // Nothing to lay out, repaint or scroll to; no selection. The caret stays.
  void Reset();
};

// Brings a caret into the document: its paragraph into the list, its offset
// to a character of the paragraph (the mark at the most).
void ClampCaret(const TDoc& document, TDocPos& caret);

}  // namespace qm
