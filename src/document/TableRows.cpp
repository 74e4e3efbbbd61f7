// Table rows and table structure: record comparison, the cell, row and
// table queries with their caches, column grids and width resolution.
#include "document/TableRows.h"

#include <algorithm>
#include <cmath>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Twips.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

// Rows and cells whose last paragraph index exceeds the first by more than
// this are remembered; walking shorter ones is cheap.
constexpr std::int32_t kCachedSpan = 64;

bool SameBorderValues(const TBorder& a, const TBorder& b) {
  return a.width == b.width && a.style == b.style && a.color == b.color && a.spacing == b.spacing;
}

template <std::size_t N>
bool SameBorders(const std::array<TBorder, N>& a, const std::array<TBorder, N>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), SameBorderValues);
}

// The caches can be changed through a const document, so that plain queries may fill them.
TTableCaches& Caches(const TDoc& document) { return document.TableCaches; }

// Also throws for an index outside the document, since IsTablePar answers false there.
void RequireTablePar(const TDoc& document, std::int32_t paragraph) {
  if (!IsTablePar(document, paragraph)) {
    throw EInternalError("a table query on paragraph " + std::to_string(paragraph) +
                         ", which is not in a table");
  }
}

std::int32_t StoryFirstPar(const TDoc& document, std::int32_t paragraph) {
  return document.StoryStart(document.StoryOfPar(paragraph));
}

std::int32_t StoryLastPar(const TDoc& document, std::int32_t paragraph) {
  return document.StoryEnd(document.StoryOfPar(paragraph));
}

// Covers whole paragraphs: from offset 0 of the first to the full length of the last.
TDocRange ParSpan(const TDoc& document, std::int32_t first, std::int32_t last) {
  TDocRange range;
  MakeRange(range, first, 0, last, document.Par(last).length);
  return range;
}

TTableRow* RowOfRowEnd(const TDoc& document, std::int32_t paragraph) {
  return qm::RowOfRowEnd(document.Par(paragraph));
}

// The newest cached span that holds the paragraph, or none.
const std::pair<std::int32_t, std::int32_t>* CachedSpan(
    const std::vector<std::pair<std::int32_t, std::int32_t>>& spans, std::int32_t paragraph) {
  // The returned pointer leads into the vector, so it must be used before another span is added.
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
    if (it->first <= paragraph && paragraph <= it->second) return &*it;
  }
  return nullptr;
}

// The run of table paragraphs around the paragraph that the first paragraph
// ending it (`ends`) closes, within the paragraph's story.
std::pair<std::int32_t, std::int32_t> SpanEndingAt(const TDoc& document, std::int32_t paragraph,
                                                   bool (*ends)(const TDoc&, std::int32_t)) {
  // The story's bounds keep a walk from joining paragraphs of two neighbouring stories.
  const std::int32_t storyFirst = StoryFirstPar(document, paragraph);
  const std::int32_t storyLast = StoryLastPar(document, paragraph);
  std::int32_t first = paragraph;
  while (first - 1 >= storyFirst && IsTablePar(document, first - 1) && !ends(document, first - 1))
    --first;
  // The paragraph itself is tested before stepping on, so one that closes a span is that span's
  // last. With closing paragraphs 4 and 7, paragraphs 5, 6 and 7 all give 5 to 7.
  std::int32_t last = paragraph;
  while (last < storyLast && !ends(document, last)) ++last;
  return {first, last};
}

// The span that `ends` closes around the paragraph: from the spans when one
// holds it, else walked; a span longer than kCachedSpan is kept in `spans`
// and handed to `kept`.
template <class TKept>
TDocRange CachedSpanEndingAt(const TDoc& document, std::int32_t paragraph,
                             std::vector<std::pair<std::int32_t, std::int32_t>>& spans,
                             bool (*ends)(const TDoc&, std::int32_t), TKept kept) {
  if (const auto* cached = CachedSpan(spans, paragraph))
    return ParSpan(document, cached->first, cached->second);
  const auto [first, last] = SpanEndingAt(document, paragraph, ends);
  // The difference is one less than the number of paragraphs, so a span is remembered from 66
  // paragraphs on.
  if (last - first > kCachedSpan) {
    spans.emplace_back(first, last);
    kept(first, last);
  }
  return ParSpan(document, first, last);
}

}  // namespace

// Reads the row record from the value of the paragraph's row-end tag. The caller gets a plain
// pointer without ownership, or null when the content has no such tag.
TTableRow* RowOfRowEnd(const TPar& paragraph) {
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == kTagRowEnd) return ObjectFromRef<TTableRow>(item.value);
  }
  return nullptr;
}

