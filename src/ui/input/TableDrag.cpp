// Table drags: set-up, limits, the edge drawn, and the new row formats.
#include "ui/input/TableDrag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Lines.h"
#include "document/NumberFormats.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/TableWorkers.h"
#include "layout/Boxes.h"
#include "layout/LayoutUnits.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/TableLayout.h"
#include "layout/ViewGeometry.h"
#include "program/OptionHooks.h"

namespace qm {

namespace {

// The narrowest a cell may become.
constexpr std::int32_t kMinCellWidth = 180;
// Column edges this close count as one.
constexpr std::int32_t kSameEdge = 3;

// Only the size comes from ViewRect; the position comes from ViewOrigin, so rectangles of
// different boxes can be compared with each other and with the drag's points.
TBoxRect ViewRectOf(const TBox& box) {
  const TBoxPoint origin = box.ViewOrigin();
  return {origin.x, origin.y, origin.x + box.ViewRect.Width(), origin.y + box.ViewRect.Height()};
}

// The left edge of cell i of the row: the right edge of the one before it,
// the row's left edge for the first.
std::int32_t CellLeft(const TRowFormat& format, std::int32_t i) {
  // A cell stores only its right edge, so moving one edge changes two cells at once. With leftEdge
  // 0 and right edges 1000 and 2500, cell 1 runs from 1000 to 2500.
  return i == 0 ? format.leftEdge : format.cells[static_cast<std::size_t>(i - 1)].rightEdge;
}

// The cells on each side of the border: left is the cell whose right edge
// is the border (-1 when the row's left edge is, or nothing matches), right
// the one after it (-1 past the last). False when the row has no edge there.
bool FindBorderCells(const TRowFormat& format, std::int32_t border, std::int32_t& left,
                     std::int32_t& right) {
  const std::int32_t count = format.CellCount();
  left = right = -1;
  // The row's left edge is tested first, because no cell has it as its right edge: left stays -1
  // and right is the first cell. A row without cells reports no border, even when its left edge
  // matches.
  if (std::abs(format.leftEdge - border) <= kSameEdge) {
    right = count > 0 ? 0 : -1;
    return count > 0;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    // The first edge within the tolerance wins. For a border at 1002 and right edges 1000 and
    // 2500, left is 0 and right is 1; for a border at 2500, left is 1 and right is -1.
    if (std::abs(format.cells[static_cast<std::size_t>(i)].rightEdge - border) <= kSameEdge) {
      left = i;
      right = i + 1 < count ? i + 1 : -1;
      return true;
    }
  }
  return false;
}

// A bottom border changes a row's height and moves vertically; a border drag of another kind moves
// a column edge sideways and goes through the snapping and resize modes.
bool IsColumnDrag(const TTableDrag& drag) {
  return drag.kind == TTableDrag::kBorder && drag.borderKind != kCellBottomBorder;
}

// The rows whose edge at the border moves: every row of the table, or only
// those meeting a selected block of cells; each with the rows a vertical
// merge at the border joins to it.
std::vector<TTableRow*> BorderRows(TDoc& doc, std::int32_t paragraph, std::int32_t border) {
  const TTableCaches::TTable table = TableOfPar(doc, paragraph);
  const std::size_t count = table.rows.size();
  // Every row takes part unless the selection lies in one table and that table is the dragged one;
  // a selection elsewhere must not restrict the drag.
  std::vector<bool> takes(count, true);
  const TCompoundFragment& selection = doc.Selection;
  if (HasSelection(doc) && FragmentInOneTable(doc, selection) &&
      IsTablePar(doc, selection.Range(0).start.paragraph) &&
      InSameTable(doc, selection.Range(0).start.paragraph, paragraph)) {
    // The rows are walked by paragraph: each row runs from `first` to its entry in rowEnds,
    // inclusive, and the next one starts right after it.
    std::int32_t first = table.range.start.paragraph;
    for (std::size_t r = 0; r < count; ++r) {
      const std::int32_t last = table.rowEnds[r];
      takes[r] = false;
      for (std::int32_t i = 0; i < selection.Count() && !takes[r]; ++i) {
        const TDocRange& range = selection.Range(i);
        // An inclusive overlap test: a row counts as soon as one selected range touches one of its
        // paragraphs.
        takes[r] = range.start.paragraph <= last && range.end.paragraph >= first;
      }
      first = last + 1;
    }
  }
  // True when row r has a covered cell beside the border, which means that a merge reaches it from
  // the row above. A row without the border ends the chain.
  const auto continues = [&](std::size_t r) {
    const TRowFormat& format = table.rows[r]->format;
    std::int32_t left = -1, right = -1;
    if (!FindBorderCells(format, border, left, right)) return false;
    return (left >= 0 && format.cells[static_cast<std::size_t>(left)].Covered()) ||
           (right >= 0 && format.cells[static_cast<std::size_t>(right)].Covered());
  };
  std::vector<bool> listed(count, false);
  for (std::size_t r = 0; r < count; ++r) {
    std::int32_t left = -1, right = -1;
    if (!takes[r] || !FindBorderCells(table.rows[r]->format, border, left, right)) continue;
    listed[r] = true;
    // Spreads up and then down along the merge. If rows 1 and 2 continue a merge begun in row 0
    // and only row 1 is selected, the upward walk adds row 0, the downward walk adds row 2, and
    // the result is rows 0 to 2.
    for (std::size_t k = r; k > 0 && continues(k); --k) listed[k - 1] = true;
    for (std::size_t k = r; k + 1 < count && continues(k + 1); ++k) listed[k + 1] = true;
  }
  std::vector<TTableRow*> rows;
  // Collecting from the flags keeps the rows in table order and lists each once, even when several
  // taken rows reached it through the same merge.
  for (std::size_t r = 0; r < count; ++r) {
    if (listed[r]) rows.push_back(table.rows[r]);
  }
  return rows;
}

using TExtents = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Per listed row, the left and right edges of its selected cells.
std::vector<TExtents> SelectedExtents(TDoc& doc, const TTableDrag& drag) {
  // The result runs parallel to drag.rows, so index r here is the same row as index r of the
  // formats built at the release. Without a selection every list is empty.
  std::vector<TExtents> extents(drag.rows.size());
  if (!HasSelection(doc)) return extents;
  const TCompoundFragment split = SplitFragmentByRows(doc, doc.Selection);
  for (std::int32_t i = 0; i < split.Count(); ++i) {
    const TDocRange& range = split.Range(i);
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      // Row end paragraphs hold no cell, and paragraphs outside the dragged table must not add
      // extents to it.
      if (!IsTablePar(doc, p) || IsRowEnd(doc, p) || !InSameTable(doc, p, drag.tableParagraph)) {
        continue;
      }
      const TTableRow* row = &RowOf(doc, p);
      const auto at = std::find(drag.rows.begin(), drag.rows.end(), row);
      if (at == drag.rows.end()) continue;
      const std::int32_t cell = CellIndex(doc, p);
      const TRowFormat& format = row->format;
      if (cell < 0 || cell >= format.CellCount()) continue;
      const std::pair<std::int32_t, std::int32_t> extent{
          CellLeft(format, cell), format.cells[static_cast<std::size_t>(cell)].rightEdge};
      TExtents& list = extents[static_cast<std::size_t>(at - drag.rows.begin())];
      // A cell with several selected paragraphs comes up once for each of them; its extent is kept
      // once. An exact comparison is enough because both values come from the same row format.
      if (std::find(list.begin(), list.end(), extent) == list.end()) list.push_back(extent);
    }
  }
  return extents;
}

// The extents are compared pair by pair in their order, so the same cells listed in another order
// count as different. Two empty lists are the same.
bool SameExtents(const TExtents& a, const TExtents& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::abs(a[i].first - b[i].first) > kSameEdge ||
        std::abs(a[i].second - b[i].second) > kSameEdge) {
      return false;
    }
  }
  return true;
}

