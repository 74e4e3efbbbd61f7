// Table rows and table structure: the row and cell format records that a
// row-end tag carries through its TTableRow, and the queries that find
// cells, rows and tables in the paragraph list (with their caches), the
// column grid of a table, the placing of undefined and percentage widths.
// Tables live in the paragraph list; a row is its cell paragraphs followed
// by a row-end paragraph whose only character is the row-end object.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/Formats.h"
#include "document/ObjectRefs.h"
#include "document/Positions.h"

namespace qm {

class TDoc;
class TPar;
class TTableRow;

// The record holds exactly this many cell slots, so a row never has more cells.
inline constexpr int kMaxCellsPerRow = 63;
inline constexpr int kTableBorderCount = 6;

enum TTableBorderSide : int {
  kTableBorderLeft = 0,
  kTableBorderTop = 1,
  kTableBorderRight = 2,
  kTableBorderBottom = 3,
  kTableBorderInsideH = 4,
  kTableBorderInsideV = 5,
};

// The colour value a file gives when it names no pattern colour or percentage.
inline constexpr std::uint32_t kNoPatternColor = 0x80000000u;
inline constexpr std::uint32_t kNoShading = 0xFF000000u;

// A preferred table width of 100 per cent, in fiftieths of a per cent.
inline constexpr std::int32_t kFullPreferredWidth = 5000;
// The x extent of a row-end paragraph's "cell".
inline constexpr std::int32_t kRowEndExtent = 0x3FFFFFFF;

struct TCellFormat {
  std::int32_t rightEdge = 0;  // kUndefined: not placed yet
  // Left, top, right, bottom; kUndefined takes the row's default margin.
  std::array<std::int32_t, 4> margins{};
  std::uint8_t relativeWidth = 0;
  std::uint8_t verticalAlignment = 0;  // 0 top, 1 centre, 2 bottom
  std::uint8_t mergeStart = 0;         // first cell of a vertically merged group
  std::uint8_t merged = 0;             // in a vertically merged group
  std::uint32_t shading = 0;
  std::uint32_t patternColor = 0;
  std::int16_t shadingPercentage = 0;  // hundredths of a per cent; -1 none given
  std::uint16_t unused = 0;            // fills the record up, so that it compares by words
  TCellBorders borders{};
  // Used only while a table is built (the readers keep the column span in the first).
  std::array<std::int32_t, 2> scratch{};

  // Covered by the cell above: merged into a group it does not start.
  bool Covered() const { return merged && !mergeStart; }
};

// The cell records of a row: kMaxCellsPerRow slots, of which only those up
// to the last one written take memory, so that a row costs what its cells
// hold (a file of many two-cell rows must not cost 63 records a row). A slot
// never written reads as a zero-filled record.
class TCellSlots {
 public:
  static constexpr std::size_t size() { return kMaxCellsPerRow; }

  // Writing a slot makes it and every slot before it stored.
  TCellFormat& operator[](std::size_t index) {
    Store(index + 1);
    return stored_[index];
  }
  const TCellFormat& operator[](std::size_t index) const {
    return index < stored_.size() ? stored_[index] : Unwritten();
  }
  // The first `count` slots side by side. Reading them stores slots never
  // written (as zero records): the value stays the same.
  std::span<TCellFormat> First(std::size_t count) {
    Store(count);
    return {stored_.data(), count};
  }
  std::span<const TCellFormat> First(std::size_t count) const {
    Store(count);
    return {stored_.data(), count};
  }
  // Every slot equal under `same`, unwritten slots compared as zero records.
  template <class Same>
  bool Equal(const TCellSlots& other, Same same) const {
    for (std::size_t i = 0; i < size(); ++i) {
      if (i >= stored_.size() && i >= other.stored_.size()) return true;
      if (!same((*this)[i], other[i])) return false;
    }
    return true;
  }

 private:
  static const TCellFormat& Unwritten() {
    static const TCellFormat unwritten{};
    return unwritten;
  }
  void Store(std::size_t count) const {
    if (count > stored_.size()) stored_.resize(std::min(count, size()));
  }
  mutable std::vector<TCellFormat> stored_;
};

// A row's format, compared, copied and exchanged as one value.
struct TRowFormat {
  std::int32_t alignment = 0;  // 0 left, 1 centred, 2 right
  std::int32_t leftEdge = 0;
  std::int32_t indent = 0;
  std::int32_t height = 0;                    // >0 at least, <0 exactly, 0 automatic
  std::int32_t preferredWidth = 0;            // fiftieths of a per cent; 0 none
  std::array<std::int32_t, 4> cellMargins{};  // default left, top, right, bottom
  std::uint32_t shading = 0;
  std::uint32_t patternColor = 0;
  std::int32_t shadingPercentage = 0;
  std::int32_t cellCount = 0;  // 0..kMaxCellsPerRow
  std::int32_t resolvedWidth = 0;
  std::int32_t scaledWidth = 0;
  std::uint8_t cannotSplit = 0;
  std::uint8_t headerRow = 0;
  std::uint8_t changed = 0;
  std::uint8_t unused = 0;  // fills the record up, so that it compares by words
  TCellSlots cells;
  std::array<TBorder, kTableBorderCount> tableBorders{};
  // Kept by the readers while they read: the unit of the preferred width as
  // the file states it, or the grid columns left empty before the first cell.
  std::int32_t readerValue = 0;

