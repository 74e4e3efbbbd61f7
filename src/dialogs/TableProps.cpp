/*
 * Keeps the editable state behind a table properties dialog: a working copy of the table's rows,
 * the rows as first given, and the current selection of cells, rows or one column. Readers reduce
 * the selection to one shared value or a mixed marker, and setters write straight into the working
 * rows, going back to the first copy for a "leave as it was" state. Columns are not stored but
 * worked out from cell edges, so width edits move edges and the columns follow. Border work first
 * finds which cells touch, then gathers six segments to show or writes a segment to the selected
 * cells and the sides facing them. Copied borders sit in one clipboard shared by all instances.
 */
#include "dialogs/TableProps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "core/Colors.h"
#include "core/TextLocalization.h"
#include "dialogs/BorderRecord.h"
#include "layout/BoxPainting.h"

namespace qm {

namespace {

// Edges up to and including kEdgeSlack apart count as the same edge, so small rounding differences
// between rows do not split a column or separate two cells that touch.
bool Near(std::int32_t a, std::int32_t b) { return std::abs(a - b) <= kEdgeSlack; }

// Relies on the sides being numbered in a ring with opposite sides two apart: 0 pairs with 2 and 1
// with 3.
int Opposite(int side) { return (side + 2) % 4; }

// Compares width, style and colour but not the fourth field, which border edits in this code also
// leave untouched.
bool SameBorder(const TBorder& a, const TBorder& b) {
  return a.width == b.width && a.style == b.style && a.color == b.color;
}

// The one normal form for a missing border: zero width and automatic colour. Using it wherever a
// border is removed keeps two absent borders equal in SameBorder.
TBorder NoBorder() { return {0, kNoBorder, static_cast<std::int32_t>(kAutomaticColorValue), 0}; }

// The common value of `values`, kMixedValue when they differ (or none are given).
template <class Range, class Get>
std::int32_t Common(const Range& range, Get get) {
  // Starting from kMixedValue is what makes an empty range come out as mixed. An item whose own
  // value equals that marker cannot be told apart from a real mix, which SameAsTableState has to
  // allow for.
  std::int32_t common = kMixedValue;
  bool first = true;
  for (const auto& item : range) {
    const std::int32_t value = get(item);
    if (first) {
      common = value;
      first = false;
    } else if (value != common) {
      return kMixedValue;
    }
  }
  return common;
}

// "Row 2", "Rows 2-4" or "3 rows" (1-based).
std::string Numbered(const std::string& one, const std::string& many, const std::string& count,
                     const std::vector<std::int32_t>& indices) {
  // Expects ascending indices, because a run is recognised by each index being one more than the
  // last. Indices 1, 2, 3 give "Rows 2-4", while 0, 2, 3 give "3 rows".
  if (indices.empty()) return {};
  const auto text = [](std::int32_t index) { return std::to_string(index + 1); };
  if (indices.size() == 1) return one + " " + text(indices.front());
  bool contiguous = true;
  for (std::size_t i = 1; i < indices.size(); ++i) contiguous &= indices[i] == indices[i - 1] + 1;
  if (contiguous) return many + " " + text(indices.front()) + "-" + text(indices.back());
  return std::to_string(indices.size()) + " " + count;
}

}  // namespace

// Every slot starts as uncollected, so neither paste is offered until something has been copied.
TTableBorderClipboard::TTableBorderClipboard() {
  for (TBorder& border : borders) border = {0, kUncollectedBorder, 0, 0};
}

// The function-local static is built on first use and lives until the program ends, so borders
// copied in one dialog can be pasted in a later one.
TTableBorderClipboard& TableBorderClipboard() {
  static TTableBorderClipboard clipboard;
  return clipboard;
}

// Members are initialised in the order the class declares them, so rows must be declared before
// stored_; otherwise rows would be copied from a vector that had already been moved away. The
// available width is raised to at least 1 because the percent calculations divide by it.
TTableProps::TTableProps(std::vector<TRowFormat> stored, std::vector<TCellRef> targets,
                         std::vector<std::int32_t> selectedRows, std::int32_t available)
    : rows(stored),
      stored_(std::move(stored)),
      targets_(std::move(targets)),
      selectedRows_(std::move(selectedRows)),
      available_(std::max<std::int32_t>(1, available)) {
  // Sorted order is an invariant: the labels, the contiguity test and StepRow take front and back
  // as the lowest and highest selected row.
  std::sort(selectedRows_.begin(), selectedRows_.end());
  // With no row selected the first one stands in, so code using front or back has an element
  // whenever the table has rows. In a table without rows the list stays empty.
  if (selectedRows_.empty() && !rows.empty()) selectedRows_.push_back(0);
}

// ---- Derived quantities ----

std::int32_t TTableProps::TableLeft() const {
  std::int32_t left = 0;
  // The first row seeds the minimum; starting from 0 would give a wrong result when all rows begin
  // to the right of 0.
  for (std::size_t r = 0; r < rows.size(); ++r)
    left = r == 0 ? rows[r].leftEdge : std::min(left, rows[r].leftEdge);
  return left;
}

// Measures from the leftmost row start to the rightmost row end, which may belong to different
// rows. Rows running 0 to 5000 and -100 to 4800 give 5100, wider than either one.
std::int32_t TTableProps::TableWidth() const {
  const std::int32_t left = TableLeft();
  std::int32_t width = 0;
  for (const TRowFormat& row : rows) width = std::max(width, row.RightEnd() - left);
  return width;
}

// The result is in tenths of a percent of the available width: 4500 of 9000 gives 500, meaning
// 50.0%.
std::int32_t TTableProps::TablePercent() const {
  return static_cast<std::int32_t>(
      std::lround(static_cast<double>(TableWidth()) * 1000.0 / available_));
}

// Does no range check, so the reference must name an existing row and cell. TargetCells filters
// the references it is given before they get here.
TCellFormat& TTableProps::Cell(const TCellRef& ref) {
  return rows[static_cast<std::size_t>(ref.row)].cells[static_cast<std::size_t>(ref.cell)];
}
const TCellFormat& TTableProps::Cell(const TCellRef& ref) const {
  return rows[static_cast<std::size_t>(ref.row)].cells[static_cast<std::size_t>(ref.cell)];
}

// Lists cells row by row, left to right. Cells covered by a vertical merge are left out unless
// asked for, since their content and borders belong to the cell at the top of the merge.
std::vector<TCellRef> TTableProps::AllCells(bool withCovered) const {
  std::vector<TCellRef> cells;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::int32_t c = 0; c < rows[r].CellCount(); ++c) {
      const TCellRef ref{static_cast<std::int32_t>(r), c};
      if (withCovered || !Cell(ref).Covered()) cells.push_back(ref);
    }
  }
  return cells;
}

