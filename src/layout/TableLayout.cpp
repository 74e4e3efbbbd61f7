// The table branch of box filling: one table part laid out row by row under
// keyed checkpoints (the part, each row, and runs of rows that keep with the
// next), continuing from the table's part on the previous page, with
// vertically merged cells, row heights, header rows repeated at the top of
// continued parts, rows that may not split, shared border widths and the
// horizontal alignment of the part.
#include "layout/TableLayout.h"

#include <algorithm>
#include <cstdlib>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Twips.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "layout/BoxFiller.h"
#include "layout/Boxes.h"
#include "layout/FillCheckpoints.h"
#include "layout/LineGeometry.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// Room left of a row-end mark, beyond half the row's right border.
constexpr std::int32_t kRowEndGap = 20;
// A row-end box is this much wider than its mark (per cent).
constexpr std::int32_t kRowEndWidthPercent = 110;
// Header rows repeat only while they take less than this share of a page.
constexpr std::int32_t kMaxHeaderShareOfPage = 2;

bool PageLayout(const TDoc& doc) { return doc.ViewMode == 0; }

// An undefined style and an explicit "no border" take no room on either kind of edge. Style 0
// takes none on a vertical edge, but on a horizontal edge its width still counts.
bool StyleDrawsNothing(const TBorder& border, bool vertical) {
  if (border.style == kUndefined || border.style == kNoBorder) return true;
  return vertical && border.style == 0;
}

// A negative width is treated as 0, since the maxima taken over neighbouring borders expect widths
// of at least 0.
std::int32_t EffectiveWidth(const TBorder& border, bool vertical) {
  return StyleDrawsNothing(border, vertical) ? 0 : std::max(0, border.width);
}

// The cell's borders as the layout resolved them; zeros before it did.
const std::array<TBorderWidths, 4>& WidthsOf(const TCellBox& cell) {
  // The empty array is static so that a reference to it can be returned. The index is tested as
  // well because layout.cells has its entries only after ResolveTableBorders has run for the row.
  static const std::array<TBorderWidths, 4> kNone{};
  if (!cell.CellRow || cell.CellIndex < 0) return kNone;
  const auto& cells = cell.CellRow->layout.cells;
  const auto index = static_cast<std::size_t>(cell.CellIndex);
  return index < cells.size() ? cells[index] : kNone;
}

// The rows of the cell box: the one it was made for and, for the first cell
// of a vertical merge, the last one the merge covers.
std::int32_t FirstRowOf(const TCellBox& cell) { return cell.CellRow ? cell.CellRow->rowNumber : 0; }
std::int32_t LastRowOf(const TCellBox& cell) {
  // A cell that starts no merge ends in its own row; the maximum also holds if MergeLastRow lies
  // above that row.
  return std::max(FirstRowOf(cell), cell.MergeLastRow);
}

// Leaves out the row-end boxes and the hidden boxes of covered cells, which take part in neither
// the heights nor the extent of a part.
bool IsOrdinaryCell(const TBox& box) {
  return box.Kind == kCellBox && !box.Has(kBoxRowEnd | kBoxMerged);
}

// The line that ends the cell's text: the last line of its last paragraph.
bool EndsCellText(const TCellBox& cell, const TLine& line) {
  // Both tests are needed: a last line of an earlier paragraph in the cell leaves text over, and
  // so does any line but the last of the final paragraph.
  const TPar& par = *line.paragraph;
  return par.Index() == cell.CellRange.end.paragraph && line.index == par.LineCount() - 1;
}

// ---- Finding parts ----------------------------------------------------------------------

TTableBox* FindPartIn(TBox& box, std::int32_t firstPar, const TTableBox* except, bool start) {
  // Children are walked backwards so that the latest part is met first if a page holds more than
  // one.
  for (auto it = box.Children.rbegin(); it != box.Children.rend(); ++it) {
    TBox* child = *it;
    if (child->Has(kBoxLineBox)) continue;
    if (child->Kind == kTableBox) {
      auto* table = static_cast<TTableBox*>(child);
      if (table != except && table->FirstPar == firstPar && (!start || table->Has(kBoxTableStart)))
        return table;
      // The search does not go down into table boxes, so a part standing inside another table is
      // not found from here.
      continue;
    }
    if (TTableBox* found = FindPartIn(*child, firstPar, except, start)) return found;
  }
  return nullptr;
}

// The most recent part of the table (its first part with `start`), other
// than `except`, from the last page back.
TTableBox* FindPart(TDoc& doc, std::int32_t firstPar, const TTableBox* except, bool start) {
  const auto& pages = Pages(doc);
  for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
    if (TTableBox* found = FindPartIn(**page, firstPar, except, start)) return found;
  }
  return nullptr;
}

// The cells of a part that stand in its last row (those of vertical merges
// reaching into it included), and that row's ordinal.
std::vector<TCellBox*> CollectLastRowCells(TTableBox& part, std::int32_t& lastRow) {
  // The row-end boxes tell how far the part got. MakeRowEnd adds one before the cells are filled,
  // so a row that broke off at the end of the page is found too; −1 means the part has no row-end
  // box.
  lastRow = -1;
  for (TBox* child : part.Children) {
    if (child->Kind == kCellBox && child->Has(kBoxRowEnd)) {
      lastRow = std::max(lastRow, FirstRowOf(*static_cast<TCellBox*>(child)));
    }
  }
  std::vector<TCellBox*> cells;
  for (TBox* child : part.Children) {
    if (!IsOrdinaryCell(*child)) continue;
    auto* cell = static_cast<TCellBox*>(child);
    // A merge over rows 1 to 3 stands in last row 2, because 1 <= 2 <= 3, and is collected
    // although its own row is 1.
    if (FirstRowOf(*cell) <= lastRow && lastRow <= LastRowOf(*cell)) cells.push_back(cell);
  }
  return cells;
}

// Marks the cells whose text ends in their box complete; true when all the
// cells looked at are. With `allowMerged`, merges going on below `row` are
// left out.
bool CellsComplete(const std::vector<TCellBox*>& cells, std::int32_t row, bool allowMerged) {
  bool all = true;
  for (TCellBox* cell : cells) {
    // With a merge over rows 1 to 3 and row 2 asked about, the merged cell may still have text
    // left without making row 2 incomplete.
    if (allowMerged && LastRowOf(*cell) > row) continue;
    const TLine* last = cell->LastLine(kNoStories);
    // A box without lines counts as complete: FillCell leaves one behind when an earlier part
    // already holds the end of the cell's text.
    if (!last || EndsCellText(*cell, *last)) {
      cell->Flags |= kBoxCellComplete;
    } else {
      all = false;
    }
  }
  return all;
}

// ---- Border widths ------------------------------------------------------------------------

bool RowBordersStale(const TTableRow& row, const TTableRow* previous, const TTableRow* next,
                     std::int32_t width) {
  // The stored widths hold only for the neighbours, table width and number of cells they were
  // computed with. A row inserted or removed next to this one changes a neighbour pointer and so
  // makes it stale.
  return row.layout.previous != previous || row.layout.next != next ||
         row.layout.bordersWidth != width || row.format.changed ||
         row.layout.cells.size() != static_cast<std::size_t>(row.format.CellCount());
}

