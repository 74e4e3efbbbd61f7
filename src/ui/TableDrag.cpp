// Table drags: set-up, limits, the edge drawn, and the new row formats.
#include "ui/TableDrag.h"

#include <algorithm>
#include <limits>

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "layout/Boxes.h"
#include "layout/LayoutUnits.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"

namespace qm {

namespace {

// The narrowest a cell may become.
constexpr std::int32_t kMinCellWidth = 180;
// Column edges this close count as one.
constexpr std::int32_t kSameEdge = 3;

TBoxRect ViewRectOf(const TBox& box) {
  const TBoxPoint origin = box.ViewOrigin();
  return {origin.x, origin.y, origin.x + box.ViewRect.Width(), origin.y + box.ViewRect.Height()};
}

// The left edge of cell i of the row: the right edge of the one before it,
// the row's left edge for the first.
std::int32_t CellLeft(const TRowFormat& format, std::int32_t i) {
  return i == 0 ? format.leftEdge : format.cells[static_cast<std::size_t>(i - 1)].rightEdge;
}

// The cells on each side of the border: left is the cell whose right edge
// is the border (-1 when the row's left edge is, or nothing matches), right
// the one after it (-1 past the last). False when the row has no edge there.
bool FindBorderCells(const TRowFormat& format, std::int32_t border, std::int32_t& left,
                     std::int32_t& right) {
  const std::int32_t count = format.CellCount();
  left = right = -1;
  if (std::abs(format.leftEdge - border) <= kSameEdge) {
    right = count > 0 ? 0 : -1;
    return count > 0;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (std::abs(format.cells[static_cast<std::size_t>(i)].rightEdge - border) <= kSameEdge) {
      left = i;
      right = i + 1 < count ? i + 1 : -1;
      return true;
    }
  }
  return false;
}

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
    drag.rows = {cell.CellRow};
    drag.rowTop = r.top;
    const std::int32_t pageHeight = cell.Page ? cell.Page->ViewRect.Height() : r.Height();
    drag.clamp = {drag.start.x, r.top, drag.start.x, r.top + pageHeight};
    return true;
  }
  const TRowFormat& own = cell.CellRow->format;
  drag.border = hit.BorderKind == kCellRightBorder ? own.cells[static_cast<std::size_t>(cell.CellIndex)].rightEdge
                                                   : CellLeft(own, cell.CellIndex);
  // Every row of the table with an edge there takes part; the nearest
  // edges beside it on either side limit the move.
  std::int32_t nearestLeft = std::numeric_limits<std::int32_t>::min();
  std::int32_t nearestRight = std::numeric_limits<std::int32_t>::max();
  for (TTableRow* row : TableOfPar(doc, paragraph).rows) {
    std::int32_t left = -1, right = -1;
    if (!FindBorderCells(row->format, drag.border, left, right)) continue;
    drag.rows.push_back(row);
    if (left >= 0) nearestLeft = std::max(nearestLeft, CellLeft(row->format, left));
    if (right >= 0) {
      nearestRight =
          std::min(nearestRight, row->format.cells[static_cast<std::size_t>(right)].rightEdge);
    }
  }
  if (drag.rows.empty()) return false;
  std::int32_t minX = drag.start.x, maxX = std::max(ViewOf(doc).DocWidth, drag.start.x);
  if (nearestLeft != std::numeric_limits<std::int32_t>::min()) {
    minX -= TwipsToPixelsX(doc, std::max(0, drag.border - nearestLeft - kMinCellWidth));
  } else {
    minX = 0;
  }
  if (nearestRight != std::numeric_limits<std::int32_t>::max()) {
    maxX = drag.start.x +
           TwipsToPixelsX(doc, std::max(0, nearestRight - drag.border - kMinCellWidth));
  }
  drag.clamp = {minX, drag.start.y, maxX, drag.start.y};
  return true;
}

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
  std::int32_t areaLeft = tableLeft, areaRight = tableRight;
  if (TBox* area = table.EnclosingTextArea()) {
    const TBoxRect r = ViewRectOf(*area);
    areaLeft = r.left + area->ViewMargins.left;
    areaRight = r.right - area->ViewMargins.right;
  }
  drag.clamp = {drag.start.x - std::max(0, tableLeft - areaLeft), drag.start.y,
                drag.start.x + std::max(0, areaRight - tableRight), drag.start.y};
  return !drag.rows.empty();
}

}  // namespace

bool StartTableDrag(TDoc& document, const TDocHitInfo& hit, TBoxPoint viewPoint,
                    TTableDrag& drag) {
  drag = TTableDrag{};
  drag.grab = {hit.GrabDX, hit.GrabDY};
  drag.start = {viewPoint.x + hit.GrabDX, viewPoint.y + hit.GrabDY};
  drag.current = drag.start;
  drag.clamp = {drag.start.x, drag.start.y, drag.start.x, drag.start.y};
  bool started = false;
  if (hit.OnTableMoveHandle) {
    started = StartMoveDrag(document, hit, drag);
  } else if (hit.BorderKind != kNoCellBorder && hit.Marker.kind == 0) {
    started = StartBorderDrag(document, hit, drag);
  }
  // The size handle waits for the measuring of rows across pages.
  if (started) ShowLine(document, drag);
  return started;
}

void TrackTableDrag(TDoc& document, TTableDrag& drag, TBoxPoint viewPoint) {
  const TBoxRect& c = drag.clamp;
  drag.current = {std::clamp(viewPoint.x + drag.grab.x, c.left, std::max(c.left, c.right)),
                  std::clamp(viewPoint.y + drag.grab.y, c.top, std::max(c.top, c.bottom))};
  ShowLine(document, drag);
}

void CancelTableDrag(TDoc& document) {
  TBoxRect& line = LayoutOf(document).TableDragLine;
  if (IsRectEmpty(line)) return;
  line = {};
  Repaint(document);
}

void FinishTableDrag(TDoc& document, TTableDrag& drag) {
  CancelTableDrag(document);
  if (!drag.Moved() || drag.rows.empty() || document.WarnIfReadOnly()) return;
  TRowFormatChange change;
  change.rows = drag.rows;
  change.tableParagraph = drag.tableParagraph;
  change.position = drag.caret;
  for (const TTableRow* row : drag.rows) change.formats.push_back(row->format);
  if (drag.kind == TTableDrag::kBorder && drag.borderKind == kCellBottomBorder) {
    TRowFormat& format = change.formats.front();
    const std::int32_t height = PixelsToTwipsY(document, drag.current.y - drag.rowTop);
    // An exact height stays exact; an automatic row becomes an at-least
    // height only when it was made taller.
    if (format.height < 0) {
      format.height = -height;
    } else if (format.height > 0 || drag.current.y > drag.start.y) {
      format.height = height;
    }
  } else {
    const std::int32_t delta = PixelsToTwipsX(document, drag.current.x - drag.start.x);
    for (TRowFormat& format : change.formats) {
      if (drag.kind == TTableDrag::kMoveHandle) {
        format.leftEdge += delta;
        for (std::int32_t i = 0; i < format.CellCount(); ++i) {
          format.cells[static_cast<std::size_t>(i)].rightEdge += delta;
        }
        continue;
      }
      std::int32_t left = -1, right = -1;
      if (!FindBorderCells(format, drag.border, left, right)) continue;
      if (left < 0) {
        format.leftEdge += delta;
      } else {
        format.cells[static_cast<std::size_t>(left)].rightEdge += delta;
      }
    }
  }
  Perform(document, dcFormatTableRows, &change);
}

}  // namespace qm