std::vector<TCellRef> TTableProps::TargetCells(bool withCovered) const {
  std::vector<TCellRef> cells;
  for (const TCellRef& ref : targets_) {
    // References that no longer fit the table are dropped silently, so the result may be shorter
    // than the selection, or empty.
    if (ref.row < 0 || ref.row >= static_cast<std::int32_t>(rows.size())) continue;
    if (ref.cell < 0 || ref.cell >= rows[static_cast<std::size_t>(ref.row)].CellCount()) continue;
    if (withCovered || !Cell(ref).Covered()) cells.push_back(ref);
  }
  return cells;
}

std::vector<TCellRef> TTableProps::ActedCells(bool withCovered) const {
  return wholeTable ? AllCells(withCovered) : TargetCells(withCovered);
}

// A column is a distinct pair of left and right edges, not a cell index, so there can be more
// columns than any row has cells. A row with edges 0, 1000, 2000 above one with a single cell 0 to
// 2000 gives three: 0-1000, 0-2000 and 1000-2000.
std::vector<std::pair<std::int32_t, std::int32_t>> TTableProps::ColumnSpans() const {
  std::vector<std::pair<std::int32_t, std::int32_t>> spans;
  for (const TRowFormat& row : rows) {
    for (std::int32_t c = 0; c < row.CellCount(); ++c)
      spans.emplace_back(row.CellLeft(c), row.cells[static_cast<std::size_t>(c)].rightEdge);
  }
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<std::int32_t, std::int32_t>> distinct;
  // Each span is compared with the ones already kept, not with its sorted predecessor, so a chain
  // of tiny differences cannot merge spans that lie far apart.
  for (const auto& span : spans) {
    const bool known = std::any_of(distinct.begin(), distinct.end(), [&](const auto& seen) {
      return Near(seen.first, span.first) && Near(seen.second, span.second);
    });
    if (!known) distinct.push_back(span);
  }
  return distinct;
}

// A column chosen by StepColumn wins while its index is in range. Otherwise the columns are those
// whose edges match an uncovered target cell, returned in ascending order.
std::vector<std::int32_t> TTableProps::SelectedColumns() const {
  const auto spans = ColumnSpans();
  std::vector<std::int32_t> columns;
  if (selectedColumn_ >= 0 && selectedColumn_ < static_cast<std::int32_t>(spans.size()))
    return {selectedColumn_};
  for (std::size_t k = 0; k < spans.size(); ++k) {
    for (const TCellRef& ref : TargetCells(false)) {
      const TRowFormat& row = rows[static_cast<std::size_t>(ref.row)];
      if (Near(row.CellLeft(ref.cell), spans[k].first) && Near(Cell(ref).rightEdge, spans[k].second)) {
        columns.push_back(static_cast<std::int32_t>(k));
        break;
      }
    }
  }
  // Column 0 is returned even when the table has no columns, so callers must check that spans
  // exist before using the result as an index.
  if (columns.empty()) columns.push_back(0);
  return columns;
}

std::vector<TCellRef> TTableProps::ColumnCells() const {
  const auto spans = ColumnSpans();
  std::vector<TCellRef> cells;
  if (spans.empty()) return cells;
  const auto columns = SelectedColumns();
  // Covered cells are included, so the parts of a vertically merged cell that lie in lower rows
  // count as part of the column too.
  for (const TCellRef& ref : AllCells(true)) {
    const TRowFormat& row = rows[static_cast<std::size_t>(ref.row)];
    for (const std::int32_t k : columns) {
      const auto& span = spans[static_cast<std::size_t>(k)];
      if (Near(row.CellLeft(ref.cell), span.first) && Near(Cell(ref).rightEdge, span.second)) {
        cells.push_back(ref);
        break;
      }
    }
  }
  return cells;
}

// ---- Table page ----

void TTableProps::SetTableWidthPercent(bool percent) {
  // The preferred width is in fiftieths of a percent, the same unit SetTablePercent writes: 4500
  // of 9000 gives 5000 / 2 = 2500, or 50%. The product is taken in 64 bits because width times
  // 10000 can overflow 32. Zero means no preferred width.
  const std::int32_t share = static_cast<std::int32_t>(
      static_cast<std::int64_t>(TableWidth()) * 10000 / available_ / 2);
  for (TRowFormat& row : rows) row.preferredWidth = percent ? share : 0;
}