// Compares scratch as well as the visible format, so cells that look alike can still count as
// different.
bool SameCellRecord(const TCellFormat& a, const TCellFormat& b) {
  return a.rightEdge == b.rightEdge && a.margins == b.margins &&
         a.relativeWidth == b.relativeWidth && a.verticalAlignment == b.verticalAlignment &&
         a.mergeStart == b.mergeStart && a.merged == b.merged && a.shading == b.shading &&
         a.patternColor == b.patternColor && a.shadingPercentage == b.shadingPercentage &&
         SameBorders(a.borders, b.borders) && a.scratch == b.scratch;
}

// The comparison includes working values such as resolvedWidth, scaledWidth and changed, so a row
// before width resolution can differ from the same row after it.
bool SameRowRecord(const TRowFormat& a, const TRowFormat& b) {
  return a.alignment == b.alignment && a.leftEdge == b.leftEdge && a.indent == b.indent &&
         a.height == b.height && a.preferredWidth == b.preferredWidth &&
         a.cellMargins == b.cellMargins && a.shading == b.shading &&
         a.patternColor == b.patternColor && a.shadingPercentage == b.shadingPercentage &&
         a.cellCount == b.cellCount && a.resolvedWidth == b.resolvedWidth &&
         a.scaledWidth == b.scaledWidth && a.cannotSplit == b.cannotSplit &&
         a.headerRow == b.headerRow && a.changed == b.changed &&
         a.cells.Equal(b.cells, SameCellRecord) && SameBorders(a.tableBorders, b.tableBorders) &&
         a.readerValue == b.readerValue;
}

// Only the format is copied; the new row's rowRange keeps its default and does not name the
// source's paragraphs.
std::unique_ptr<TTableRow> NewTableRowFrom(const TTableRow& source) {
  auto row = std::make_unique<TTableRow>();
  row->format = source.format;
  return row;
}

// Builds a row that has no column positions yet: its right edges stay kUndefined until
// ResolveTableColumnWidths spreads them. The full preferred width makes that function aim at the
// whole available width.
TRowFormat NewRowFormat(std::int32_t cells) {
  TRowFormat format;
  format.preferredWidth = kFullPreferredWidth;
  format.cellMargins[kBorderLeft] = format.cellMargins[kBorderRight] = 108;
  format.shading = kNoShading;
  // A negative count gives a row without cells, and too large a count gives the most a row can
  // hold.
  format.cellCount = std::clamp(cells, 0, kMaxCellsPerRow);
  for (TCellFormat& cell : format.Cells()) {
    cell.rightEdge = kUndefined;
    cell.margins.fill(kUndefined);
    cell.shading = kNoShading;
    for (TBorder& border : cell.borders) border = {10, 1, static_cast<std::int32_t>(kNoShading), 0};
  }
  return format;
}

// ---- Caches ------------------------------------------------------------------------------

void ClearTableCaches(const TDoc& document) {
  // The caches hold paragraph indices and plain row pointers, and no query here checks whether
  // they still fit. They must be cleared when paragraphs move, table marks change or rows are
  // replaced, or later queries answer for the old structure.
  TTableCaches& caches = Caches(document);
  caches.tables.clear();
  caches.rows.clear();
  caches.cells.clear();
  caches.cellIndices.clear();
}

// ---- Paragraph tests ----------------------------------------------------------------------

bool IsTablePar(const TDoc& document, std::int32_t paragraph) {
  // Indices outside the document are answered with false, so callers may probe the neighbours of
  // the first and last paragraph.
  if (paragraph < 0 || paragraph >= document.ParCount()) return false;
  const std::int32_t level = GetAttr(document.Par(paragraph).format, kParTableLevel);
  return level != kUndefined && level != 0;
}

// A paragraph with more text before the row-end character does not count: the mark must stand
// alone.
bool IsRowEnd(const TDoc& document, std::int32_t paragraph) {
  if (!IsTablePar(document, paragraph)) return false;
  const TPar& par = document.Par(paragraph);
  return par.length == 1 && par.LastChar() == kTextRowEnd;
}

// A row end counts too, so the row-end paragraph forms a span of its own after the last cell. The
// index must be valid, as it is not checked here.
bool EndsCell(const TDoc& document, std::int32_t paragraph) {
  const char16_t last = document.Par(paragraph).LastChar();
  return last == kTextCellEnd || last == kTextRowEnd;
}