// Effective widths of every cell border, and the widths each edge takes:
// the widest border meeting on a vertical edge of a row, the widest bottom
// or top meeting on the edge between two rows.
void ResolveTableBorders(std::int32_t width, const std::vector<TTableRow*>& rows) {
  bool stale = false;
  for (std::size_t r = 0; r < rows.size() && !stale; ++r) {
    // One stale row is enough to resolve the whole table, as a changed border also changes the
    // shared widths of the rows it meets and merges reach over several rows.
    stale = RowBordersStale(*rows[r], r > 0 ? rows[r - 1] : nullptr,
                            r + 1 < rows.size() ? rows[r + 1] : nullptr, width);
  }
  if (!stale) return;
  // Column widths come first, because the merge search below pairs cells of different rows by
  // their right edges.
  ResolveTableColumnWidths(rows, width, false);

  for (std::size_t r = 0; r < rows.size(); ++r) {
    TTableRow& row = *rows[r];
    const auto cells = row.format.Cells();
    // Starting from empty entries also drops the pixel widths, so UpdateCellBorderPixels has to
    // run again for a cell after its table was resolved.
    row.layout.cells.assign(cells.size(), {});
    for (std::size_t c = 0; c < cells.size(); ++c) {
      for (int side = 0; side < 4; ++side) {
        const bool vertical = side == kBorderLeft || side == kBorderRight;
        row.layout.cells[c][static_cast<std::size_t>(side)].effective =
            EffectiveWidth(cells[c].borders[static_cast<std::size_t>(side)], vertical);
      }
    }
    // A merged group shows its first cell's top and bottom at its ends only.
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (!cells[c].Covered()) continue;
      auto& own = row.layout.cells[c];
      // The top edge of a covered cell lies inside the merged group and takes no width there.
      own[kBorderTop].effective = 0;
      const bool lastCovered = [&] {
        // The group ends here if this is the table's last row, if the cell below at the same right
        // edge is not covered, or if no cell below has that edge.
        if (r + 1 >= rows.size()) return true;
        for (const TCellFormat& below : rows[r + 1]->format.Cells()) {
          if (NearlyEqual(below.rightEdge, cells[c].rightEdge)) return !below.Covered();
        }
        return true;
      }();
      own[kBorderBottom].effective = 0;
      if (!lastCovered) continue;
      // Climbs to the cell that starts the merge and takes over its bottom border. If row 2 starts
      // the merge and rows 3 and 4 are covered, row 3 gets bottom 0 and row 4 gets the bottom
      // width of row 2. The climb stops without a result at a row that has no cell at this edge.
      for (std::size_t up = r; up-- > 0;) {
        const auto upper = rows[up]->format.Cells();
        const auto at = std::find_if(upper.begin(), upper.end(), [&](const TCellFormat& cell) {
          return NearlyEqual(cell.rightEdge, cells[c].rightEdge);
        });
        if (at == upper.end()) break;
        if (at->mergeStart) {
          own[kBorderBottom].effective = EffectiveWidth(at->borders[kBorderBottom], false);
          break;
        }
      }
    }
    // Vertical edges: neighbours meeting on one edge share its width.
    for (std::size_t c = 0; c < cells.size(); ++c) {
      auto& own = row.layout.cells[c];
      std::int32_t left = own[kBorderLeft].effective;
      // A right border of 10 meeting a left border of 30 gives 30 as the shared width of both
      // sides. The effective widths stay 10 and 30, so the result does not depend on the order of
      // the cells.
      if (c > 0) left = std::max(left, row.layout.cells[c - 1][kBorderRight].effective);
      std::int32_t right = own[kBorderRight].effective;
      if (c + 1 < cells.size())
        right = std::max(right, row.layout.cells[c + 1][kBorderLeft].effective);
      own[kBorderLeft].shared = left;
      own[kBorderRight].shared = right;
    }
  }
  // Horizontal edges: the widest of the bottoms above and the tops below.
  std::vector<std::int32_t> edges(rows.size() + 1, 0);
  // Entry r is the edge above row r, so three rows have four edges. If the widest bottom of row 0
  // is 15 and the widest top of row 1 is 30, edges[1] is 30 and both rows get it as their shared
  // width.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (const auto& cell : rows[r]->layout.cells) {
      edges[r] = std::max(edges[r], cell[kBorderTop].effective);
      edges[r + 1] = std::max(edges[r + 1], cell[kBorderBottom].effective);
    }
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    TTableRow& row = *rows[r];
    for (auto& cell : row.layout.cells) {
      cell[kBorderTop].shared = edges[r];
      cell[kBorderBottom].shared = edges[r + 1];
    }
    // These three values are what RowBordersStale compares later; they are stored last, once the
    // widths they vouch for are complete.
    row.layout.previous = r > 0 ? rows[r - 1] : nullptr;
    row.layout.next = r + 1 < rows.size() ? rows[r + 1] : nullptr;
    row.layout.bordersWidth = width;
  }
}

// ---- Keep with next -------------------------------------------------------------------------

bool RowKeepsWithNext(TDoc& doc, const TTableRow& row, std::int32_t first, std::int32_t rowEnd) {
  // In page layout a header row holds on to the row behind it, so header rows do not stand alone
  // at the bottom of a page.
  if (PageLayout(doc) && row.format.headerRow) return true;
  for (std::int32_t p = first; p <= rowEnd; ++p) {
    const std::int32_t keep = GetAttr(doc.Par(p).format, kParKeepWithNext);
    // The value 127 does not count as set, and one paragraph with the attribute is enough for the
    // whole row.
    if (keep > 0 && keep != 127) return true;
  }
  return false;
}

// ---- One table part -------------------------------------------------------------------------

class TTablePart {
 public:
  // The members are initialised in the order of their declaration, so result_ has its value before
  // keyed_ is built with it. The box must already stand on a page, which LayoutTablePart checks.
  TTablePart(TBox& box, TDocRange& range)
      : doc_(*box.Doc),
        box_(box),
        page_(*box.Page),
        range_(range),
        keyed_(*box.Page, result_),
        pageLayout_(PageLayout(*box.Doc)) {}

  // Lays out one part under the kKeyTable checkpoint, which each way out either rolls back or
  // commits. Continue looks for an earlier part and sets the row to go on with, Start begins at
  // row 0, RowLoop places rows until one breaks off or does not fit, and Finish settles open
  // chains and the alignment. The caller's range is moved on only when the table is complete for
  // it.
  std::uint8_t Run() {
    keyed_.Push(kKeyTable);
    table_ = SharedTableOfPar(doc_, range_.start.paragraph);
    // Read before MakeTableBox adds a child, so it describes the place where the part begins.
    atTop_ = box_.IsAtPageTop();
    MakeTableBox();
    const bool continued = Continue();
    if (!continued) Start();
    if (ordinal_ >= RowCount()) {
      // Every row stands on earlier pages already.
      keyed_.RollBack(kKeyTable);
      MoveRangeBehind(table_->rowEnds.back());
      return kFillComplete;
    }
    RowLoop();
    if (shapePlaced_) {
      // The page is laid out again with the shape in place, which keeps it.
      keyed_.RollBack(kKeyTable);
      return kFillNothing | kFillShapePlaced;
    }
    return Finish();
  }

