// Cell structure commands (64 to 67 and 75): merging, splitting, deleting
// and inserting cells, and splitting a table.
#include "editing/CellCommands.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/ProgramState.h"
#include "core/Twips.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/ParagraphCommands.h"
#include "editing/TableCommands.h"
#include "editing/TableWorkers.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"

namespace qm {
namespace {

// The texts of the disabled reasons follow one another from this id.
constexpr std::int64_t kReasonTextFirstId = 1535;

// The cell c of row r of the table that starts at `tableFirst`, read anew.
TDocRange CellAt(TDoc& doc, std::int32_t tableFirst, std::int32_t r, std::int32_t c) {
  const TTableWalk table = TTableWalk::Of(doc, tableFirst);
  return RowCells(doc, table.First(r), table.End(r))[static_cast<std::size_t>(c)];
}

// Removes the cell's paragraphs, its mark included.
void DeleteCellPars(TDoc& doc, const TDocRange& cell) {
  DeleteRange(doc, nullptr, MakePos(cell.start.paragraph, 0),
              MakePos(cell.end.paragraph, doc.Par(cell.end.paragraph).length), kDeleteNoFormatJoin);
}

// Empties the cell down to one empty paragraph with its mark.
void EmptyCell(TDoc& doc, const TDocRange& cell) {
  const std::int32_t last = cell.end.paragraph;
  DeleteRange(doc, nullptr, MakePos(cell.start.paragraph, 0),
              MakePos(last, doc.Par(last).length - 1), kDeleteNoFormatJoin);
}

// An empty cell paragraph in the formats of the paragraph, before `before`.
void InsertEmptyCellBefore(TDoc& doc, std::int32_t model, std::int32_t before) {
  TInsDelContent content;
  AddMarkPar(content, CharFormatAtParOffset(doc, model, 0), doc.Par(model).format, kTagCellEnd, 0);
  InsertContent(doc, std::move(content), MakePos(before, 0), 0);
}

// Moves the source cell's content to the end of the target cell (which lies
// above it); the source is left as one empty paragraph with its mark.
void MoveCellContent(TDoc& doc, std::int32_t tableFirst, std::pair<int, int> target,
                     std::pair<int, int> source) {
  TDocRange from = CellAt(doc, tableFirst, source.first, source.second);
  if (IsEmptyCell(doc, from)) return;
  InsertEmptyCellBefore(doc, from.start.paragraph, from.start.paragraph);
  from = CellAt(doc, tableFirst, source.first, source.second + 1);
  const TDocRange to = CellAt(doc, tableFirst, target.first, target.second);
  const bool targetEmpty = IsEmptyCell(doc, to);
  const std::int32_t toLast = to.end.paragraph;
  ExecFastReplaceOperation(doc, toLast, doc.Par(toLast).length - 1, kSpecialParMark);
  MovePars(doc, from.start.paragraph, from.end.paragraph, toLast + 1);
  if (targetEmpty) {
    DeleteRange(doc, nullptr, MakePos(toLast, 0), MakePos(toLast, doc.Par(toLast).length),
                kDeleteNoFormatJoin);
  }
}

// The selection cut into rows, or the caret's cell.
std::vector<TDocRange> SelectedParts(TDoc& doc) {
  std::vector<TDocRange> parts;
  if (HasSelection(doc)) {
    const TCompoundFragment cut = SplitFragmentByRows(doc, doc.Selection);
    for (const TDocRange& part : cut.Ranges()) {
      if (!IsRangeEmpty(part) || IsRowEnd(doc, part.start.paragraph)) parts.push_back(part);
    }
  }
  if (parts.empty() && InTableRow(doc, doc.Caret.paragraph) &&
      !IsRowEnd(doc, doc.Caret.paragraph)) {
    parts.push_back(CellRange(doc, doc.Caret.paragraph));
  }
  return parts;
}

// A selected cell: its row and index in the table.
struct TCellPlace {
  std::int32_t row;
  std::int32_t cell;
};

// The selected cells of one table (the first part's), row by row, each once.
std::vector<TCellPlace> SelectedPlaces(TDoc& doc, const TTableWalk& table) {
  std::vector<TCellPlace> places;
  for (const TDocRange& part : SelectedParts(doc)) {
    if (!InSameTable(doc, table.cached.range.start.paragraph, part.start.paragraph)) continue;
    if (IsRowEnd(doc, part.start.paragraph)) continue;
    const std::int32_t r = table.RowOfPar(part.start.paragraph);
    std::int32_t last = CellIndex(doc, part.end.paragraph);
    if (IsRowEnd(doc, part.end.paragraph)) --last;
    for (std::int32_t c = CellIndex(doc, part.start.paragraph); c <= last; ++c) {
      const bool known = std::any_of(places.begin(), places.end(), [&](const TCellPlace& p) {
        return p.row == r && p.cell == c;
      });
      if (!known) places.push_back({r, c});
    }
  }
  return places;
}

std::int32_t TableParOfSelection(TDoc& doc) {
  const std::int32_t at =
      HasSelection(doc) ? doc.Selection.Range(0).start.paragraph : doc.Caret.paragraph;
  if (!InTableRow(doc, at)) return kNone;
  PlaceTableEdges(doc, at);
  return TableFirstPar(doc, at);
}

void SelectCell(TDoc& doc, const TDocRange& cell) {
  TPostActions& post = doc.PostActions();
  post.Selection.SetRange(cell.start.paragraph, 0, cell.end.paragraph,
                          doc.Par(cell.end.paragraph).length);
  post.Caret = cell.start;
}

// Parts of n paragraphs over `parts` places: part k gets n div parts, one
// more while k < n mod parts; the sizes of the parts that get paragraphs.
std::vector<std::int32_t> PartSizes(std::int32_t n, std::int32_t parts) {
  std::vector<std::int32_t> sizes;
  for (std::int32_t k = 0; k < parts; ++k) {
    const std::int32_t size = n / parts + (k < n % parts ? 1 : 0);
    if (size > 0) sizes.push_back(size);
  }
  return sizes;
}

// Splits the cell into `columns` cells side by side; the row's format gets
// the new records, the paragraphs are spread over them.
void SplitCellIntoColumns(TDoc& doc, std::int32_t tableFirst, std::int32_t r, std::int32_t c,
                          std::int32_t columns, TRowFormat& format) {
  const TDocRange cell = CellAt(doc, tableFirst, r, c);
  const TCellFormat model = format.cells[static_cast<std::size_t>(c)];
  const std::int32_t right = model.rightEdge;
  const std::int32_t d = (right - format.CellLeft(c)) / columns;
  const int count = format.CellCount();
  for (int k = count - 1; k > c; --k) {
    // A copy: writing a slot past the stored ones moves the records.
    const TCellFormat moved = format.cells[static_cast<std::size_t>(k)];
    format.cells[static_cast<std::size_t>(k + columns - 1)] = moved;
  }
  for (int k = 0; k < columns; ++k) {
    TCellFormat copy = model;
    copy.rightEdge = right - (columns - 1 - k) * d;
    format.cells[static_cast<std::size_t>(c + k)] = copy;
  }
  format.cellCount = count + columns - 1;

  const std::int32_t n = cell.end.paragraph - cell.start.paragraph + 1;
  const std::vector<std::int32_t> sizes = PartSizes(n, columns);
  std::int32_t p = cell.start.paragraph;
  for (std::size_t k = 0; k + 1 < sizes.size(); ++k) {
    p += sizes[k];
    ExecFastReplaceOperation(doc, p - 1, doc.Par(p - 1).length - 1,
                             TFastReplaceOperation2::kCellEndValue);
  }
  for (std::int32_t k = static_cast<std::int32_t>(sizes.size()); k < columns; ++k) {
    InsertEmptyCellBefore(doc, cell.start.paragraph, cell.end.paragraph + 1);
  }
}

}  // namespace

// ---- Selected cells -------------------------------------------------------------------------

std::vector<std::int32_t> SelectedCells(TDoc& document) {
  std::vector<std::int32_t> cells;
  for (const TDocRange& part : SelectedParts(document)) {
    if (IsRowEnd(document, part.start.paragraph)) continue;
    for (std::int32_t p = CellFirstPar(document, part.start.paragraph);
         p <= part.end.paragraph && !IsRowEnd(document, p); p = CellLastPar(document, p) + 1) {
      if (std::find(cells.begin(), cells.end(), p) == cells.end()) cells.push_back(p);
    }
  }
  return cells;
}

// ---- Merging ------------------------------------------------------------------------------------

TMergeVerdict CanMergeCells(TDoc& document) {
  TDoc& doc = document;
  TMergeVerdict verdict;
  if (!HasSelection(doc) || !InTableRow(doc, doc.Selection.Range(0).start.paragraph))
    return verdict;
  const TCompoundFragment parts = SplitFragmentByRows(doc, doc.Selection);
  std::vector<TDocRange> cells;
  for (const TDocRange& part : parts.Ranges()) {
    if (!IsRowEnd(doc, part.start.paragraph)) cells.push_back(part);
  }
  if (cells.empty()) {
    verdict.reason = kReasonOnlyRowEnds;
    return verdict;
  }
  const std::int32_t first = cells.front().start.paragraph;
  const bool beyond = std::any_of(cells.begin(), cells.end(), [&](const TDocRange& part) {
    const auto inFirstCell = [&](std::int32_t p) {
      return InTableRow(doc, p) && InSameCell(doc, first, p);
    };
    return !inFirstCell(part.start.paragraph) || !inFirstCell(part.end.paragraph);
  });
  if (!beyond) return verdict;
  verdict.reason = kReasonCannotMerge;
  // A selection from the row end of a table above reaches across two tables
  // as well, though that row end holds no cell.
  if (!InSameTable(doc, first, cells.back().end.paragraph) ||
      !InSameTable(doc, doc.Selection.Range(0).start.paragraph, first))
    return verdict;

  PlaceTableEdges(doc, first);
  const TTableWalk table = TTableWalk::Of(doc, first);
  std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>> rows;
  const auto add = [&](std::int32_t r, std::pair<std::int32_t, std::int32_t> interval) {
    if (!rows.empty() && (r < rows.begin()->first || r > rows.rbegin()->first + 1)) return false;
    auto& list = rows[r];
    list.insert(std::upper_bound(list.begin(), list.end(), interval), interval);
    return true;
  };
  for (const TDocRange& part : cells) {
    const std::int32_t r = table.RowOfPar(part.start.paragraph);
    const TRowFormat& format = table.Row(r).format;
    const std::int32_t from = CellIndex(doc, part.start.paragraph);
    const std::int32_t to = std::min(CellIndex(doc, part.end.paragraph), format.CellCount() - 1);
    for (std::int32_t c = from; c <= to; ++c) {
      const TCellFormat& cell = format.cells[static_cast<std::size_t>(c)];
      if (cell.Covered()) continue;
      const std::pair interval{format.CellLeft(c), cell.rightEdge};
      if (!add(r, interval)) return verdict;
      if (!cell.mergeStart) continue;
      for (std::int32_t down = r + 1; down < table.Rows(); ++down) {
        const TCellFormat* below = CellAtEdge(table.Row(down).format, cell.rightEdge);
        if (!below || !below->Covered()) break;
        if (!add(down, interval)) return verdict;
      }
    }
  }
  // Only covered cells selected: nothing to merge.
  if (rows.empty()) return verdict;
  const auto& model = rows.begin()->second;
  for (const auto& [r, list] : rows) {
    for (std::size_t k = 1; k < list.size(); ++k) {
      if (list[k].first != list[k - 1].second) return verdict;
    }
    if (list.front().first != model.front().first || list.back().second != model.back().second)
      return verdict;
  }
  if (rows.size() == 1 && model.size() < 2) return verdict;
  verdict.canMerge = true;
  verdict.reason = 0;
  verdict.left = model.front().first;
  verdict.right = model.back().second;
  verdict.firstRow = rows.begin()->first;
  verdict.lastRow = rows.rbegin()->first;
  return verdict;
}

void MergeTableCells(TDoc& document) {
  TDoc& doc = document;
  const TMergeVerdict verdict = CanMergeCells(doc);
  if (!verdict.canMerge) {
    // The command state normally keeps the command disabled; a caller that
    // runs it anyway learns why nothing happens.
    if (const std::optional<TUiText> reason = UiTextSlotOfId(kReasonTextFirstId + verdict.reason)) {
      UserInterface().MessageBox(UiText(*reason), TMsgKind::kInformation, kBtnOK);
    }
    return;
  }
  const std::int32_t tableFirst = TableFirstPar(doc, doc.Selection.Range(0).start.paragraph);
  const TFlagScope noRepair(doc, kFlagTablesNotTidied);
  const TFlagScope marksDeletable(doc, kFlagCellMarksDeletable);
  std::vector<TTableRow*> rows;
  std::vector<TRowFormat> formats;
  std::vector<std::int32_t> mergedCell;
  for (std::int32_t r = verdict.lastRow; r >= verdict.firstRow; --r) {
    const TTableWalk table = TTableWalk::Of(doc, tableFirst);
    TRowFormat format = table.Row(r).format;
    const int count = format.CellCount();
    int e = count - 1;
    for (int c = count - 1; c >= 0; --c) {
      if (NearlyEqual(format.cells[static_cast<std::size_t>(c)].rightEdge, verdict.right)) {
        e = c;
        break;
      }
    }
    int s = 0;
    while (s < e && format.cells[static_cast<std::size_t>(s)].rightEdge <= verdict.left) ++s;
    if (e > s) {
      bool keptAny = false;
      for (int c = e; c >= s; --c) {
        const TDocRange cell = CellAt(doc, tableFirst, r, c);
        if (IsEmptyCell(doc, cell) && !(c == s && !keptAny)) {
          DeleteCellPars(doc, cell);
          continue;
        }
        if (keptAny) {
          ExecFastReplaceOperation(doc, cell.end.paragraph, doc.Par(cell.end.paragraph).length - 1,
                                   kSpecialParMark);
        }
        keptAny = true;
      }
      const TCellFormat last = format.cells[static_cast<std::size_t>(e)];
      TCellFormat& merged = format.cells[static_cast<std::size_t>(s)];
      merged.rightEdge = last.rightEdge;
      if (r == verdict.firstRow) merged.borders[kBorderRight] = last.borders[kBorderRight];
      for (int c = e + 1; c < count; ++c) {
        format.cells[static_cast<std::size_t>(s + 1 + c - e - 1)] =
            format.cells[static_cast<std::size_t>(c)];
      }
      format.cellCount = count - (e - s);
    }
    TCellFormat& merged = format.cells[static_cast<std::size_t>(s)];
    merged.merged = verdict.lastRow > verdict.firstRow ? 1 : 0;
    merged.mergeStart = merged.merged && r == verdict.firstRow ? 1 : 0;
    if (!formats.empty() && merged.merged) {
      merged.borders[kBorderBottom] =
          formats.back().cells[static_cast<std::size_t>(mergedCell.back())].borders[kBorderBottom];
    }
    rows.insert(rows.begin(), &table.Row(r));
    formats.insert(formats.begin(), format);
    mergedCell.insert(mergedCell.begin(), s);
  }
  TRowFormatChange change;
  change.rows = rows;
  change.formats = formats;
  change.tableParagraph = tableFirst;
  FormatTableRows(doc, std::move(change));
  for (std::int32_t r = verdict.firstRow + 1; r <= verdict.lastRow; ++r) {
    const auto k = static_cast<std::size_t>(r - verdict.firstRow);
    MoveCellContent(doc, tableFirst, {verdict.firstRow, mergedCell.front()}, {r, mergedCell[k]});
  }
  {
    const TFlagScope repair(doc, kFlagTablesNotTidied, false);
    NormalizeTable(doc, tableFirst);
  }
  SelectCell(doc, CellAt(doc, tableFirst, verdict.firstRow, mergedCell.front()));
}

// ---- Splitting --------------------------------------------------------------------------------

// For a cell that starts a vertical merge, the index of its covered cell in
// each following row, top down; empty for other cells.
std::vector<std::int32_t> GroupBelow(const TTableWalk& table, std::int32_t r, std::int32_t c) {
  std::vector<std::int32_t> group;
  const TCellFormat& start = table.Row(r).format.cells[static_cast<std::size_t>(c)];
  if (!start.mergeStart) return group;
  for (std::int32_t down = r + 1; down < table.Rows(); ++down) {
    int index = -1;
    const TCellFormat* below = CellAtEdge(table.Row(down).format, start.rightEdge, &index);
    if (!below || !below->Covered()) break;
    group.push_back(index);
  }
  return group;
}

// The rows (1-based below the cell) that start parts 1 to parts - 1 when a
// cell over `rows` rows of its group is split into `parts` rows: spread as
// evenly as rounding allows.
std::vector<std::int32_t> PartStartRows(std::int32_t rows, std::int32_t parts) {
  std::vector<std::int32_t> starts;
  if (rows == parts - 1) {
    for (std::int32_t k = 1; k <= rows; ++k) starts.push_back(k);
    return starts;
  }
  const double f = static_cast<double>(parts) / (rows + 1);
  std::int32_t d = 1;
  for (std::int32_t k = 1; k <= rows && d <= parts - 1; ++k) {
    if (std::nearbyint(k * f) != d) continue;
    const double next = (k + 1) * f;
    if (std::nearbyint(next) == d && std::abs(d - next) <= std::abs(d - k * f)) continue;
    starts.push_back(k);
    ++d;
  }
  return starts;
}

// The paragraphs of the cell targets[0] beyond its first part (of `sizes`)
// go, part by part, into the empty cells targets[1...] below it.
void MovePartsDown(TDoc& doc, std::int32_t tableFirst, const std::vector<TCellPlace>& targets,
                   const std::vector<std::int32_t>& sizes) {
  const TCellPlace split = targets.front();
  for (std::size_t k = std::min(sizes.size(), targets.size()); k-- > 1;) {
    std::int32_t skip = 0;
    for (std::size_t j = 0; j < k; ++j) skip += sizes[j];
    const TDocRange source = CellAt(doc, tableFirst, split.row, split.cell);
    const std::int32_t from = source.start.paragraph + skip;
    const std::int32_t to = from + sizes[k] - 1;
    const TDocRange target = CellAt(doc, tableFirst, targets[k].row, targets[k].cell);
    if (to != source.end.paragraph) {
      ExecFastReplaceOperation(doc, to, doc.Par(to).length - 1,
                               TFastReplaceOperation2::kCellEndValue);
    }
    if (from > source.start.paragraph && to == source.end.paragraph) {
      const std::int32_t before = from - 1;
      ExecFastReplaceOperation(doc, before, doc.Par(before).length - 1,
                               TFastReplaceOperation2::kCellEndValue);
    }
    MovePars(doc, from, to, target.start.paragraph);
    // A covered cell that held text keeps it after the part.
    const TDocRange former = CellAt(doc, tableFirst, targets[k].row, targets[k].cell + 1);
    if (IsEmptyCell(doc, former)) {
      DeleteCellPars(doc, former);
    } else {
      const std::int32_t last = former.start.paragraph - 1;
      ExecFastReplaceOperation(doc, last, doc.Par(last).length - 1, kSpecialParMark);
    }
  }
}

// A cell over a vertical group at least as tall as the parts: rows of the
// group start the parts, their covered cells becoming merge starts.
void SplitGroupIntoRows(TDoc& doc, std::int32_t tableFirst, TCellPlace split,
                        const std::vector<std::int32_t>& group, std::int32_t rows) {
  const std::vector<std::int32_t> starts =
      PartStartRows(static_cast<std::int32_t>(group.size()), rows);
  std::vector<TCellPlace> targets{split};
  for (const std::int32_t k : starts) {
    const TCellPlace place{split.row + k, group[static_cast<std::size_t>(k - 1)]};
    TTableRow& row = TTableWalk::Of(doc, tableFirst).Row(place.row);
    TRowFormat format = row.format;
    format.cells[static_cast<std::size_t>(place.cell)].mergeStart = 1;
    ApplyRowFormat(doc, row, TTableWalk::Of(doc, tableFirst).First(place.row), format);
    targets.push_back(place);
  }
  const TDocRange cell = CellAt(doc, tableFirst, split.row, split.cell);
  MovePartsDown(doc, tableFirst, targets,
                PartSizes(cell.end.paragraph - cell.start.paragraph + 1, rows));
}

// Inserts `count` rows below row r for a split of its cell c: copies of
// the row in which every other column is covered by the row above, which
// starts a merge in each column that is not merged yet.
void InsertSplitRows(TDoc& doc, std::int32_t tableFirst, std::int32_t r, std::int32_t c,
                     std::int32_t count) {
  if (count <= 0) return;
  TTableWalk now = TTableWalk::Of(doc, tableFirst);
  TTableRow& above = now.Row(r);
  TRowFormat aboveFormat = above.format;
  for (int k = 0; k < aboveFormat.CellCount(); ++k) {
    TCellFormat& cell = aboveFormat.cells[static_cast<std::size_t>(k)];
    if (k != c && !cell.merged) cell.merged = cell.mergeStart = 1;
  }
  for (std::int32_t k = 1; k <= count; ++k) {
    now = TTableWalk::Of(doc, tableFirst);
    TTableRow& row = *doc.TableRows.emplace_back(NewTableRowFrom(now.Row(r)));
    for (int j = 0; j < row.format.CellCount(); ++j) {
      TCellFormat& copy = row.format.cells[static_cast<std::size_t>(j)];
      copy.merged = j == c ? 0 : 1;
      copy.mergeStart = 0;
    }
    const std::int32_t rowFirst = now.First(r);
    TInsDelContent content;
    for (int j = 0; j < row.format.CellCount(); ++j) {
      AddMarkPar(content, CharFormatAtParOffset(doc, rowFirst, 0), doc.Par(rowFirst).format,
                 kTagCellEnd, 0);
    }
    AddMarkPar(content, CharFormatAtParOffset(doc, now.End(r), 0), doc.Par(now.End(r)).format,
               kTagRowEnd, row.Ref());
    InsertContent(doc, std::move(content), MakePos(now.End(r + k - 1) + 1, 0), 0);
  }
  ApplyRowFormat(doc, above, TTableWalk::Of(doc, tableFirst).First(r), aboveFormat);
}

void SplitTableCells(TDoc& document, std::int32_t columns, std::int32_t rows) {
  TDoc& doc = document;
  const std::int32_t tableFirst = TableParOfSelection(doc);
  if (tableFirst == kNone || columns < 1 || rows < 1 || (columns == 1 && rows == 1)) return;
  const TTableWalk table = TTableWalk::Of(doc, tableFirst);
  std::vector<TCellPlace> places = SelectedPlaces(doc, table);
  std::erase_if(places, [&](const TCellPlace& p) {
    return table.Row(p.row).format.cells[static_cast<std::size_t>(p.cell)].Covered();
  });
  if (places.empty()) return;
  std::map<std::int32_t, std::int32_t> perRow;
  for (const TCellPlace& p : places) {
    ++perRow[p.row];
    // A vertical group splits into columns all the way down.
    const auto group = static_cast<std::int32_t>(GroupBelow(table, p.row, p.cell).size());
    for (std::int32_t k = 1; k <= group; ++k) ++perRow[p.row + k];
  }
  for (const auto& [r, n] : perRow) {
    if (columns > kMaxCellsPerRow ||
        table.Row(r).format.CellCount() + (columns - 1) * n > kMaxCellsPerRow) {
      return RefuseTooManyColumns();
    }
  }

  const TFlagScope noRepair(doc, kFlagTablesNotTidied);
  const TFlagScope marksDeletable(doc, kFlagCellMarksDeletable);
  for (auto place = places.rbegin(); place != places.rend(); ++place) {
    const std::int32_t r = place->row;
    const std::int32_t c = place->cell;
    std::vector<TCellPlace> partRows{{r, c}};
    const TCellFormat start =
        TTableWalk::Of(doc, tableFirst).Row(r).format.cells[static_cast<std::size_t>(c)];
    const std::vector<std::int32_t> group = GroupBelow(TTableWalk::Of(doc, tableFirst), r, c);
    for (std::size_t k = 0; k < group.size(); ++k) {
      partRows.push_back({r + 1 + static_cast<std::int32_t>(k), group[k]});
    }
    if (rows > 1 && start.mergeStart && static_cast<std::int32_t>(group.size()) >= rows - 1) {
      SplitGroupIntoRows(doc, tableFirst, {r, c}, group, rows);
    } else if (rows > 1) {
      // Fewer rows below than parts: each row of the group gets its share
      // of new rows, bottom up so that the rows above keep their indices.
      const auto g = static_cast<std::int32_t>(group.size());
      const std::int32_t missing = rows - 1 - g;
      for (std::int32_t j = g; j >= 0; --j) {
        const std::int32_t count = missing / (g + 1) + (j < missing % (g + 1) ? 1 : 0);
        const std::int32_t at = r + j;
        const std::int32_t column = j == 0 ? c : group[static_cast<std::size_t>(j - 1)];
        InsertSplitRows(doc, tableFirst, at, column, count);
      }
      const TDocRange cell = CellAt(doc, tableFirst, r, c);
      const std::vector<std::int32_t> sizes =
          PartSizes(cell.end.paragraph - cell.start.paragraph + 1, rows);
      // Every row of the grown group starts a part: its covered cell starts
      // a merge of its own, an inserted row's cell is plain already.
      std::vector<TCellPlace> targets{{r, c}};
      for (std::int32_t k = 1; k < rows; ++k) {
        TTableRow& row = TTableWalk::Of(doc, tableFirst).Row(r + k);
        int index = 0;
        if (!CellAtEdge(row.format, start.rightEdge, &index))
          index = std::min(c, row.format.CellCount() - 1);
        if (row.format.cells[static_cast<std::size_t>(index)].Covered()) {
          TRowFormat format = row.format;
          format.cells[static_cast<std::size_t>(index)].mergeStart = 1;
          ApplyRowFormat(doc, row, TTableWalk::Of(doc, tableFirst).First(r + k), format);
        }
        targets.push_back({r + k, index});
      }
      partRows = targets;
      MovePartsDown(doc, tableFirst, targets, sizes);
    }
    if (columns > 1) {
      for (auto pr = partRows.rbegin(); pr != partRows.rend(); ++pr) {
        TTableRow& row = TTableWalk::Of(doc, tableFirst).Row(pr->row);
        TRowFormat format = row.format;
        SplitCellIntoColumns(doc, tableFirst, pr->row, pr->cell, columns, format);
        ApplyRowFormat(doc, row, TTableWalk::Of(doc, tableFirst).First(pr->row), format);
      }
    }
  }
  {
    const TFlagScope repair(doc, kFlagTablesNotTidied, false);
    NormalizeTable(doc, tableFirst);
  }
  const TCellPlace first = places.front();
  MoveCaretTo(doc, CellAt(doc, tableFirst, first.row, first.cell).start);
}

void SplitTable(TDoc& document) {
  TDoc& doc = document;
  const std::int32_t at =
      HasSelection(doc) ? doc.Selection.Range(0).start.paragraph : doc.Caret.paragraph;
  if (!InTableRow(doc, at)) return;
  const std::int32_t tableFirst = TableFirstPar(doc, at);
  const TTableWalk table = TTableWalk::Of(doc, tableFirst);
  const std::int32_t r = table.RowOfPar(at);
  TTableRow& row = table.Row(r);
  TRowFormat format = row.format;
  bool changed = false;
  for (TCellFormat& cell : format.Cells()) {
    if (!cell.Covered()) continue;
    for (std::int32_t up = r - 1; up >= 0; --up) {
      const TCellFormat* above = CellAtEdge(table.Row(up).format, cell.rightEdge);
      if (above && above->mergeStart) {
        const std::int32_t edge = cell.rightEdge;
        cell = *above;
        cell.rightEdge = edge;
        break;
      }
    }
    cell.merged = cell.mergeStart = 1;
    changed = true;
  }
  if (changed) {
    ApplyRowFormat(doc, row, table.First(r), format);
    NormalizeTable(doc, tableFirst);
  }
  const std::int32_t rowFirst = TTableWalk::Of(doc, tableFirst).First(r);
  InsertText(doc, u"\r", MakePos(rowFirst, 0), kInsertBreaksInTables);
  TParFormat ordinary = AllUndefinedParFormat();
  SetAttr(ordinary, kParTableLevel, 0);
  const TDocRange gap{MakePos(rowFirst, 0), MakePos(rowFirst, 0)};
  FormatPars(doc, nullptr, &gap, ordinary);
  if (rowFirst > 0 && InTableRow(doc, rowFirst - 1)) NormalizeTable(doc, rowFirst - 1);
  if (InTableRow(doc, rowFirst + 1)) NormalizeTable(doc, rowFirst + 1);
  MoveCaretTo(doc, MakePos(rowFirst, 0));
}

// ---- Deleting ---------------------------------------------------------------------------------

void DeleteTableCells(TDoc& document, std::uint8_t mode) {
  TDoc& doc = document;
  const std::int32_t tableFirst = TableParOfSelection(doc);
  if (tableFirst == kNone) return;
  const TFlagScope marksDeletable(doc, kFlagCellMarksDeletable);
  TTableWalk table = TTableWalk::Of(doc, tableFirst);
  if (mode == kDeleteTable) {
    const TDocRange range = table.cached.range;
    DeleteRange(doc, nullptr, MakePos(range.start.paragraph, 0),
                MakePos(range.end.paragraph, doc.Par(range.end.paragraph).length),
                kDeleteNoFormatJoin);
    MoveCaretTo(doc, MakePos(std::min(range.start.paragraph, doc.ParCount() - 1), 0));
    return;
  }
  std::vector<std::int32_t> wholeRows;
  std::vector<TCellPlace> places;
  if (mode == kDeleteRows) {
    for (const TTableRow* row : RowsOfSelection(doc)) {
      const std::int32_t r = table.IndexOf(row);
      if (r >= 0) wholeRows.push_back(r);
    }
  } else {
    places = SelectedPlaces(doc, table);
    std::map<std::int32_t, std::int32_t> perRow;
    for (const TCellPlace& p : places) ++perRow[p.row];
    for (const auto& [r, n] : perRow) {
      if (n == table.Row(r).format.CellCount()) wholeRows.push_back(r);
    }
    std::erase_if(places, [&](const TCellPlace& p) {
      return std::find(wholeRows.begin(), wholeRows.end(), p.row) != wholeRows.end();
    });
  }
  std::sort(wholeRows.begin(), wholeRows.end());
  wholeRows.erase(std::unique(wholeRows.begin(), wholeRows.end()), wholeRows.end());
  std::int32_t caret = kNone;
  {
    const TFlagScope noRepair(doc, kFlagTablesNotTidied);
    std::sort(places.begin(), places.end(), [](const TCellPlace& a, const TCellPlace& b) {
      return a.row != b.row ? a.row < b.row : a.cell < b.cell;
    });
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
      const std::int32_t r = place->row;
      const std::int32_t c = place->cell;
      table = TTableWalk::Of(doc, tableFirst);
      if (mode == kDeleteShiftLeft) {
        TTableRow& row = table.Row(r);
        TRowFormat format = row.format;
        const std::int32_t width =
            format.cells[static_cast<std::size_t>(c)].rightEdge - format.CellLeft(c);
        for (int k = c; k + 1 < format.CellCount(); ++k) {
          TCellFormat moved = format.cells[static_cast<std::size_t>(k + 1)];
          moved.rightEdge -= width;
          format.cells[static_cast<std::size_t>(k)] = moved;
        }
        --format.cellCount;
        DeleteCellPars(doc, CellAt(doc, tableFirst, r, c));
        ApplyRowFormat(doc, row, TTableWalk::Of(doc, tableFirst).First(r), format);
        continue;
      }
      // Shift up: the cells of the column below move up one row.
      const TRowFormat& format = table.Row(r).format;
      const std::int32_t left = format.CellLeft(c);
      const std::int32_t right = format.cells[static_cast<std::size_t>(c)].rightEdge;
      std::vector<std::pair<int, int>> column{{r, c}};
      for (std::int32_t down = r + 1; down < table.Rows(); ++down) {
        const TRowFormat& below = table.Row(down).format;
        int found = -1;
        for (int k = 0; k < below.CellCount() && found < 0; ++k) {
          const TCellFormat& cell = below.cells[static_cast<std::size_t>(k)];
          if (below.CellLeft(k) == left && !cell.Covered() && NearlyEqual(cell.rightEdge, right))
            found = k;
        }
        if (found < 0) break;
        column.emplace_back(down, found);
      }
      EmptyCell(doc, CellAt(doc, tableFirst, r, c));
      for (std::size_t k = 1; k < column.size(); ++k) {
        MoveCellContent(doc, tableFirst, column[k - 1], column[k]);
      }
      caret = CellAt(doc, tableFirst, r, c).start.paragraph;
    }
    if (!wholeRows.empty()) {
      table = TTableWalk::Of(doc, tableFirst);
      TCompoundFragment rowsToGo;
      rowsToGo.SetCount(0);
      for (std::int32_t r : wholeRows) {
        rowsToGo.Insert(rowsToGo.Count(), {MakePos(table.First(r), 0),
                                           MakePos(table.End(r), doc.Par(table.End(r)).length)});
      }
      const bool allRows = static_cast<std::int32_t>(wholeRows.size()) == table.Rows();
      DeleteRange(doc, &rowsToGo, {}, {}, kDeleteNoFormatJoin);
      if (allRows) {
        MoveCaretTo(doc, MakePos(std::min(tableFirst, doc.ParCount() - 1), 0));
        return;
      }
    }
  }
  if (InTableRow(doc, tableFirst)) NormalizeTable(doc, tableFirst);
  const std::int32_t to = caret != kNone ? caret : std::min(tableFirst, doc.ParCount() - 1);
  MoveCaretTo(doc, MakePos(to, 0));
}