// A cell the mode changes that is part of a vertical merge needs every row
// of the merge among the dragged rows, or the merge would break.
bool MergesStayWhole(TDoc& doc, const TTableDrag& drag, TColumnResizeMode mode,
                     std::int32_t delta) {
  // The check needs all rows of the table, not just the dragged ones, since a merge may run on
  // into a row that is not part of the drag.
  const std::vector<TTableRow*> all = TableOfPar(doc, drag.tableParagraph).rows;
  const auto listed = [&drag](const TTableRow* row) {
    return std::find(drag.rows.begin(), drag.rows.end(), row) != drag.rows.end();
  };
  for (std::size_t r = 0; r < all.size(); ++r) {
    if (!listed(all[r])) continue;
    const TRowFormat& format = all[r]->format;
    for (std::int32_t i = 0; i < format.CellCount(); ++i) {
      const TCellFormat& cell = format.cells[static_cast<std::size_t>(i)];
      const std::int32_t left = CellLeft(format, i);
      // Picks the cells to check by direction. With edges 0, 1000, 2000, 3000 and 4000 and the
      // border at 2000, a delta of +100 picks the cells ending at 2000 or later, and -100 picks
      // those starting at 2000 or earlier. Shifting a row uses the first rule whatever the sign.
      const bool changes = mode == kResizeShiftRow || delta > 0
                               ? cell.rightEdge >= drag.border - kSameEdge
                               : left <= drag.border + kSameEdge;
      if (!changes || !cell.merged) continue;
      // A covered cell hangs on the row above, so that row must be dragged too; a covered cell in
      // the table's first row has none and fails the check.
      if (cell.Covered() && (r == 0 || !listed(all[r - 1]))) return false;
      // Downward, an unlisted row matters only when it really continues this merge: it must have a
      // covered cell with the same left and right edges. The merge may just as well end in row r.
      if (r + 1 < all.size() && !listed(all[r + 1])) {
        const TRowFormat& below = all[r + 1]->format;
        for (std::int32_t k = 0; k < below.CellCount(); ++k) {
          const TCellFormat& under = below.cells[static_cast<std::size_t>(k)];
          if (under.Covered() && std::abs(CellLeft(below, k) - left) <= kSameEdge &&
              std::abs(under.rightEdge - cell.rightEdge) <= kSameEdge) {
            return false;
          }
        }
      }
    }
  }
  return true;
}

// Under the default rounding mode ties go to the even number, so 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundHalfEven(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

// Cell i of the row lies in one of the extents.
bool InExtents(const TRowFormat& format, std::int32_t i, const TExtents& extents) {
  // Both edges must match within the tolerance; a cell that only overlaps an extent does not
  // count.
  const std::int32_t left = CellLeft(format, i);
  const std::int32_t right = format.cells[static_cast<std::size_t>(i)].rightEdge;
  return std::any_of(extents.begin(), extents.end(), [&](const auto& e) {
    return std::abs(e.first - left) <= kSameEdge && std::abs(e.second - right) <= kSameEdge;
  });
}

