// What the Table Properties dialog edits, without widgets: a copy of every
// row record of one table, the cells the selection targets, and the edits
// of its pages (widths, alignment, margins, heights, flags, shading and
// borders) applied to the copies. The document is reached only when the
// copies are handed back as one row-format change.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Formats.h"
#include "core/Units.h"
#include "document/TableRows.h"

namespace qm {

// Narrowest a cell is made when a width is taken from it.
inline constexpr std::int32_t kLeastCellWidth = 180;
// Two edges this close count as one.
inline constexpr std::int32_t kEdgeSlack = 3;
// A value that differs among the records it is taken from.
inline constexpr std::int32_t kMixedValue = kUndefined;

struct TCellRef {
  std::int32_t row = 0;
  std::int32_t cell = 0;
  friend bool operator==(const TCellRef&, const TCellRef&) = default;
};

// Which sides of a cell have neighbours (bit per side: left, top, right,
// bottom) and, per side, the indices of the neighbours in the cell list.
struct TCellNeighbors {
  std::uint8_t sides = 0;
  std::array<std::vector<std::int32_t>, 4> lists;
};

// Border segments of the editor: the target area's four outer edges, then
// the inside horizontal and inside vertical edges.
enum TBorderSegment : int {
  kSegLeft = 0,
  kSegTop = 1,
  kSegRight = 2,
  kSegBottom = 3,
  kSegInsideH = 4,
  kSegInsideV = 5,
};
inline constexpr int kSegmentCount = 6;
using TSegmentMask = std::uint8_t;
constexpr TSegmentMask SegmentBit(int segment) { return static_cast<TSegmentMask>(1u << segment); }
// A segment not yet collected.
inline constexpr std::int32_t kUncollectedBorder = -1;

// Borders copied in the editor, kept while the program runs.
struct TTableBorderClipboard {
  TTableBorderClipboard();
  std::array<TBorder, kSegmentCount> borders{};
  bool single = false;
};
TTableBorderClipboard& TableBorderClipboard();

// The preview's layout: one cell, two rows, two columns, or both.
enum class TSampleLayout : std::uint8_t { kOneCell, kTwoRows, kTwoColumns, kTwoByTwo };

class TTableProps {
 public:
  // `stored`: the rows as the document holds them; `targets`: the cells of
  // the selection (continuation cells of merges included); `selectedRows`:
  // ascending row indices; `available`: the width a 100 % table takes.
  TTableProps(std::vector<TRowFormat> stored, std::vector<TCellRef> targets,
              std::vector<std::int32_t> selectedRows, std::int32_t available);

  std::vector<TRowFormat> rows;  // the edited copies
  const std::vector<TRowFormat>& Stored() const { return stored_; }
  std::int32_t Available() const { return available_; }
  // Borders and shading act on every cell of the table rather than the
  // targets.
  bool wholeTable = false;
  // What a border click applies.
  std::int32_t borderWidth = 10;
  std::int32_t borderColor = static_cast<std::int32_t>(kAutomaticColorValue);

  // ---- Derived quantities ----
  std::int32_t TableLeft() const;
  std::int32_t TableWidth() const;
  // Table width in tenths of a per cent of the available width.
  std::int32_t TablePercent() const;
  // Distinct (left, right) spans of all cells, near-equal ones as one.
  std::vector<std::pair<std::int32_t, std::int32_t>> ColumnSpans() const;
  std::vector<TCellRef> TargetCells(bool withCovered) const;
  const std::vector<std::int32_t>& SelectedRows() const { return selectedRows_; }
  std::vector<std::int32_t> SelectedColumns() const;
  std::vector<TCellRef> ColumnCells() const;
  // Every cell of the table, or the targets.
  std::vector<TCellRef> ActedCells(bool withCovered) const;
  TCellFormat& Cell(const TCellRef& ref);
  const TCellFormat& Cell(const TCellRef& ref) const;

  // ---- Table page ----
  void SetTableWidthPercent(bool percent);
  void SetTableWidth(std::int32_t twips);
  void SetTablePercent(std::int32_t tenths);
  void SetAlignment(std::int32_t alignment);
  void SetLeftIndent(std::int32_t left);
  void SetDefaultMargin(int side, std::int32_t twips);