// ---- Cells ------------------------------------------------------------------------------------

std::int32_t CellIndex(const TDoc& document, std::int32_t paragraph) {
  RequireTablePar(document, paragraph);
  // Each entry holds a long cell's first and last paragraph and its index. CellRange adds them, so
  // a long cell that it has not yet seen is walked below.
  for (auto it = Caches(document).cellIndices.rbegin(); it != Caches(document).cellIndices.rend();
       ++it) {
    if ((*it)[0] <= paragraph && paragraph <= (*it)[1]) return (*it)[2];
  }
  std::int32_t index = 0;
  const std::int32_t storyFirst = StoryFirstPar(document, paragraph);
  // Counts the cell ends between the paragraph and the previous row end. In a row of three cells a
  // paragraph of the third gives 2, and the row-end paragraph gives 3, the number of cells.
  for (std::int32_t p = paragraph - 1; p >= storyFirst && IsTablePar(document, p); --p) {
    const char16_t last = document.Par(p).LastChar();
    if (last == kTextRowEnd) break;
    if (last == kTextCellEnd) ++index;
  }
  return index;
}

TDocRange CellRange(const TDoc& document, std::int32_t paragraph) {
  RequireTablePar(document, paragraph);
  TTableCaches& caches = Caches(document);
  return CachedSpanEndingAt(
      document, paragraph, caches.cells, EndsCell, [&](std::int32_t first, std::int32_t last) {
        // The index is counted from the cell's first paragraph, which avoids walking back through
        // the long cell just measured.
        caches.cellIndices.push_back({first, last, CellIndex(document, first)});
      });
}

std::int32_t CellFirstPar(const TDoc& document, std::int32_t paragraph) {
  return CellRange(document, paragraph).start.paragraph;
}

std::int32_t CellLastPar(const TDoc& document, std::int32_t paragraph) {
  return CellRange(document, paragraph).end.paragraph;
}

// Both paragraphs must be in a table, or the query throws. Paragraph indices are unique in the
// document, so equal first paragraphs mean the same cell.
bool InSameCell(const TDoc& document, std::int32_t a, std::int32_t b) {
  return CellFirstPar(document, a) == CellFirstPar(document, b);
}

// Goes n cells forward from the paragraph's own cell, which is n = 0. The row-end paragraph takes
// one step and the walk then enters the next row, so the caller keeps n within the row; a step out
// of the table throws.
TDocRange NthCellRange(const TDoc& document, std::int32_t paragraph, std::int32_t n) {
  TDocRange range = CellRange(document, paragraph);
  for (std::int32_t step = 0; step < n; ++step)
    range = CellRange(document, range.end.paragraph + 1);
  return range;
}

std::pair<std::int32_t, std::int32_t> CellXExtent(const TDoc& document, std::int32_t paragraph) {
  // Answered before the record is looked up, as a row end has no cell position of its own.
  if (IsRowEnd(document, paragraph)) return {kRowEndExtent, kRowEndExtent};
  const TRowFormat& format = RowOf(document, paragraph).format;
  const std::int32_t cell = CellIndex(document, paragraph);
  // A cell beyond those in the record gets an extent of no width at the row's right end, which
  // also avoids reading past the record's cells.
  if (cell >= format.CellCount()) return {format.RightEnd(), format.RightEnd()};
  return {format.CellLeft(cell), format.cells[static_cast<std::size_t>(cell)].rightEdge};
}

// ---- Rows -------------------------------------------------------------------------------------

TDocRange RowRange(const TDoc& document, std::int32_t paragraph) {
  RequireTablePar(document, paragraph);
  // Rows use the strict IsRowEnd test, so cell ends do not stop the walk. Nothing besides the span
  // is kept for them, hence the empty callback.
  return CachedSpanEndingAt(document, paragraph, Caches(document).rows, IsRowEnd,
                            [](std::int32_t, std::int32_t) {});
}

std::int32_t RowFirstPar(const TDoc& document, std::int32_t paragraph) {
  return RowRange(document, paragraph).start.paragraph;
}

std::int32_t RowLastPar(const TDoc& document, std::int32_t paragraph) {
  return RowRange(document, paragraph).end.paragraph;
}