 private:
  // One column of the row being laid out. A covered cell refers to the box its merge made for an
  // earlier row, with fresh false, so that FillCell does not lay its text out twice.
  struct TRowCell {
    TCellBox* box = nullptr;
    bool fresh = false;  // made for this row: its text is laid out now
  };

  TDoc& doc_;
  TBox& box_;
  TPage& page_;
  TDocRange& range_;
  std::uint8_t result_ = 0;
  TKeyedCheckpoints keyed_;
  const bool pageLayout_;
  std::shared_ptr<const TTableCaches::TTable> table_;
  TTableBox* part_ = nullptr;
  bool atTop_ = false;
  std::int32_t bordersWidth_ = 0;  // the width the table's borders are resolved for
  // The cells of the row before the one being laid out, and whether they
  // stand in this part.
  std::vector<TCellBox*> previous_;
  // When false, previous_ holds boxes of an earlier part; they still show which merges go on, but
  // their coordinates must not be used here.
  bool previousHere_ = false;
  std::int32_t ordinal_ = 0;   // the row being laid out
  std::int32_t counter_ = 0;   // rows placed in this part
  bool continuesRow_ = false;  // the row goes on from the previous part
  bool repeatsHeader_ = false;
  bool ended_ = false;         // no more rows fit
  bool lastComplete_ = false;  // the last row placed is complete
  bool done_ = false;          // the table (or the range) ends in this part
  bool chainOpen_ = false;     // rows that keep with the next one
  bool chainAtTop_ = false;
  // The value of counter_ when the chain opened, to which Finish returns if it takes the chain
  // back.
  std::int32_t chainCounter_ = 0;
  bool shapePlaced_ = false;  // a cell placed a floating shape: lay out again

  // Rows follow one another without gaps: a row begins in the paragraph behind the previous row's
  // end mark, so with row ends at 4 and 9 row 1 begins at 5.
  std::int32_t RowFirstParOf(std::int32_t ordinal) const {
    return ordinal == 0 ? table_->range.start.paragraph
                        : table_->rowEnds[static_cast<std::size_t>(ordinal - 1)] + 1;
  }
  std::int32_t RowEndOf(std::int32_t ordinal) const {
    return table_->rowEnds[static_cast<std::size_t>(ordinal)];
  }
  std::int32_t RowCount() const { return static_cast<std::int32_t>(table_->rows.size()); }

  void MakeTableBox() {
    std::int32_t top = box_.Margins.top;
    // The part goes below what the box already holds, and the top margin counts only while the box
    // is empty.
    if (TBox* last = box_.LastChild()) top = last->Bounds.bottom;
    part_ = static_cast<TTableBox*>(box_.AppendChild(kTableBox));
    part_->Flags = kBoxTablePart;
    part_->Story = box_.Story;
    part_->FirstPar = table_->range.start.paragraph;
    part_->Bounds = {0, top, box_.Width(), top};
    part_->Margins.left = box_.Margins.left;
    part_->Margins.right = box_.Margins.right;
  }

  // Picks the table up from its part on an earlier page; false when this
  // part starts the table.
  bool Continue() {
    // Tables in headers and footers start afresh each time, since the part found on an earlier
    // page is not their beginning but another complete copy.
    if (box_.Story == kStoryHeadersFooters || table_->rows.empty()) return false;
    if (!doc_.Par(part_->FirstPar).IsPlaced()) return false;
    // The new part is already in the page's box tree, so it has to be excluded or the search would
    // find it first.
    TTableBox* earlier = FindPart(doc_, part_->FirstPar, part_, false);
    if (!earlier) return false;
    std::int32_t lastRow = -1;
    previous_ = CollectLastRowCells(*earlier, lastRow);
    // Without a row-end box there is no row to go on from, and the table is started anew.
    if (lastRow < 0) return false;
    // Keeps the width that the first part resolved the borders for. A width measured for this part
    // could differ and would make RowBordersStale resolve the table again.
    bordersWidth_ = table_->rows.front()->layout.bordersWidth;
    part_->StartPage = earlier->StartPage;
    previousHere_ = false;
    // Merges reaching below the last row are left out here, so the row counts as finished while
    // such a cell still has text; MakeCell picks the merge up again in the next row.
    if (CellsComplete(previous_, lastRow, true)) {
      ordinal_ = lastRow + 1;
      while (ordinal_ < RowCount() && doc_.Par(RowEndOf(ordinal_)).IsPlaced()) ++ordinal_;
    } else {
      // The broken row is laid out again under the same ordinal; FillCell then skips the text that
      // earlier parts hold.
      ordinal_ = lastRow;
      continuesRow_ = true;
    }
    AdoptHeaderRows();
    return true;
  }

  // The recorded start page is tried first, which saves a walk over all pages; the index is tested
  // because the page list may be shorter than it, and the full search is the way out if nothing is
  // found there.
  const TTableBox* FirstPart() const {
    const auto& pages = Pages(doc_);
    const std::int32_t at = part_->StartPage;
    if (at >= 0 && static_cast<std::size_t>(at) < pages.size()) {
      if (TTableBox* found = FindPartIn(*pages[static_cast<std::size_t>(at)], part_->FirstPar,
                                        part_, true)) {
        return found;
      }
    }
    return FindPart(doc_, part_->FirstPar, part_, true);
  }

  void AdoptHeaderRows() {
    if (!pageLayout_) return;
    const TTableBox* first = FirstPart();
    if (!first || first->HeaderRows <= 0 || first->HeaderHeight <= 0) return;
    // A part that still begins inside the header rows must lay them out itself and cannot repeat
    // them above.
    if (ordinal_ < first->HeaderRows) return;
    // With a share of 2 and a content height of 10000, a header of 4999 is repeated and one of
    // 5000 is not, so more than half of the page is left for the rows.
    if (first->HeaderHeight * kMaxHeaderShareOfPage >= page_.ContentHeight()) return;
    // Only the measures are taken over and no cells are made for the header. RowTop leaves
    // HeaderHeight free at the top, and Finish flags the page.
    part_->HeaderRows = first->HeaderRows;
    part_->HeaderHeight = first->HeaderHeight;
    part_->HeaderLastPar = first->HeaderLastPar;
    repeatsHeader_ = true;
  }

