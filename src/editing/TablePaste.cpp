// The table paste modes: new rows, new columns, cells from the caret on and
// a table over selected cells; text at the caret, over selected cells and
// into each selected fragment.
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
#include "editing/Typing.h"
#include "layout/CaretAndScroll.h"
#include "layout/LineGeometry.h"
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
  // On the row end the cells go after the row's last cell.
  const std::int32_t x = IsRowEnd(doc, doc.Caret.paragraph) ? caretFormat.RightEnd()
                                                              : caretFormat.CellLeft(caretCell);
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
  std::vector<std::int32_t> selected = SelectedCells(doc);
  if (cells.empty() || selected.empty()) return;
  // A selection reaching into a table below fills the first table only.
  std::erase_if(selected, [&](std::int32_t first) {
    return !InSameTable(doc, selected.front(), first);
  });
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

// ---- Text modes ---------------------------------------------------------------------------

std::u16string Joined(const std::vector<std::u16string>& paragraphs) {
  std::u16string text;
  for (std::size_t k = 0; k < paragraphs.size(); ++k) {
    if (k) text += u'\r';
    text += paragraphs[k];
  }
  return text;
}

// The table's cell record of the cell whose first paragraph is given.
const TCellFormat& CellRecord(TDoc& doc, std::int32_t first) {
  const TRowFormat& format = RowOf(doc, first).format;
  const std::int32_t c = std::min(CellIndex(doc, first), std::max(format.CellCount() - 1, 0));
  return format.cells[static_cast<std::size_t>(c)];
}

// Replaces the range, which lies in one cell or outside tables, by the text.
void ReplaceWithText(TDoc& doc, TDocPos start, TDocPos end, const std::u16string& text) {
  if (IsTablePar(doc, end.paragraph) && end.offset >= doc.Par(end.paragraph).length)
    end.offset = doc.Par(end.paragraph).length - 1;
  if (ComparePos(start, end) < 0) DeleteRange(doc, nullptr, start, end, 0);
  if (!text.empty()) InsertText(doc, text, start, 0);
}

// The text goes in at the caret, the selection left as it is (typing over
// a selection across cells would tear the table's rows); a caret on a row
// end goes into the paragraph after the row.
void PasteAsCellContents(TDoc& doc, const std::vector<std::u16string>& paragraphs) {
  const std::u16string text = Joined(paragraphs);
  ClearFragment(doc.Selection);
  if (!text.empty()) TypeText(doc, text, 0);
}

// The selected cells take the paragraphs in turn, repeating them; when
// every paragraph holds a tab, the tabs part the cells too.
void PasteTextOverCells(TDoc& doc, std::vector<std::u16string> paragraphs) {
  std::vector<std::int32_t> cells = SelectedCells(doc);
  std::erase_if(cells, [&](std::int32_t first) { return CellRecord(doc, first).Covered(); });
  if (cells.empty()) return;
  std::erase_if(cells, [&](std::int32_t first) { return !InSameTable(doc, cells.front(), first); });
  if (paragraphs.empty()) paragraphs.emplace_back();
  if (std::all_of(paragraphs.begin(), paragraphs.end(),
                  [](const std::u16string& text) { return text.find(u'\t') != text.npos; })) {
    std::vector<std::u16string> split;
    for (const std::u16string& text : paragraphs) {
      for (std::size_t from = 0;;) {
        const std::size_t tab = text.find(u'\t', from);
        split.push_back(text.substr(from, tab == text.npos ? text.npos : tab - from));
        if (tab == text.npos) break;
        from = tab + 1;
      }
    }
    paragraphs = std::move(split);
  }
  const std::int32_t tableFirst = TableFirstPar(doc, cells.front());
  std::vector<std::pair<std::int32_t, std::int32_t>> places;
  const TTableWalk table = TTableWalk::Of(doc, tableFirst);
  for (std::int32_t first : cells)
    places.emplace_back(table.RowOfPar(first), CellIndex(doc, first));
  ClearFragment(doc.Selection);
  const TFlagScope noRepair(doc, kFlagTablesNotTidied);
  const TFlagScope marksDeletable(doc, kFlagCellMarksDeletable);
  for (std::size_t k = places.size(); k-- > 0;) {
    ReplaceCellText(doc, tableFirst, places[k].first, places[k].second,
                    paragraphs[k % paragraphs.size()]);
  }
}