  // The cells in use.
  std::span<TCellFormat> Cells() { return cells.First(static_cast<std::size_t>(CellCount())); }
  std::span<const TCellFormat> Cells() const {
    return cells.First(static_cast<std::size_t>(CellCount()));
  }
  std::int32_t CellCount() const {
    return cellCount < 0 ? 0 : std::min(cellCount, kMaxCellsPerRow);
  }
  // The left boundary of cell c: the previous cell's right edge, the row's
  // left edge for the first.
  std::int32_t CellLeft(int c) const {
    return c == 0 ? leftEdge : cells[static_cast<std::size_t>(c - 1)].rightEdge;
  }
  // The last right edge, the left edge for a row without cells.
  std::int32_t RightEnd() const {
    return CellCount() == 0 ? leftEdge : cells[static_cast<std::size_t>(CellCount() - 1)].rightEdge;
  }
};

// Whole records compared field by field, the cell slots beyond the cell
// count and the scratch values included.
bool SameCellRecord(const TCellFormat& a, const TCellFormat& b);
bool SameRowRecord(const TRowFormat& a, const TRowFormat& b);

// What the layout keeps of one cell border: the width its edge takes
// (shared by every border meeting there), its own width (0 when it draws
// nothing) and its width in pixels, all in twips but the last.
struct TBorderWidths {
  std::int32_t shared = 0;
  std::int32_t effective = 0;
  std::int32_t pixels = 0;
};

// The layout's notes in a row: its neighbours and the width its borders
// were resolved with (the resolution is redone only when one changes), and
// the widths of each cell's four borders.
struct TRowLayout {
  const TTableRow* previous = nullptr;
  const TTableRow* next = nullptr;
  std::int32_t bordersWidth = kUndefined;
  std::vector<std::array<TBorderWidths, 4>> cells;
};

// One table row. Created zero-filled by whoever builds a row, then carried
// by the row-end tag; copies get a reference of their own.
class TTableRow : public TRefTarget {
 public:
  static constexpr TObjectKind kRefKind = TObjectKind::kTableRow;

  TTableRow() : TRefTarget(kRefKind) {}
  TTableRow(const TTableRow& other) = default;
  TTableRow& operator=(const TTableRow& other) = default;