// Scales distances from the table's left edge, which stays put; with left 100 and factor 0.5 an
// edge at 1100 moves to 600. Left is read once before the loop because the rows change during it.
// Rounding edges rather than widths keeps rounding errors from adding up along a row.
void TTableProps::ScaleAbout(double factor) {
  const std::int32_t left = TableLeft();
  const auto scaled = [&](std::int32_t x) {
    return left + static_cast<std::int32_t>(std::lround((x - left) * factor));
  };
  for (TRowFormat& row : rows) {
    row.leftEdge = scaled(row.leftEdge);
    for (TCellFormat& cell : row.Cells()) cell.rightEdge = scaled(cell.rightEdge);
  }
}

void TTableProps::SetTableWidth(std::int32_t twips) {
  const std::int32_t width = TableWidth();
  // A table without width has nothing to scale, and the division below would be by zero.
  if (width <= 0) return;
  for (TRowFormat& row : rows) row.preferredWidth = 0;
  ScaleAbout(static_cast<double>(twips) / width);
}

void TTableProps::SetTablePercent(std::int32_t tenths) {
  const std::int32_t width = TableWidth();
  if (width <= 0) return;
  // Tenths of a percent times 5 gives fiftieths, so 1000 becomes 5000. The scale factor is the
  // wanted share over the current one, both in hundredths of a percent: 4500 wide in 9000 and
  // asked for 1000 gives 10000 / 5000 = 2.
  for (TRowFormat& row : rows) row.preferredWidth = 5 * tenths;
  ScaleAbout(10.0 * tenths / (static_cast<double>(width) * 10000.0 / available_));
}

void TTableProps::SetAlignment(std::int32_t alignment) {
  for (TRowFormat& row : rows) row.alignment = alignment;
}

// Moves all edges by one distance so the leftmost row lands on the given position. Widths and the
// offsets between rows stay as they were.
void TTableProps::SetLeftIndent(std::int32_t left) {
  const std::int32_t d = left - TableLeft();
  for (TRowFormat& row : rows) {
    row.leftEdge += d;
    for (TCellFormat& cell : row.Cells()) cell.rightEdge += d;
  }
}

void TTableProps::SetDefaultMargin(int side, std::int32_t twips) {
  for (TRowFormat& row : rows) row.cellMargins[static_cast<std::size_t>(side)] = twips;
}

// ---- Row page ----

std::string TTableProps::RowLabel() const {
  return Numbered("Row", "Rows", "rows", selectedRows_);
}

bool TTableProps::RowsContiguous() const {
  for (std::size_t i = 1; i < selectedRows_.size(); ++i)
    if (selectedRows_[i] != selectedRows_[i - 1] + 1) return false;
  return !selectedRows_.empty();
}

// Header rows must form an unbroken block from the top, so the selection has to start at row 0 or
// just below a header row. With rows 0 and 1 as headers, rows 2-3 qualify but 3-4 do not.
// SetHeaderState does not repeat this test.
bool TTableProps::HeaderRowAllowed() const {
  if (!RowsContiguous()) return false;
  const std::int32_t first = selectedRows_.front();
  return first == 0 || rows[static_cast<std::size_t>(first - 1)].headerRow != 0;
}

// With stored set, reads the rows as first given instead of the edited ones. Both lists can share
// row indices because nothing here adds or removes rows.
std::int32_t TTableProps::CommonHeight(bool stored) const {
  const auto& source = stored ? stored_ : rows;
  return Common(selectedRows_, [&](std::int32_t r) { return source[static_cast<std::size_t>(r)].height; });
}
std::int32_t TTableProps::CommonCannotSplit(bool stored) const {
  const auto& source = stored ? stored_ : rows;
  return Common(selectedRows_,
                [&](std::int32_t r) { return source[static_cast<std::size_t>(r)].cannotSplit; });
}
std::int32_t TTableProps::CommonHeader(bool stored) const {
  const auto& source = stored ? stored_ : rows;
  return Common(selectedRows_,
                [&](std::int32_t r) { return source[static_cast<std::size_t>(r)].headerRow; });
}

// State 2 gives each row back its own first height, so a mixed selection survives toggling. States
// 0 and 1 both reset the height to 0; an actual value comes in through SetHeight.
void TTableProps::SetHeightState(int state) {
  for (const std::int32_t r : selectedRows_) {
    rows[static_cast<std::size_t>(r)].height =
        state == 2 ? stored_[static_cast<std::size_t>(r)].height : 0;
  }
}

// The sign of the height carries the rule: negative means exact, positive does not. Going through
// the absolute value makes repeated calls harmless, and a height of 0 stays 0 either way.
void TTableProps::SetHeightExactly(bool exactly) {
  for (const std::int32_t r : selectedRows_) {
    std::int32_t& height = rows[static_cast<std::size_t>(r)].height;
    height = exactly ? -std::abs(height) : std::abs(height);
  }
}

void TTableProps::SetHeight(std::int32_t twips, bool exactly) {
  for (const std::int32_t r : selectedRows_)
    rows[static_cast<std::size_t>(r)].height = exactly ? -std::abs(twips) : std::abs(twips);
}

// The state is about allowing a split while the field forbids it, so the values are inverted: 0
// stores 1 and 1 stores 0. State 2 restores each row's first value.
void TTableProps::SetAllowSplitState(int state) {
  for (const std::int32_t r : selectedRows_) {
    rows[static_cast<std::size_t>(r)].cannotSplit = static_cast<std::uint8_t>(
        state == 2 ? stored_[static_cast<std::size_t>(r)].cannotSplit : state == 0 ? 1 : 0);
  }
}

void TTableProps::SetHeaderState(int state) {
  for (const std::int32_t r : selectedRows_) {
    rows[static_cast<std::size_t>(r)].headerRow = static_cast<std::uint8_t>(
        state == 2 ? stored_[static_cast<std::size_t>(r)].headerRow : state == 1 ? 1 : 0);
  }
}

