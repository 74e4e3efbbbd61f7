// The table workers behind commands 62, 63, 68 to 74 and 76: row formats,
// the table repair, rows and columns inserted, distributed and matched, and
// Tab between cells.
#include "editing/TableWorkers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/Twips.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "layout/CaretAndScroll.h"
#include "layout/LineBreaking.h"
#include "layout/Pages.h"
#include "layout/SelectionState.h"
#include "layout/TableLayout.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// A row whose cells are all merged and whose height is automatic gets this
// height, so that it does not collapse.
constexpr std::int32_t kMergedRowHeight = 360;
// Tables whose widths differ by less than this share (per cent) are matched.
constexpr std::int32_t kMatchTolerancePercent = 10;

using TTable = TTableWalk;

// Resolves the paragraph's formats first, because CharFormatAt reads the resolved state; that is
// why the document cannot be const here.
TFontFormat CharFormatAtStart(TDoc& doc, std::int32_t paragraph) {
  TPar& par = doc.Par(paragraph);
  par.ResolveFormats();
  return CharFormatAt(par, 0);
}

TFontFormat CharFormatAtEnd(TDoc& doc, std::int32_t paragraph) {
  TPar& par = doc.Par(paragraph);
  par.ResolveFormats();
  // The last character is the paragraph's end mark, so its format is the one a following new cell
  // continues. A length of 0 falls back to offset 0.
  return CharFormatAt(par, std::max(par.length - 1, 0));
}

TParFormat TableParagraphFormat() { return TableParFormat(); }

// ---- Row formats --------------------------------------------------------------------------

void SnapRowToGrid(TRowFormat& format, std::span<const std::int32_t> grid) {
  // Edges that are close to a grid column are moved onto it, so rows that differ by small rounding
  // share the same edges afterwards. Edges with no near grid value depend on what SnapToNearValue
  // returns for them.
  format.leftEdge = SnapToNearValue(format.leftEdge, grid);
  for (TCellFormat& cell : format.Cells()) cell.rightEdge = SnapToNearValue(cell.rightEdge, grid);
}

// Sets only the alignment: the change starts with every attribute undefined, so the other
// paragraph attributes of the cells are left as they are.
void AlignCellParagraphs(TDoc& doc, std::int32_t alignment, std::int32_t tableParagraph) {
  TParFormat change = AllUndefinedParFormat();
  SetAttr(change, kParAlignment, alignment);
  if (HasSelection(doc)) {
    TCompoundFragment target(doc.Selection);
    // The selection's first paragraph names the table when it lies in one; otherwise the caller's
    // table paragraph does, since a selection may begin outside the table.
    const TTable table = TTable::Of(doc, IsTablePar(doc, target.Range(0).start.paragraph)
                                             ? target.Range(0).start.paragraph
                                             : tableParagraph);
    // The row-end paragraph of each row in the table joins the target, whether or not that row is
    // selected, so row ends carry the same alignment throughout the table.
    for (std::int32_t r = 0; r < table.Rows(); ++r) {
      TDocRange rowEnd;
      MakeParRange(rowEnd, table.End(r), 0, 1);
      target.Insert(target.Count(), rowEnd);
    }
    // The row ends were appended behind the selected ranges without regard to position or overlap,
    // so the fragment has to be put in order before it is formatted.
    target.Normalize();
    FormatPars(doc, &target, nullptr, change);
    return;
  }
  // Without a selection only the caret's cell is aligned; the table paragraph passed in plays no
  // part here.
  const TDocRange cell = CellRange(doc, doc.Caret.paragraph);
  FormatPars(doc, nullptr, &cell, change);
}

// ---- Rows inserted ------------------------------------------------------------------------

// A new row after `reference`'s model: one empty paragraph per cell and the
// row end, inserted before `before`; the caret goes to its start.
void InsertRowLike(TDoc& doc, const TTable& table, std::int32_t reference, bool clearMerges,
                   TDocPos before, const TParFormat* cellFormat, const TParFormat* rowEndFormat) {
  // The new row needs two things that belong together: a row record owned by the document, and
  // paragraphs whose row-end mark carries that record's reference. The record is added first so
  // that its Ref() is there when the mark is built.
  TTableRow& model = table.Row(reference);
  doc.TableRows.push_back(NewTableRowFrom(model));
  TTableRow& row = *doc.TableRows.back();
  // Both merge flags go, so that the copy neither starts a merged group nor claims to be covered
  // by a cell above it.
  if (clearMerges) {
    for (TCellFormat& cell : row.format.Cells()) cell.mergeStart = cell.merged = 0;
  }
  const std::vector<TDocRange> cells = RowCells(doc, table.First(reference), table.End(reference));
  TInsDelContent content;
  // One mark paragraph is made per cell of the format, not per cell found in the text. If the
  // format has 4 cells and the reference row's text only 3, the fourth takes its formats from the
  // row's first paragraph.
  for (int c = 0; c < row.format.CellCount(); ++c) {
    const std::int32_t source = c < static_cast<int>(cells.size())
                                    ? cells[static_cast<std::size_t>(c)].start.paragraph
                                    : table.First(reference);
    AddMarkPar(content, CharFormatAtStart(doc, source),
               cellFormat ? *cellFormat : doc.Par(source).format, kTagCellEnd, 0);
  }
  const std::int32_t rowEnd = table.End(reference);
  // The row-end mark comes last and holds the reference to the new record; without it the
  // paragraphs would not be tied to their row format. A null rowEndFormat means the reference
  // row's own format is reused.
  AddMarkPar(content, CharFormatAtStart(doc, rowEnd),
             rowEndFormat ? *rowEndFormat : doc.Par(rowEnd).format, kTagRowEnd, row.Ref());
  InsertContent(doc, std::move(content), before, 0);
  // `before` was the insertion point, so after the insertion the same position is the first cell
  // of the new row.
  MoveCaretTo(doc, before);
}

// ---- Columns inserted ---------------------------------------------------------------------

// The boundary x of a row at which a column is inserted: the index of the
// cell after it (the cell count when x is the row's end); -1 when the row
// has no boundary at x.
int CellAfterBoundary(const TRowFormat& format, std::int32_t x) {
  // With a left edge of 0 and right edges of 1000 and 2000, x = 0 gives 0, x = 1000 gives 1, x =
  // 2000 gives 2 (the cell count) and x = 1500 gives -1. Comparisons are near-equal, so small
  // rounding differences between rows still match.
  if (NearlyEqual(format.leftEdge, x)) return 0;
  const auto cells = format.Cells();
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (NearlyEqual(cells[c].rightEdge, x)) return static_cast<int>(c) + 1;
  }
  return -1;
}

// ---- Selections in tables ------------------------------------------------------------------

// The cells of a row that a part (a range within one row) covers.
std::pair<int, int> CellsOfPart(const TDoc& doc, const TDocRange& part) {
  // Both indices are inclusive: a part that stays within one cell gives the same index twice.
  return {CellIndex(doc, part.start.paragraph), CellIndex(doc, part.end.paragraph)};
}

