// The table layout's side of box filling, before tables are laid out: no
// paragraph is a table part, and cell boxes (never made) answer neutrally.
#include "layout/TableLayout.h"

#include "core/Errors.h"
#include "layout/Boxes.h"

namespace qm {

bool LaysOutAsTable(TDoc&, std::int32_t) { return false; }

std::uint8_t LayoutTablePart(TBox&, TDocRange&) {
  throw EInternalError("a table part is laid out before tables can be");
}

bool TableParKeepsWithNext(TDoc&, std::int32_t) { return false; }

std::pair<std::int32_t, std::int32_t> CellColumnBounds(const TCellBox& cell) {
  return {cell.Bounds.left, cell.Bounds.right};
}

void UpdateCellBorderPixels(TCellBox&) {}

int CellVerticalAlignment(const TCellBox&) { return 0; }

std::int32_t CellSharedBottomBorderHalf(const TCellBox&) { return 0; }

std::int32_t CellRowHeight(const TCellBox&) { return 0; }

}  // namespace qm