std::int32_t TTableProps::StepRow(bool next) {
  const auto count = static_cast<std::int32_t>(rows.size());
  if (count == 0) return 0;
  // Wraps at both ends, starting from the last selected row going forward and from the first going
  // back. With three rows and rows 1 and 2 selected, next gives 3 % 3 = 0 and previous gives (1 +
  // 2) % 3 = 0.
  const std::int32_t row = next ? (selectedRows_.back() + 1) % count
                                : (selectedRows_.front() + count - 1) % count;
  selectedRows_ = {row};
  targets_.clear();
  for (std::int32_t c = 0; c < rows[static_cast<std::size_t>(row)].CellCount(); ++c)
    targets_.push_back({row, c});
  // Forgets any column picked by StepColumn; otherwise SelectedColumns would keep returning it
  // instead of the columns of the new row's cells.
  selectedColumn_ = -1;
  return row;
}

// ---- Column and Cell pages ----

std::string TTableProps::ColumnLabel() const {
  return Numbered("Column", "Columns", "columns", SelectedColumns());
}

std::int32_t TTableProps::CommonWidth(const std::vector<TCellRef>& cells) const {
  return Common(cells, [&](const TCellRef& ref) {
    return Cell(ref).rightEdge - rows[static_cast<std::size_t>(ref.row)].CellLeft(ref.cell);
  });
}

std::int32_t TTableProps::CommonWidthType(const std::vector<TCellRef>& cells) const {
  return Common(cells, [&](const TCellRef& ref) { return Cell(ref).relativeWidth ? 1 : 0; });
}

// Changes just the flag for how the width is expressed; the edges, and so the actual widths, stay
// the same.
void TTableProps::SetWidthType(const std::vector<TCellRef>& cells, bool percent) {
  for (const TCellRef& ref : cells) Cell(ref).relativeWidth = percent ? 1 : 0;
}

// Moving right edges from one cell onward resizes that cell alone and slides the rest along. Edges
// 1000, 2000, 3000 shifted from cell 1 by 500 become 1000, 2500, 3500: cell 1 grows to 1500 and
// cell 2 stays 1000 wide.
void TTableProps::ShiftRowFrom(TRowFormat& row, std::int32_t cell, std::int32_t delta) {
  for (std::int32_t c = cell; c < row.CellCount(); ++c)
    row.cells[static_cast<std::size_t>(c)].rightEdge += delta;
}