bool PartOnCellBounds(const TDoc& doc, const TDocRange& part) {
  const TDocRange first = CellRange(doc, part.start.paragraph);
  const TDocRange last = CellRange(doc, part.end.paragraph);
  // The end may lie before or behind the last cell's end mark; both count as the whole cell. With
  // a length of 6, offsets 5 and 6 pass and 4 does not.
  return part.start.offset == 0 && part.start.paragraph == first.start.paragraph &&
         part.end.paragraph == last.end.paragraph &&
         part.end.offset >= doc.Par(last.end.paragraph).length - 1;
}

// ---- Tab --------------------------------------------------------------------------------------

// The first paragraph of the cell that covers a covered cell, as the layout
// recorded it when the paragraph is placed, else found through the formats.
std::int32_t CoveringPar(TDoc& doc, std::int32_t paragraph) {
  const TPar& par = doc.Par(paragraph);
  // The recorded reference is a paragraph number, so it is used only while the paragraph is
  // placed, the number is within the document and it still points into a table. In all other cases
  // the formats are searched.
  if (par.IsPlaced() && par.mergeReference != kNone && par.mergeReference < doc.ParCount() &&
      IsTablePar(doc, par.mergeReference)) {
    return par.mergeReference;
  }
  return CoveringCellPar(doc, paragraph);
}

// Puts the caret into the cell: at its start when it is empty, else with
// its content selected.
void EnterCell(TDoc& doc, std::int32_t paragraph) {
  const TDocRange cell = CellRange(doc, paragraph);
  // Held until the function returns, so the selection and caret steps below run with selection
  // repainting held back.
  const TFlagScope noRepaint(doc, kFlagSelectionRepaintHeld);
  if (IsEmptyCell(doc, cell)) {
    SetCaret(doc, cell.start, kCaretCollapseSelection);
  } else {
    TDocPos end = cell.end;
    // The selection stops one character before the end of the cell's range, so that typing over it
    // leaves the cell's end mark alone.
    end.offset = std::max(0, end.offset - 1);
    doc.Selection.SetRange(cell.start.paragraph, cell.start.offset, end.paragraph, end.offset);
    // The anchor is at the end and the caret at the start, so the start of the selected text is
    // what the caret position shows.
    doc.SelectionAnchor = end;
    SetCaret(doc, cell.start, 0);
    SelectionChanged(doc);
  }
  // A document without a window still gets its caret and selection; only scrolling and painting
  // are skipped.
  if (WindowOf(doc)) {
    ScrollToCaret(doc, kScrollTwoLinesAround);
    Repaint(doc);
  }
}

// The cell Tab reaches from the paragraph's cell, stepping `direction`
// cells (1 or -1) over row ends and into the cells that cover merged ones.
std::int32_t CellAfterTab(TDoc& doc, std::int32_t from, int direction) {
  // Each turn takes one step and ends if the cell reached is not covered. If it is covered, the
  // covering cell is the answer, or the next starting point when that cell is covered itself.
  std::int32_t target = from;
  for (;;) {
    if (direction > 0) {
      TDocRange next = NthCellRange(doc, target, 1);
      // The row end counts as a cell for NthCellRange, so landing on it takes one more step, into
      // the first cell of the next row. TabToNextCell keeps the table's last cell from coming
      // here.
      if (IsRowEnd(doc, next.start.paragraph)) next = NthCellRange(doc, next.start.paragraph, 1);
      target = next.start.paragraph;
    } else {
      // The paragraph before the cell's first one belongs to the previous cell or is the previous
      // row's end, which is stepped over as well. The caller must not start at the table's first
      // cell, where nothing lies before.
      std::int32_t before = CellFirstPar(doc, target) - 1;
      if (IsRowEnd(doc, before)) --before;
      target = CellFirstPar(doc, before);
    }
    if (!IsCoveredPar(doc, target)) return target;
    // The pair of covered and covering cell is kept in the document for TabStart. Without it the
    // next Tab would go on from the covering cell's row and could return to the same place over
    // and over.
    doc.TabCoveredPar = target;
    const std::int32_t covering = CoveringPar(doc, target);
    doc.TabCoveringPar = covering;
    if (!IsCoveredPar(doc, covering)) return covering;
    target = covering;
  }
}

// ---- Rows measured ----------------------------------------------------------------------------

std::int32_t RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which by default takes halves to the even
  // neighbour: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<std::int32_t>(std::nearbyint(value));
}

}  // namespace

// ---- Shared by the table commands ---------------------------------------------------------

// The ranges of a row's cells, the row end left out.
std::vector<TDocRange> RowCells(const TDoc& doc, std::int32_t first, std::int32_t rowEnd) {
  std::vector<TDocRange> cells;
  // Steps from cell to cell by each cell's last paragraph, so a cell of several paragraphs yields
  // one range. The result's index is therefore the cell's index in the row, which the callers rely
  // on.
  for (std::int32_t p = first; p < rowEnd;) {
    cells.push_back(CellRange(doc, p));
    p = cells.back().end.paragraph + 1;
  }
  return cells;
}

bool IsEmptyCell(const TDoc& doc, const TDocRange& cell) {
  // The only character of an empty cell is its end mark, hence a length of 1. A cell with two
  // empty paragraphs does not count as empty.
  return cell.start.paragraph == cell.end.paragraph && doc.Par(cell.start.paragraph).length == 1;
}

// Appends a paragraph holding only its end mark (a cell end or a row end)
// in the formats given.
void AddMarkPar(TInsDelContent& content, const TFontFormat& chars, const TParFormat& format,
                int tag, std::int32_t value) {
  // The order matters: the character format is written before the tag so that it applies to the
  // mark, and EndPiece then closes the paragraph with its paragraph format. The content must
  // already have a piece to write into.
  AddFormatDiff(content.Pieces.back().content, chars, nullptr);
  content.AddTag(tag, value);
  content.EndPiece(&format);
}

void RefuseTooManyColumns() {
  // Only tells the user; the callers have to stop the insertion themselves.
  UserInterface().MessageBox(UiText(kTxtOperationExceedMaximumNumberColumns),
                             TMsgKind::kInformation, kBtnOK);
}

// The position goes into the post actions and not straight to the document's caret, so a later
// step that writes the post actions replaces it. Callers that do more edits therefore call this
// last.
void MoveCaretTo(TDoc& doc, const TDocPos& position) {
  TPostActions& post = doc.PostActions();
  ClearFragment(post.Selection);
  post.Caret = position;
}

// The cell of the format whose right edge is near-equal to the edge.
const TCellFormat* CellAtEdge(const TRowFormat& format, std::int32_t edge, int* index) {
  // Cells of neighbouring rows are paired by their right edge and not by index, since rows may
  // have different numbers of cells. Returns null when no edge matches; `index` is optional and is
  // then left unchanged.
  const auto cells = format.Cells();
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (NearlyEqual(cells[c].rightEdge, edge)) {
      if (index) *index = static_cast<int>(c);
      return &cells[c];
    }
  }
  return nullptr;
}