// The cells of [from, to] that scale: the flagged ones, or all when none is.
std::vector<std::int32_t> ScaledCells(const TRowFormat& format, std::int32_t from, std::int32_t to,
                                      TColumnResizeMode mode, const TExtents* extents) {
  // Outside kResizeScaleSelected, or with null extents, every cell of the range scales and the
  // extents are ignored.
  std::vector<std::int32_t> cells;
  for (std::int32_t i = from; i <= to; ++i) {
    if (mode != kResizeScaleSelected || !extents || InExtents(format, i, *extents)) {
      cells.push_back(i);
    }
  }
  // When the selected cells all lie on the other side of the border, none matches here. Falling
  // back to the whole range leaves this side with cells that can share the change.
  if (cells.empty()) {
    for (std::int32_t i = from; i <= to; ++i) cells.push_back(i);
  }
  return cells;
}

// The width is derived from two stored edges, so it can be zero or less when edges coincide or
// cross; callers that divide by it or by a sum of widths have to check.
std::int32_t CellWidth(const TRowFormat& format, std::int32_t i) {
  return format.cells[static_cast<std::size_t>(i)].rightEdge - CellLeft(format, i);
}

// How far the scaled cells may narrow before the narrowest reaches the
// smallest width.
std::int32_t ScaleRoom(const TRowFormat& format, const std::vector<std::int32_t>& cells) {
  std::int32_t sum = 0, narrowest = std::numeric_limits<std::int32_t>::max();
  for (const std::int32_t i : cells) {
    sum += CellWidth(format, i);
    narrowest = std::min(narrowest, CellWidth(format, i));
  }
  // A zero or negative narrowest width would make the division below meaningless, so such a set of
  // cells gets no room at all.
  if (cells.empty() || narrowest <= 0) return 0;
  // All cells shrink by one factor, so the sum may fall until the narrowest is 180. Widths 360 and
  // 720 sum to 1080, may fall to 1080 * 180 / 360 = 540 and so have 540 of room. A cell already
  // under 180 would give a negative room, which becomes 0. The product is taken in 64 bits so that
  // wide rows do not overflow.
  return std::max(0, sum - static_cast<std::int32_t>(std::int64_t{sum} * kMinCellWidth / narrowest));
}

// The column edges of the table's rows other than the dragged border.
std::vector<std::int32_t> ColumnEdges(TDoc& doc, const TTableDrag& drag) {
  std::vector<std::int32_t> edges;
  // Edges within the tolerance of the border are left out, or the border would snap back to its
  // own column in the other rows.
  const auto add = [&](std::int32_t edge) {
    if (std::abs(edge - drag.border) > kSameEdge &&
        std::find(edges.begin(), edges.end(), edge) == edges.end()) {
      edges.push_back(edge);
    }
  };
  // Rows that are not being dragged count too, so the border can line up with any other column
  // edge of the table.
  for (const TTableRow* row : TableOfPar(doc, drag.tableParagraph).rows) {
    add(row->format.leftEdge);
    for (std::int32_t i = 0; i < row->format.CellCount(); ++i) {
      add(row->format.cells[static_cast<std::size_t>(i)].rightEdge);
    }
  }
  return edges;
}

// The border's place in twips snaps to the grid or a nearby column edge;
// the drawn edge follows as far as the limits allow.
void SnapColumnBorder(TDoc& doc, TTableDrag& drag, bool freely) {
  // drag.current must already be clamped: the travel in pixels since the start is turned into
  // twips and added to the border's stored place.
  const std::int32_t moved = drag.border + PixelsToTwipsX(doc, drag.current.x - drag.start.x);
  // Set before the early returns, so that a free drag or a rejected snap still leaves the plain
  // distance for the release to use.
  drag.snappedDelta = moved - drag.border;
  if (freely) return;
  const std::vector<std::int32_t> edges = ColumnEdges(doc, drag);
  const TOptionsSnapEnvironment environment;
  const std::int32_t snapped = SnapToGrid(moved, drag.border, edges, false, environment);
  // The snapped place is turned back into pixels to test it against the limits. If it lies outside
  // them, both the line and the delta stay unsnapped.
  const std::int32_t x = drag.start.x + TwipsToPixelsX(doc, snapped - drag.border);
  if (x < drag.clamp.left || x > std::max(drag.clamp.left, drag.clamp.right)) return;
  drag.current.x = x;
  // The delta is kept in twips rather than worked out again from drag.current, because the
  // rounding to whole pixels would move the border off the grid line or edge it snapped to.
  drag.snappedDelta = snapped - drag.border;
}

// The line is one pixel thick and spans the whole document. The minimum length of 1 keeps the
// rectangle from being empty, which CancelTableDrag takes to mean that no line is shown.
void ShowLine(TDoc& doc, const TTableDrag& drag) {
  TBoxRect& line = LayoutOf(doc).TableDragLine;
  const TDocView& view = ViewOf(doc);
  if (drag.kind == TTableDrag::kBorder && drag.borderKind == kCellBottomBorder) {
    line = {0, drag.current.y, std::max(view.DocWidth, 1), drag.current.y + 1};
  } else {
    line = {drag.current.x, 0, drag.current.x + 1, std::max(view.DocHeight, 1)};
  }
  Repaint(doc);
}

