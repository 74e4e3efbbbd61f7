// The mouse with tables: hover marks, insert markers and cell selections.
#include "ui/input/TableMouse.h"

#include <algorithm>

#include "document/Document.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "editing/TableWorkers.h"
#include "layout/Boxes.h"
#include "layout/CaretMovement.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/TableLayout.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"

namespace qm {

namespace {

// Turns a mouse hit on a table into hover marks, an insert command or a selection of cells,
// columns or rows. A zone press resolves the hit to a cell and a unit, builds a fragment, makes it
// the selection and puts the anchor and caret at its start; drag steps then grow it from the
// anchor cell. Additive presses take a snapshot of the selection first and combine the view's
// AddSelectionBuffer with the new item. Column drags read that buffer too, so it must hold just
// what is to be kept beside the dragged columns.
const TCellBox* CellOf(const TBox* box) {
  return box && box->Kind == kCellBox && !box->Has(kBoxRowEnd)
             ? static_cast<const TCellBox*>(box)
             : nullptr;
}

// The cell's first paragraph stands for the cell in the document queries here, such as TableRange,
// RowRange and CellXExtent, which take a paragraph index.
std::int32_t FirstParOf(const TCellBox& cell) { return cell.CellRange.start.paragraph; }

void CaretTo(TDoc& doc, const TDocPos& position) {
  MoveCaretAndSelect(doc, position, kMoveOnly, 0);
}

// The fragment becomes the selection, widened to whole cells, and is shown.
void TakeSelection(TDoc& doc, const TCompoundFragment& fragment) {
  AssignFragment(doc.Selection, fragment);
  // A fragment without ranges is put into its cleared form before the cell adjustment sees it. The
  // second test, after the adjustment, catches one that has ranges but covers nothing.
  if (doc.Selection.Count() == 0) ClearFragment(doc.Selection);
  AdjustSelectionToCells(doc);
  if (IsFragmentEmpty(&doc.Selection)) ClearFragment(doc.Selection);
  SelectionChanged(doc);
  Repaint(doc);
  CommandContext().RequestUiUpdate();
}

// The fragments collected before plus the item.
TCompoundFragment BufferWith(TDoc& doc, const TCompoundFragment& item) {
  TCompoundFragment result;
  AssignFragment(result, ViewOf(doc).AddSelectionBuffer);
  // An empty buffer may still count a range, so its count is set to zero; otherwise that blank
  // range would stay in front of the item's ranges.
  if (IsFragmentEmpty(&result)) result.SetCount(0);
  for (int i = 0; i < item.Count(); ++i) result.Insert(result.Count(), item.Range(i));
  result.Normalize();
  return result;
}

TCompoundFragment OneRange(const TDocRange& range) {
  TCompoundFragment fragment;
  // Emptied first so that the inserted range is the only one; SelectTableZone reads Range(0) and
  // ToggleTableZone tests for a count of one.
  fragment.SetCount(0);
  fragment.Insert(0, range);
  return fragment;
}

// The table item a zone press takes: the whole table on a triple click in a
// cell zone, else the column, the row or the cell.
TCompoundFragment ZoneItem(TDoc& doc, const TDocHitInfo& hit, const TCellBox& cell, bool triple,
                           std::uint8_t& unit) {
  const std::int32_t paragraph = FirstParOf(cell);
  // Tested before the other zones, and leaves `unit` as the caller set it.
  if (hit.InCellZone && triple) {
    return OneRange(TableRange(doc, paragraph));
  }
  if (hit.InColumnZone) {
    unit = kUnitColumns;
    return ColumnSelection(doc, cell, cell);
  }
  if (hit.InRowZone) {
    unit = kUnitRows;
    return OneRange(RowRange(doc, paragraph));
  }
  unit = kUnitCells;
  return OneRange(cell.CellRange);
}

}  // namespace

bool ShowTableHover(TDoc& document, const TDocHitInfo& hit) {
  TDocLayout& layout = LayoutOf(document);
  auto* table = hit.Table && hit.Table->Kind == kTableBox ? static_cast<TTableBox*>(hit.Table)
                                                          : nullptr;
  // An insert marker takes precedence: the border counts as hovered only while no marker is shown.
  const bool border = table && hit.BorderKind != 0 && hit.Marker.kind == 0;
  const std::uint8_t kind = table ? hit.Marker.kind : 0;
  // Without a marker the rectangle is zeroed, so mouse moves that differ only in an unused
  // rectangle compare equal below and cause no repaint.
  const TBoxRect rect = kind != 0 ? hit.Marker.rect : TBoxRect{};
  const TBoxRect& old = layout.HoverMarkerRect;
  if (layout.HandleTable == table && layout.HoverBorder == border &&
      layout.HoverMarkerKind == kind && old.left == rect.left && old.top == rect.top &&
      old.right == rect.right && old.bottom == rect.bottom) {
    return false;
  }
  layout.HandleTable = table;
  layout.HoverBorder = border;
  layout.HoverMarkerKind = kind;
  layout.HoverMarkerRect = rect;
  return true;
}

void PressInsertMarker(TDoc& document, const TDocHitInfo& hit) {
  if (!hit.Table || hit.Table->Kind != kTableBox || hit.Marker.kind == 0) return;
  const auto& table = static_cast<const TTableBox&>(*hit.Table);
  if (!InTableRow(document, table.FirstPar)) return;
  TPendingTableInsert pending;
  pending.kind = hit.Marker.kind;
  pending.tableParagraph = table.FirstPar;
  if (pending.kind == 1) {
    // A marker at a row's top puts the new row above it; the one under the
    // table's last row appends a row like the last.
    pending.referenceRow = hit.Marker.row;
    // Under the last row the marker has no row, so nextRow stays null while referenceRow falls
    // back to the table's last row.
    pending.nextRow = hit.Marker.row;
    if (!pending.referenceRow) {
      pending.referenceRow = &RowOf(document, TableLastPar(document, table.FirstPar));
    }
  } else {
    pending.columnX = hit.Marker.columnBoundary;
  }
  // Stored before the checks and the command, since those calls are handed only the document. The
  // same command is issued for rows and columns; `kind` tells them apart.
  document.PendingTableInsert = pending;
  if (document.WarnIfReadOnly()) return;
  if (pending.kind == 2 && !CanAddTableColumn(document)) return;
  PerformSimple(document, dcInsertTableRow);
}

TCompoundFragment ColumnSelection(TDoc& document, const TCellBox& from, const TCellBox& to) {
  const auto [fromLeft, fromRight] = CellXExtent(document, FirstParOf(from));
  const auto [toLeft, toRight] = CellXExtent(document, FirstParOf(to));
  // The extents are joined, so the order of the cells doesn't matter: 3000 to 4500 and 1000 to
  // 2000 give 1000 to 4500. The table is looked up from `from` alone, so both cells must belong to
  // it.
  return ColumnCells(document, TableRange(document, FirstParOf(from)), kUndefined,
                     std::min(fromLeft, toLeft), std::max(fromRight, toRight), 0);
}

std::uint8_t SelectTableZone(TDoc& document, const TDocHitInfo& hit, bool triple) {
  const TCellBox* cell = CellOf(hit.Cell);
  if (!cell) return kUnitCells;
  std::uint8_t unit = kUnitCells;
  const TCompoundFragment item = ZoneItem(document, hit, *cell, triple, unit);
  if (hit.InColumnZone) {
    // A column drag merges this buffer into each step through BufferWith, so fragments left from
    // an earlier selection would reappear in the new one. A column can also have several ranges,
    // which the single-range SelectRange below can't take.
    ClearFragment(ViewOf(document).AddSelectionBuffer);
    TakeSelection(document, item);
  } else {
    SelectRange(document, item.Range(0), 0);
  }
  document.SelectionAnchor = document.Selection.Range(0).start;
  CaretTo(document, document.SelectionAnchor);
  return unit;
}

bool ToggleTableZone(TDoc& document, const TDocHitInfo& hit, bool triple, std::uint8_t& unit) {
  const TCellBox* cell = CellOf(hit.Cell);
  if (!cell) return false;
  // Must precede ZoneItem's comparison with the buffer, which is to reflect the selection as it
  // stands at this press.
  SnapshotSelection(document);
  const TCompoundFragment item = ZoneItem(document, hit, *cell, triple, unit);
  const TCompoundFragment& buffer = ViewOf(document).AddSelectionBuffer;
  const bool selected = item.Count() == 1 ? buffer.FindRange(item.Range(0)) >= 0
                                          : !IsFragmentEmpty(&buffer) && buffer.Contains(item);
  if (selected) {
    // The subtraction works on a copy; `buffer` refers to the view's own fragment.
    TCompoundFragment rest;
    AssignFragment(rest, buffer);
    rest.Subtract(item);
    TakeSelection(document, rest);
  } else {
    TakeSelection(document, BufferWith(document, item));
  }
  document.SelectionAnchor = document.Selection.Range(0).start;
  CaretTo(document, document.SelectionAnchor);
  // No drag follows a removal, nor a triple click that took the whole table.
  return !selected && !(hit.InCellZone && triple);
}

void DeselectCell(TDoc& document, const TDocHitInfo& hit) {
  const TCellBox* cell = hit.Box ? CellOf(hit.Box->EnclosingCell()) : nullptr;
  if (!cell) return;
  SnapshotSelection(document);
  TCompoundFragment rest;
  AssignFragment(rest, ViewOf(document).AddSelectionBuffer);
  rest.Subtract(OneRange(cell->CellRange));
  TakeSelection(document, rest);
  // When the last selected cell is taken out there is no range to start from, so the anchor falls
  // back to the clicked position.
  document.SelectionAnchor = HasSelection(document) ? document.Selection.Range(0).start : hit.Pos;
  CaretTo(document, document.SelectionAnchor);
}

void ExtendByTableUnit(TDoc& document, TMouseSelection& state, const TDocHitInfo& hit, bool add) {
  TDocPos x = hit.Pos;
  const std::int32_t anchorCell = state.anchorCell;
  // The anchor cell is kept as a paragraph index. If it is unset or no longer lies in a table row,
  // the drag goes on as an ordinary text selection.
  if (anchorCell == kUndefined || !InTableRow(document, anchorCell)) {
    ExtendSelectionTo(document, state, x, add, false);
    return;
  }
  if (state.unit == kUnitCells) {
    // Inside the anchor cell the selection stays the whole cell.
    const TDocRange cell = CellRange(document, anchorCell);
    if (PosInRangeInclusive(x, cell)) x = cell.end;
    ExtendSelectionTo(document, state, x, add, false);
    return;
  }
  const TDocRange table = TableRange(document, anchorCell);
  PaginateThroughPar(document, table.end.paragraph);
  // The inclusive test also accepts the table's end position, so the row tests are needed to make
  // sure that x lies in a real cell and not at a row's end mark.
  const bool inside = PosInRangeInclusive(x, table) && InTableRow(document, x.paragraph) &&
                      !IsRowEnd(document, x.paragraph);
  const bool before = ComparePos(x, MakePos(anchorCell, 0)) < 0;
  if (state.unit == kUnitRows) {
    if (inside) {
      const TDocRange from = RowRange(document, anchorCell);
      const TDocRange to = RowRange(document, x.paragraph);
      // Equal starts count as down, so a drag within the anchor row selects that row with the
      // caret at its end. From row 2 to row 4 the range is rows 2 to 4 with the caret at the end;
      // from row 2 to row 1 it is rows 1 to 2 with the caret at the start.
      const bool down = ComparePos(from.start, to.start) <= 0;
      TDocRange rows{down ? from.start : to.start, down ? to.end : from.end};
      SelectRange(document, rows, add ? std::uint32_t{kSelectAddFragment} : 0u);
      document.SelectionAnchor = from.start;
      CaretTo(document, down ? to.end : to.start);
      return;
    }
    const TDocRange row = RowRange(document, anchorCell);
    // Once the pointer leaves the table the anchor moves to the row's far edge, so the anchor row
    // stays covered in either direction.
    document.SelectionAnchor = before ? row.end : row.start;
    ExtendSelectionTo(document, state, x, add, false);
    return;
  }
  // Columns.
  if (inside) {
    const auto [anchorLeft, anchorRight] = CellXExtent(document, anchorCell);
    const auto [xLeft, xRight] = CellXExtent(document, x.paragraph);
    const TCompoundFragment columns =
        ColumnCells(document, table, kUndefined, std::min(anchorLeft, xLeft),
                    std::max(anchorRight, xRight), 0);
    // Each step starts again from the buffer rather than the current selection, so columns the
    // pointer has moved back from drop out.
    TakeSelection(document, BufferWith(document, columns));
    document.SelectionAnchor = MakePos(anchorCell, 0);
    CaretTo(document, before ? document.Selection.Range(0).start : x);
    return;
  }
  const auto [left, right] = CellXExtent(document, anchorCell);
  const TCompoundFragment column = ColumnCells(document, table, kUndefined, left, right, 0);
  if (!IsFragmentEmpty(&column)) {
    // As with rows, the anchor goes to the column's far end: the end of its last range when the
    // pointer is before the anchor cell, else the start of its first. An empty column leaves the
    // anchor as it was.
    document.SelectionAnchor =
        before ? column.Range(column.Count() - 1).end : column.Range(0).start;
  }
  ExtendSelectionTo(document, state, x, add, false);
}

}  // namespace qm
