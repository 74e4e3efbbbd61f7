// The row and column workers of the table commands: undoable row formats,
// the table repair every structural edit ends with, inserting rows and
// columns, distributing them evenly, matching a table to the one above it,
// and Tab and Shift+Tab between cells. Each runs inside the operation the
// command dispatcher opened; a request that changes nothing records nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "document/Positions.h"
#include "document/TableRows.h"
#include "document/Undo.h"

namespace qm {

class TDoc;

// A table as the workers walk it: its rows in order with their paragraphs.
struct TTableWalk {
  TTableCaches::TTable cached;

  static TTableWalk Of(const TDoc& doc, std::int32_t paragraph) {
    return {TableOfPar(doc, paragraph)};
  }
  std::int32_t Rows() const { return static_cast<std::int32_t>(cached.rows.size()); }
  TTableRow& Row(std::int32_t r) const { return *cached.rows[static_cast<std::size_t>(r)]; }
  std::int32_t First(std::int32_t r) const {
    return r == 0 ? cached.range.start.paragraph
                  : cached.rowEnds[static_cast<std::size_t>(r - 1)] + 1;
  }
  std::int32_t End(std::int32_t r) const { return cached.rowEnds[static_cast<std::size_t>(r)]; }
  std::int32_t IndexOf(const TTableRow* row) const {
    const auto at = std::find(cached.rows.begin(), cached.rows.end(), row);
    return at == cached.rows.end() ? -1 : static_cast<std::int32_t>(at - cached.rows.begin());
  }
  std::int32_t RowOfPar(std::int32_t paragraph) const {
    for (std::int32_t r = 0; r < Rows(); ++r) {
      if (paragraph <= End(r)) return r;
    }
    return Rows() - 1;
  }
};

// Gives the rows their new formats in one undoable step (edges snapped to
// the table's column grid); the cells' paragraphs take the alignment when
// one is given. Nothing is recorded when no format differs.
void FormatTableRows(TDoc& document, TRowFormatChange change);
// FormatTableRows for one row.
void ApplyRowFormat(TDoc& document, TTableRow& row, std::int32_t paragraph,
                    const TRowFormat& format);

// Makes the table consistent again: rows whose cells are all covered go,
// edges snap to the column grid, merge flags and the borders of merged
// groups agree, header rows run from the top. Bit 0 of the result: a row was
// deleted. Does nothing while kFlagTablesNotTidied is set.
std::uint8_t NormalizeTable(TDoc& document, std::int32_t paragraph);

// The lower table starting at the paragraph takes the left edge and width
// of the row above it, when its rows are uniform and the widths differ by
// less than a tenth.
void MatchTableToPrevious(TDoc& document, std::int32_t paragraph);

// Inserts the row or column that the document's PendingTableInsert names.
void InsertTableRow(TDoc& document);
// As many rows as are selected (or one), above or below each run of them.
std::uint8_t InsertTableRows(TDoc& document, bool above);
// As many columns as the selection holds cells in its first row (or one),
// left or right of them; false, after the message unless testing, when a
// row would exceed the most cells a row holds.
bool InsertTableColumns(TDoc& document, bool left, const TCompoundFragment* fragment, bool test);
// The pending column fits into every row of its table (else the message).
bool CanAddTableColumn(TDoc& document);

void DistributeRowsEvenly(TDoc& document);
std::uint8_t DistributeColumnsEvenly(TDoc& document);

// The parts of the fragment in each table row it touches: from the row's
// start (or the fragment's) to the end of the paragraph before the row end.
TCompoundFragment SplitFragmentByRows(TDoc& document, const TCompoundFragment& fragment);
// The selected cells when they form a rectangle of whole cells (covered
// cells included); an empty fragment otherwise.
TCompoundFragment SelectedColumnBlock(TDoc& document, const TDocRange& table);

// Moves the caret into the next (previous) cell, through vertical merges;
// Tab in the table's last cell appends a row.
void TabToNextCell(TDoc& document, std::int32_t paragraph);
void TabToPrevCell(TDoc& document, std::int32_t paragraph);

// The ranges of a row's cells, the row end left out.
std::vector<TDocRange> RowCells(const TDoc& document, std::int32_t first, std::int32_t rowEnd);
// One paragraph of length 1 (its mark alone).
bool IsEmptyCell(const TDoc& document, const TDocRange& cell);
// Appends a paragraph holding only its end mark (a cell end or a row end)
// in the formats given.
void AddMarkPar(TInsDelContent& content, const TFontFormat& chars, const TParFormat& format,
                int tag, std::int32_t value);
// The cell of the format whose right edge is near-equal to the edge (its
// index to `index`); none when no cell ends there.
const TCellFormat* CellAtEdge(const TRowFormat& format, std::int32_t edge, int* index = nullptr);
// Inserts n cells of width w into row r at its boundary x, taking the
// record and formats of the cell right (left) of x; the format changes
// only in `format`, which the caller applies.
void InsertCellsAt(TDoc& document, const TTableWalk& table, std::int32_t r, std::int32_t x, int n,
                   std::int32_t w, bool left, TRowFormat& format);
// Gives the cells of the paragraph's table that the layout has not placed
// yet their edges, as the layout would (the text width shared evenly), so
// that a worker can measure them in a document that was not laid out.
void PlaceTableEdges(TDoc& document, std::int32_t paragraph);
// Tells the user that a row would pass the most cells a row holds.
void RefuseTooManyColumns();
// The caret for after the operation, without a selection.
void MoveCaretTo(TDoc& document, const TDocPos& position);

// Installs the workers of the table commands and the table services that
// deleting and the format brush call.
void InstallTableWorkers();

}  // namespace qm