  // ---- Row page ----
  // "Row %d", "Rows %d-%d" or "%d rows".
  std::string RowLabel() const;
  bool RowsContiguous() const;
  bool HeaderRowAllowed() const;
  // The selected rows' common value (kMixedValue when they differ), of the
  // copies or of the stored records.
  std::int32_t CommonHeight(bool stored) const;
  std::int32_t CommonCannotSplit(bool stored) const;
  std::int32_t CommonHeader(bool stored) const;
  // Check states: 0 unchecked, 1 checked, 2 grayed (restores the stored).
  void SetHeightState(int state);
  void SetHeightExactly(bool exactly);
  void SetHeight(std::int32_t twips, bool exactly);
  void SetAllowSplitState(int state);
  void SetHeaderState(int state);
  // Moves the selected rows one on, or back, wrapping; the new row.
  std::int32_t StepRow(bool next);

  // ---- Column and Cell pages ----
  std::string ColumnLabel() const;
  // Common width and width type (1 percent, 0 absolute) of the cells.
  std::int32_t CommonWidth(const std::vector<TCellRef>& cells) const;
  std::int32_t CommonWidthType(const std::vector<TCellRef>& cells) const;
  void SetWidthType(const std::vector<TCellRef>& cells, bool percent);
  void SetCellWidth(const std::vector<TCellRef>& cells, std::int32_t twips);
  // Tenths of a per cent of the table width; the affected cells never go
  // below kLeastCellWidth: the row grows instead.
  void SetCellPercent(const std::vector<TCellRef>& cells, std::int32_t tenths);
  // Moves the selected column one on, or back, wrapping; the span's index.
  std::int32_t StepColumn(bool next);
  std::int32_t CommonVerticalAlignment() const;
  void SetVerticalAlignment(std::int32_t alignment);
  // 1 all four margins of all targets follow the table, 2 mixed, 0 own.
  int SameAsTableState() const;
  void SetSameAsTable(bool same);
  std::int32_t CommonCellMargin(int side) const;
  void SetCellMargin(int side, std::int32_t twips);

  // ---- Shading page ----
  std::uint32_t CommonShading() const;
  void SetShading(std::uint32_t color);

  // ---- Borders page ----
  std::vector<TCellNeighbors> Neighbors(const std::vector<TCellRef>& cells) const;
  // The border each segment shows (style kMixedValue when it differs).
  std::array<TBorder, kSegmentCount> Segments() const;
  TSampleLayout SampleLayout() const;
  // Clears and sets segments with the chosen width and colour, or with
  // `pasted` (a pasted none clears, a pasted undefined border is skipped).
  void ApplyBorders(TSegmentMask clear, TSegmentMask set,
                    const std::array<TBorder, kSegmentCount>* pasted = nullptr);
  // Click on a segment after a press held `heldMs`; true when it picked up
  // the segment's width and colour instead of changing borders.
  bool ClickSegment(int segment, std::int64_t heldMs);
  std::string SegmentHint(int segment) const;
  void CopySegment(int segment) const;
  void CopyAllSegments() const;
  bool CanPasteSegment(int segment) const;
  bool CanPasteAllSegments() const;
  void PasteSegment(int segment);
  void PasteAllSegments();

 private:
  // The rows a cell spans, merged groups whole: first and last row.
  std::pair<std::int32_t, std::int32_t> RowSpan(const TCellRef& ref) const;
  void ScaleAbout(double factor);
  // Neighbour `n` of the whole-table list, across `side` of a target cell
  // that took `applied`, takes it on its facing side when that shows it.
  void UpdateFacing(const std::vector<TCellRef>& whole, const std::vector<TCellNeighbors>& around,
                    const std::vector<TCellRef>& targets, std::int32_t n, int side,
                    const TBorder& applied);
  void ShiftRowFrom(TRowFormat& row, std::int32_t cell, std::int32_t delta);
  std::vector<TCellRef> AllCells(bool withCovered) const;

  std::vector<TRowFormat> stored_;
  std::vector<TCellRef> targets_;
  std::vector<std::int32_t> selectedRows_;
  std::int32_t available_;
  std::int32_t selectedColumn_ = -1;
};

}  // namespace qm