  void Start() {
    part_->Flags |= kBoxTableStart;
    part_->StartPage = page_.PageIndex;
    previous_.clear();
    std::int32_t width = part_->ContentWidth();
    // Outside page layout the borders and columns are resolved for the text width of the table's
    // section, not for the width of the box.
    if (!pageLayout_) width = TextWidthOf(PageSetupOfPar(doc_, part_->FirstPar));
    bordersWidth_ = width;
    ResolveTableBorders(width, table_->rows);
    if (pageLayout_) {
      std::int32_t header = 0;
      // Only an unbroken run from the first row counts; a row marked as header behind an ordinary
      // row is not repeated.
      while (header < RowCount() && table_->rows[static_cast<std::size_t>(header)]->format.headerRow)
        ++header;
      part_->HeaderRows = header;
      if (header > 0) part_->HeaderLastPar = RowEndOf(header - 1);
    }
    ordinal_ = 0;
  }

  // ---- The row loop ----

  // A row's borders meet its neighbours': when one of the three is stale the
  // whole table is resolved again. A part checks only the rows it lays out,
  // since checking the whole table for every part costs its length a page.
  void ResolveBordersAround(std::int32_t ordinal) {
    const auto& rows = table_->rows;
    const auto at = [&](std::size_t r) { return r < rows.size() ? rows[r] : nullptr; };
    const auto first = static_cast<std::size_t>(std::max(ordinal - 1, 0));
    // For row 4 of 10 the rows 3, 4 and 5 are checked; at either end of the table the range is cut
    // short. The table must have at least one row, which RowLoop ensures.
    const std::size_t last = std::min(static_cast<std::size_t>(ordinal) + 1, rows.size() - 1);
    for (std::size_t r = first; r <= last; ++r) {
      if (RowBordersStale(*rows[r], r > 0 ? rows[r - 1] : nullptr, at(r + 1), bordersWidth_)) {
        ResolveTableBorders(bordersWidth_, rows);
        return;
      }
    }
  }

  // Places rows until one does not fit (ended_), one breaks off (lastComplete_ false) or the table
  // or range is finished (done_). Finish tells these cases apart by the flags, and after a break
  // ordinal_ still names the row concerned.
  void RowLoop() {
    while (!ended_ && ordinal_ < RowCount()) {
      TTableRow& row = *table_->rows[static_cast<std::size_t>(ordinal_)];
      const std::int32_t first = RowFirstParOf(ordinal_);
      const std::int32_t rowEnd = RowEndOf(ordinal_);
      // Set before the cells are made, because FirstRowOf and LastRowOf read the ordinal of a cell
      // from its row.
      row.rowNumber = ordinal_;
      MakeRangeBetween(row.rowRange, MakePos(first, 0), MakePos(rowEnd, 1));
      const bool keeps = RowKeepsWithNext(doc_, row, first, rowEnd);
      // The chain's checkpoint lies outside that of its first row, so the rows can be taken back
      // one at a time or as the whole run.
      if (keeps && !chainOpen_) {
        chainOpen_ = true;
        // Remembers whether the run begins at the top of the page, where moving it to the next
        // page would gain no room.
        chainAtTop_ = counter_ == 0 && atTop_;
        chainCounter_ = counter_;
        keyed_.Push(kKeyChain);
      }
      keyed_.Push(kKeyRow);
      ResolveBordersAround(ordinal_);
      const bool placed = LayOutRow(row, first, rowEnd);
      if (!placed) {
        // Takes back the boxes of the row that did not fit; ordinal_ is not advanced, so the row
        // is left for a later part.
        keyed_.RollBack(kKeyRow);
        ended_ = true;
        break;
      }
      keyed_.Commit(kKeyRow);
      ++counter_;
      // The first row that does not keep with the next still belongs to the run. If rows 3 and 4
      // keep and row 5 does not, the run is settled only once row 5 is placed.
      if (chainOpen_ && !keeps) {
        keyed_.Commit(kKeyChain);
        chainOpen_ = false;
      }
      if (!lastComplete_) break;  // the row goes on in the next part
      // The range may end before the table does, so done_ alone does not mean that the last row
      // was reached; Finish tests that separately.
      if (ordinal_ + 1 >= RowCount() || rowEnd >= range_.end.paragraph) {
        done_ = true;
        break;
      }
      ++ordinal_;
      continuesRow_ = false;
    }
  }

  // Makes and fills the row's cells; false when the row does not fit here.
  bool LayOutRow(TTableRow& row, std::int32_t first, std::int32_t rowEnd) {
    std::vector<TDocRange> ranges;
    // Splits the row into its cells by jumping from each cell's last paragraph to the next one;
    // the row-end mark at rowEnd is not a cell.
    for (std::int32_t p = first; p < rowEnd;) {
      ranges.push_back(CellRange(doc_, p));
      p = ranges.back().end.paragraph + 1;
    }
    const std::int32_t rowTop = RowTop();
    std::vector<TRowCell> cells;
    // The text and the row format may disagree on the number of cells. Only pairs of both get a
    // visible box, and surplus cells of the text go into hidden ones below.
    const std::int32_t count =
        std::min<std::int32_t>(row.format.CellCount(), static_cast<std::int32_t>(ranges.size()));
    for (std::int32_t c = 0; c < count; ++c) {
      cells.push_back(MakeCell(row, c, ranges[static_cast<std::size_t>(c)], cells, rowTop));
    }
    // Cells the row format has no record for are laid out out of sight.
    for (std::size_t c = static_cast<std::size_t>(count); c < ranges.size(); ++c) {
      const std::int32_t x = cells.empty() ? RowLeft(row) : cells.back().box->Bounds.right;
      LayOutHidden(ranges[c], x, x, rowTop, nullptr);
    }
    // Made before the cells are filled and before it is known whether the row is complete, because
    // CollectLastRowCells finds the last row of a part by this box.
    TCellBox* rowEndBox = MakeRowEnd(row, rowEnd, cells, rowTop);

    bool nothing = false;
    for (TRowCell& cell : cells) {
      if (!cell.fresh) continue;
      const std::uint8_t filled = FillCell(*cell.box);
      if (filled & kFillShapePlaced) shapePlaced_ = true;
      // If one cell can put nothing into its box, the whole row is given up, since its cells have
      // to begin side by side. shapePlaced_ keeps its value through the rollback, and Run looks at
      // it after the loop.
      if (filled & kFillNothing) {
        nothing = true;
        break;
      }
    }
    if (nothing) return false;

    std::vector<TCellBox*> boxes;
    bool anyMerged = false;
    for (const TRowCell& cell : cells) {
      // One merge box can stand for several entries of the row, so it is taken once.
      if (std::find(boxes.begin(), boxes.end(), cell.box) == boxes.end()) boxes.push_back(cell.box);
      anyMerged = anyMerged || (cell.box->CellRecord && cell.box->CellRecord->merged);
    }
    const bool complete = CellsComplete(boxes, ordinal_, true);
    const bool firstAtTop = counter_ == 0 && atTop_;
    // An incomplete row is refused if it may not split, or in views without page layout. It is
    // accepted all the same as the first row at the top of a page, where a fresh page would offer
    // no more room and refusing would not get on, and when a merged cell is involved.
    if (!complete && (row.format.cannotSplit || !pageLayout_) && !firstAtTop && !anyMerged)
      return false;
    lastComplete_ = complete;
    if (complete && rowEndBox) LayOutRowEnd(row, *rowEndBox);
    // Must run before the cells become previous_, because RowTop reads their final bottoms for the
    // next row.
    FinishRow(row, boxes, rowTop);
    previous_ = boxes;
    previousHere_ = true;
    return true;
  }