// The bottom of a vertically merged cell is the bottom of its merge's last row.
TTableRow* LastRowOfMerge(TDoc& doc, const TCellBox& cell) {
  TTableRow* row = cell.CellRow;
  const TRowFormat& own = row->format;
  if (cell.CellIndex >= own.CellCount()) return row;
  const TCellFormat& format = own.cells[static_cast<std::size_t>(cell.CellIndex)];
  if (!format.merged) return row;
  // The merge is followed by its edges and not by cell index, because the rows below may be
  // divided into a different number of cells.
  const std::int32_t left = CellLeft(own, cell.CellIndex), right = format.rightEdge;
  const std::vector<TTableRow*> rows = TableOfPar(doc, cell.CellRange.start.paragraph).rows;
  auto at = std::find(rows.begin(), rows.end(), row);
  // Goes down one row at a time while the next row has a covered cell with the same edges. A cell
  // merged over rows 2 to 4 and hit in row 2 gives row 4.
  while (at != rows.end() && at + 1 != rows.end()) {
    const TRowFormat& below = (*(at + 1))->format;
    bool continues = false;
    for (std::int32_t k = 0; k < below.CellCount() && !continues; ++k) {
      const TCellFormat& under = below.cells[static_cast<std::size_t>(k)];
      continues = under.Covered() && std::abs(CellLeft(below, k) - left) <= kSameEdge &&
                  std::abs(under.rightEdge - right) <= kSameEdge;
    }
    if (!continues) break;
    ++at;
  }
  // If the row is not in the table's list the loop never runs and the cell's own row is returned.
  return at != rows.end() ? *at : row;
}

// The top of the row on the screen: that of one of its cells that no cell
// above covers; `fallback` when it has none laid out.
std::int32_t RowTop(TDoc& doc, const TTableRow& row, std::int32_t tableParagraph,
                    std::int32_t fallback) {
  const TTableCaches::TTable table = TableOfPar(doc, tableParagraph);
  const auto at = std::find(table.rows.begin(), table.rows.end(), &row);
  if (at == table.rows.end()) return fallback;
  const auto index = static_cast<std::size_t>(at - table.rows.begin());
  // A row begins one paragraph after the previous row's end, the first one at the table's start.
  const std::int32_t first = index == 0 ? table.range.start.paragraph : table.rowEnds[index - 1] + 1;
  // The row's own end paragraph is excluded. Covered paragraphs are skipped because the merged
  // cell they belong to starts in a row above, and paragraphs without lines because they have no
  // box to measure.
  for (std::int32_t p = first; p < table.rowEnds[index]; ++p) {
    if (IsCoveredPar(doc, p) || doc.Par(p).lines.empty()) continue;
    TBox* box = BoxOfLine(*doc.Par(p).lines.front());
    TBox* cell = box ? box->EnclosingCell() : nullptr;
    if (cell) return ViewRectOf(*cell).top;
  }
  return fallback;
}

// Relies on StartTableDrag having set drag.start. It chooses the rows and the limits; a false
// result can leave the drag partly filled, so the caller must not use it then.
bool StartBorderDrag(TDoc& doc, const TDocHitInfo& hit, TTableDrag& drag) {
  if (!hit.BorderCell || hit.BorderCell->Kind != kCellBox) return false;
  const auto& cell = static_cast<const TCellBox&>(*hit.BorderCell);
  if (!cell.CellRow || cell.CellIndex < 0) return false;
  const std::int32_t paragraph = cell.CellRange.start.paragraph;
  if (!InTableRow(doc, paragraph)) return false;
  drag.kind = TTableDrag::kBorder;
  drag.borderKind = hit.BorderKind;
  drag.tableParagraph = TableFirstPar(doc, paragraph);
  drag.caret = cell.CellRange.start;
  if (hit.BorderKind == kCellBottomBorder) {
    // The row may shrink to nothing on the screen, and grow by a page.
    const TBoxRect r = ViewRectOf(cell);
    // The bottom edge of a merged cell is that of the merge's last row, so that row alone takes
    // the new height.
    drag.rows = {LastRowOfMerge(doc, cell)};
    // FinishTableDrag measures the new height from this top. For a merged cell it differs from the
    // top of the cell that was hit, which may start several rows higher.
    drag.rowTop = RowTop(doc, *drag.rows.front(), paragraph, r.top);
    const std::int32_t pageHeight = cell.Page ? cell.Page->ViewRect.Height() : r.Height();
    // Left and right are both the start, so the line moves only up and down.
    drag.clamp = {drag.start.x, r.top, drag.start.x, r.top + pageHeight};
    return true;
  }
  const TRowFormat& own = cell.CellRow->format;
  drag.border = hit.BorderKind == kCellRightBorder ? own.cells[static_cast<std::size_t>(cell.CellIndex)].rightEdge
                                                   : CellLeft(own, cell.CellIndex);
  drag.rows = BorderRows(doc, paragraph, drag.border);
  // The nearest edges beside the border on either side limit a plain move.
  std::int32_t nearestLeft = std::numeric_limits<std::int32_t>::min();
  std::int32_t nearestRight = std::numeric_limits<std::int32_t>::max();
  // The row with the least space sets the limit for all: the largest left neighbour edge and the
  // smallest right neighbour edge win.
  for (const TTableRow* row : drag.rows) {
    std::int32_t left = -1, right = -1;
    if (!FindBorderCells(row->format, drag.border, left, right)) continue;
    if (left >= 0) nearestLeft = std::max(nearestLeft, CellLeft(row->format, left));
    if (right >= 0) {
      nearestRight =
          std::min(nearestRight, row->format.cells[static_cast<std::size_t>(right)].rightEdge);
    }
  }
  if (drag.rows.empty()) return false;
  // Used when there is no neighbour on a side, such as left of the row's left edge or right of its
  // last cell; then only the document's extent limits the move.
  drag.leftLimit = 0;
  drag.rightLimit = std::max(ViewOf(doc).DocWidth, drag.start.x);
  if (nearestLeft != std::numeric_limits<std::int32_t>::min()) {
    // The cell on the left must keep 180 twips. With the border at 3000 and the nearest edge at
    // 1000 it may move 3000 - 1000 - 180 = 1820 twips left; a cell already narrower than 180 gives
    // 0 and blocks that direction.
    drag.leftLimit =
        drag.start.x - TwipsToPixelsX(doc, std::max(0, drag.border - nearestLeft - kMinCellWidth));
  }
  if (nearestRight != std::numeric_limits<std::int32_t>::max()) {
    drag.rightLimit = drag.start.x +
                      TwipsToPixelsX(doc, std::max(0, nearestRight - drag.border - kMinCellWidth));
  }
  drag.clamp = {drag.leftLimit, drag.start.y, drag.rightLimit, drag.start.y};
  return true;
}