namespace {

// The affected cell indices of each row, ascending.
std::map<std::int32_t, std::vector<std::int32_t>> ByRow(const std::vector<TCellRef>& cells) {
  std::map<std::int32_t, std::vector<std::int32_t>> byRow;
  for (const TCellRef& ref : cells) byRow[ref.row].push_back(ref.cell);
  for (auto& [row, list] : byRow) {
    std::sort(list.begin(), list.end());
    // Duplicates must go, because SetCellPercent divides by the number of listed cells and would
    // make them too narrow if one were counted twice.
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return byRow;
}

}  // namespace

void TTableProps::SetCellWidth(const std::vector<TCellRef>& cells, std::int32_t twips) {
  for (const auto& [r, affected] : ByRow(cells)) {
    TRowFormat& row = rows[static_cast<std::size_t>(r)];
    for (auto c = affected.rbegin(); c != affected.rend(); ++c) {
      // Delta is how much too wide the cell is, so it is applied negated: a cell of 1000 set to
      // 1500 gives -500 and pushes its right edge out by 500. The other cells keep their widths,
      // so the row itself grows or shrinks.
      const std::int32_t delta = row.cells[static_cast<std::size_t>(*c)].rightEdge - row.CellLeft(*c) - twips;
      ShiftRowFrom(row, *c, -delta);
    }
  }
}

// Unlike SetCellWidth, tries to keep each row's width by trading space between affected and
// unaffected cells. The table width is read once up front, so changes to one row do not alter what
// the percentage means for the next.
void TTableProps::SetCellPercent(const std::vector<TCellRef>& cells, std::int32_t tenths) {
  const std::int64_t tableWidth = TableWidth();
  for (const auto& [r, affected] : ByRow(cells)) {
    TRowFormat& row = rows[static_cast<std::size_t>(r)];
    const auto n = static_cast<std::int64_t>(affected.size());
    const std::int32_t count = row.CellCount();
    std::vector<bool> isAffected(static_cast<std::size_t>(count), false);
    for (const std::int32_t c : affected) isAffected[static_cast<std::size_t>(c)] = true;
    // The room wanted by all affected cells of this row together: two cells at 250 tenths in a
    // table 9000 wide ask for 4500, or 2250 each.
    const std::int64_t requested = tableWidth * n * tenths / 1000;
    const std::int64_t rowWidth = row.RightEnd() - row.leftEdge;
    // Narrow unaffected cells could leave nothing (or less than nothing)
    // for the affected ones; they keep their least width and the row grows.
    const std::int64_t cap =
        std::max(rowWidth - kLeastCellWidth * (count - n), kLeastCellWidth * n);
    // Shares the room evenly, and the outer maximum keeps the result from falling below the least
    // width. The divisor is at least 1, since ByRow lists a row only when it has an affected cell.
    const auto width = static_cast<std::int32_t>(
        std::max<std::int64_t>(std::min(requested, cap) / n, kLeastCellWidth));
    // Reads the live edges on each call, so it reflects the shifts already made for earlier cells.
    const auto cellWidth = [&row](std::int32_t c) {
      return row.cells[static_cast<std::size_t>(c)].rightEdge - row.CellLeft(c);
    };
    for (const std::int32_t c : affected) {
      std::int32_t delta = width - cellWidth(c);
      // Sets the cell to its final width at once, which moves the row's end by delta. What follows
      // moves the end back by resizing unaffected cells.
      ShiftRowFrom(row, c, delta);
      if (delta < 0) {
        // Given whole to the first unaffected cell, to the right if any.
        std::int32_t receiver = -1;
        for (std::int32_t k = c + 1; k < count && receiver < 0; ++k)
          if (!isAffected[static_cast<std::size_t>(k)]) receiver = k;
        for (std::int32_t k = c - 1; k >= 0 && receiver < 0; --k)
          if (!isAffected[static_cast<std::size_t>(k)]) receiver = k;
        // Without a receiver all cells of the row are affected, and the row simply becomes
        // narrower.
        if (receiver >= 0) ShiftRowFrom(row, receiver, -delta);
        continue;
      }
      const auto take = [&](std::int32_t k) {
        if (isAffected[static_cast<std::size_t>(k)] || delta <= 0) return;
        // A neighbour gives up no more than what it has above the least width, and one already at
        // or below it gives nothing. The test above guarantees a positive delta, which std::clamp
        // needs to have valid bounds.
        const std::int32_t taken = std::clamp(cellWidth(k) - kLeastCellWidth, 0, delta);
        ShiftRowFrom(row, k, -taken);
        delta -= taken;
      };
      // Takes from the nearest cells on the right first, then on the left. With edges 1000, 2000,
      // 3000 and cell 0 going to 1500, they become 1500, 2500, 3500, and taking 500 from cell 1,
      // least width permitting, gives 1500, 2000, 3000. Any remainder makes the row wider.
      for (std::int32_t k = c + 1; k < count; ++k) take(k);
      for (std::int32_t k = c - 1; k >= 0; --k) take(k);
    }
  }
}

std::int32_t TTableProps::StepColumn(bool next) {
  const auto spans = ColumnSpans();
  const auto count = static_cast<std::int32_t>(spans.size());
  if (count == 0) return 0;
  const auto columns = SelectedColumns();
  // Must be set before ColumnCells runs, since that looks up the selection through
  // SelectedColumns. Wraps like StepRow: with four columns and 2 and 3 selected, next gives 0 and
  // previous gives 1.
  selectedColumn_ = next ? (columns.back() + 1) % count : (columns.front() + count - 1) % count;
  targets_ = ColumnCells();
  // Rebuilds the row selection from the column's cells, sorted and without duplicates, to keep the
  // order the row methods depend on.
  selectedRows_.clear();
  for (const TCellRef& ref : targets_) selectedRows_.push_back(ref.row);
  std::sort(selectedRows_.begin(), selectedRows_.end());
  selectedRows_.erase(std::unique(selectedRows_.begin(), selectedRows_.end()), selectedRows_.end());
  return selectedColumn_;
}

std::int32_t TTableProps::CommonVerticalAlignment() const {
  return Common(TargetCells(false), [&](const TCellRef& ref) { return Cell(ref).verticalAlignment; });
}

void TTableProps::SetVerticalAlignment(std::int32_t alignment) {
  for (const TCellRef& ref : TargetCells(false))
    Cell(ref).verticalAlignment = static_cast<std::uint8_t>(alignment);
}

// Returns 1 when all target cells follow the table's margins, 0 when some side has a common margin
// of its own, and 2 as soon as a side differs between cells. Left margins of 100 and 100 lead to
// 0; 100 and undefined lead to 2.
int TTableProps::SameAsTableState() const {
  const auto cells = TargetCells(false);
  bool allSame = true;
  for (int side = 0; side < 4; ++side) {
    const std::int32_t common = CommonCellMargin(side);
    if (common != kUndefined) allSame = false;
    if (common == kMixedValue && !cells.empty()) {
      // kMixedValue and "same as the table" share the marker: tell them apart.
      const bool differ = std::any_of(cells.begin(), cells.end(), [&](const TCellRef& ref) {
        return Cell(ref).margins[static_cast<std::size_t>(side)] !=
               Cell(cells.front()).margins[static_cast<std::size_t>(side)];
      });
      if (differ) return 2;
    }
  }
  return allSame ? 1 : 0;
}

// Following the table is stored as kUndefined on all four sides. Switching it off gives the cells
// explicit margins, taken from the first row as it was first given.
void TTableProps::SetSameAsTable(bool same) {
  const auto& defaults = stored_.empty() ? rows.front().cellMargins : stored_.front().cellMargins;
  for (const TCellRef& ref : TargetCells(false)) {
    for (std::size_t side = 0; side < 4; ++side)
      Cell(ref).margins[side] = same ? kUndefined : defaults[side];
  }
}

std::int32_t TTableProps::CommonCellMargin(int side) const {
  return Common(TargetCells(false), [&](const TCellRef& ref) {
    return Cell(ref).margins[static_cast<std::size_t>(side)];
  });
}

void TTableProps::SetCellMargin(int side, std::int32_t twips) {
  for (const TCellRef& ref : TargetCells(false))
    Cell(ref).margins[static_cast<std::size_t>(side)] = twips;
}

// ---- Shading page ----

std::uint32_t TTableProps::CommonShading() const {
  return static_cast<std::uint32_t>(Common(ActedCells(false), [&](const TCellRef& ref) {
    const TRowFormat& row = rows[static_cast<std::size_t>(ref.row)];
    // A cell without its own shading shows the row's.
    const std::uint32_t own = Cell(ref).shading;
    // The casts carry the unsigned colour through the signed Common and back, so a mixed result
    // reaches the caller as kMixedValue converted to unsigned.
    return static_cast<std::int32_t>(own == kNoShading ? row.shading : own);
  }));
}

void TTableProps::SetShading(std::uint32_t color) {
  const auto cells = ActedCells(false);
  for (const auto& [r, affected] : ByRow(cells)) {
    TRowFormat& row = rows[static_cast<std::size_t>(r)];
    // A row's shading shows through cells that have none of their own. It is first copied into
    // those cells and then removed from the row, so unselected cells keep their look and a
    // selected cell set to kNoShading does not show the row's colour again.
    if (row.shading == kNoShading) continue;
    for (TCellFormat& cell : row.Cells())
      if (cell.shading == kNoShading) cell.shading = row.shading;
    row.shading = kNoShading;
  }
  for (const TCellRef& ref : cells) Cell(ref).shading = color;
}

// ---- Borders page ----

std::pair<std::int32_t, std::int32_t> TTableProps::RowSpan(const TCellRef& ref) const {
  const TCellFormat& cell = Cell(ref);
  std::int32_t last = ref.row;
  if (cell.merged && cell.mergeStart) {
    for (auto r = static_cast<std::size_t>(ref.row) + 1; r < rows.size(); ++r) {
      const TRowFormat& row = rows[r];
      const bool continues = std::any_of(row.Cells().begin(), row.Cells().end(), [&](const TCellFormat& c) {
        return c.Covered() && Near(c.rightEdge, cell.rightEdge);
      });
      if (!continues) break;
      last = static_cast<std::int32_t>(r);
    }
  }
  return {ref.row, last};
}

// Finds which of the given cells touch on each side. The lists hold positions in the vector passed
// in, not cell references, so they are valid only with that same vector. Passing the targets tells
// inner sides from outer ones; passing the whole table finds everything that lies across.
std::vector<TCellNeighbors> TTableProps::Neighbors(const std::vector<TCellRef>& cells) const {
  std::vector<TCellNeighbors> result(cells.size());
  struct TPlaced {
    std::int32_t first, last, left, right;
    bool covered;
  };
  std::vector<TPlaced> placed;
  std::map<std::int32_t, std::vector<std::int32_t>> byRow;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const TCellRef& ref = cells[i];
    const auto [first, last] = RowSpan(ref);
    placed.push_back({first, last, rows[static_cast<std::size_t>(ref.row)].CellLeft(ref.cell),
                      Cell(ref).rightEdge, Cell(ref).Covered()});
    // A merged cell is entered under each row it spans, so that neighbours beside its lower rows
    // find it as well.
    for (std::int32_t r = first; r <= last; ++r) byRow[r].push_back(static_cast<std::int32_t>(i));
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const TPlaced& c = placed[i];
    if (c.covered) continue;
    std::vector<std::int32_t> candidates;
    for (std::int32_t r = c.first - 1; r <= c.last + 1; ++r) {
      const auto found = byRow.find(r);
      if (found != byRow.end())
        candidates.insert(candidates.end(), found->second.begin(), found->second.end());
    }
    std::sort(candidates.begin(), candidates.end());
    // A tall cell turns up once for each row searched; without this it would be added to a side
    // several times.
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    TCellNeighbors& out = result[i];
    const auto add = [&out](int side, std::int32_t index) {
      out.lists[static_cast<std::size_t>(side)].push_back(index);
      out.sides = static_cast<std::uint8_t>(out.sides | (1u << side));
    };
    for (const std::int32_t j : candidates) {
      if (static_cast<std::size_t>(j) == i) continue;
      const TPlaced& d = placed[static_cast<std::size_t>(j)];
      // Continuation cells belong to the group's top cell.
      if (d.covered) continue;
      // Cells that share a row can only be left or right neighbours, and only if their edges meet.
      if (d.first <= c.last && d.last >= c.first) {
        if (Near(d.right, c.left)) {
          add(kTableBorderLeft, j);
        } else if (Near(c.right, d.left)) {
          add(kTableBorderRight, j);
        }
      }
      // Above and below need a real horizontal overlap; meeting at a corner is not enough. For a
      // cell from 1000 to 2000, one above it from 0 to 1500 counts, but one from 0 to 1000 does
      // not.
      const bool overlaps = (d.left <= c.left && d.right >= c.right) ||
                            (d.left >= c.left && d.left < c.right) ||
                            (d.right > c.left && d.right <= c.right);
      if (!overlaps) continue;
      if (c.first == d.last + 1) {
        add(kTableBorderTop, j);
      } else if (d.first == c.last + 1) {
        add(kTableBorderBottom, j);
      }
    }
  }
  return result;
}