  // The top of the row's new cells.
  std::int32_t RowTop() const {
    // A row begins below the cells that ended above it, and merges still going on are ignored.
    // With cells ending at 500 and a merge that has reached 900 but covers this row too, the row
    // begins at 500.
    if (previousHere_) {
      std::int32_t top = 0;
      for (const TCellBox* cell : previous_) {
        if (LastRowOf(*cell) < ordinal_) top = std::max(top, cell->Bounds.bottom);
      }
      return top;
    }
    if (repeatsHeader_) return part_->HeaderHeight;
    if (pageLayout_ || part_->Has(kBoxTableStart)) {
      const TTableRow& row = *table_->rows[static_cast<std::size_t>(ordinal_)];
      // Half of the shared top border is left free, so a border of 30 moves the first row down by
      // 15.
      return row.layout.cells.empty() ? 0 : row.layout.cells.front()[kBorderTop].shared / 2;
    }
    return 0;
  }

  std::int32_t RowLeft(const TTableRow& row) const {
    return part_->Margins.left + row.format.leftEdge;
  }

  // The box of the earlier row's cell whose vertical merge covers the cell.
  TCellBox* MergeCellAbove(const TCellFormat& covered) const {
    // Columns are matched by their right edge and not by index, as rows may have different numbers
    // of cells.
    for (TCellBox* cell : previous_) {
      if (cell->CellRecord && LastRowOf(*cell) >= ordinal_ &&
          NearlyEqual(cell->CellRecord->rightEdge, covered.rightEdge)) {
        return cell;
      }
    }
    return nullptr;
  }