// A move takes all rows of the table, and the caret position for the change is the start of its
// first paragraph.
bool StartMoveDrag(TDoc& doc, const TDocHitInfo& hit, TTableDrag& drag) {
  if (!hit.Table || hit.Table->Kind != kTableBox) return false;
  auto& table = static_cast<TTableBox&>(*hit.Table);
  drag.kind = TTableDrag::kMoveHandle;
  drag.tableParagraph = table.FirstPar;
  drag.caret = MakePos(table.FirstPar, 0);
  if (!InTableRow(doc, table.FirstPar)) return false;
  drag.rows = TableOfPar(doc, table.FirstPar).rows;
  // The table moves within the text area that holds it.
  const TBoxPoint origin = table.ViewOrigin();
  const std::int32_t tableLeft = origin.x + table.ViewExtent.left;
  const std::int32_t tableRight = origin.x + table.ViewExtent.right;
  // Without an enclosing text area the area equals the table itself, both distances below are 0
  // and the table cannot move.
  std::int32_t areaLeft = tableLeft, areaRight = tableRight;
  if (TBox* area = table.EnclosingTextArea()) {
    const TBoxRect r = ViewRectOf(*area);
    areaLeft = r.left + area->ViewMargins.left;
    areaRight = r.right - area->ViewMargins.right;
  }
  // The travel on each side is the gap between table and area. A table at 150 in an area from 100
  // may go 50 pixels left; one that already sticks out gets 0 on that side instead of a reversed
  // limit.
  drag.clamp = {drag.start.x - std::max(0, tableLeft - areaLeft), drag.start.y,
                drag.start.x + std::max(0, areaRight - tableRight), drag.start.y};
  return !drag.rows.empty();
}

// The size handle grows or shrinks the table from its bottom-right corner:
// no cell below the smallest width, no row below the smallest height, and
// no wider than the text area that holds it.
bool StartSizeDrag(TDoc& doc, const TDocHitInfo& hit, TBoxPoint viewPoint, TTableDrag& drag) {
  if (!hit.Table || hit.Table->Kind != kTableBox) return false;
  auto& table = static_cast<TTableBox&>(*hit.Table);
  drag.kind = TTableDrag::kSizeHandle;
  drag.tableParagraph = table.FirstPar;
  if (!InTableRow(doc, table.FirstPar)) return false;
  drag.rows = TableOfPar(doc, table.FirstPar).rows;
  if (drag.rows.empty()) return false;
  drag.caret = MakePos(TableLastPar(doc, table.FirstPar), 0);
  const TBoxPoint origin = table.ViewOrigin();
  const std::int32_t tableRight = origin.x + table.ViewExtent.right;
  // The hit gives the point's offset from the corner; the edge dragged is
  // the corner itself.
  drag.grab = {-hit.GrabDX, -hit.GrabDY};
  // Replaces the start set by StartTableDrag, since the offset has the opposite sign here: a press
  // at 103 with an offset of 3 from the corner means a corner at 100.
  drag.start = {viewPoint.x + drag.grab.x, viewPoint.y + drag.grab.y};
  drag.current = drag.start;
  // The fixed side of the scaling: FinishTableDrag takes the width factor from the distances to
  // this edge.
  drag.tableLeft = origin.x + table.ViewExtent.left;
  // The widest row and the largest number of cells are found separately and may come from
  // different rows.
  std::int32_t widest = 0, cells = 0;
  for (const TTableRow* row : drag.rows) {
    const TRowFormat& format = row->format;
    cells = std::max(cells, format.CellCount());
    if (format.CellCount() > 0) {
      widest = std::max(widest, format.cells[static_cast<std::size_t>(format.CellCount() - 1)]
                                        .rightEdge -
                                    format.leftEdge);
    }
  }
  // Heights are measured from the layout because a row format may hold no fixed height.
  std::vector<TRowMeasure> measured;
  for (TTableRow* row : drag.rows) measured.push_back({.row = row});
  MeasureTableRows(table, measured);
  std::int32_t height = 0;
  for (const TRowMeasure& row : measured) height += row.height;
  std::int32_t areaRight = tableRight;
  if (TBox* area = table.EnclosingTextArea()) {
    areaRight = ViewRectOf(*area).right - area->ViewMargins.right;
  }
  const std::int32_t pageHeight =
      TwipsToPixelsY(doc, PageSetupOfPar(doc, table.FirstPar).pageHeight);
  // Leaves the widest row an average of 180 twips per cell: at 9000 twips and 5 cells the corner
  // may go 9000 - 900 = 8100 twips left.
  drag.clamp.left = drag.start.x - std::max(0, TwipsToPixelsX(doc, widest - kMinCellWidth * cells));
  drag.clamp.right = drag.start.x + std::max(0, areaRight - tableRight);
  // The smallest width also serves as the smallest height, here for the table's total.
  drag.clamp.top = drag.start.y - std::max(0, TwipsToPixelsY(doc, height - kMinCellWidth));
  // The lower limit is one page height below the upper limit, not below the corner.
  drag.clamp.bottom = drag.clamp.top + pageHeight;
  return true;
}