namespace {

// An edge moved by `by` twips; the rows of a damaged file may hold edges
// whose sum leaves 32 bits.
std::int32_t EdgePlus(std::int32_t edge, std::int64_t by) {
  // The sum is formed in 64 bits and then clamped: 2147483000 + 1440 becomes 2147483647 instead of
  // overflowing. The lower limit is one above the smallest value, so a result can also be negated.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      std::int64_t{edge} + by, std::numeric_limits<std::int32_t>::min() + 1,
      std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Inserts n cells of width w into the row at its boundary x, taking the
// template cell's record and formats; the paragraphs go in before the cell
// that follows (or the row end).
void InsertCellsAt(TDoc& doc, const TTableWalk& table, std::int32_t r, std::int32_t x, int n,
                   std::int32_t w, bool left, TRowFormat& format) {
  // x must lie on a boundary of this row, as the callers check beforehand; -1 would be used as an
  // index further down. The caller's format is only changed in memory here and has to be applied
  // through FormatTableRows.
  const int after = CellAfterBoundary(format, x);
  const int count = format.CellCount();
  // With three cells and x between the first and second, `after` is 1: inserting to the left
  // copies cell 1, to the right cell 0. The limits cover the row's two ends, where one of the
  // neighbours does not exist.
  const int templateCell = left ? std::min(after, count - 1) : std::max(after - 1, 0);
  const std::vector<TDocRange> cells = RowCells(doc, table.First(r), table.End(r));
  const std::int32_t templateLast =
      cells.empty() ? table.First(r) : cells[static_cast<std::size_t>(templateCell)].end.paragraph;
  TInsDelContent content;
  for (int k = 0; k < n; ++k) {
    AddMarkPar(content, CharFormatAtEnd(doc, templateLast), doc.Par(templateLast).format,
               kTagCellEnd, 0);
  }
  // Behind the last cell the paragraphs go in before the row-end mark, so that they still belong
  // to this row.
  const std::int32_t before = after < static_cast<int>(cells.size())
                                  ? cells[static_cast<std::size_t>(after)].start.paragraph
                                  : table.End(r);
  InsertContent(doc, std::move(content), MakePos(before, 0), 0);

  const TCellFormat model = format.cells[static_cast<std::size_t>(templateCell)];
  // Runs from the last cell down so that no record is overwritten before it has been moved. With 3
  // cells, after = 1 and n = 2, cell 2 goes to 4 and cell 1 to 3, which frees 1 and 2. The callers
  // check count + n against kMaxCellsPerRow first.
  for (int c = count - 1; c >= after; --c) {
    TCellFormat moved = format.cells[static_cast<std::size_t>(c)];
    moved.rightEdge = EdgePlus(moved.rightEdge, std::int64_t{n} * w);
    format.cells[static_cast<std::size_t>(c + n)] = moved;
  }
  for (int k = 0; k < n; ++k) {
    TCellFormat cell = model;
    // The template may belong to a vertical merge, but the new cells have no partners in other
    // rows and start unmerged.
    cell.mergeStart = cell.merged = 0;
    // With x = 2000, w = 500 and n = 2 the new right edges are 2500 and 3000; the cells behind
    // were moved by the same 1000 in total.
    cell.rightEdge = EdgePlus(x, std::int64_t{k + 1} * w);
    format.cells[static_cast<std::size_t>(after + k)] = cell;
  }
  format.cellCount = count + n;
}

// ---- Row formats ------------------------------------------------------------------------------

void FormatTableRows(TDoc& document, TRowFormatChange change) {
  // -1 means that no alignment was asked for. This comes before the test for empty rows, so a
  // change that holds only an alignment still takes effect.
  if (change.cellAlignment != -1) {
    AlignCellParagraphs(document, change.cellAlignment, change.tableParagraph);
  }
  // The two lists run in parallel: formats[i] is the complete new format of rows[i], not a
  // difference.
  Check(change.rows.size() == change.formats.size(), "one new format per table row");
  if (change.rows.empty()) return;
  const std::vector<std::int32_t> grid =
      TableColumnGrid(document, change.tableParagraph, nullptr, true);
  // New edges are snapped to the table's present columns before anything is stored, so an edge
  // that comes close to an existing column lines up with it.
  for (TRowFormat& format : change.formats) SnapRowToGrid(format, grid);
  auto record = std::make_unique<TFormatRowsOperation>(document, change);
  // An operation without effect is dropped, so it is never executed and the post selection is not
  // saved for it.
  if (record->Empty()) return;
  TSubOperation::Execute(std::move(record));
  document.SavePostSelection();
  // The repair after a plain format change runs only when this flag asks for it. Callers that
  // change several things hold kFlagTablesNotTidied and call NormalizeTable themselves at the end.
  if (document.Flag(kFlagRowFormatRepairsTable)) NormalizeTable(document, change.tableParagraph);
}

void ApplyRowFormat(TDoc& document, TTableRow& row, std::int32_t paragraph,
                    const TRowFormat& format) {
  // A change of one row goes the same way as one of many, so it gets the same snapping and the
  // same operation. The paragraph only names the table and need not be in the row.
  TRowFormatChange change;
  change.rows = {&row};
  change.formats = {format};
  change.tableParagraph = paragraph;
  FormatTableRows(document, std::move(change));
}

// ---- The repair -------------------------------------------------------------------------------

std::uint8_t NormalizeTable(TDoc& document, std::int32_t paragraph) {
  // Two passes: rows whose cells are all covered are deleted, then each remaining row gets its
  // edges, margins, merges, height and header flag checked against its neighbours. Bit 1 of the
  // result tells the caller that rows went away and paragraph numbers changed; changed formats
  // alone give 0.
  TDoc& doc = document;
  if (doc.Flag(kFlagTablesNotTidied) || !IsTablePar(doc, paragraph)) return 0;
  // The row formats applied below go through FormatTableRows, which may call this function again;
  // with the flag set that inner call returns at once.
  const TFlagScope noNestedRepair(doc, kFlagTablesNotTidied);
  // The deletion service installed at the end of the file allows table edits while this flag is
  // set, which DeleteRange needs to remove cell and row marks.
  const TFlagScope marksDeletable(doc, kFlagCellMarksDeletable);
  std::uint8_t result = 0;
  TTable table = TTable::Of(doc, paragraph);
  const std::int32_t tableFirst = table.cached.range.start.paragraph;
  const std::vector<std::int32_t> grid = TableColumnGrid(doc, tableFirst, &table.cached.rows, true);

  // From the last row up, so that a deletion does not shift the paragraphs of the rows still to be
  // tested. A row without any cells passes the all_of test too and is deleted with them.
  for (std::int32_t r = table.Rows() - 1; r >= 0; --r) {
    const auto cells = table.Row(r).format.Cells();
    const bool allCovered = std::all_of(cells.begin(), cells.end(),
                                        [](const TCellFormat& cell) { return cell.Covered(); });
    if (!allCovered) continue;
    DeleteRange(doc, nullptr, MakePos(table.First(r), 0),
                MakePos(table.End(r), doc.Par(table.End(r)).length), kDeleteNoFormatJoin);
    result |= 1;
  }
  // The deletions may have removed the whole table. If not, the table is read again, because the
  // old row list still names deleted rows and old paragraph numbers.
  if (!InTableRow(doc, tableFirst)) return result;
  table = TTable::Of(doc, tableFirst);

  // Runs from the top because merges and header flags depend on the row above, which has been
  // repaired by the time its successor reads it. The edges and merges of a row are worked out on a
  // copy and applied at the end.
  for (std::int32_t r = 0; r < table.Rows(); ++r) {
    TTableRow& row = table.Row(r);
    TRowFormat format = row.format;
    SnapRowToGrid(format, grid);
    // Cell margins are kept uniform in the table: the first row's values replace those of each
    // other row.
    format.cellMargins = table.Row(0).format.cellMargins;
    const std::vector<TDocRange> ranges = RowCells(doc, table.First(r), table.End(r));
    const TRowFormat* above = r > 0 ? &table.Row(r - 1).format : nullptr;
    const TRowFormat* below = r + 1 < table.Rows() ? &table.Row(r + 1).format : nullptr;
    for (int c = format.CellCount() - 1; c >= 0; --c) {
      TCellFormat& cell = format.cells[static_cast<std::size_t>(c)];
      if (cell.mergeStart) {
        // The group's bottom border is that of its last covered cell.
        const TCellFormat* last = nullptr;
        for (std::int32_t down = r + 1; down < table.Rows(); ++down) {
          const TCellFormat* covered = CellAtEdge(table.Row(down).format, cell.rightEdge);
          // The group ends at the first row that has no covered cell with the same right edge, so
          // covered cells further down belong to another group.
          if (!covered || !covered->Covered()) break;
          last = covered;
        }
        if (last) cell.borders[kBorderBottom] = last->borders[kBorderBottom];
      } else if (cell.merged) {
        const bool empty = c < static_cast<int>(ranges.size()) &&
                           IsEmptyCell(doc, ranges[static_cast<std::size_t>(c)]);
        const TCellFormat* over = above ? CellAtEdge(*above, cell.rightEdge) : nullptr;
        // A cell stays covered only if it is empty and the cell above it is merged as well; it
        // then takes over that cell's borders. A covered cell with text would hide its content, so
        // it becomes the start of a group instead.
        if (empty && over && over->merged) {
          cell.borders = over->borders;
        } else {
          cell.mergeStart = 1;
        }
      }
      // This also looks at cells promoted just above. A covered cell that holds text and has no
      // covered cell below it first becomes a start and then, here, an ordinary unmerged cell.
      if (cell.mergeStart) {
        const TCellFormat* next = below ? CellAtEdge(*below, cell.rightEdge) : nullptr;
        if (!next || !next->Covered()) cell.mergeStart = cell.merged = 0;
      }
    }
    const auto cells = format.Cells();
    const bool allMerged =
        !cells.empty() &&
        std::all_of(cells.begin(), cells.end(), [](const TCellFormat& c) { return c.merged; });
    // A height of 0 is the automatic one. `merged` is set for starts as well as for covered cells,
    // and such rows may have no content of their own to give them height.
    if (format.height == 0 && allMerged) format.height = kMergedRowHeight;
    if (above) {
      // Header rows form one block from the top of the table, so a row below a normal row loses
      // the flag. A row with a covered cell under a header row gains it, since the merged cell
      // would otherwise be half header and half body.
      if (!above->headerRow) {
        format.headerRow = 0;
      } else if (std::any_of(cells.begin(), cells.end(),
                             [](const TCellFormat& c) { return c.Covered(); })) {
        format.headerRow = 1;
      }
    }
    // A row that is already in order causes no operation.
    if (!SameRowRecord(format, row.format)) ApplyRowFormat(doc, row, table.First(r), format);
  }
  return result;
}

// ---- Matching the table above ------------------------------------------------------------

void MatchTableToPrevious(TDoc& document, std::int32_t paragraph) {
  TDoc& doc = document;
  if (!InTableRow(doc, paragraph) || !InTableRow(doc, paragraph - 1)) return;
  const TTable lower = TTable::Of(doc, paragraph);
  // The walk may begin above the given paragraph, since touching rows can count as one table; only
  // the rows from this one down are matched.
  const std::int32_t first = lower.RowOfPar(paragraph);
  const TRowFormat& model = lower.Row(first).format;
  std::vector<TTableRow*> rows;
  for (std::int32_t r = first; r < lower.Rows(); ++r) {
    const TRowFormat& format = lower.Row(r).format;
    // The lower rows must all have exactly the first row's edges. A table with irregular rows is
    // left alone, because one scale would not fit it.
    if (format.CellCount() != model.CellCount() || format.leftEdge != model.leftEdge) return;
    for (int c = 0; c < model.CellCount(); ++c) {
      if (format.cells[static_cast<std::size_t>(c)].rightEdge !=
          model.cells[static_cast<std::size_t>(c)].rightEdge)
        return;
    }
    rows.push_back(&lower.Row(r));
  }
  const TRowFormat& upper = RowOf(doc, paragraph - 1).format;
  const std::int32_t a = upper.RightEnd() - upper.leftEdge;
  const std::int32_t b = model.RightEnd() - model.leftEdge;
  const bool sameCount = upper.CellCount() == model.CellCount();
  // With equal cell counts the edges are taken over whatever the widths. Otherwise the difference
  // must stay below 10 per cent of the upper width: for 9000 and 9500 it is 500 against 900 and
  // passes, for 9000 and 10000 it does not. The test of b also keeps the scaling below from
  // dividing by zero.
  if (!sameCount && (b <= 0 || std::abs(a - b) >= MulDiv(a, kMatchTolerancePercent, 100))) return;
  if (model.CellCount() == 0) return;

  TRowFormatChange change;
  change.tableParagraph = paragraph;
  for (TTableRow* row : rows) {
    TRowFormat format = row->format;
    format.leftEdge = upper.leftEdge;
    const std::int32_t oldLast = row->format.RightEnd();
    for (int c = 0; c < format.CellCount(); ++c) {
      TCellFormat& cell = format.cells[static_cast<std::size_t>(c)];
      if (sameCount) {
        cell.rightEdge = upper.cells[static_cast<std::size_t>(c)].rightEdge;
      } else if (c == format.CellCount() - 1) {
        // The last edge is set directly, so both tables end at exactly the same place without any
        // rounding.
        cell.rightEdge = upper.RightEnd();
      } else {
        // Distances are scaled from the right end. With edges from 0 to 8000 below and 0 to 8400
        // above, an edge at 2000 is 6000 from the end, which becomes 6300, so the new edge is
        // 2100.
        cell.rightEdge =
            upper.RightEnd() - static_cast<std::int32_t>(MulDiv(oldLast - cell.rightEdge, a, b));
      }
    }
    change.rows.push_back(row);
    change.formats.push_back(format);
  }
  FormatTableRows(doc, std::move(change));
}

// ---- Inserting rows and columns ------------------------------------------------------------

void InsertTableRow(TDoc& document) {
  TDoc& doc = document;
  // The request is read from the document, where the caller has to fill it in first. It is copied,
  // so later changes to the pending request do not affect this run.
  const TPendingTableInsert pending = doc.PendingTableInsert;
  if (!InTableRow(doc, pending.tableParagraph)) return;
  const TTable table = TTable::Of(doc, pending.tableParagraph);
  if (pending.kind == 1) {
    const std::int32_t reference = table.IndexOf(pending.referenceRow);
    // The rows are named by pointer and looked up in the table as it is now; a reference row that
    // is not in this table ends the command.
    if (reference < 0) return;
    const std::int32_t next = pending.nextRow ? table.IndexOf(pending.nextRow) : -1;
    // Without a next row the new one goes behind the table's last paragraph, which makes it the
    // last row.
    const TDocPos before = next >= 0 ? MakePos(table.First(next), 0)
                                     : MakePos(table.cached.range.end.paragraph + 1, 0);
    // The merge flags are cleared only for a row added at the end, where no row follows that could
    // continue a group. Between two rows they are kept, so that a merged cell can run through the
    // new row.
    InsertRowLike(doc, table, reference, next < 0, before, nullptr, nullptr);
    return;
  }
  if (pending.kind != 2 || !CanAddTableColumn(doc)) return;
  // A column at x: every row gets a cell there as wide as the narrowest cell
  // that ends at x (that starts there when x is a row's left edge); a row
  // whose cell spans x grows that cell instead.
  const std::int32_t x = pending.columnX;
  std::int32_t w = 0x7FFFFFFF;
  for (std::int32_t r = 0; r < table.Rows(); ++r) {
    const TRowFormat& format = table.Row(r).format;
    const int after = CellAfterBoundary(format, x);
    if (after < 0 || format.CellCount() == 0) continue;
    // The cell that ends at x gives the width; at a row's left edge there is none, so the first
    // cell is used.
    const int cell = after == 0 ? 0 : after - 1;
    w = std::min(w, format.cells[static_cast<std::size_t>(cell)].rightEdge - format.CellLeft(cell));
  }
  // Still at its start value means that no row has a boundary at x, so there is no width to go by
  // and nothing is inserted.
  if (w == 0x7FFFFFFF || w <= 0) return;
  TRowFormatChange change;
  change.tableParagraph = pending.tableParagraph;
  std::int32_t caret = kNone;
  {
    // Until the last row has its new format the rows do not match each other, and a repair in
    // between would treat the unfinished state as damage.
    const TFlagScope noRepair(doc, kFlagTablesNotTidied);
    // The paragraph numbers in `table` were read before the insertions. From the last row up, an
    // insertion only shifts rows that are already done.
    for (std::int32_t r = table.Rows() - 1; r >= 0; --r) {
      TTableRow& row = table.Row(r);
      TRowFormat format = row.format;
      // A row that begins to the right of x is moved as a whole; the 3 twips of slack leave a left
      // edge practically at x to the boundary case below.
      if (format.leftEdge > x + 3) {
        format.leftEdge += w;
        for (TCellFormat& cell : format.Cells()) cell.rightEdge += w;
      } else if (CellAfterBoundary(format, x) >= 0) {
        // At the row's left edge the template is the first cell, elsewhere the cell that ends at
        // x, the same choice as for the width.
        InsertCellsAt(doc, table, r, x, 1, w, CellAfterBoundary(format, x) == 0, format);
        // The first row is handled last, so the caret position its insertion leaves behind is not
        // shifted by further insertions.
        if (r == 0) caret = doc.PostActions().Caret.paragraph;
      } else {
        // For a row with edges 1000, 3000 and 4000, x = 2000 and w = 500 give 1000, 3500 and 4500:
        // the spanning cell grows and those behind it move. A row that ends before x stays as it
        // is.
        for (TCellFormat& cell : format.Cells()) {
          if (cell.rightEdge > x) cell.rightEdge += w;
        }
      }
      // Put in front, because the loop runs upwards; the lists end up in the table's order from
      // top to bottom.
      change.rows.insert(change.rows.begin(), &row);
      change.formats.insert(change.formats.begin(), format);
    }
    FormatTableRows(doc, std::move(change));
  }
  NormalizeTable(doc, pending.tableParagraph);
  // Comes after the repair, whose own operations may write the post actions too.
  if (caret != kNone) MoveCaretTo(doc, MakePos(caret, 0));
}

void AppendTableRows(TDoc& doc, std::int32_t tableFirst, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) {
    // Read again on each pass, since the row added last is now the table's last row and serves as
    // the model for the next. A null next row makes InsertTableRow append at the end.
    const TTableWalk table = TTableWalk::Of(doc, tableFirst);
    TPendingTableInsert& pending = doc.PendingTableInsert;
    pending.kind = 1;
    pending.tableParagraph = tableFirst;
    pending.referenceRow = &table.Row(table.Rows() - 1);
    pending.nextRow = nullptr;
    InsertTableRow(doc);
  }
}

std::uint8_t InsertTableRows(TDoc& document, bool above) {
  TDoc& doc = document;
  const std::vector<TTableRow*> selected = RowsOfSelection(doc);
  const std::int32_t at = IsFragmentEmpty(&doc.Selection) ? doc.Caret.paragraph
                                                          : doc.Selection.Range(0).start.paragraph;
  if (selected.empty() || !InTableRow(doc, at)) return 0;
  const TTable table = TTable::Of(doc, at);
  std::vector<std::int32_t> indices;
  for (const TTableRow* row : selected) {
    const std::int32_t index = table.IndexOf(row);
    // Selected rows that belong to another table are dropped; only the table at the selection's
    // start, or at the caret, is changed.
    if (index >= 0) indices.push_back(index);
  }
  std::sort(indices.begin(), indices.end());
  {
    const TFlagScope noRepair(doc, kFlagTablesNotTidied);
    // Runs of consecutive rows, the last run first, so that the rows above
    // keep their paragraphs while rows go in below them.
    for (std::size_t end = indices.size(); end > 0;) {
      // For selected rows 1, 2 and 5 the first run is row 5 and the second is rows 1 and 2.
      std::size_t begin = end - 1;
      while (begin > 0 && indices[begin - 1] + 1 == indices[begin]) --begin;
      const std::int32_t first = indices[begin];
      const std::int32_t last = indices[end - 1];
      const auto n = static_cast<std::int32_t>(end - begin);
      // As many rows are added as the run has, so three selected rows give three new ones. Each is
      // modelled on the run's first row when inserting above and on its last row when inserting
      // below.
      for (std::int32_t k = 0; k < n; ++k) {
        TPendingTableInsert& pending = doc.PendingTableInsert;
        pending.kind = 1;
        pending.tableParagraph = table.cached.range.start.paragraph;
        pending.referenceRow = &table.Row(above ? first : last);
        // The neighbours are given as row records, which InsertTableRow looks up afresh, so the
        // indices taken before the first insertion remain usable here.
        pending.nextRow =
            above ? &table.Row(first) : (last + 1 < table.Rows() ? &table.Row(last + 1) : nullptr);
        InsertTableRow(doc);
      }
      end = begin;
    }
  }
  // One repair after all runs, outside the scope that held it back; its result tells whether rows
  // were deleted.
  return NormalizeTable(doc, table.cached.range.start.paragraph);
}

bool CanAddTableColumn(TDoc& document) {
  // The table comes from the pending insert, so that must be filled in before the call.
  const TPendingTableInsert& pending = document.PendingTableInsert;
  if (!InTableRow(document, pending.tableParagraph)) return false;
  const TTable table = TTable::Of(document, pending.tableParagraph);
  for (std::int32_t r = 0; r < table.Rows(); ++r) {
    // One full row refuses the column for the whole table, even if that row would only have had a
    // cell widened.
    if (table.Row(r).format.CellCount() >= kMaxCellsPerRow) {
      RefuseTooManyColumns();
      return false;
    }
  }
  return true;
}

void PlaceTableEdges(TDoc& document, std::int32_t paragraph) {
  if (!InTableRow(document, paragraph)) return;
  // Works on the row records themselves and not through FormatTableRows. The width of the text on
  // the paragraph's page is the measure for widths that depend on it.
  std::vector<TTableRow*> rows = TableOfPar(document, paragraph).rows;
  ResolveTableColumnWidths(rows, TextWidthOf(PageSetupOfPar(document, paragraph)), true);
}

bool InsertTableColumns(TDoc& document, bool left, const TCompoundFragment* fragment, bool test) {
  TDoc& doc = document;
  // The edges have to be resolved first, since the insertion position and widths below are read
  // from them. This also happens when `test` is set.
  if (HasSelection(doc) || InTableRow(doc, doc.Caret.paragraph)) {
    PlaceTableEdges(
        doc, HasSelection(doc) ? doc.Selection.Range(0).start.paragraph : doc.Caret.paragraph);
  }
  std::vector<TDocRange> parts;
  // The cells come from the given fragment, else from the selection cut into rows, else from the
  // caret's cell, which also stands in when the first part is empty.
  if (fragment) {
    parts.assign(fragment->Ranges().begin(), fragment->Ranges().end());
  } else if (HasSelection(doc)) {
    const TCompoundFragment cut = SplitFragmentByRows(doc, doc.Selection);
    parts.assign(cut.Ranges().begin(), cut.Ranges().end());
  }
  if (parts.empty() || IsRangeEmpty(parts.front())) {
    if (!InTableRow(doc, doc.Caret.paragraph)) return false;
    parts = {CellRange(doc, doc.Caret.paragraph)};
  }
  const std::int32_t at = parts.front().start.paragraph;
  if (!InTableRow(doc, at)) return false;
  const TTable table = TTable::Of(doc, at);
  const TRowFormat& firstRow = RowOf(doc, at).format;

  // Where and how many: the cells the first part covers, or one column at
  // the row's end when only the row end is selected.
  const bool rowEndOnly = IsRowEnd(doc, at);
  int n = 1;
  std::int32_t x = firstRow.RightEnd();
  if (!rowEndOnly) {
    auto [from, to] = CellsOfPart(doc, parts.front());
    // A part may reach the row end, which has no cell record, so both indices are limited to the
    // row's last cell.
    to = std::min(to, firstRow.CellCount() - 1);
    from = std::min(from, to);
    const bool onBounds = std::all_of(parts.begin(), parts.end(), [&](const TDocRange& part) {
      return InSameTable(doc, at, part.start.paragraph) && PartOnCellBounds(doc, part);
    });
    // Several columns are inserted only when all parts cover whole cells of this one table: cells
    // 1 to 3 give n = 3. A selection of some text within a cell gives one column.
    if (onBounds) n = std::max(1, to - from + 1);
    x = left ? firstRow.CellLeft(from) : firstRow.cells[static_cast<std::size_t>(to)].rightEdge;
  }

  // The width: the narrowest cell on the insertion side of x.
  std::int32_t w = 0x7FFFFFFF;
  for (std::int32_t r = 0; r < table.Rows(); ++r) {
    const TRowFormat& format = table.Row(r).format;
    const int after = CellAfterBoundary(format, x);
    if (after < 0) continue;
    // On the left side the cell behind x is measured, on the right side the one before it; a row
    // that has no cell on that side is skipped.
    const int cell = left ? after : after - 1;
    if (cell < 0 || cell >= format.CellCount()) continue;
    w = std::min(w, format.cells[static_cast<std::size_t>(cell)].rightEdge - format.CellLeft(cell));
  }
  // No row had a cell to measure, so the width is that of the first row's last cell, or 1440 when
  // the row has no cells.
  if (w == 0x7FFFFFFF) {
    w = firstRow.CellCount() > 0 ? firstRow.RightEnd() - firstRow.CellLeft(firstRow.CellCount() - 1)
                                 : 1440;
  }

  for (std::int32_t r = 0; r < table.Rows(); ++r) {
    const TRowFormat& format = table.Row(r).format;
    // Only rows that will receive cells are tested: all of them at the row end, otherwise those
    // with a boundary at x. The check covers the whole table before the first insertion, so a
    // refusal leaves no half-done column.
    if ((rowEndOnly || CellAfterBoundary(format, x) >= 0) &&
        format.CellCount() > kMaxCellsPerRow - n) {
      if (!test) RefuseTooManyColumns();
      return false;
    }
  }
  if (test) return true;

  TRowFormatChange change;
  change.tableParagraph = table.cached.range.start.paragraph;
  std::int32_t caret = kNone;
  {
    const TFlagScope noRepair(doc, kFlagTablesNotTidied);
    for (std::int32_t r = table.Rows() - 1; r >= 0; --r) {
      TTableRow& row = table.Row(r);
      TRowFormat format = row.format;
      // At the row end each row uses its own right end, so rows of different lengths all get the
      // new cells. Elsewhere a row without a boundary at x is left as it is, unlike in
      // InsertTableRow, which widens the spanning cell.
      const std::int32_t rowX = rowEndOnly ? format.RightEnd() : x;
      if (CellAfterBoundary(format, rowX) < 0) continue;
      InsertCellsAt(doc, table, r, rowX, n, w, left, format);
      if (r == 0) caret = doc.PostActions().Caret.paragraph;
      change.rows.insert(change.rows.begin(), &row);
      change.formats.insert(change.formats.begin(), format);
    }
    FormatTableRows(doc, std::move(change));
  }
  NormalizeTable(doc, table.cached.range.start.paragraph);
  if (caret != kNone) MoveCaretTo(doc, MakePos(caret - 1, 0));
  return true;
}

// ---- Distributing ---------------------------------------------------------------------------

void DistributeRowsEvenly(TDoc& document) {
  TDoc& doc = document;
  const std::int32_t at = doc.Caret.paragraph;
  if (!InTableRow(doc, at)) return;
  const TTable table = TTable::Of(doc, at);
  // With a selection only its rows are evened out, otherwise the whole table.
  std::vector<TTableRow*> rows = HasSelection(doc) ? RowsOfSelection(doc) : table.cached.rows;
  if (rows.empty()) return;
  TTableBox* part = TableBoxOfPar(doc, table.cached.range.start.paragraph);
  // A box the layout has not brought up to date since the table changed
  // cannot measure it.
  if (!part || part->FirstPar != table.cached.range.start.paragraph) return;
  std::vector<TRowMeasure> measures;
  for (TTableRow* row : rows) measures.push_back({row, 0, 0, 0});
  MeasureTableRows(*part, measures);
  double sum = 0;
  std::int32_t content = 0;
  for (const TRowMeasure& m : measures) {
    // A row with no measured part has no height to add, and dividing by its part count would fail.
    if (m.parts == 0) continue;
    // A row laid out in several parts counts with its average per part, so one that is split
    // between pages does not pull the common height up.
    sum += static_cast<double>(m.height) / m.parts;
    content = std::max(content, static_cast<std::int32_t>(MulDiv(m.contentHeight, 1, m.parts)));
  }
  // The common height is the mean, but at least the largest content height. Rows of 300, 500 and
  // 700 give 500; if one row's content needs 620, all get 620.
  const std::int32_t height =
      std::max(RoundHalfEven(sum / static_cast<double>(rows.size())), content);
  TRowFormatChange change;
  change.tableParagraph = table.cached.range.start.paragraph;
  for (TTableRow* row : rows) {
    TRowFormat format = row->format;
    // The sign of a height is a setting of its own and is kept: with a common height of 500, -400
    // becomes -500, while 300 and 0 become 500.
    format.height = format.height < 0 ? -height : height;
    change.rows.push_back(row);
    change.formats.push_back(format);
  }
  FormatTableRows(doc, std::move(change));
}

std::uint8_t DistributeColumnsEvenly(TDoc& document) {
  TDoc& doc = document;
  const std::int32_t at = doc.Caret.paragraph;
  if (!InTableRow(doc, at)) return 0;
  const TTable table = TTable::Of(doc, at);
  TRowFormatChange change;
  change.tableParagraph = table.cached.range.start.paragraph;
  // Each edge is worked out from the whole width and not by adding up a rounded column width, so
  // errors do not build up and the last edge stays where it was. From 200 to 3200 over three cells
  // the edges are 1200, 2200 and 3200.
  auto spread = [](TRowFormat& format, int from, int to) {
    const std::int32_t left = format.CellLeft(from);
    const std::int32_t right = format.cells[static_cast<std::size_t>(to)].rightEdge;
    const int m = to - from + 1;
    for (int k = 0; k < m; ++k) {
      format.cells[static_cast<std::size_t>(from + k)].rightEdge =
          left + static_cast<std::int32_t>(MulDiv(right - left, k + 1, m));
    }
  };
  if (HasSelection(doc)) {
    const TCompoundFragment block = SelectedColumnBlock(doc, table.cached.range);
    // A selection that is not a block of whole cells changes nothing, rather than falling back to
    // the whole table.
    if (IsFragmentEmpty(&block)) return 0;
    for (const TDocRange& part : block.Ranges()) {
      TTableRow& row = RowOf(doc, part.start.paragraph);
      const auto [from, to] = CellsOfPart(doc, part);
      TRowFormat format = row.format;
      // Parts that reach beyond the last cell record, such as onto the row end, are left out.
      if (to < from || to >= format.CellCount()) continue;
      spread(format, from, to);
      change.rows.push_back(&row);
      change.formats.push_back(format);
    }
  } else {
    for (TTableRow* row : table.cached.rows) {
      TRowFormat format = row->format;
      if (format.CellCount() == 0) continue;
      // Without a selection each row is spread over its own cells, so rows with different cell
      // counts get different column edges.
      spread(format, 0, format.CellCount() - 1);
      change.rows.push_back(row);
      change.formats.push_back(format);
    }
  }
  FormatTableRows(doc, std::move(change));
  return NormalizeTable(doc, table.cached.range.start.paragraph);
}

// ---- Selections in tables ---------------------------------------------------------------------

TCompoundFragment SplitFragmentByRows(TDoc& document, const TCompoundFragment& fragment) {
  // Each range is cut from its end backwards: the part in the last row is split off, the end moves
  // to the row above, and so on up to the row where the range starts. A range from the middle of
  // row 1 to the middle of row 3 gives three parts, with row 2 complete.
  TDoc& doc = document;
  TCompoundFragment result;
  result.SetCount(0);
  for (TDocRange range : fragment.Ranges()) {
    // A range with either end outside a table row is dropped as a whole.
    if (!InTableRow(doc, range.start.paragraph) || !InTableRow(doc, range.end.paragraph)) continue;
    while (RowFirstPar(doc, range.end.paragraph) > range.start.paragraph) {
      const std::int32_t rowFirst = RowFirstPar(doc, range.end.paragraph);
      const std::int32_t rowEnd = RowLastPar(doc, range.end.paragraph);
      TDocRange part{MakePos(rowFirst, 0), range.end};
      // The row-end paragraph is no cell, so a part that ends on it is cut back to the last cell.
      // If the row holds nothing but its row end, the part collapses to its start.
      if (part.end.paragraph == rowEnd) {
        part.end = rowEnd > rowFirst ? MakePos(rowEnd - 1, doc.Par(rowEnd - 1).length) : part.start;
      }
      result.Insert(result.Count(), part);
      range.end = MakePos(rowFirst - 1, doc.Par(rowFirst - 1).length);
      // Between two tables the range passes paragraphs of no row.
      while (range.end.paragraph > range.start.paragraph && !InTableRow(doc, range.end.paragraph))
        range.end = MakePos(range.end.paragraph - 1, doc.Par(range.end.paragraph - 1).length);
    }
    // What remains lies in the starting row. It is cut back from the row end in the same way, but
    // a range that starts on the row end has no cell before it and becomes an empty range there.
    const std::int32_t rowEnd = RowLastPar(doc, range.start.paragraph);
    if (range.end.paragraph == rowEnd && range.start.paragraph != rowEnd) {
      range.end = MakePos(rowEnd - 1, doc.Par(rowEnd - 1).length);
    } else if (range.start.paragraph == rowEnd) {
      range.end = range.start;
    }
    result.Insert(result.Count(), range);
  }
  // The parts were added from the bottom up; the callers need them in document order, as
  // SelectedColumnBlock compares each with the one before.
  result.Normalize();
  return result;
}

TCompoundFragment SelectedColumnBlock(TDoc& document, const TDocRange& table) {
  TDoc& doc = document;
  TCompoundFragment empty;
  ClearFragment(empty);
  // The block must pass every test below; an empty fragment is the answer for any selection that
  // does not.
  if (!HasSelection(doc)) return empty;
  TCompoundFragment parts = SplitFragmentByRows(doc, doc.Selection);
  if (IsFragmentEmpty(&parts)) return empty;
  std::vector<TDocRange> block;
  for (const TDocRange& part : parts.Ranges()) {
    // One part outside the given table rejects the whole selection; it is not trimmed to the
    // table.
    if (part.start.paragraph < table.start.paragraph || part.end.paragraph > table.end.paragraph)
      return empty;
    if (!PartOnCellBounds(doc, part)) return empty;
    block.push_back(part);
  }
  // Parts in consecutive rows of one cell each are no block.
  const bool wide = std::any_of(block.begin(), block.end(), [&](const TDocRange& part) {
    const auto [from, to] = CellsOfPart(doc, part);
    return to > from;
  });
  if (!wide) return empty;
  // Each part must lie in the row directly after that of the part before. Two parts in the same
  // row fail this as well, and so does a gap of one row.
  for (std::size_t k = 1; k < block.size(); ++k) {
    if (RowFirstPar(doc, block[k].start.paragraph) !=
        RowLastPar(doc, block[k - 1].start.paragraph) + 1)
      return empty;
  }
  TCompoundFragment result;
  result.SetCount(0);
  for (const TDocRange& part : block) result.Insert(result.Count(), part);
  result.Normalize();
  return result;
}

// ---- Tab ----------------------------------------------------------------------------------------

namespace {

// The cell Tab starts from: the paragraph's, or, when Tab last moved into
// this cell out of a cell that it covers, that covered cell, so that the
// walk goes on in the row it came from.
std::int32_t TabStart(TDoc& doc, std::int32_t paragraph) {
  const std::int32_t cell = CellFirstPar(doc, paragraph);
  // The remembered pair only counts if the caret is in the covering cell now and the covered
  // paragraph is still in a table; otherwise the walk starts from the caret's own cell.
  if (cell != doc.TabCoveringPar || !InTableRow(doc, doc.TabCoveredPar)) return cell;
  return CellFirstPar(doc, doc.TabCoveredPar);
}

}  // namespace

void TabToNextCell(TDoc& document, std::int32_t paragraph) {
  TDoc& doc = document;
  if (!InTableRow(doc, paragraph)) return;
  // All that follows uses this cell and not the caret's. When a merged cell covers the last cell
  // of the last row, Tab thus still recognises the table's end.
  const std::int32_t from = TabStart(doc, paragraph);
  const TTable table = TTable::Of(doc, from);
  const std::int32_t last = table.Rows() - 1;
  // In the last row means behind the row end of the row before it; a table of one row has none, so
  // the paragraph before the table takes its place.
  const bool inLastRow = from > (last > 0 ? table.End(last - 1) : table.First(0) - 1);
  const bool lastCell = inLastRow && CellLastPar(doc, from) + 1 == table.End(last);
  if (lastCell) {
    // Both formats are copies, since the insertion changes the document's paragraphs. All cells of
    // the new row take the paragraph format of the caret's cell, not each that of the cell above
    // it.
    const TParFormat cellFormat = doc.Par(CellFirstPar(doc, paragraph)).format;
    const TParFormat rowEndFormat = TableParagraphFormat();
    InsertRowLike(doc, table, last, true, MakePos(table.cached.range.end.paragraph + 1, 0),
                  &cellFormat, &rowEndFormat);
    return;
  }
  const std::int32_t target = CellAfterTab(doc, from, 1);
  // The target row has to be laid out before EnterCell scrolls to it.
  PaginateThroughPar(doc, RowLastPar(doc, target));
  EnterCell(doc, target);
}

void TabToPrevCell(TDoc& document, std::int32_t paragraph) {
  TDoc& doc = document;
  if (!InTableRow(doc, paragraph)) return;
  const std::int32_t from = TabStart(doc, paragraph);
  // Nothing lies before the table's first cell. This check also gives CellAfterTab the previous
  // paragraph within the table that it needs.
  if (from == TableFirstPar(doc, from)) return;
  EnterCell(doc, CellAfterTab(doc, from, -1));
}

// ---- Command workers ----------------------------------------------------------------------------

namespace {

std::uint32_t NextCellWorker(TDoc& document, const TCommandArgs&) {
  TabToNextCell(document, document.Caret.paragraph);
  return 0;
}

// 63: the change = data (TRowFormatChange*, taken over).
std::uint32_t FormatTableRowsWorker(TDoc& document, const TCommandArgs& args) {
  auto* change = static_cast<TRowFormatChange*>(args.data);
  Check(change != nullptr, "row-format command without its change");
  // The change is moved out of the caller's object, which keeps its ownership but must not be used
  // again for its former content.
  FormatTableRows(document, std::move(*change));
  return 0;
}

std::uint32_t DistributeRowsWorker(TDoc& document, const TCommandArgs&) {
  DistributeRowsEvenly(document);
  return 0;
}

std::uint32_t DistributeColumnsWorker(TDoc& document, const TCommandArgs&) {
  DistributeColumnsEvenly(document);
  return 0;
}

// Serves rows as well as columns: the kind stored in the document's pending insert decides which.
std::uint32_t InsertTableRowWorker(TDoc& document, const TCommandArgs&) {
  InsertTableRow(document);
  return 0;
}

// The repair result is dropped here; callers that need to know about deleted rows call
// InsertTableRows directly.
std::uint32_t InsertRowsAboveWorker(TDoc& document, const TCommandArgs&) {
  InsertTableRows(document, true);
  return 0;
}

std::uint32_t InsertRowsBelowWorker(TDoc& document, const TCommandArgs&) {
  InsertTableRows(document, false);
  return 0;
}

// Not a test run, so the table is changed, and too many columns bring up the message.
std::uint32_t InsertColumnsLeftWorker(TDoc& document, const TCommandArgs&) {
  InsertTableColumns(document, true, nullptr, false);
  return 0;
}

std::uint32_t InsertColumnsRightWorker(TDoc& document, const TCommandArgs&) {
  InsertTableColumns(document, false, nullptr, false);
  return 0;
}

// 76: the first paragraph of the lower table = data.
std::uint32_t MatchTableWorker(TDoc& document, const TCommandArgs& args) {
  MatchTableToPrevious(document, static_cast<std::int32_t>(DataValue(args)));
  return 0;
}

}  // namespace

// Has to run before the table commands are used. Besides the workers it hands the repair and the
// row formatting to the deletion and formatting code as callbacks, so that those call back into
// this file.
void InstallTableWorkers() {
  SetCommandWorker(dcTabToNextCell, NextCellWorker);
  SetCommandWorker(dcFormatTableRows, FormatTableRowsWorker);
  SetCommandWorker(dcDistributeRows, DistributeRowsWorker);
  SetCommandWorker(dcDistributeColumns, DistributeColumnsWorker);
  SetCommandWorker(dcInsertTableRow, InsertTableRowWorker);
  SetCommandWorker(dcInsertRowsAbove, InsertRowsAboveWorker);
  SetCommandWorker(dcInsertRowsBelow, InsertRowsBelowWorker);
  SetCommandWorker(dcInsertColumnsLeft, InsertColumnsLeftWorker);
  SetCommandWorker(dcInsertColumnsRight, InsertColumnsRightWorker);
  SetCommandWorker(dcMatchTableToPrevious, MatchTableWorker);

  // The present services are read, two entries replaced and the set stored again, so the entries
  // other modules have put in stay in place.
  TInsertDeleteServices deleting = InsertDeleteServices();
  deleting.normalizeTable = [](TDoc& document, std::int32_t paragraph) {
    NormalizeTable(document, paragraph);
  };
  // NormalizeTable sets this flag around its own deletion of covered rows; this is how the
  // deletion code learns that it may remove cell marks.
  deleting.tableEditingAllowed = [](TDoc& document) {
    return document.Flag(kFlagCellMarksDeletable);
  };
  SetInsertDeleteServices(std::move(deleting));

  TFormattingServices formatting = FormattingServices();
  formatting.formatTableRows = [](TDoc& document, std::vector<TTableRowChange> rows) {
    // Returns before a change is built, so an empty list causes no work at all.
    if (rows.empty()) return;
    TRowFormatChange change;
    for (TTableRowChange& row : rows) {
      change.rows.push_back(row.row);
      change.formats.push_back(row.format);
    }
    // The caret's paragraph names the table whose column grid the new edges are snapped to, so the
    // rows passed in are expected to belong to the caret's table.
    change.tableParagraph = document.Caret.paragraph;
    FormatTableRows(document, std::move(change));
  };
  SetFormattingServices(std::move(formatting));
}

}  // namespace qm