namespace {

// The segment a side of a target cell belongs to: inside when a target
// lies across it.
int SegmentOfSide(int side, const TCellNeighbors& inner) {
  // Outer segments have the same numbers as the sides, so an outer side can be returned as it is.
  if (!(inner.sides & (1u << side))) return side;
  return side == kTableBorderLeft || side == kTableBorderRight ? kSegInsideV : kSegInsideH;
}

// Returns the list's size when the reference is absent. Callers build both lists with the same
// covered setting, so each target is found in the whole-table list.
std::size_t IndexIn(const std::vector<TCellRef>& list, const TCellRef& ref) {
  return static_cast<std::size_t>(std::find(list.begin(), list.end(), ref) - list.begin());
}

}  // namespace

// Works out what each segment shows over the acted cells: one border, mixed, or uncollected if no
// side belongs to it, as with the inside segments of a single cell.
std::array<TBorder, kSegmentCount> TTableProps::Segments() const {
  std::array<TBorder, kSegmentCount> segments;
  for (TBorder& segment : segments) segment = {0, kUncollectedBorder, 0, 0};
  const auto targets = ActedCells(false);
  const auto whole = AllCells(false);
  const auto inner = Neighbors(targets);
  const auto around = Neighbors(whole);
  for (std::size_t t = 0; t < targets.size(); ++t) {
    const TCellFormat& cell = Cell(targets[t]);
    const TCellNeighbors& across = around[IndexIn(whole, targets[t])];
    for (int side = 0; side < 4; ++side) {
      TBorder& segment = segments[static_cast<std::size_t>(SegmentOfSide(side, inner[t]))];
      if (segment.style == kMixedValue) continue;
      const TBorder& own = cell.borders[static_cast<std::size_t>(side)];
      const auto collect = [&segment](const TBorder& effective) {
        if (segment.style == kUncollectedBorder) {
          segment = effective;
        } else if (segment.style != kMixedValue && !SameBorder(segment, effective)) {
          segment.style = kMixedValue;
        }
      };
      const auto& neighbours = across.lists[static_cast<std::size_t>(side)];
      if (neighbours.empty()) collect(own);
      for (const std::int32_t n : neighbours) {
        const TBorder& facing =
            Cell(whole[static_cast<std::size_t>(n)]).borders[static_cast<std::size_t>(Opposite(side))];
        // Two touching cells each store a border for the shared edge, and the one CompareBorders
        // ranks higher is what shows. On a tie the cell's own is used.
        collect(CompareBorders(own, facing) >= 0 ? own : facing);
        if (segment.style == kMixedValue) break;
      }
    }
  }
  return segments;
}