// The rows' new heights for the table's measured height changed by
// `change` twips: each laid-out row scales by the same factor (its height
// per page when it runs over several), no taller than the page's text.
void ScaleTableHeights(TDoc& doc, TTableDrag& drag, std::vector<TRowFormat>& formats,
                       std::int32_t change) {
  // Without a laid-out table, or with a total height of zero, the formats keep their heights, as
  // there is nothing to scale from.
  TTableBox* table = TableBoxOfPar(doc, drag.tableParagraph);
  if (!table) return;
  std::vector<TRowMeasure> measured;
  for (TTableRow* row : drag.rows) measured.push_back({.row = row});
  MeasureTableRows(*table, measured);
  std::int64_t sum = 0;
  for (const TRowMeasure& row : measured) sum += row.height;
  if (sum <= 0) return;
  // A table 2000 high made 500 taller gives 1.25. A row of 400 becomes 500, and a row of 800
  // spread over 2 pages becomes 800 * 1.25 / 2 = 500.
  const double factor = static_cast<double>(sum + change) / static_cast<double>(sum);
  const TPageParams& page = PageSetupOfPar(doc, drag.tableParagraph);
  const std::int32_t usable = std::max(1, page.pageHeight - page.topMargin - page.bottomMargin);
  for (std::size_t r = 0; r < formats.size() && r < measured.size(); ++r) {
    // A row with no laid-out part has no measured height to scale and keeps its format; this also
    // avoids a division by zero.
    if (measured[r].parts <= 0) continue;
    const std::int32_t height = std::min(
        usable, RoundHalfEven(measured[r].height * factor / measured[r].parts));
    // A negative height marks an exact one, so the sign is carried over. An automatic row, with
    // height 0, becomes an at-least height.
    formats[r].height = formats[r].height < 0 ? -height : height;
  }
}

}  // namespace

// The leftmost edge of all rows is the fixed point. Edges are scaled rather than widths, so edges
// equal in different rows stay equal after rounding. With the fixed point at 100 and a factor of
// 1.5, an edge at 1100 goes to 100 + 1500 = 1600.
void ScaleTableWidths(std::vector<TRowFormat>& formats, double factor) {
  if (formats.empty()) return;
  std::int32_t left = formats.front().leftEdge;
  for (const TRowFormat& format : formats) left = std::min(left, format.leftEdge);
  const auto scaled = [&](std::int32_t edge) {
    return left + RoundHalfEven(static_cast<double>(edge - left) * factor);
  };
  for (TRowFormat& format : formats) {
    format.leftEdge = scaled(format.leftEdge);
    for (std::int32_t i = 0; i < format.CellCount(); ++i) {
      TCellFormat& cell = format.cells[static_cast<std::size_t>(i)];
      cell.rightEdge = scaled(cell.rightEdge);
    }
  }
}

bool StartTableDrag(TDoc& document, const TDocHitInfo& hit, TBoxPoint viewPoint,
                    TTableDrag& drag) {
  // Clears whatever an earlier drag left, so the start functions need to set only the fields their
  // kind uses.
  drag = TTableDrag{};
  drag.grab = {hit.GrabDX, hit.GrabDY};
  drag.start = {viewPoint.x + hit.GrabDX, viewPoint.y + hit.GrabDY};
  drag.current = drag.start;
  // The limits begin as a single point, which allows no movement; each start function opens the
  // directions its drag may take.
  drag.clamp = {drag.start.x, drag.start.y, drag.start.x, drag.start.y};
  bool started = false;
  // The handles are tested before the cell borders, so a hit that reports both counts as the
  // handle.
  if (hit.OnTableMoveHandle) {
    started = StartMoveDrag(document, hit, drag);
  } else if (hit.OnTableSizeHandle) {
    started = StartSizeDrag(document, hit, viewPoint, drag);
  } else if (hit.BorderKind != kNoCellBorder && hit.Marker.kind == 0) {
    started = StartBorderDrag(document, hit, drag);
  }
  // The line appears at once at the start place, before the pointer has moved.
  if (started) ShowLine(document, drag);
  return started;
}

void TrackTableDrag(TDoc& document, TTableDrag& drag, TBoxPoint viewPoint, TColumnResizeMode mode,
                    bool freely) {
  if (IsColumnDrag(drag)) {
    // Shift lets the row grow without limit; Ctrl scales and is limited at the release.
    const std::int32_t width = std::max(ViewOf(document).DocWidth, drag.start.x);
    // Worked out again on each call because the mode can change during the drag. Plain and
    // shifting moves keep the neighbour's limit on the left; on the right only the plain move
    // does.
    drag.clamp.left = mode == kResizeScale ? 0 : drag.leftLimit;
    drag.clamp.right = mode == kResizeNextCell ? drag.rightLimit : width;
  }
  const TBoxRect& c = drag.clamp;
  // std::clamp needs a lower bound no greater than the upper one; the inner max holds each
  // direction at its lower limit when the two have crossed.
  drag.current = {std::clamp(viewPoint.x + drag.grab.x, c.left, std::max(c.left, c.right)),
                  std::clamp(viewPoint.y + drag.grab.y, c.top, std::max(c.top, c.bottom))};
  // Snapping comes after the clamp because it starts from drag.current and may replace it with a
  // place inside the same limits.
  if (IsColumnDrag(drag)) SnapColumnBorder(document, drag, freely);
  ShowLine(document, drag);
}