  // Has three outcomes. A covered cell whose merge box is in this part gets that box back, not
  // fresh. If the merge box is in an earlier part, a new box takes over its identity and goes on
  // with its text. Otherwise the cell gets a box of its own. In both covered cases the cell's own
  // paragraphs go into a hidden box.
  TRowCell MakeCell(TTableRow& row, std::int32_t c, const TDocRange& range,
                    const std::vector<TRowCell>& made, std::int32_t rowTop) {
    TCellFormat& record = row.format.cells[static_cast<std::size_t>(c)];
    // Cells stand edge to edge, so the left side is the right side of the box before, or the row's
    // left edge for the first cell.
    const std::int32_t left = made.empty() ? RowLeft(row) : made.back().box->Bounds.right;
    // A right edge lying left of the cell's start gives a cell of width 0 instead of a negative
    // one.
    const std::int32_t right = std::max(left, part_->Margins.left + record.rightEdge);
    TCellBox* merge = record.Covered() ? MergeCellAbove(record) : nullptr;
    if (merge) {
      for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
        // Points the covered paragraphs at the first paragraph of the merge, whose cell takes
        // their place.
        doc_.Par(p).mergeReference = merge->CellRange.start.paragraph;
      }
      if (merge->Parent == part_) {
        LayOutHidden(range, left, right, rowTop, &record);
        return {merge, false};
      }
    }
    auto* cell = static_cast<TCellBox*>(part_->AppendChild(kCellBox));
    cell->Flags = kBoxCellPart | kBoxArea;
    cell->Story = box_.Story;
    if (counter_ == 0) cell->Flags |= kBoxFirstRow;
    // The continuation copies the row and record of the merge's first cell, not those of the
    // current row, so FillCell finds the text of the right cell and LastRowOf the right end of the
    // merge.
    if (merge) {
      cell->CellIndex = merge->CellIndex;
      cell->CellRange = merge->CellRange;
      cell->CellRecord = merge->CellRecord;
      cell->CellRow = merge->CellRow;
      cell->RowRange = merge->RowRange;
      cell->MergeLastRow = merge->MergeLastRow;
      LayOutHidden(range, left, right, rowTop, &record);
    } else {
      cell->CellIndex = c;
      cell->CellRange = range;
      cell->CellRecord = &record;
      cell->CellRow = &row;
      cell->RowRange = row.rowRange;
      cell->MergeLastRow = record.mergeStart ? LastCoveredRow(record) : ordinal_;
    }
    // The box starts with no height; FinishRow later sets the bottom shared by the row.
    cell->Bounds = {left, rowTop, right, rowTop};
    return {cell, true};
  }

  // The ordinal of the last row below whose cell at the same edge is covered.
  std::int32_t LastCoveredRow(const TCellFormat& start) const {
    // With a merge starting in row 1, rows 2 and 3 covered and row 4 not, the result is 3. A row
    // without a cell at this right edge ends the merge as well.
    std::int32_t last = ordinal_;
    for (std::int32_t r = ordinal_ + 1; r < RowCount(); ++r) {
      const auto cells = table_->rows[static_cast<std::size_t>(r)]->format.Cells();
      const auto at = std::find_if(cells.begin(), cells.end(), [&](const TCellFormat& cell) {
        return NearlyEqual(cell.rightEdge, start.rightEdge);
      });
      if (at == cells.end() || !at->Covered()) break;
      last = r;
    }
    return last;
  }

  // A covered cell's own paragraphs (or a cell the row format lacks) go
  // into a box that is never drawn or hit.
  void LayOutHidden(const TDocRange& range, std::int32_t left, std::int32_t right, std::int32_t top,
                    TCellFormat* record) {
    // An earlier part may already hold these paragraphs, for example when the row goes on over a
    // page break.
    if (doc_.Par(range.start.paragraph).IsPlaced()) return;
    auto* hidden = static_cast<TCellBox*>(part_->AppendChild(kCellBox));
    hidden->Flags = kBoxMerged | kBoxCellPart | kBoxArea;
    hidden->Story = box_.Story;
    hidden->MaxHeight = 0;
    // Without a cell index, code that looks up border widths or columns by index falls back to its
    // default for this box.
    hidden->CellIndex = kNone;
    hidden->CellRange = range;
    hidden->CellRecord = record;
    hidden->Bounds = {left, top, right, top};
    // Layout works on a copy of the range, so CellRange keeps the whole text of the cell.
    TDocRange text = range;
    // Covered text must not depend on the room left on the page, and the result of the layout is
    // not looked at; the flag is set for this scope.
    const TFlagScope growFreely(doc_, kFlagGrowFreely);
    LayoutRange(*hidden, text);
  }

  TCellBox* MakeRowEnd(TTableRow& row, std::int32_t rowEnd, const std::vector<TRowCell>& cells,
                       std::int32_t rowTop) {
    // The mark is placed once, by the part in which the row becomes complete.
    if (doc_.Par(rowEnd).IsPlaced()) return nullptr;
    const std::int32_t top = rowTop;
    const std::int32_t x = cells.empty() ? RowLeft(row) : cells.back().box->Bounds.right;
    auto* box = static_cast<TCellBox*>(part_->AppendChild(kCellBox));
    box->Flags = kBoxRowEnd | kBoxCellPart | kBoxArea;
    box->Story = box_.Story;
    // A negative index marks a box that is no column, so WidthsOf gives zeros and CellColumnBounds
    // the bounds of the box.
    box->CellIndex = -1;
    MakeParRange(box->CellRange, rowEnd, 0, 1);
    box->CellRow = &row;
    box->RowRange = row.rowRange;
    box->MergeLastRow = ordinal_;
    // The box has no width or height until LayOutRowEnd has measured the mark.
    box->Bounds = {x, top, x, top};
    const std::int32_t lastCell = row.format.CellCount() - 1;
    const std::int32_t rightBorder =
        lastCell >= 0 && static_cast<std::size_t>(lastCell) < row.layout.cells.size()
            ? row.layout.cells[static_cast<std::size_t>(lastCell)][kBorderRight].shared
            : 0;
    // With a shared right border of 30 the mark stands 15 + 20 = 35 behind the edge of the last
    // cell.
    box->Margins.left = rightBorder / 2 + kRowEndGap;
    return box;
  }

  void LayOutRowEnd(const TTableRow& row, TCellBox& box) {
    // Only a positive row height is passed on as the limit; zero and negative heights both give 0.
    box.MaxHeight = std::max(0, row.format.height);
    TDocRange range = box.CellRange;
    {
      const TFlagScope growFreely(doc_, kFlagGrowFreely);
      LayoutRange(box, range);
    }
    if (const TLine* line = box.LastLine(kNoStories)) {
      const std::int32_t endPixels = PositionPixels(*line, line->charCount);
      // There are 1440 twips to the inch, so a mark ending at 16 pixels at 96 dpi is 240 twips
      // wide. The box then gets 240 * 110 / 100 = 264 plus its margins. The lower bound of 1
      // prevents a division by zero.
      const std::int32_t endTwips =
          static_cast<std::int32_t>(MulDiv(endPixels, 1440, std::max(doc_.DpiX, 1)));
      box.Bounds.right = box.Bounds.left + endTwips * kRowEndWidthPercent / 100 + box.Margins.left +
                         box.Margins.right;
    }
  }

  // The row's margins are the default, and a cell overrides the sides it defines. The cell must
  // have both its row and its record, which holds for the fresh cells that FillCell gets.
  void SetCellMargins(TCellBox& cell) const {
    const TRowFormat& format = cell.CellRow->format;
    std::array<std::int32_t, 4> margins = format.cellMargins;
    for (std::size_t side = 0; side < 4; ++side) {
      const std::int32_t own = cell.CellRecord->margins[side];
      if (own != kUndefined) margins[side] = own;
    }
    const auto& widths = WidthsOf(cell);
    // At the sides the border lies within the margin: a margin of 108 with a border of 30 stays
    // 108, and a margin of 0 becomes 15.
    cell.Margins.left = std::max(margins[kBorderLeft], widths[kBorderLeft].effective / 2);
    cell.Margins.right = std::max(margins[kBorderRight], widths[kBorderRight].effective / 2);
    // Above and below, half of the shared border is added to the margin. The shared width is the
    // same for the whole row edge, so the text of neighbouring cells begins level even if one has
    // a thinner border.
    cell.Margins.top = margins[kBorderTop] + widths[kBorderTop].shared / 2;
    cell.Margins.bottom = margins[kBorderBottom] + widths[kBorderBottom].shared / 2;
  }

  // Lays the cell's text (what of it no earlier part holds) into the box.
  std::uint8_t FillCell(TCellBox& cell) {
    SetCellMargins(cell);
    TDocRange range = cell.CellRange;
    const TLine* placed = nullptr;
    // Looks backwards for the last line that already stands in a box; this is where the previous
    // part stopped, and its end is where this box goes on.
    for (std::int32_t p = range.end.paragraph; p >= range.start.paragraph && !placed; --p) {
      const TLineList& lines = doc_.Par(p).lines;
      for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if ((*it)->box) {
          placed = *it;
          break;
        }
      }
    }
    if (!placed) {
      cell.Flags |= kBoxNewCell;
    } else {
      // The merge or row goes on here, but this cell's text does not; the box stays empty, and
      // CellsComplete accepts it as complete.
      if (EndsCellText(cell, *placed)) return kFillComplete;
      const TPar& par = *placed->paragraph;
      // If the placed line is the last of paragraph 7, the text goes on at (8, 0). If it is an
      // earlier line with firstChar 40 and 25 characters, it goes on at (7, 65).
      range.start = placed->index == par.LineCount() - 1
                        ? MakePos(par.Index() + 1, 0)
                        : MakePos(par.Index(), placed->firstChar + placed->charCount);
    }
    return LayoutRange(cell, range);
  }

  // Equal bottoms for the cells the row ends (not those whose merge goes on
  // below), at least the row's height, and each cell's vertical alignment.
  void FinishRow(const TTableRow& row, const std::vector<TCellBox*>& cells, std::int32_t rowTop) {
    std::int32_t bottom = rowTop;
    for (const TCellBox* cell : cells) {
      // A cell merged over rows 1 to 3 counts towards the bottom of row 3 and not of rows 1 and 2,
      // which may therefore be shorter than it.
      if (LastRowOf(*cell) <= ordinal_) bottom = std::max(bottom, cell->Bounds.bottom);
    }
    // A negative height is used by its absolute value, and as a minimum like a positive one. The
    // part of a row that continues from another page does not get the height again, or the row
    // would take it twice.
    if (!continuesRow_ && row.format.height != 0)
      bottom = std::max(bottom, rowTop + std::abs(row.format.height));
    for (TCellBox* cell : cells) {
      if (LastRowOf(*cell) > ordinal_) continue;
      cell->Bounds.bottom = std::max(cell->Bounds.bottom, bottom);
      // Alignment needs the final bottom, so it follows the line above.
      cell->ApplyVerticalAlignment();
    }
    // counter_ is raised only after the row is committed, hence the + 1: with two header rows the
    // height is taken when counter_ is 1. In the part that starts the table the rows placed and
    // the ordinals agree, so this is the last header row.
    if (part_->Has(kBoxTableStart) && counter_ + 1 == part_->HeaderRows && lastComplete_)
      part_->HeaderHeight = bottom;
  }

  // ---- After the loop ----

  std::uint8_t Finish() {
    // The rows were placed without regard to the part's own top margin, so the children are moved
    // down by it together.
    if (part_->Margins.top != 0) {
      for (TBox* child : part_->Children) {
        child->Bounds.top += part_->Margins.top;
        child->Bounds.bottom += part_->Margins.top;
      }
    }
    // The row after an open run did not fit, so the run is taken back to move on as a whole. At
    // the top of the page it is kept, since the next page would be no emptier. A run left open
    // because the table ended or a row broke off stays in place.
    if (chainOpen_ && ended_) {
      if (chainAtTop_) {
        keyed_.Commit(kKeyChain);
      } else {
        keyed_.RollBack(kKeyChain);
        counter_ = chainCounter_;
      }
      chainOpen_ = false;
    }
    // Taking back a run that began with the part's first row can leave the part without content;
    // it is then removed and the caller is told that nothing was placed.
    if (part_->IsEmpty()) {
      keyed_.RollBack(kKeyTable);
      return kFillNothing;
    }
    if (repeatsHeader_) page_.Flags |= kBoxRepeatedHeader;
    AlignTable();
    keyed_.Commit(kKeyTable);
    // A partial result leaves the caller's range untouched; the next call finds its row through
    // Continue and not through the range.
    if (!done_) return kFillPartial;
    if (ordinal_ + 1 >= RowCount()) part_->Flags |= kBoxTableEnd;
    MoveRangeBehind(RowEndOf(ordinal_));
    return kFillComplete;
  }

  void MoveRangeBehind(std::int32_t paragraph) {
    const std::int32_t after = paragraph + 1;
    // Behind the last paragraph of the range, the start is set to the end, which leaves an empty
    // range and not one that starts beyond its end.
    range_.start = after > range_.end.paragraph ? range_.end : MakePos(after, 0);
  }

  void AlignTable() {
    const TRowFormat& first = table_->rows.front()->format;
    // With any other alignment in page layout the cells already stand right by their left edge,
    // and only the extent is missing.
    if (pageLayout_ && first.alignment != 1 && first.alignment != 2) {
      UpdateExtent();
      return;
    }
    // Measured over all rows of the table and not just those in this part, so that parts of equal
    // width get the same shift on each page.
    std::int32_t left = 0x7FFFFFFF, right = -0x7FFFFFFF;
    for (const TTableRow* row : table_->rows) {
      left = std::min(left, row->format.leftEdge);
      right = std::max(right, row->format.RightEnd());
    }
    std::int32_t width = part_->ContentWidth();
    if (!pageLayout_) {
      width = doc_.ViewMode == 2 && LayoutOf(doc_).LayoutWidth > 0
                  ? LayoutOf(doc_).LayoutWidth
                  : TextWidthOf(doc_.SectionsByStart.front()->pageSetup);
    }
    std::int32_t shift = 0;
    if (first.alignment == 1) {
      // With a width of 9000 and a table from 0 to 4000 the shift is 2500, which leaves 2500 free
      // on both sides. For right alignment below it is 9000 − 4000 = 5000.
      shift = (width + left - right) / 2 - left;
    } else if (first.alignment == 2) {
      shift = width - right;
    } else {
      // Brings a table that begins left of the edge into view: a left edge of −108 gives a shift
      // of 108, and a positive one gives 0.
      shift = std::max(0, -left);
    }
    // A table wider than the view could get a negative shift from centring or right alignment; its
    // leftmost edge is held at 0 or further right.
    if (!pageLayout_) shift = std::max(shift, -left);
    for (TBox* child : part_->Children) {
      // Hidden boxes are left where they are, while the row-end boxes move along with the cells.
      if (child->Has(kBoxMerged)) continue;
      child->Bounds.left += shift;
      child->Bounds.right += shift;
    }
    UpdateExtent();
  }

  // Joins the bounds of the ordinary cells, so it has to run after they were shifted. A part
  // without such cells gets an empty rectangle.
  void UpdateExtent() {
    bool any = false;
    TBoxRect extent{};
    for (const TBox* child : part_->Children) {
      if (!IsOrdinaryCell(*child)) continue;
      // The first cell replaces the zero rectangle; joining it instead would stretch the extent to
      // the origin.
      if (!any) {
        extent = child->Bounds;
        any = true;
        continue;
      }
      extent.left = std::min(extent.left, child->Bounds.left);
      extent.top = std::min(extent.top, child->Bounds.top);
      extent.right = std::max(extent.right, child->Bounds.right);
      extent.bottom = std::max(extent.bottom, child->Bounds.bottom);
    }
    part_->Extent = extent;
  }
};

}  // namespace