TTableRow& RowOf(const TDoc& document, std::int32_t paragraph) {
  const std::int32_t rowEnd = RowLastPar(document, paragraph);
  // The span can also end at the story's last paragraph without a row end, so the mark is tested
  // before its record is read.
  TTableRow* row = IsRowEnd(document, rowEnd) ? RowOfRowEnd(document, rowEnd) : nullptr;
  if (!row) {
    throw EInternalError("the row of paragraph " + std::to_string(paragraph) +
                         " has no row-end mark");
  }
  return *row;
}

std::vector<TTableRow*> RowsOfSelection(const TDoc& document) {
  std::vector<TTableRow*> rows;
  // Collects the rows that a range touches, in the order met. Paragraphs outside tables are passed
  // one at a time, and a table row is passed as a whole.
  auto addRows = [&](const TDocRange& range) {
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph;) {
      if (!IsTablePar(document, p)) {
        ++p;
        continue;
      }
      const TDocRange rowRange = RowRange(document, p);
      TTableRow& row = RowOf(document, p);
      // Stored in the record itself for the caller, so this query changes the rows it returns.
      row.rowRange = rowRange;
      // Several ranges may touch the same row, as when separate cells are selected; the row is
      // listed once.
      if (std::find(rows.begin(), rows.end(), &row) == rows.end()) rows.push_back(&row);
      p = rowRange.end.paragraph + 1;
    }
  };
  // Without a selection the caret serves as an empty range and gives its own row, or no row
  // outside a table.
  if (IsFragmentEmpty(&document.Selection)) {
    addRows({document.Caret, document.Caret});
  } else {
    for (const TDocRange& range : document.Selection.Ranges()) addRows(range);
  }
  return rows;
}

// ---- Tables -----------------------------------------------------------------------------------

namespace {

const std::shared_ptr<const TTableCaches::TTable>& CachedTable(const TDoc& document,
                                                               std::int32_t paragraph) {
  // Finds the table in the cache or gathers it, whatever its length. The returned reference leads
  // into the cache's vector, so it holds only until another table is added or the caches are
  // cleared.
  RequireTablePar(document, paragraph);
  auto& tables = Caches(document).tables;
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
    const TDocRange& range = (*it)->range;
    if (range.start.paragraph <= paragraph && paragraph <= range.end.paragraph) return *it;
  }
  const std::int32_t storyFirst = StoryFirstPar(document, paragraph);
  const std::int32_t storyLast = StoryLastPar(document, paragraph);
  std::int32_t first = paragraph;
  while (first - 1 >= storyFirst && IsTablePar(document, first - 1)) --first;
  std::int32_t last = paragraph;
  while (last + 1 <= storyLast && IsTablePar(document, last + 1)) ++last;
  auto table = std::make_shared<TTableCaches::TTable>();
  table->range = ParSpan(document, first, last);
  for (std::int32_t p = first; p <= last; ++p) {
    // Row ends without a record are left out of both lists, so rows and rowEnds stay parallel: the
    // same position names a row and its closing paragraph.
    if (!IsRowEnd(document, p)) continue;
    if (TTableRow* row = RowOfRowEnd(document, p)) {
      table->rows.push_back(row);
      table->rowEnds.push_back(p);
    }
  }
  tables.push_back(std::move(table));
  return tables.back();
}

}  // namespace

// Table paragraphs after the last recorded row end belong to no complete row. With row ends at 4
// and 9, paragraph 9 is in a row and paragraph 10 is not, even if it is marked as in the table.
bool InTableRow(const TDoc& document, std::int32_t paragraph) {
  if (!IsTablePar(document, paragraph)) return false;
  const TTableCaches::TTable& table = *CachedTable(document, paragraph);
  return !table.rowEnds.empty() && paragraph <= table.rowEnds.back();
}

// Returns a copy that survives later cache changes, though its row pointers still lead to the
// document's records.
TTableCaches::TTable TableOfPar(const TDoc& document, std::int32_t paragraph) {
  return *CachedTable(document, paragraph);
}

// Sharing keeps the gathered table alive after the caches are cleared, without copying its lists.
// It does not keep the rows alive or bring the indices up to date.
std::shared_ptr<const TTableCaches::TTable> SharedTableOfPar(const TDoc& document,
                                                             std::int32_t paragraph) {
  return CachedTable(document, paragraph);
}

TDocRange TableRangeAndRows(const TDoc& document, std::int32_t paragraph,
                            std::vector<TTableRow*>& rows) {
  const TTableCaches::TTable& table = *CachedTable(document, paragraph);
  // Appends, so rows already in the caller's list stay.
  rows.insert(rows.end(), table.rows.begin(), table.rows.end());
  return table.range;
}

