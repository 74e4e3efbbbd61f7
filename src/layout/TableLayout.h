// What box filling, pagination and the boxes need of the table layout. The
// table layout replaces the bodies in TableLayout.cpp; until then no
// paragraph is laid out as part of a table, so table paragraphs flow as
// plain paragraphs and no cell or table box is ever made.
#pragma once

#include <cstdint>
#include <utility>

#include "document/Positions.h"

namespace qm {

class TDoc;
class TBox;
class TCellBox;

// The paragraph is laid out as part of a table (a table part, not a line).
bool LaysOutAsTable(TDoc& document, std::int32_t paragraph);
// Lays out the table part that begins at the range start into the box (a
// story area, a header or footer area) and advances the range; returns the
// result flags of box filling.
std::uint8_t LayoutTablePart(TBox& box, TDocRange& range);
// Keep-with-next of a table paragraph (header rows, rows holding a
// paragraph that keeps with next).
bool TableParKeepsWithNext(TDoc& document, std::int32_t paragraph);

// Left and right edge of an ordinary cell's column, twips.
std::pair<std::int32_t, std::int32_t> CellColumnBounds(const TCellBox& cell);
// Writes the pixel widths of the cell's four borders into its cell record.
void UpdateCellBorderPixels(TCellBox& cell);
// 1 centred, 2 bottom, anything else top.
int CellVerticalAlignment(const TCellBox& cell);
// Half the width of the border shared below the cell, twips.
std::int32_t CellSharedBottomBorderHalf(const TCellBox& cell);
// The row's height rule: positive at least, negative exactly, 0 automatic.
std::int32_t CellRowHeight(const TCellBox& cell);

}  // namespace qm