bool LaysOutAsTable(TDoc& document, std::int32_t paragraph) {
  // Table paragraphs outside every row (a damaged file) flow as plain ones.
  return InTableRow(document, paragraph);
}

std::uint8_t LayoutTablePart(TBox& box, TDocRange& range) {
  // TTablePart takes a reference to the page on construction, so this has to be tested first.
  Check(box.Page != nullptr, "a table part is laid out into a box on a page");
  return TTablePart(box, range).Run();
}

// Shares RowKeepsWithNext with RowLoop, so that code deciding about page breaks outside the table
// filling comes to the same answer. The paragraph must lie in a table row.
bool TableParKeepsWithNext(TDoc& document, std::int32_t paragraph) {
  const TDocRange row = RowRange(document, paragraph);
  return RowKeepsWithNext(document, RowOf(document, paragraph), row.start.paragraph,
                          row.end.paragraph);
}

TTableBox* FindPreviousTablePart(const TTableBox& part) {
  if (part.Story == kStoryHeadersFooters || !part.Doc) return nullptr;
  TDoc& doc = *part.Doc;
  // If the table's first paragraph is not placed, no earlier part can be relied on, and the pages
  // need not be searched.
  if (part.FirstPar < 0 || part.FirstPar >= doc.ParCount() || !doc.Par(part.FirstPar).IsPlaced())
    return nullptr;
  return FindPart(doc, part.FirstPar, &part, false);
}

TTableBox* FirstTablePart(const TTableBox& part) {
  // The result is not const, so the part itself is handed back through a cast when it is the one
  // that starts the table.
  if (part.Has(kBoxTableStart)) return const_cast<TTableBox*>(&part);
  if (!part.Doc) return nullptr;
  return FindPart(*part.Doc, part.FirstPar, &part, true);
}

std::pair<std::int32_t, std::int32_t> CellColumnBounds(const TCellBox& cell) {
  // Row ends and hidden boxes have no column and give their bounds. For other cells the edges come
  // from the row format, which does not contain the shift that AlignTable adds to the bounds.
  if (!cell.CellRow || !cell.CellRecord || cell.CellIndex < 0) {
    return {cell.Bounds.left, cell.Bounds.right};
  }
  return {cell.CellRow->format.CellLeft(cell.CellIndex), cell.CellRecord->rightEdge};
}

void UpdateCellBorderPixels(TCellBox& cell) {
  if (!cell.CellRow || cell.CellIndex < 0 || !cell.Doc) return;
  auto& cells = cell.CellRow->layout.cells;
  const auto index = static_cast<std::size_t>(cell.CellIndex);
  // Before the row's borders are resolved there are no entries to fill in.
  if (index >= cells.size()) return;
  const TDoc& doc = *cell.Doc;
  for (int side = 0; side < 4; ++side) {
    const bool vertical = side == kBorderLeft || side == kBorderRight;
    TBorderWidths& widths = cells[index][static_cast<std::size_t>(side)];
    const std::int32_t twips = widths.effective;
    const std::int32_t pixels = TwipsToPixels(twips, ViewOf(doc).Zoom, vertical ? doc.DpiX : doc.DpiY);
    // A border that has a width shows at least one pixel, however small the zoom, and one without
    // a width shows none. The result is kept with the row, so the parts of a cell on several pages
    // share it.
    widths.pixels = twips == 0 ? 0 : std::max(1, pixels);
  }
}