TDocRange TableRange(const TDoc& document, std::int32_t paragraph) {
  return CachedTable(document, paragraph)->range;
}

std::int32_t TableFirstPar(const TDoc& document, std::int32_t paragraph) {
  return TableRange(document, paragraph).start.paragraph;
}

std::int32_t TableLastPar(const TDoc& document, std::int32_t paragraph) {
  return TableRange(document, paragraph).end.paragraph;
}

TDocRange TableRangeAtSelection(const TDoc& document, std::vector<TTableRow*>& rows) {
  // With several selected ranges only the first one's start decides the table. A start or caret
  // outside a table makes the query throw.
  const std::int32_t paragraph = IsFragmentEmpty(&document.Selection)
                                     ? document.Caret.paragraph
                                     : document.Selection.Range(0).start.paragraph;
  return TableRangeAndRows(document, paragraph, rows);
}

bool IsCoveredPar(const TDoc& document, std::int32_t paragraph) {
  // InTableRow comes first because it is false where no recorded row end follows, a place where
  // RowOf could throw.
  if (!InTableRow(document, paragraph) || IsRowEnd(document, paragraph)) return false;
  const TRowFormat& format = RowOf(document, paragraph).format;
  const std::int32_t cell = CellIndex(document, paragraph);
  return cell < format.CellCount() && format.cells[static_cast<std::size_t>(cell)].Covered();
}

// Climbs row by row to the cell that starts the vertical merge and returns its first paragraph; a
// paragraph that is not covered is returned unchanged.
std::int32_t CoveringCellPar(const TDoc& document, std::int32_t paragraph) {
  if (!IsCoveredPar(document, paragraph)) return paragraph;
  const TRowFormat& own = RowOf(document, paragraph).format;
  const std::int32_t cell = CellIndex(document, paragraph);
  // Cells are matched by right edge, not by index, because rows above may be divided into a
  // different number of cells.
  const std::int32_t edge = own.cells[static_cast<std::size_t>(cell)].rightEdge;
  const std::int32_t tableFirst = TableFirstPar(document, paragraph);
  for (std::int32_t rowFirst = RowFirstPar(document, paragraph); rowFirst > tableFirst;) {
    // The paragraph before a row's first one is the row end above, so this steps to the start of
    // the previous row.
    rowFirst = RowFirstPar(document, rowFirst - 1);
    const TRowFormat& above = RowOf(document, rowFirst).format;
    const auto cells = above.Cells();
    const auto at = std::find_if(cells.begin(), cells.end(), [edge](const TCellFormat& c) {
      return NearlyEqual(c.rightEdge, edge);
    });
    // The merge must run unbroken through every row in between. A row without a merged cell at
    // this edge ends the climb, and the table's first paragraph is returned instead.
    if (at == cells.end() || !at->merged) break;
    if (at->mergeStart) {
      // If the second cell of this row starts the merge, the index is 1 and one step from the
      // row's first paragraph reaches it.
      return NthCellRange(document, rowFirst, static_cast<std::int32_t>(at - cells.begin()))
          .start.paragraph;
    }
  }
  return tableFirst;
}

bool InSameTable(const TDoc& document, std::int32_t a, std::int32_t b) {
  // The tests come first because TableFirstPar throws outside a table, where this query answers
  // false.
  return IsTablePar(document, a) && IsTablePar(document, b) &&
         TableFirstPar(document, a) == TableFirstPar(document, b);
}

// ---- Column grid and widths -------------------------------------------------------------------