// ---- Inserting cells
// ------------------------------------------------------------------------------

namespace {

// What a cell is to the shift down while it runs.
enum TShiftMark : std::uint8_t {
  kShiftNone = 0,
  kShiftSelected = 1,  // still to go down one row per pass
  kShiftFree = 2,      // empty, may receive shifted content
  kShiftMoved = 3,     // received content in this pass
  kShiftStuck = 4,     // a selected cell whose column found no room
};

// The cell of the row below that continues the column [left, right]:
// one that starts or ends with it, holds it, or begins or ends inside it;
// else the last one left of it, else the first. Covered cells never do.
int CellBelow(const TRowFormat& format, std::int32_t left, std::int32_t right) {
  int lastLeft = -1;
  int first = -1;
  for (int c = 0; c < format.CellCount(); ++c) {
    if (format.cells[static_cast<std::size_t>(c)].Covered()) continue;
    const std::int32_t l = format.CellLeft(c);
    const std::int32_t r = format.cells[static_cast<std::size_t>(c)].rightEdge;
    if (NearlyEqual(l, left) || NearlyEqual(r, right) || (l <= left && r >= right) ||
        (l > left && l < right) || (r > left && r < right)) {
      return c;
    }
    if (first < 0) first = c;
    if (r <= left) lastLeft = c;
  }
  return lastLeft >= 0 ? lastLeft : first;
}

// Moves the upper cell's record (but its right edge) and paragraphs into the
// lower cell, which is empty; the upper one is left as an empty cell.
void MoveCellDown(TDoc& doc, std::int32_t tableFirst, TCellPlace upper, TCellPlace lower) {
  TTableWalk table = TTableWalk::Of(doc, tableFirst);
  {
    TTableRow& row = table.Row(lower.row);
    TRowFormat format = row.format;
    TCellFormat record = table.Row(upper.row).format.cells[static_cast<std::size_t>(upper.cell)];
    record.rightEdge = format.cells[static_cast<std::size_t>(lower.cell)].rightEdge;
    record.merged = record.mergeStart = 0;
    format.cells[static_cast<std::size_t>(lower.cell)] = record;
    ApplyRowFormat(doc, row, table.First(lower.row), format);
  }
  TDocRange from = CellAt(doc, tableFirst, upper.row, upper.cell);
  if (IsEmptyCell(doc, from)) return;
  InsertEmptyCellBefore(doc, from.start.paragraph, from.start.paragraph);
  from = CellAt(doc, tableFirst, upper.row, upper.cell + 1);
  const std::int32_t count = from.end.paragraph - from.start.paragraph + 1;
  std::int32_t toLast = CellAt(doc, tableFirst, lower.row, lower.cell).end.paragraph;
  ExecFastReplaceOperation(doc, toLast, doc.Par(toLast).length - 1, kSpecialParMark);
  MovePars(doc, from.start.paragraph, from.end.paragraph, toLast + 1);
  toLast -= count;
  DeleteRange(doc, nullptr, MakePos(toLast, 0), MakePos(toLast + 1, 0), kDeleteNoFormatJoin);
}

// Inserts an empty cell above each selected one: the cells below move down
// a row in their column, into rows appended for them.
void ShiftCellsDown(TDoc& doc, std::int32_t tableFirst, std::vector<TCellPlace> places) {
  TTableWalk table = TTableWalk::Of(doc, tableFirst);
  std::erase_if(places, [&](const TCellPlace& p) {
    return table.Row(p.row).format.cells[static_cast<std::size_t>(p.cell)].Covered();
  });
  if (places.empty()) return;
  std::vector<std::int32_t> selectedRows;
  for (const TCellPlace& p : places) selectedRows.push_back(p.row);
  std::sort(selectedRows.begin(), selectedRows.end());
  selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
  const auto k = static_cast<std::int32_t>(selectedRows.size());
  const std::int32_t firstRow = selectedRows.front();

  const TFlagScope noRepair(doc, kFlagTablesNotTidied);
  const TFlagScope marksDeletable(doc, kFlagCellMarksDeletable);
  const std::int32_t oldRows = table.Rows();
  AppendTableRows(doc, tableFirst, k);
  table = TTableWalk::Of(doc, tableFirst);
  std::vector<std::vector<std::uint8_t>> marks(static_cast<std::size_t>(table.Rows()));
  for (std::int32_t r = 0; r < table.Rows(); ++r) {
    marks[static_cast<std::size_t>(r)].assign(
        static_cast<std::size_t>(table.Row(r).format.CellCount()),
        r >= oldRows ? kShiftFree : kShiftNone);
  }
  for (const TCellPlace& p : places)
    marks[static_cast<std::size_t>(p.row)][static_cast<std::size_t>(p.cell)] = kShiftSelected;
  const auto mark = [&](TCellPlace p) -> std::uint8_t& {
    return marks[static_cast<std::size_t>(p.row)][static_cast<std::size_t>(p.cell)];
  };

  for (std::int32_t pass = 0; pass < k; ++pass) {
    for (auto& row : marks) std::replace(row.begin(), row.end(), kShiftMoved, kShiftNone);
    for (std::int32_t r = table.Rows() - 1; r >= 0; --r) {
      for (std::int32_t c = 0;
           c < static_cast<std::int32_t>(marks[static_cast<std::size_t>(r)].size()); ++c) {
        if (mark({r, c}) != kShiftSelected) continue;
        table = TTableWalk::Of(doc, tableFirst);
        const TRowFormat& format = table.Row(r).format;
        const std::int32_t left = format.CellLeft(c);
        const std::int32_t right = format.cells[static_cast<std::size_t>(c)].rightEdge;
        std::vector<TCellPlace> chain{{r, c}};
        bool free = false;
        for (std::int32_t down = r + 1; down < table.Rows() && !free; ++down) {
          const int below = CellBelow(table.Row(down).format, left, right);
          if (below < 0) continue;
          chain.push_back({down, below});
          free = mark(chain.back()) == kShiftFree;
        }
        if (!free) {
          mark({r, c}) = kShiftStuck;
          continue;
        }
        for (std::size_t link = chain.size() - 1; link > 0; --link) {
          const std::uint8_t carried = mark(chain[link - 1]);
          MoveCellDown(doc, tableFirst, chain[link - 1], chain[link]);
          mark(chain[link]) = carried == kShiftSelected ? kShiftSelected : kShiftMoved;
        }
        mark(chain.front()) = kShiftFree;
      }
    }
  }

  table = TTableWalk::Of(doc, tableFirst);
  std::vector<TDocRange> freeCells;
  for (std::int32_t r = firstRow; r < firstRow + k && r < table.Rows(); ++r) {
    for (std::int32_t c = 0;
         c < static_cast<std::int32_t>(marks[static_cast<std::size_t>(r)].size()); ++c) {
      if (mark({r, c}) == kShiftFree) freeCells.push_back(CellAt(doc, tableFirst, r, c));
    }
  }
  TPostActions& post = doc.PostActions();
  ClearFragment(post.Selection);
  if (freeCells.empty()) return;
  post.Caret = freeCells.front().start;
  post.Selection.SetCount(0);
  for (const TDocRange& cell : freeCells) {
    post.Selection.Insert(
        post.Selection.Count(),
        {cell.start, MakePos(cell.end.paragraph, doc.Par(cell.end.paragraph).length)});
  }
}

}  // namespace

