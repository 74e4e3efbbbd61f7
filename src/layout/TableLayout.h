// Table layout: the table branch of box filling, which lays out the rows of
// a table that fit into one table box (a table part) with a cell box per
// cell and a row-end box per row, continuing a table from its part on the
// previous page with repeated header rows, vertical merges, row heights,
// rows that may not split and borders whose widths neighbouring cells share;
// and the queries that box filling, pagination, painting and the boxes ask
// of it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "document/Positions.h"

namespace qm {

class TDoc;
class TBox;
class TCellBox;
class TTableBox;
class TTableRow;

// The paragraph is laid out as part of a table (a table part, not a line).
bool LaysOutAsTable(TDoc& document, std::int32_t paragraph);
// Lays out the table part that begins at the range start into the box (a
// story area, a header or footer area) and advances the range behind the
// table when the table ends in it. kFillComplete when the table ended,
// kFillPartial when it goes on in the next box, kFillNothing when no row
// fitted (nothing is left in the box).
std::uint8_t LayoutTablePart(TBox& box, TDocRange& range);
// Keep-with-next of a table paragraph: its row is a header row (in page
// layout view) or holds a paragraph that keeps with next.
bool TableParKeepsWithNext(TDoc& document, std::int32_t paragraph);

// The most recent part of the table laid out before `part` (the one with
// the same first paragraph), searched from the last page back; none in a
// header or footer or when the table's first paragraph is not placed.
TTableBox* FindPreviousTablePart(const TTableBox& part);
// The part that holds the table's first row (none when no page holds it).
TTableBox* FirstTablePart(const TTableBox& part);

// Left and right edge of an ordinary cell's column, twips from the text
// column's left edge.
std::pair<std::int32_t, std::int32_t> CellColumnBounds(const TCellBox& cell);
// Writes the pixel widths of the cell's four borders into its row's layout
// notes.
void UpdateCellBorderPixels(TCellBox& cell);
// 1 centred, 2 bottom, anything else top.
int CellVerticalAlignment(const TCellBox& cell);
// Half the width of the border shared below the cell, twips.
std::int32_t CellSharedBottomBorderHalf(const TCellBox& cell);
// The row's height rule: positive at least, negative exactly, 0 automatic.
std::int32_t CellRowHeight(const TCellBox& cell);

// ---- Measuring and selecting through the layout -----------------------------------------

// What the laid-out parts of a table show of each of its rows.
struct TRowMeasure {
  TTableRow* row = nullptr;
  std::int32_t height = 0;         // the largest cell height, summed over the parts
  std::int32_t contentHeight = 0;  // the largest height of a cell's content, likewise
  std::int32_t parts = 0;          // the parts in which a cell of the row was measured
};
// Paginates through the table's end and measures the rows in its parts
// from the page of `table` on.
void MeasureTableRows(TTableBox& table, std::vector<TRowMeasure>& rows);
// The table box that holds the paragraph's first line, after paginating
// through it; none when the paragraph is not placed.
TTableBox* TableBoxOfPar(TDoc& document, std::int32_t paragraph);

// The cells of the rows in the range (their row numbers from `lowestRow` to
// `highestRow`; no filter when lowestRow is kUndefined) whose x extent meets
// the interval [x1, x2), normalised; a row-end interval picks the row ends.
TCompoundFragment ColumnCells(TDoc& document, const TDocRange& rows, std::int32_t lowestRow,
                              std::int32_t x1, std::int32_t x2, std::int32_t highestRow);

}  // namespace qm
