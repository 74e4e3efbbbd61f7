// The table paste modes: new rows, new columns, cells from the caret on and
// a table over selected cells.
#include "editing/TablePaste.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CellCommands.h"
#include "editing/CopyAndPaste.h"
#include "editing/InsertDelete.h"
#include "editing/TableWorkers.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"

namespace qm {
namespace {

// The scratch table's rows with the text of each cell (paragraphs joined by
// paragraph breaks) and its record.
struct TScratchRow {
  std::vector<std::u16string> texts;
  std::vector<TCellFormat> cells;
  std::int32_t leftEdge = 0;
  std::int32_t Count() const { return static_cast<std::int32_t>(cells.size()); }
  std::int32_t Width(std::size_t c) const {
    return cells[c].rightEdge - (c == 0 ? leftEdge : cells[c - 1].rightEdge);
  }
};

std::u16string CellText(const TDoc& doc, const TDocRange& cell) {
  std::u16string text;
  for (std::int32_t p = cell.start.paragraph; p <= cell.end.paragraph; ++p) {
    const TParText par = doc.Par(p).GetText();
    std::u16string_view view = par.View();
    if (!view.empty()) view.remove_suffix(1);
    if (p > cell.start.paragraph) text += u'\r';
    text += view;
  }
  return text;
}

std::vector<TScratchRow> ScratchRows(TDoc& scratch) {
  std::vector<TScratchRow> rows;
  if (scratch.ParCount() == 0 || !InTableRow(scratch, 0)) return rows;
  const TTableWalk table = TTableWalk::Of(scratch, 0);
  for (std::int32_t r = 0; r < table.Rows(); ++r) {
    TScratchRow row;
    const TRowFormat& format = table.Row(r).format;
    row.leftEdge = format.leftEdge;
    const std::vector<TDocRange> cells = RowCells(scratch, table.First(r), table.End(r));
    for (std::size_t c = 0; c < cells.size() && c < static_cast<std::size_t>(format.CellCount());
         ++c) {
      row.texts.push_back(CellText(scratch, cells[c]));
      row.cells.push_back(format.cells[c]);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The index of the first cell whose right edge lies beyond x; the cell
// count when there is none.
std::int32_t CellIndexAtX(const TRowFormat& format, std::int32_t x) {
  for (int c = 0; c < format.CellCount(); ++c) {
    if (format.cells[static_cast<std::size_t>(c)].rightEdge > x) return c;
  }
  return format.CellCount();
}

// Count new rows after the table's last row, each built like it.
void AppendTableRows(TDoc& doc, std::int32_t tableFirst, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) {
    const TTableWalk table = TTableWalk::Of(doc, tableFirst);
    TPendingTableInsert& pending = doc.PendingTableInsert;
    pending.kind = 1;
    pending.tableParagraph = tableFirst;
    pending.referenceRow = &table.Row(table.Rows() - 1);
    pending.nextRow = nullptr;
    InsertTableRow(doc);
  }
}

// Replaces the cell's content by the text.
void ReplaceCellText(TDoc& doc, std::int32_t tableFirst, std::int32_t r, std::int32_t c,
                     const std::u16string& text) {
  const TTableWalk table = TTableWalk::Of(doc, tableFirst);
  const TDocRange cell = RowCells(doc, table.First(r), table.End(r))[static_cast<std::size_t>(c)];
  const std::int32_t last = cell.end.paragraph;
  DeleteRange(doc, nullptr, cell.start, MakePos(last, doc.Par(last).length - 1),
              kDeleteNoFormatJoin);
  if (!text.empty()) InsertText(doc, text, cell.start, 0);
}

// Empty cell paragraphs in the row before cell c (or the row end).
void InsertEmptyCells(TDoc& doc, std::int32_t tableFirst, std::int32_t r, std::int32_t c,
                      std::int32_t count) {
  const TTableWalk table = TTableWalk::Of(doc, tableFirst);
  const std::vector<TDocRange> cells = RowCells(doc, table.First(r), table.End(r));
  const std::int32_t before = c < static_cast<std::int32_t>(cells.size())
                                  ? cells[static_cast<std::size_t>(c)].start.paragraph
                                  : table.End(r);
  const std::int32_t model = cells.empty()
                                 ? table.First(r)
                                 : cells[static_cast<std::size_t>(std::min<std::int32_t>(
                                             c, static_cast<std::int32_t>(cells.size()) - 1))]
                                       .start.paragraph;
  TInsDelContent content;
  for (std::int32_t k = 0; k < count; ++k) {
    AddMarkPar(content, CharFormatAtParOffset(doc, model, 0), doc.Par(model).format, kTagCellEnd,
               0);
  }
  InsertContent(doc, std::move(content), MakePos(before, 0), 0);
}

// A row's cell count after the paste when `count` cells go in at d, in the
// row of `cells` cells: the cells from d on are overwritten first.
std::int32_t CellsAfterOverwrite(std::int32_t cells, std::int32_t d, std::int32_t count) {
  return std::max(cells, d + count);
}

void PasteNewRows(TDoc& doc, TDoc& scratch) {
  std::int32_t wholeParagraphs = 0;
  while (wholeParagraphs < scratch.ParCount() && InTableRow(scratch, wholeParagraphs)) {
    ++wholeParagraphs;
  }
  const std::int32_t at = RowFirstPar(doc, doc.Caret.paragraph);
  TInsDelContent content = InsertDocument(doc, scratch, wholeParagraphs);
  InsertContent(doc, std::move(content), MakePos(at, 0), 0);
}

void PasteNewColumns(TDoc& doc, const std::vector<TScratchRow>& source) {
  const std::int32_t tableFirst = TableFirstPar(doc, doc.Caret.paragraph);
  TTableWalk table = TTableWalk::Of(doc, tableFirst);
  const auto n = static_cast<std::int32_t>(source.size());
  // Rows appended for the paste copy the last row: they are checked too.
  for (std::int32_t r = 0; r < n; ++r) {
    const TRowFormat& target = table.Row(std::min(r, table.Rows() - 1)).format;
    if (target.CellCount() + source[static_cast<std::size_t>(r)].Count() > kMaxCellsPerRow) {
      return RefuseTooManyColumns();
    }
  }
  const TRowFormat& firstRow = table.Row(0).format;
  const std::int32_t caretCell =
      std::min(CellIndex(doc, doc.Caret.paragraph), std::max(firstRow.CellCount() - 1, 0));
  const std::int32_t x = firstRow.CellLeft(caretCell);
  if (table.Rows() < n) AppendTableRows(doc, tableFirst, n - table.Rows());

  const TFlagScope noRepair(doc, kFlagTablesNotTidied);
  const TFlagScope marksDeletable(doc, kFlagCellMarksDeletable);
  TRowFormatChange change;
  change.tableParagraph = tableFirst;
  for (std::int32_t r = n - 1; r >= 0; --r) {
    table = TTableWalk::Of(doc, tableFirst);
    const TScratchRow& row = source[static_cast<std::size_t>(r)];
    TRowFormat format = table.Row(r).format;
    std::int32_t at = 0;
    if (x > format.leftEdge) {
      at = CellIndexAtX(format, x);
    }
    const std::int32_t base = format.CellLeft(at);
    std::int32_t total = 0;
    for (std::size_t c = 0; c < row.cells.size(); ++c) total += row.Width(c);
    const int count = format.CellCount();
    for (int c = count - 1; c >= at; --c) {
      TCellFormat moved = format.cells[static_cast<std::size_t>(c)];
      moved.rightEdge += total;
      format.cells[static_cast<std::size_t>(c + row.Count())] = moved;
    }
    std::int32_t edge = base;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      TCellFormat cell = row.cells[c];
      edge += row.Width(c);
      cell.rightEdge = edge;
      cell.merged = cell.mergeStart = 0;
      format.cells[static_cast<std::size_t>(at) + c] = cell;
    }
    format.cellCount = count + row.Count();
    InsertEmptyCells(doc, tableFirst, r, at, row.Count());
    for (std::int32_t c = row.Count() - 1; c >= 0; --c) {
      ReplaceCellText(doc, tableFirst, r, at + c, row.texts[static_cast<std::size_t>(c)]);
    }
    change.rows.insert(change.rows.begin(), &table.Row(r));
    change.formats.insert(change.formats.begin(), format);
  }
  FormatTableRows(doc, std::move(change));
}

void PasteCells(TDoc& doc, const std::vector<TScratchRow>& source) {
  const std::int32_t tableFirst = TableFirstPar(doc, doc.Caret.paragraph);
  TTableWalk table = TTableWalk::Of(doc, tableFirst);
  const std::int32_t caretRow = table.RowOfPar(doc.Caret.paragraph);
  const TRowFormat& caretFormat = table.Row(caretRow).format;
  const std::int32_t caretCell =
      std::min(CellIndex(doc, doc.Caret.paragraph), std::max(caretFormat.CellCount() - 1, 0));
  const std::int32_t x = caretFormat.CellLeft(caretCell);
  const auto n = static_cast<std::int32_t>(source.size());
  for (std::int32_t k = 0; k < n; ++k) {
    const TRowFormat& target = table.Row(std::min(caretRow + k, table.Rows() - 1)).format;
    const std::int32_t d = CellIndexAtX(target, x);
    if (d + source[static_cast<std::size_t>(k)].Count() > kMaxCellsPerRow) {
      return RefuseTooManyColumns();
    }
  }
  if (table.Rows() - caretRow < n) AppendTableRows(doc, tableFirst, n - (table.Rows() - caretRow));

  const TFlagScope noRepair(doc, kFlagTablesNotTidied);
  const TFlagScope marksDeletable(doc, kFlagCellMarksDeletable);
  TRowFormatChange change;
  change.tableParagraph = tableFirst;
  for (std::int32_t k = n - 1; k >= 0; --k) {
    table = TTableWalk::Of(doc, tableFirst);
    const std::int32_t r = caretRow + k;
    const TScratchRow& row = source[static_cast<std::size_t>(k)];
    TRowFormat format = table.Row(r).format;
    const std::int32_t d = CellIndexAtX(format, x);
    const int count = format.CellCount();
    const std::int32_t total = CellsAfterOverwrite(count, d, row.Count());
    for (std::int32_t c = count; c < total; ++c) {
      TCellFormat cell = row.cells[static_cast<std::size_t>(c - d)];
      cell.rightEdge = format.RightEnd() + row.Width(static_cast<std::size_t>(c - d));
      cell.merged = cell.mergeStart = 0;
      format.cells[static_cast<std::size_t>(c)] = cell;
      format.cellCount = c + 1;
    }
    if (total > count) InsertEmptyCells(doc, tableFirst, r, count, total - count);
    for (std::int32_t c = row.Count() - 1; c >= 0; --c) {
      ReplaceCellText(doc, tableFirst, r, d + c, row.texts[static_cast<std::size_t>(c)]);
    }
    change.rows.insert(change.rows.begin(), &table.Row(r));
    change.formats.insert(change.formats.begin(), format);
  }
  FormatTableRows(doc, std::move(change));
}

void PasteTableOverCells(TDoc& doc, const std::vector<TScratchRow>& source) {
  std::vector<std::pair<std::u16string, TCellFormat>> cells;
  for (const TScratchRow& row : source) {
    for (std::size_t c = 0; c < row.cells.size(); ++c)
      cells.emplace_back(row.texts[c], row.cells[c]);
  }
  const std::vector<std::int32_t> selected = SelectedCells(doc);
  if (cells.empty() || selected.empty()) return;
  const std::int32_t tableFirst = TableFirstPar(doc, selected.front());
  ClearFragment(doc.Selection);
  const TFlagScope noRepair(doc, kFlagTablesNotTidied);
  const TFlagScope marksDeletable(doc, kFlagCellMarksDeletable);
  // Rows and cell indices first: the pastes move the paragraphs.
  std::vector<std::pair<std::int32_t, std::int32_t>> places;
  const TTableWalk table = TTableWalk::Of(doc, tableFirst);
  for (std::int32_t first : selected) {
    places.emplace_back(table.RowOfPar(first), CellIndex(doc, first));
  }
  for (std::size_t k = places.size(); k-- > 0;) {
    const auto [r, c] = places[k];
    const auto& [text, record] = cells[k % cells.size()];
    TTableRow& row = TTableWalk::Of(doc, tableFirst).Row(r);
    TRowFormat format = row.format;
    TCellFormat& cell = format.cells[static_cast<std::size_t>(c)];
    const std::int32_t edge = cell.rightEdge;
    cell = record;
    cell.rightEdge = edge;
    cell.merged = cell.mergeStart = 0;
    ApplyRowFormat(doc, row, TTableWalk::Of(doc, tableFirst).First(r), format);
    ReplaceCellText(doc, tableFirst, r, c, text);
  }
}

}  // namespace

bool IsTablePasteMode(std::int32_t mode) {
  return mode == kPasteNewRows || mode == kPasteNewColumns || mode == kPasteCells ||
         mode == kPasteTableOverCells;
}

void PasteIntoTable(TDoc& document, std::int32_t mode, TDoc& scratch) {
  TDoc& doc = document;
  const std::int32_t at =
      HasSelection(doc) ? doc.Selection.Range(0).start.paragraph : doc.Caret.paragraph;
  if (!InTableRow(doc, at) || IsRowEnd(doc, at)) return;
  const std::vector<TScratchRow> source = ScratchRows(scratch);
  if (source.empty()) return;
  const std::int32_t tableFirst = TableFirstPar(doc, at);
  switch (mode) {
    case kPasteNewRows:
      return PasteNewRows(doc, scratch);
    case kPasteNewColumns:
      PasteNewColumns(doc, source);
      break;
    case kPasteCells:
      PasteCells(doc, source);
      break;
    case kPasteTableOverCells:
      PasteTableOverCells(doc, source);
      break;
    default:
      return;
  }
  if (InTableRow(doc, tableFirst)) NormalizeTable(doc, tableFirst);
}

}  // namespace qm