int CellVerticalAlignment(const TCellBox& cell) {
  return cell.CellRecord ? cell.CellRecord->verticalAlignment : 0;
}

std::int32_t CellSharedBottomBorderHalf(const TCellBox& cell) {
  // Row ends and hidden boxes have no border of their own; the half returned for other cells is
  // the share that SetCellMargins adds to the bottom margin.
  if (cell.Has(kBoxRowEnd | kBoxMerged)) return 0;
  return WidthsOf(cell)[kBorderBottom].shared / 2;
}

std::int32_t CellRowHeight(const TCellBox& cell) {
  if (cell.Has(kBoxRowEnd | kBoxMerged) || !cell.CellRow) return 0;
  // Returned with its sign, whereas FinishRow uses the absolute value.
  return cell.CellRow->format.height;
}

}  // namespace qm

// ---- Measuring and selecting through the layout -----------------------------------------

namespace qm {
namespace {

// Adds the parts in the order of the children and, like FindPartIn, does not look inside other
// tables.
void CollectParts(TBox& box, std::int32_t firstPar, std::vector<TTableBox*>& parts) {
  for (TBox* child : box.Children) {
    if (child->Has(kBoxLineBox)) continue;
    if (child->Kind == kTableBox) {
      auto* table = static_cast<TTableBox*>(child);
      if (table->FirstPar == firstPar) parts.push_back(table);
      continue;
    }
    CollectParts(*child, firstPar, parts);
  }
}

}  // namespace

TTableBox* TableBoxOfPar(TDoc& document, std::int32_t paragraph) {
  // The lines and their boxes are there only once the layout has reached the paragraph, so this
  // comes before they are read.
  PaginateThroughPar(document, paragraph);
  const TPar& par = document.Par(paragraph);
  if (par.LineCount() == 0 || !par.lines.front()->box) return nullptr;
  // EnclosingTable may give a box of another kind, so the kind is tested before the cast.
  TBox* table = BoxOfLine(*par.lines.front())->EnclosingTable();
  return table && table->Kind == kTableBox ? static_cast<TTableBox*>(table) : nullptr;
}

// Adds to the measures in `rows`, whose entries must already name their rows; starting values and
// counts are up to the caller. Parts before the given one are not included, so measuring the whole
// table takes its first part.
void MeasureTableRows(TTableBox& table, std::vector<TRowMeasure>& rows) {
  TDoc& doc = *table.Doc;
  PaginateThroughPar(doc, TableLastPar(doc, table.FirstPar));
  std::vector<TTableBox*> parts;
  const auto& pages = Pages(doc);
  for (std::size_t index = static_cast<std::size_t>(table.Page->PageIndex); index < pages.size();
       ++index) {
    const std::size_t before = parts.size();
    CollectParts(*pages[index], table.FirstPar, parts);
    // The parts of a table lie on successive pages, so the first page without one ends the search.
    if (parts.size() == before) break;
  }
  for (TTableBox* part : parts) {
    // The tallest cell and the tallest content per row within this part; −1 marks a row that has
    // no cell here and is told apart from a row of height 0.
    std::vector<std::pair<std::int32_t, std::int32_t>> largest(rows.size(), {-1, 0});
    for (const TBox* child : part->Children) {
      if (!IsOrdinaryCell(*child)) continue;
      const auto& cell = static_cast<const TCellBox&>(*child);
      // A merged cell reaches over several rows, and its height would be counted for one of them.
      if (cell.CellRecord && cell.CellRecord->merged) continue;
      const auto at = std::find_if(rows.begin(), rows.end(),
                                   [&](const TRowMeasure& m) { return m.row == cell.CellRow; });
      if (at == rows.end()) continue;
      auto& entry = largest[static_cast<std::size_t>(at - rows.begin())];
      std::int32_t content = 0;
      for (const TBox* box : cell.Children) content += box->Height();
      entry.first = std::max(entry.first, cell.Height());
      entry.second = std::max(entry.second, content);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (largest[r].first < 0) continue;
      // A row split into 300 on one page and 200 on the next ends up with height 500 and two
      // parts.
      rows[r].height += largest[r].first;
      rows[r].contentHeight += largest[r].second;
      ++rows[r].parts;
    }
  }
}

TCompoundFragment ColumnCells(TDoc& document, const TDocRange& rows, std::int32_t lowestRow,
                              std::int32_t x1, std::int32_t x2, std::int32_t highestRow) {
  TCompoundFragment cells;
  cells.SetCount(0);
  // Layout runs one paragraph beyond the rows where there is one. The row numbers and cell extents
  // read below come from the layout.
  if (rows.end.paragraph + 1 < document.ParCount())
    PaginateThroughPar(document, rows.end.paragraph + 1);
  // Edges up to 3 units apart count as the same, so that small rounding differences between rows
  // do not pull in the neighbouring column.
  const auto same = [](std::int32_t a, std::int32_t b) { return std::abs(a - b) <= 3; };
  const auto before = [&](std::int32_t a, std::int32_t b) { return a < b && !same(a, b); };
  for (std::int32_t p = rows.start.paragraph; p <= rows.end.paragraph;) {
    if (!InTableRow(document, p)) {
      ++p;
      continue;
    }
    const TDocRange row = RowRange(document, p);
    const std::int32_t number = RowOf(document, p).rowNumber;
    // An undefined lowest row takes in the rows without looking at highestRow; otherwise both
    // limits are included.
    const bool wanted = lowestRow == kUndefined || (number >= lowestRow && number <= highestRow);
    for (std::int32_t q = row.start.paragraph; wanted && q <= row.end.paragraph;) {
      const TDocRange cell = CellRange(document, q);
      const auto [c1, c2] = CellXExtent(document, q);
      // A cell meets the span if it begins in it, ends in it or encloses it; row-end marks match
      // only a search for row ends. For 1000 to 2000, a cell from 1500 to 2500 meets it, while one
      // from 2001 to 3000 does not, as 2001 counts as equal to the span's end.
      const bool meets =
          (!before(c1, x1) && before(c1, x2)) || (before(x1, c2) && !before(x2, c2)) ||
          (before(c1, x1) && before(x2, c2)) || (x1 == kRowEndExtent && c1 == kRowEndExtent);
      if (meets) cells.Insert(cells.Count(), cell);
      q = cell.end.paragraph + 1;
    }
    p = row.end.paragraph + 1;
  }
  if (cells.Count() > 0) {
    cells.Normalize();
  } else {
    // Puts a fragment without cells into the form of an empty selection, since its count was set
    // to 0 at the start.
    ClearFragment(cells);
  }
  return cells;
}

}  // namespace qm