  std::int32_t rowNumber = 0;  // within its table, numbered by the layout
  TDocRange rowRange{};
  TDocRange writerRange{};
  TRowFormat format;
  std::int32_t sortIndex = 0;
  TRowLayout layout;
};

// A new row with the source's format (properties and cells); its numbering,
// ranges and scratch values start empty.
std::unique_ptr<TTableRow> NewTableRowFrom(const TTableRow& source);

// The format the table workers give a new row of `cells` cells: full
// preferred width, left and right default margins of 108, no shading, and
// cells with undefined edges and margins and single black borders.
TRowFormat NewRowFormat(std::int32_t cells);

// ---- Caches --------------------------------------------------------------------------

// Tables found, and rows and cells spanning many paragraphs, remembered
// until the paragraph list, a paragraph format or a row format changes.
struct TTableCaches {
  struct TTable {
    TDocRange range;
    std::vector<TTableRow*> rows;
    std::vector<std::int32_t> rowEnds;  // the row-end paragraph of each row
  };
  // Shared: a caller may go on reading a table after the cache is emptied.
  std::vector<std::shared_ptr<const TTable>> tables;
  std::vector<std::pair<std::int32_t, std::int32_t>> rows;   // first, row-end paragraph
  std::vector<std::pair<std::int32_t, std::int32_t>> cells;  // first, last paragraph
  std::vector<std::array<std::int32_t, 3>> cellIndices;      // first, last, cell index
};

// A row or column that the insert handle or a table worker asks for: the
// table, and for a row the one it goes below or above (before `nextRow`,
// after the table when none), for a column the boundary x (twips).
struct TPendingTableInsert {
  std::uint8_t kind = 0;  // 1 a row, 2 a column
  std::int32_t tableParagraph = 0;
  TTableRow* referenceRow = nullptr;
  std::int32_t columnX = 0;
  TTableRow* nextRow = nullptr;
};

// Empties the caches; every change of the paragraph list, of paragraph or
// row formats and of paragraph end marks calls it.
void ClearTableCaches(const TDoc& document);

// ---- Queries -------------------------------------------------------------------------
// They take paragraph indices of any story. A cell, row or table query on a
// paragraph outside a table is our bug (EInternalError): callers test
// IsTablePar first.

bool IsTablePar(const TDoc& document, std::int32_t paragraph);
// A table paragraph that holds the row-end mark only.
bool IsRowEnd(const TDoc& document, std::int32_t paragraph);
// The paragraph ends a cell or a row.
bool EndsCell(const TDoc& document, std::int32_t paragraph);

// The paragraph's cell in its row (0 first); for a row end the cell count.
std::int32_t CellIndex(const TDoc& document, std::int32_t paragraph);
// The cell's paragraphs; a row-end paragraph is a range of its own.
TDocRange CellRange(const TDoc& document, std::int32_t paragraph);
std::int32_t CellFirstPar(const TDoc& document, std::int32_t paragraph);
std::int32_t CellLastPar(const TDoc& document, std::int32_t paragraph);
bool InSameCell(const TDoc& document, std::int32_t a, std::int32_t b);
// The cell n places after the paragraph's (0: its own); a row end counts as
// a cell, so stepping past a row's last cell reaches the row end and then
// the next row. Stepping out of the table is our bug.
TDocRange NthCellRange(const TDoc& document, std::int32_t paragraph, std::int32_t n);
// Left and right edge of the paragraph's cell (twips from the text column);
// (kRowEndExtent, kRowEndExtent) for a row end.
std::pair<std::int32_t, std::int32_t> CellXExtent(const TDoc& document, std::int32_t paragraph);

// From the row's first paragraph to the end of its row-end paragraph.
TDocRange RowRange(const TDoc& document, std::int32_t paragraph);
std::int32_t RowFirstPar(const TDoc& document, std::int32_t paragraph);
std::int32_t RowLastPar(const TDoc& document, std::int32_t paragraph);
// The row object of the paragraph's row.
TTableRow& RowOf(const TDoc& document, std::int32_t paragraph);
// The row that a row-end paragraph ends; none for any other paragraph.
TTableRow* RowOfRowEnd(const TPar& paragraph);
// The rows the selection touches, each once, in selection order (the
// caret's row without one); each gets its row range stored.
std::vector<TTableRow*> RowsOfSelection(const TDoc& document);

TDocRange TableRange(const TDoc& document, std::int32_t paragraph);
std::int32_t TableFirstPar(const TDoc& document, std::int32_t paragraph);
std::int32_t TableLastPar(const TDoc& document, std::int32_t paragraph);
// TableRange, and the table's rows in paragraph order.
TDocRange TableRangeAndRows(const TDoc& document, std::int32_t paragraph,
                            std::vector<TTableRow*>& rows);
// A table paragraph that belongs to a row (table paragraphs after a table's
// last row end, which only a damaged file has, belong to none).
bool InTableRow(const TDoc& document, std::int32_t paragraph);
// The paragraph's table as the cache holds it: its range, its rows and
// their row-end paragraphs (a copy: the cache may change meanwhile).
TTableCaches::TTable TableOfPar(const TDoc& document, std::int32_t paragraph);
// The same without the copy: what the cache held when asked, kept alive for
// the holder (the layout of a long table asks once a page).
std::shared_ptr<const TTableCaches::TTable> SharedTableOfPar(const TDoc& document,
                                                             std::int32_t paragraph);
// The same for the first selected paragraph, or the caret's.
TDocRange TableRangeAtSelection(const TDoc& document, std::vector<TTableRow*>& rows);
// The paragraph lies in a cell that the cell above covers (its record is
// merged but does not start the merge).
bool IsCoveredPar(const TDoc& document, std::int32_t paragraph);
// For a paragraph of a covered cell, the first paragraph of the cell whose
// vertical merge covers it (found through the row formats above); any other
// paragraph is its own answer.
std::int32_t CoveringCellPar(const TDoc& document, std::int32_t paragraph);
// Both are table paragraphs of one table.
bool InSameTable(const TDoc& document, std::int32_t a, std::int32_t b);

// The sorted column boundaries of the rows (the paragraph's table when none
// are given). With `merge`, of two near-equal boundaries the one fewer rows
// use goes.
std::vector<std::int32_t> TableColumnGrid(const TDoc& document, std::int32_t paragraph,
                                          const std::vector<TTableRow*>* rows, bool merge);

// Places undefined cell edges evenly over the available width and, unless
// `keepPercent`, scales rows to the first row's preferred width.
void ResolveTableColumnWidths(std::span<TTableRow* const> rows, std::int32_t availableWidth,
                              bool keepPercent);

}  // namespace qm