// Only neighbours within the acted cells count, so one selected cell gives the one-cell sample
// whatever surrounds it.
TSampleLayout TTableProps::SampleLayout() const {
  bool twoRows = false, twoColumns = false;
  for (const TCellNeighbors& n : Neighbors(ActedCells(false))) {
    twoRows |= (n.sides & ((1u << kTableBorderTop) | (1u << kTableBorderBottom))) != 0;
    twoColumns |= (n.sides & ((1u << kTableBorderLeft) | (1u << kTableBorderRight))) != 0;
  }
  if (twoRows && twoColumns) return TSampleLayout::kTwoByTwo;
  if (twoRows) return TSampleLayout::kTwoRows;
  return twoColumns ? TSampleLayout::kTwoColumns : TSampleLayout::kOneCell;
}

// Adjusts the border that cell n keeps on the edge just changed from the other side. A stronger
// old border there would otherwise go on showing in place of the applied one.
void TTableProps::UpdateFacing(const std::vector<TCellRef>& whole,
                               const std::vector<TCellNeighbors>& around,
                               const std::vector<TCellRef>& targets, std::int32_t n, int side,
                               const TBorder& applied) {
  const TCellRef ref = whole[static_cast<std::size_t>(n)];
  const int facing = Opposite(side);
  TBorder& border = Cell(ref).borders[static_cast<std::size_t>(facing)];
  const auto assign = [&border, &applied] {
    border.width = applied.width;
    border.style = applied.style;
    border.color = applied.color;
  };
  if (wholeTable) return assign();
  const auto& across = around[static_cast<std::size_t>(n)].lists[static_cast<std::size_t>(facing)];
  // The facing border can be replaced outright only if all cells along it are targets, because it
  // is a single value for the whole side.
  bool allTargets = !across.empty();
  std::int32_t leftmost = 0, rightmost = 0;
  for (std::size_t k = 0; k < across.size(); ++k) {
    const TCellRef m = whole[static_cast<std::size_t>(across[k])];
    allTargets &= std::find(targets.begin(), targets.end(), m) != targets.end();
    const TRowFormat& row = rows[static_cast<std::size_t>(m.row)];
    leftmost = k == 0 ? row.CellLeft(m.cell) : std::min(leftmost, row.CellLeft(m.cell));
    rightmost = k == 0 ? Cell(m).rightEdge : std::max(rightmost, Cell(m).rightEdge);
  }
  if (allTargets && (facing == kTableBorderTop || facing == kTableBorderBottom)) {
    const TRowFormat& row = rows[static_cast<std::size_t>(ref.row)];
    // The first or last cell of a row may stick out past the cells across from it. If it starts at
    // 0 and they start at 500, part of its border faces nothing, so it is not treated as fully
    // shared.
    if (ref.cell == 0 && row.CellLeft(0) < leftmost - kEdgeSlack) allTargets = false;
    if (ref.cell == row.CellCount() - 1 && Cell(ref).rightEdge > rightmost + kEdgeSlack)
      allTargets = false;
  }
  if (allTargets) return assign();
  // A facing border that does not outrank the applied one can stay, since the applied one already
  // shows.
  if (CompareBorders(border, applied) <= 0) return;
  for (const std::int32_t k : across) {
    const TBorder& toward =
        Cell(whole[static_cast<std::size_t>(k)]).borders[static_cast<std::size_t>(side)];
    // Lowering the facing border would make a cell with a weaker border show the applied one, even
    // if it was not selected. One such cell is enough to leave the facing border alone.
    if (CompareBorders(applied, toward) > 0) return;
  }
  assign();
}