void InsertTableCells(TDoc& document, bool shiftDown) {
  TDoc& doc = document;
  const std::int32_t tableFirst = TableParOfSelection(doc);
  if (tableFirst == kNone) return;
  TTableWalk table = TTableWalk::Of(doc, tableFirst);
  const std::vector<TCellPlace> places = SelectedPlaces(doc, table);
  if (places.empty()) return;
  if (shiftDown) {
    ShiftCellsDown(doc, tableFirst, places);
    if (InTableRow(doc, tableFirst)) NormalizeTable(doc, tableFirst);
    return;
  }
  // Per row: its first selected cell and how many are selected.
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> groups;
  for (const TCellPlace& p : places) {
    auto [at, added] = groups.try_emplace(p.row, p.cell, 0);
    at->second.first = std::min(at->second.first, p.cell);
    ++at->second.second;
  }
  for (const auto& [r, group] : groups) {
    if (table.Row(r).format.CellCount() + group.second > kMaxCellsPerRow) {
      return RefuseTooManyColumns();
    }
  }
  {
    const TFlagScope noRepair(doc, kFlagTablesNotTidied);
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
      table = TTableWalk::Of(doc, tableFirst);
      const std::int32_t r = group->first;
      const auto [first, n] = group->second;
      TTableRow& row = table.Row(r);
      TRowFormat format = row.format;
      const std::int32_t x = format.CellLeft(first);
      const std::int32_t w = format.cells[static_cast<std::size_t>(first)].rightEdge - x;
      InsertCellsAt(doc, table, r, x, n, w, true, format);
      ApplyRowFormat(doc, row, TTableWalk::Of(doc, tableFirst).First(r), format);
    }
  }
  NormalizeTable(doc, tableFirst);
  const TCellPlace first = places.front();
  MoveCaretTo(doc, CellAt(doc, tableFirst, first.row, first.cell).start);
}