void CancelTableDrag(TDoc& document) {
  TBoxRect& line = LayoutOf(document).TableDragLine;
  // An empty rectangle means that no line is shown, so calling this again costs no repaint.
  if (IsRectEmpty(line)) return;
  line = {};
  Repaint(document);
}

// Rewrites the formats in place; a row without the border is left alone. The border passed in must
// be its place before the drag, as it is looked up in the unchanged edges.
void ComputeColumnWidths(std::vector<TRowFormat>& formats, std::int32_t border,
                         std::int32_t delta, TColumnResizeMode mode,
                         const std::vector<TExtents>& selected) {
  for (std::size_t r = 0; r < formats.size(); ++r) {
    TRowFormat& format = formats[r];
    std::int32_t left = -1, right = -1;
    if (!FindBorderCells(format, border, left, right)) continue;
    const std::int32_t count = format.CellCount();
    auto& cells = format.cells;
    // With right edges 1000, 2000 and 3000, the border at 1000 and a delta of 200, the plain mode
    // gives 1200, 2000, 3000, so the next cell pays for the change. Shifting gives 1200, 2200,
    // 3200 and only the first cell changes width.
    if (mode == kResizeNextCell || mode == kResizeShiftRow) {
      if (left < 0) {
        format.leftEdge += delta;
      } else {
        cells[static_cast<std::size_t>(left)].rightEdge += delta;
      }
      if (mode == kResizeShiftRow) {
        // When the row's left edge is the border, left is -1 and the loop starts at cell 0, so the
        // whole row shifts.
        for (std::int32_t i = left + 1; i < count; ++i) {
          cells[static_cast<std::size_t>(i)].rightEdge += delta;
        }
      }
      continue;
    }
    // The list may be empty or shorter than the formats; null then makes every cell of a side
    // scale.
    const TExtents* extents = r < selected.size() ? &selected[r] : nullptr;
    // Widths must be read from this copy: the loops below overwrite the very edges from which the
    // next cell's width is derived.
    const TRowFormat old = format;
    // The left side scales to the moved border from the row's left edge.
    if (left >= 0) {
      const std::vector<std::int32_t> scaled = ScaledCells(old, 0, left, mode, extents);
      std::int32_t sum = 0;
      for (const std::int32_t i : scaled) sum += CellWidth(old, i);
      // The scaled cells share the delta in proportion to their widths. Cells of 1000 and 2000
      // with a delta of 300 get 1.1 and end at 1100 and 3300. A sum of zero leaves the widths as
      // they are.
      const double factor = sum > 0 ? 1.0 + static_cast<double>(delta) / sum : 1.0;
      std::int32_t edge = old.leftEdge;
      for (std::int32_t i = 0; i <= left; ++i) {
        // A cell that does not scale keeps its width but still moves along with the cells before
        // it.
        const bool scales = std::find(scaled.begin(), scaled.end(), i) != scaled.end();
        edge += scales ? RoundHalfEven(CellWidth(old, i) * factor) : CellWidth(old, i);
        cells[static_cast<std::size_t>(i)].rightEdge = edge;
      }
      // Sets the border exactly, since the rounded widths may add up to a twip or so more or less,
      // and the rows would no longer meet there.
      cells[static_cast<std::size_t>(left)].rightEdge = border + delta;
    } else {
      format.leftEdge = border + delta;
    }
    // The right side scales the other way, from the row's last edge leftward.
    if (right >= 0) {
      const std::vector<std::int32_t> scaled = ScaledCells(old, right, count - 1, mode, extents);
      std::int32_t sum = 0;
      for (const std::int32_t i : scaled) sum += CellWidth(old, i);
      // The right side loses what the left gains: two cells of 1000 with a delta of 300 get 0.85
      // and become 850 each, while the row's last edge stays.
      const double factor = sum > 0 ? 1.0 - static_cast<double>(delta) / sum : 1.0;
      std::int32_t edge = old.cells[static_cast<std::size_t>(count - 1)].rightEdge;
      // Stops before the cell next to the border. That cell's left edge is the border already set
      // above, so it takes up the rounding remainder of this side.
      for (std::int32_t i = count - 1; i > right; --i) {
        cells[static_cast<std::size_t>(i)].rightEdge = edge;
        const bool scales = std::find(scaled.begin(), scaled.end(), i) != scaled.end();
        edge -= scales ? RoundHalfEven(CellWidth(old, i) * factor) : CellWidth(old, i);
      }
      cells[static_cast<std::size_t>(right)].rightEdge = edge;
    }
  }
}