// Every selected fragment takes the text by itself; a fragment that spans
// cells takes it in each of its cells' parts, covered cells left out, so
// that the row keeps its cells.
void PasteIntoEachFragment(TDoc& doc, const std::vector<std::u16string>& paragraphs) {
  const std::u16string text = Joined(paragraphs);
  std::vector<TDocRange> pieces;
  for (const TDocRange& range : doc.Selection.Ranges()) {
    if (!IsTablePar(doc, range.start.paragraph) && !IsTablePar(doc, range.end.paragraph)) {
      pieces.push_back(range);
      continue;
    }
    TCompoundFragment one;
    one.SetRange(range.start.paragraph, range.start.offset, range.end.paragraph, range.end.offset);
    const TCompoundFragment parts = SplitFragmentByRows(doc, one);
    for (const TDocRange& part : parts.Ranges()) {
      if (IsRowEnd(doc, part.start.paragraph)) continue;
      TDocPos at = part.start;
      while (ComparePos(at, part.end) <= 0 && !IsRowEnd(doc, at.paragraph)) {
        if (!IsTablePar(doc, at.paragraph)) {
          // The text before or after the table takes it once.
          std::int32_t q = at.paragraph;
          while (q < part.end.paragraph && !IsTablePar(doc, q + 1)) ++q;
          const TDocPos end =
              q == part.end.paragraph ? part.end : MakePos(q, doc.Par(q).length - 1);
          pieces.push_back({at, end});
          at = MakePos(q + 1, 0);
          continue;
        }
        const std::int32_t last = CellLastPar(doc, at.paragraph);
        TDocPos end = MakePos(last, doc.Par(last).length - 1);
        if (ComparePos(part.end, end) < 0) end = part.end;
        if (!CellRecord(doc, CellFirstPar(doc, at.paragraph)).Covered())
          pieces.push_back({at, end});
        at = MakePos(last + 1, 0);
      }
    }
  }
  ClearFragment(doc.Selection);
  const TFlagScope noRepair(doc, kFlagTablesNotTidied);
  const TFlagScope marksDeletable(doc, kFlagCellMarksDeletable);
  std::sort(pieces.begin(), pieces.end(), [](const TDocRange& a, const TDocRange& b) {
    return ComparePos(a.start, b.start) < 0;
  });
  for (std::size_t k = pieces.size(); k-- > 0;) {
    ReplaceWithText(doc, pieces[k].start, pieces[k].end, text);
  }
}

// ---- Block of lines ------------------------------------------------------------------------

// The laid-out line of the paragraph holding the offset, the paragraph laid
// out first; null when it has no lines.
TLine* LaidOutLine(TDoc& doc, std::int32_t paragraph, std::int32_t offset) {
  TDocPos at = MakePos(paragraph, offset);
  LayOutToPos(doc, at, false);
  const TLineList& lines = doc.Par(paragraph).lines;
  if (lines.empty()) return nullptr;
  const auto index =
      std::clamp<std::int32_t>(at.lineHint, 0, static_cast<std::int32_t>(lines.size()) - 1);
  return lines[static_cast<std::size_t>(index)];
}

// The next paragraph the block may go into after p, up to `last`: covered
// cells and row ends are passed over; kNone past the end.
std::int32_t NextBlockPar(const TDoc& doc, std::int32_t p, std::int32_t last) {
  for (++p; p <= last; ++p) {
    if (IsTablePar(doc, p) && (IsRowEnd(doc, p) || IsCoveredPar(doc, p))) continue;
    return p;
  }
  return kNone;
}

void PasteBlock(TDoc& doc, const std::vector<std::u16string>& paragraphs) {
  if (paragraphs.empty()) return;
  TDocPos start = HasSelection(doc) ? doc.Selection.Range(0).start : doc.Caret;
  ClearFragment(doc.Selection);
  // A row end holds no text: the block starts after the row.
  while (IsTablePar(doc, start.paragraph) && IsRowEnd(doc, start.paragraph) &&
         start.paragraph < doc.StoryEnd(doc.StoryOfPar(start.paragraph))) {
    start = MakePos(start.paragraph + 1, 0);
  }
  // The walk stays in the start's cell, or else in its story.
  const std::int32_t last = InTableRow(doc, start.paragraph) && !IsRowEnd(doc, start.paragraph)
                                ? CellLastPar(doc, start.paragraph)
                                : doc.StoryEnd(doc.StoryOfPar(start.paragraph));
  TLine* line = LaidOutLine(doc, start.paragraph, start.offset);
  const std::int32_t x = line ? CharX(*line, start.offset - line->firstChar) : 0;

  std::vector<TDocPos> targets{start};
  std::int32_t p = start.paragraph;
  std::size_t next = line ? static_cast<std::size_t>(line->index) + 1 : 0;
  while (targets.size() < paragraphs.size()) {
    TLineList* lines = &doc.Par(p).lines;
    if (next >= lines->size()) {
      const std::int32_t following = NextBlockPar(doc, p, last);
      if (following == kNone) break;
      p = following;
      if (!LaidOutLine(doc, p, 0)) {
        targets.push_back(MakePos(p, 0));
        next = 1;
        continue;
      }
      lines = &doc.Par(p).lines;
      next = 0;
    }
    TLine& at = *(*lines)[next++];
    targets.push_back(MakePos(p, at.firstChar + CharIndexAtX(at, x)));
  }
  // Lines beyond the end: new paragraphs after the last one reached.
  const std::size_t missing = paragraphs.size() - targets.size();
  if (missing > 0) {
    const TDocPos end = MakePos(p, std::max(doc.Par(p).length - 1, 0));
    InsertText(doc, std::u16string(missing, u'\r'), end, 0);
    for (std::size_t k = 1; k <= missing; ++k) {
      targets.push_back(MakePos(p + static_cast<std::int32_t>(k), 0));
    }
  }
  // Bottom up, so that the targets above stay where they were found.
  for (std::size_t k = paragraphs.size(); k-- > 0;) {
    if (!paragraphs[k].empty()) InsertText(doc, paragraphs[k], targets[k], 0);
  }
}

}  // namespace