namespace {
struct TDeleteCellsDialogHolder {
  TDeleteCellsDialog dialog;
};
}  // namespace

void SetDeleteCellsDialog(TDeleteCellsDialog dialog) {
  ProgramState().Part<TDeleteCellsDialogHolder>().dialog = std::move(dialog);
}

std::optional<std::uint8_t> DeleteCellsMode(TDoc& document) {
  const std::uint8_t kind = TableSelectionKind(document);
  if (kind >= kDeleteShiftLeft && kind <= kDeleteTable) return kind;
  bool& left = TableCommandSettings().deleteShiftsLeft;
  if (const TDeleteCellsDialog& dialog = ProgramState().Part<TDeleteCellsDialogHolder>().dialog) {
    bool chosen = left;
    if (!dialog(chosen)) return std::nullopt;
    left = chosen;
  } else {
    const int chosen =
        ListChoiceDialog("Delete Cells", {u"Shift cells left", u"Shift cells up"}, left ? 0 : 1, 0);
    if (chosen < 0) return std::nullopt;
    left = chosen == 0;
  }
  return left ? kDeleteShiftLeft : kDeleteShiftUp;
}

void DeleteSelectedCells(TDoc& document) {
  if (const std::optional<std::uint8_t> mode = DeleteCellsMode(document))
    PerformCommand(document, dcDeleteCells, reinterpret_cast<void*>(std::intptr_t{*mode}));
}