// Writes the chosen segments to the acted cells. A segment in both masks is cleared. The border
// comes from the pasted set if there is one, otherwise from the current width and colour as a
// single line.
void TTableProps::ApplyBorders(TSegmentMask clear, TSegmentMask set,
                               const std::array<TBorder, kSegmentCount>* pasted) {
  // Both lists include covered cells, so the index found in whole also fits the neighbour lists in
  // around.
  const auto targets = ActedCells(true);
  const auto whole = AllCells(true);
  const auto inner = Neighbors(targets);
  const auto around = Neighbors(whole);
  for (std::size_t t = targets.size(); t-- > 0;) {
    const TCellRef ref = targets[t];
    const std::size_t w = IndexIn(whole, ref);
    for (int segment = kSegInsideV; segment >= kSegLeft; --segment) {
      const TSegmentMask bit = SegmentBit(segment);
      if (!((clear | set) & bit)) continue;
      TBorder applied = NoBorder();
      if (!(clear & bit)) {
        if (pasted) {
          applied = (*pasted)[static_cast<std::size_t>(segment)];
          if (applied.style == kMixedValue || applied.style == kUncollectedBorder) continue;
          // Drops any leftover width or colour that came with a copied empty border.
          if (applied.style == kNoBorder) applied = NoBorder();
        } else {
          applied = {borderWidth, kSingleBorder, borderColor, 0};
        }
      }
      std::vector<int> sides;
      if (segment <= kSegBottom) {
        if (!(inner[t].sides & (1u << segment))) sides.push_back(segment);
      } else {
        const int a = segment == kSegInsideH ? kTableBorderTop : kTableBorderLeft;
        // Top and bottom, or left and right, are two apart in the side numbering. An inside
        // segment covers a side only where another target lies across it.
        for (const int side : {a, a + 2})
          if (inner[t].sides & (1u << side)) sides.push_back(side);
      }
      for (const int side : sides) {
        // The cell's own side must be written before UpdateFacing, which compares the borders
        // facing the neighbour and would otherwise judge by this cell's old one. The fourth field
        // is kept.
        TBorder& own = Cell(ref).borders[static_cast<std::size_t>(side)];
        own.width = applied.width;
        own.style = applied.style;
        own.color = applied.color;
        for (const std::int32_t n : around[w].lists[static_cast<std::size_t>(side)])
          UpdateFacing(whole, around, targets, n, side, applied);
      }
    }
  }
}

// A long press picks up the segment's look as the current pen and returns true if it did. A short
// click toggles the segment and returns false even though borders change.
bool TTableProps::ClickSegment(int segment, std::int64_t heldMs) {
  if (segment < 0 || segment >= kSegmentCount) return false;
  const TBorder shown = Segments()[static_cast<std::size_t>(segment)];
  if (heldMs > kBorderPickPressMs) {
    if (shown.style < 1 || shown.style > 254) return false;
    // A width that is not among the offered ones is not taken over, but the colour still is.
    if (OfferedBorderWidthIndex(shown.width)) borderWidth = shown.width;
    borderColor = shown.color;
    return true;
  }
  // Clicking a segment that already looks like the pen removes it; anything else, a mixed segment
  // included, gets the pen.
  const bool same = shown.style == kSingleBorder && shown.width == borderWidth &&
                    shown.color == borderColor;
  ApplyBorders(same ? SegmentBit(segment) : 0, same ? 0 : SegmentBit(segment));
  return false;
}

std::string TTableProps::SegmentHint(int segment) const {
  if (segment < 0 || segment >= kSegmentCount) return {};
  const TBorder shown = Segments()[static_cast<std::size_t>(segment)];
  if (shown.style == kUncollectedBorder) return {};
  if (shown.style == kNoBorder) return "No border";
  if (shown.style == kMixedValue) return UiText(kTxtMixDifferentBorderTypes);
  return FormatUiText(kTxtBorderWidthColor, BorderWidthText(shown.width),
                      ColorManager().ColorName(static_cast<TColor>(shown.color)));
}

void TTableProps::CopySegment(int segment) const {
  TTableBorderClipboard& clipboard = TableBorderClipboard();
  // Resetting first leaves the other slots uncollected. A single copy always goes into slot 0,
  // whichever segment it came from, so it can be pasted onto any other. The caller must pass a
  // valid segment index.
  clipboard = TTableBorderClipboard();
  clipboard.borders[0] = Segments()[static_cast<std::size_t>(segment)];
  clipboard.single = true;
}

void TTableProps::CopyAllSegments() const {
  TTableBorderClipboard& clipboard = TableBorderClipboard();
  clipboard.borders = Segments();
  clipboard.single = false;
}

namespace {
// An empty border counts as defined, so the absence of a border can be copied and pasted too.
bool Defined(const TBorder& border) {
  return border.style != kMixedValue && border.style != kUncollectedBorder;
}
}  // namespace

bool TTableProps::CanPasteSegment(int segment) const {
  const TTableBorderClipboard& clipboard = TableBorderClipboard();
  return segment >= 0 && segment < kSegmentCount && clipboard.single &&
         Defined(clipboard.borders[0]);
}

// Single and full copies exclude each other: the flag decides which paste is offered. One defined
// border is enough here, and ApplyBorders skips the undefined ones.
bool TTableProps::CanPasteAllSegments() const {
  const TTableBorderClipboard& clipboard = TableBorderClipboard();
  return !clipboard.single && std::any_of(clipboard.borders.begin(), clipboard.borders.end(), Defined);
}

void TTableProps::PasteSegment(int segment) {
  if (!CanPasteSegment(segment)) return;
  std::array<TBorder, kSegmentCount> pasted;
  pasted.fill({0, kUncollectedBorder, 0, 0});
  pasted[static_cast<std::size_t>(segment)] = TableBorderClipboard().borders[0];
  ApplyBorders(0, SegmentBit(segment), &pasted);
}

void TTableProps::PasteAllSegments() {
  if (!CanPasteAllSegments()) return;
  const auto pasted = TableBorderClipboard().borders;
  // The mask 0x3F has the low six bits set, one for each segment from the outer four to the two
  // inside ones.
  ApplyBorders(0, 0x3F, &pasted);
}

}  // namespace qm