std::vector<std::int32_t> TableColumnGrid(const TDoc& document, std::int32_t paragraph,
                                          const std::vector<TTableRow*>* rows, bool merge) {
  std::vector<TTableRow*> own;
  // Rows handed in by the caller replace the table's own, and the paragraph is then not looked at.
  if (!rows) {
    TableRangeAndRows(document, paragraph, own);
    rows = &own;
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> counted;  // value, uses
  auto count = [&](std::int32_t value) {
    auto at = std::find_if(counted.begin(), counted.end(),
                           [value](const auto& entry) { return entry.first == value; });
    if (at == counted.end()) {
      counted.emplace_back(value, 1);
    } else {
      ++at->second;
    }
  };
  for (const TTableRow* row : *rows) {
    count(row->format.leftEdge);
    for (const TCellFormat& cell : row->format.Cells()) count(cell.rightEdge);
  }
  // Sorting by value puts close edges next to each other, which the merging below relies on.
  std::sort(counted.begin(), counted.end());
  if (merge) {
    // The index is signed, so that stepping by two can end below zero without wrapping round.
    for (std::ptrdiff_t i = std::ssize(counted) - 1; i >= 1;) {
      auto& lower = counted[static_cast<std::size_t>(i - 1)];
      auto& upper = counted[static_cast<std::size_t>(i)];
      if (!NearlyEqual(lower.first, upper.first)) {
        --i;
        continue;
      }
      // The edge that more rows use stays, and on a tie the lower one does. If 1000 with three
      // uses and 1005 with one count as nearly equal, 1000 remains.
      const std::ptrdiff_t dropped = lower.second < upper.second ? i - 1 : i;
      counted.erase(counted.begin() + dropped);
      // The surviving edge is not compared again with the one below it, so a chain of close edges
      // does not collapse into one: three in a row leave two.
      i -= 2;
    }
  }
  std::vector<std::int32_t> grid;
  grid.reserve(counted.size());
  for (const auto& entry : counted) grid.push_back(entry.first);
  return grid;
}

void ResolveTableColumnWidths(std::span<TTableRow* const> rows, std::int32_t availableWidth,
                              bool keepPercent) {
  for (TTableRow* row : rows) {
    TRowFormat& format = row->format;
    const auto cells = format.Cells();
    // One undefined edge is enough to have all edges of the row spread evenly. A row without cells
    // never gets there, so the division by n has no zero case.
    const bool undefined = std::any_of(cells.begin(), cells.end(), [](const TCellFormat& cell) {
      return cell.rightEdge == kUndefined;
    });
    if (!undefined) continue;
    const auto n = static_cast<std::int64_t>(cells.size());
    for (std::size_t j = 0; j < cells.size(); ++j) {
      // Each edge is taken from the whole width, so rounding does not add up. With a left edge of
      // 0, 9000 over four cells gives 2250, 4500, 6750 and 9000.
      cells[j].rightEdge =
          format.leftEdge +
          static_cast<std::int32_t>(MulDiv(availableWidth, static_cast<std::int64_t>(j) + 1, n));
    }
    // The row now counts as scaled to the available width, so the step below leaves it alone when
    // the target is that same width.
    format.resolvedWidth = format.scaledWidth = availableWidth;
  }
  // The first row's preferred width sets the target for the whole table; zero there, or
  // keepPercent, leaves the edges as they are.
  if (!keepPercent && !rows.empty() && rows.front()->format.preferredWidth != 0) {
    const std::int32_t target = static_cast<std::int32_t>(
        MulDiv(availableWidth, rows.front()->format.preferredWidth, kFullPreferredWidth));
    std::int32_t least = 0x7FFFFFFF;
    for (const TTableRow* row : rows) least = std::min(least, row->format.leftEdge);
    std::int32_t widest = 0;
    for (const TTableRow* row : rows) {
      // Widths are measured from the leftmost edge of all rows, so a row that starts further right
      // keeps its relative place.
      if (row->format.CellCount() > 0) widest = std::max(widest, row->format.RightEnd() - least);
    }
    // Rows that all have no width cannot be scaled: they keep their edges.
    if (widest > 0) {
      // One factor serves all rows, so edges that line up between scaled rows stay aligned. With
      // the leftmost edge at -100, a widest extent of 5000 and a target of 10000, the factor is 2
      // and an edge at 2400 moves to -100 + 2 * 2500 = 4900.
      const double factor = static_cast<double>(target) / widest;
      auto scaled = [&](std::int32_t value) {
        const auto moved =
            least + static_cast<std::int32_t>(std::lrint(factor * (double{1} * value - least)));
        // A barely moved edge keeps its old value, so rounding does not shift it.
        return NearlyEqual(moved, value) ? value : moved;
      };
      for (TTableRow* row : rows) {
        TRowFormat& format = row->format;
        // Rows without a preferred width keep their edges, and a row already scaled to this target
        // is not scaled a second time when the function runs again.
        if (format.preferredWidth == 0 || format.scaledWidth == target) continue;
        format.leftEdge = scaled(format.leftEdge);
        for (TCellFormat& cell : format.Cells()) cell.rightEdge = scaled(cell.rightEdge);
        format.scaledWidth = target;
      }
    }
  }
  // Done for rows that were not scaled too: they also count as resolved for this width.
  for (TTableRow* row : rows) {
    row->format.resolvedWidth = availableWidth;
    row->format.changed = 0;
  }
}

}  // namespace qm