// ---- Command workers
// --------------------------------------------------------------------------------

namespace {

std::uint32_t MergeWorker(TDoc& document, const TCommandArgs&) {
  MergeTableCells(document);
  return 0;
}

std::uint32_t SplitCellsWorker(TDoc& document, const TCommandArgs&) {
  const TTableCommandSettings& settings = TableCommandSettings();
  SplitTableCells(document, settings.splitColumns, settings.splitRows);
  return 0;
}

std::uint32_t SplitTableWorker(TDoc& document, const TCommandArgs&) {
  SplitTable(document);
  return 0;
}

// 67: the delete mode = data.
std::uint32_t DeleteCellsWorker(TDoc& document, const TCommandArgs& args) {
  DeleteTableCells(document, static_cast<std::uint8_t>(DataValue(args)));
  return 0;
}

// 75: the shift-down flag = data.
std::uint32_t InsertCellsWorker(TDoc& document, const TCommandArgs& args) {
  InsertTableCells(document, DataValue(args) != 0);
  return 0;
}

}  // namespace

void InstallCellCommandWorkers() {
  SetCommandWorker(dcMergeCells, MergeWorker);
  SetCommandWorker(dcSplitCells, SplitCellsWorker);
  SetCommandWorker(dcSplitTable, SplitTableWorker);
  SetCommandWorker(dcDeleteCells, DeleteCellsWorker);
  SetCommandWorker(dcInsertCells, InsertCellsWorker);
}

}  // namespace qm