void FinishTableDrag(TDoc& document, TTableDrag& drag, TColumnResizeMode mode) {
  // The line is erased first, so it also goes when the drag never moved or the document is
  // read-only.
  CancelTableDrag(document);
  if (!drag.Moved() || drag.rows.empty() || document.WarnIfReadOnly()) return;
  TRowFormatChange change;
  change.rows = drag.rows;
  change.tableParagraph = drag.tableParagraph;
  change.position = drag.caret;
  // The new edges and heights are worked out on copies; the rows in drag.rows stay untouched here
  // and reach the command together with their new formats.
  for (const TTableRow* row : drag.rows) change.formats.push_back(row->format);
  if (drag.kind == TTableDrag::kBorder && drag.borderKind == kCellBottomBorder) {
    TRowFormat& format = change.formats.front();
    std::int32_t height = PixelsToTwipsY(document, drag.current.y - drag.rowTop);
    // A row whose cells all continue merges from above would vanish.
    const auto cells = format.Cells();
    // all_of is true for an empty row, hence the extra test for cells.
    const bool allCovered = !cells.empty() && std::all_of(cells.begin(), cells.end(),
                                                          [](const TCellFormat& c) {
                                                            return c.Covered();
                                                          });
    // The minimum applies only when such a row is being made shorter; a taller one needs no floor.
    if (allCovered && height < std::abs(format.height)) height = std::max(height, kMinCellWidth);
    // An exact height stays exact; an automatic row becomes an at-least
    // height only when it was made taller.
    if (format.height < 0) {
      format.height = -height;
    } else if (format.height > 0 || drag.current.y > drag.start.y) {
      format.height = height;
    }
  } else if (drag.kind == TTableDrag::kSizeHandle) {
    const std::int32_t from = drag.start.x - drag.tableLeft;
    // The width at the start is the divisor, so a table without width on the screen keeps its
    // column edges. With its left at 100, a corner dragged from 500 to 600 gives 500 / 400 = 1.25.
    if (from > 0) {
      ScaleTableWidths(change.formats,
                       static_cast<double>(drag.current.x - drag.tableLeft) / from);
    }
    ScaleTableHeights(document, drag, change.formats,
                      PixelsToTwipsY(document, drag.current.y - drag.start.y));
  } else if (drag.kind == TTableDrag::kMoveHandle) {
    const std::int32_t delta = PixelsToTwipsX(document, drag.current.x - drag.start.x);
    for (TRowFormat& format : change.formats) {
      // The left edge and all right edges move by the same amount, so no cell changes its width.
      format.leftEdge += delta;
      for (std::int32_t i = 0; i < format.CellCount(); ++i) {
        format.cells[static_cast<std::size_t>(i)].rightEdge += delta;
      }
    }
  } else {
    // Taken from the last tracking call, so the change matches the snapped place of the line and
    // not just its pixel.
    std::int32_t delta = drag.snappedDelta;
    std::vector<TExtents> selected;
    if (mode == kResizeScale) {
      selected = SelectedExtents(document, drag);
      const bool any = std::any_of(selected.begin(), selected.end(),
                                   [](const TExtents& e) { return !e.empty(); });
      // Only the selected columns scale when each dragged row has the same selected extents. A row
      // with none while another has some makes them differ, and all cells scale. drag.rows was
      // checked to be non-empty, so front() is there when this runs.
      const bool alike = std::all_of(selected.begin(), selected.end(), [&](const TExtents& e) {
        return SameExtents(e, selected.front());
      });
      if (any && alike) mode = kResizeScaleSelected;
    }
    if (mode == kResizeScale) {
      // Scaling keeps the outer edges: the rows must share them.
      const TRowFormat& first = change.formats.front();
      for (const TRowFormat& format : change.formats) {
        const auto lastEdge = [](const TRowFormat& f) {
          return f.CellCount() > 0 ? f.cells[static_cast<std::size_t>(f.CellCount() - 1)].rightEdge
                                   : f.leftEdge;
        };
        if (std::abs(format.leftEdge - first.leftEdge) > kSameEdge ||
            std::abs(lastEdge(format) - lastEdge(first)) > kSameEdge) {
          // One row with a different outer edge is enough to turn the whole drag into a plain move
          // of the border.
          mode = kResizeNextCell;
        }
      }
    }
    // Comes after the checks above, so it tests the mode that is really going to be used; a merge
    // that would break also falls back to the plain move.
    if (mode != kResizeNextCell && !MergesStayWhole(document, drag, mode, delta)) {
      mode = kResizeNextCell;
    }
    if (mode == kResizeNextCell) {
      // Tracking under another mode lets the line pass the plain limits, so after a fall-back they
      // have to be applied here.
      const std::int32_t x = std::clamp(drag.current.x, drag.leftLimit,
                                        std::max(drag.leftLimit, drag.rightLimit));
      // The delta is worked out anew only when a limit takes effect; otherwise the exact snapped
      // value would be lost to pixel rounding.
      if (x != drag.current.x) delta = PixelsToTwipsX(document, x - drag.start.x);
    }
    if (mode == kResizeScale || mode == kResizeScaleSelected) {
      // The narrowing side keeps its narrowest cell at the smallest width.
      for (std::size_t r = 0; r < change.formats.size(); ++r) {
        const TRowFormat& format = change.formats[r];
        std::int32_t left = -1, right = -1;
        if (!FindBorderCells(format, drag.border, left, right)) continue;
        const TExtents* extents = r < selected.size() ? &selected[r] : nullptr;
        // Moving right narrows the cells on the right, moving left those on the left. A row with
        // no cell on that side sets no limit.
        const bool rightNarrows = delta > 0;
        if (rightNarrows && right < 0) continue;
        if (!rightNarrows && left < 0) continue;
        const std::vector<std::int32_t> cells =
            rightNarrows ? ScaledCells(format, right, format.CellCount() - 1, mode, extents)
                         : ScaledCells(format, 0, left, mode, extents);
        const std::int32_t room = ScaleRoom(format, cells);
        // The delta is cut row by row, so the row with the least room decides for all and the
        // border stays common to them. A row without room brings it to 0.
        delta = std::clamp(delta, -room, room);
      }
    }
    // When the limits leave nothing of the move, no command is performed and the document stays
    // unchanged.
    if (delta == 0) return;
    ComputeColumnWidths(change.formats, drag.border, delta, mode, selected);
  }
  // The command gets a pointer to a local variable, which is valid only until this call returns.
  Perform(document, dcFormatTableRows, &change);
}

}  // namespace qm