bool IsTablePasteMode(std::int32_t mode) {
  return mode == kPasteNewRows || mode == kPasteNewColumns || mode == kPasteCells ||
         mode == kPasteTableOverCells;
}

bool IsTextPasteMode(std::int32_t mode) {
  return mode == kPasteAsCellContents || mode == kPasteTextOverCells ||
         mode == kPasteIntoEachFragment || mode == kPasteBlock;
}

std::vector<std::u16string> PastedParagraphs(const TDoc* scratch, std::int32_t parCount,
                                             std::u16string_view text) {
  std::vector<std::u16string> paragraphs;
  if (!scratch) {
    std::u16string current;
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] != u'\r' && text[k] != u'\n') {
        current += text[k];
        continue;
      }
      if (text[k] == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n') ++k;
      paragraphs.push_back(std::move(current));
      current.clear();
    }
    if (!current.empty()) paragraphs.push_back(std::move(current));
    return paragraphs;
  }
  const std::int32_t whole = std::clamp(parCount, 0, scratch->ParCount());
  for (std::int32_t p = 0; p < whole || p == whole; ++p) {
    if (p >= scratch->ParCount() || IsRowEnd(*scratch, p)) continue;
    const TParText par = scratch->Par(p).GetText();
    std::u16string_view view = par.View();
    // The partial paragraph after the whole ones has no mark.
    if (p < whole && !view.empty()) view.remove_suffix(1);
    if (p == whole && view.empty()) break;
    paragraphs.emplace_back(view);
  }
  return paragraphs;
}

void PasteTextIntoTable(TDoc& document, std::int32_t mode, std::vector<std::u16string> paragraphs) {
  TDoc& doc = document;
  if (mode == kPasteBlock) return PasteBlock(doc, paragraphs);
  const std::int32_t at =
      HasSelection(doc) ? doc.Selection.Range(0).start.paragraph : doc.Caret.paragraph;
  const bool inTable = InTableRow(doc, at);
  if (inTable) PlaceTableEdges(doc, at);
  switch (mode) {
    case kPasteAsCellContents:
      return PasteAsCellContents(doc, paragraphs);
    case kPasteTextOverCells:
      if (!inTable) return;
      PasteTextOverCells(doc, std::move(paragraphs));
      break;
    case kPasteIntoEachFragment:
      if (!HasSelection(doc)) return PasteAsCellContents(doc, paragraphs);
      PasteIntoEachFragment(doc, paragraphs);
      break;
    default:
      return;
  }
  if (inTable && InTableRow(doc, at)) NormalizeTable(doc, TableFirstPar(doc, at));
}

void PasteIntoTable(TDoc& document, std::int32_t mode, TDoc& scratch) {
  TDoc& doc = document;
  const std::int32_t at =
      HasSelection(doc) ? doc.Selection.Range(0).start.paragraph : doc.Caret.paragraph;
  // Only cells can go in at a row end, after the row's last cell.
  if (!InTableRow(doc, at) || (IsRowEnd(doc, at) && mode != kPasteCells)) return;
  const std::vector<TScratchRow> source = ScratchRows(scratch);
  if (source.empty()) return;
  PlaceTableEdges(doc, at);
  const std::int32_t tableFirst = TableFirstPar(doc, at);
  // The modes work from the caret's cell: a selection reaching out of the
  // table leaves it at the selection's first cell.
  if (!InTableRow(doc, doc.Caret.paragraph) || IsRowEnd(doc, doc.Caret.paragraph) ||
      TableFirstPar(doc, doc.Caret.paragraph) != tableFirst) {
    doc.Caret = MakePos(at, 0);
  }
  switch (mode) {
    case kPasteNewRows:
      // Rows put into a vertical merge leave its lower cells covered by
      // nothing: the tidying below mends them.
      PasteNewRows(doc, scratch);
      break;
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
