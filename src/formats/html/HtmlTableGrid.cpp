// The rows, column edges and vertical merges of a table.
#include "formats/html/HtmlTableGrid.h"

#include <algorithm>
#include <cstdlib>

#include "core/AttrAccess.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"

namespace qm {
namespace {

bool InTableGrid(const TPar& paragraph) {
  const std::int32_t level = GetAttr(paragraph.format, kParTableLevel);
  return IsDefined(level) && level > 0;
}

}  // namespace

// The scan runs from the right. Kept edges lie more than 3 apart, yet one x can be within 3 of two
// of them: with edges 100 and 104, x = 102 yields the index of 104.
std::int32_t THtmlTableGrid::GridIndex(std::int32_t x) const {
  for (std::size_t i = edges.size(); i-- > 0;) {
    if (std::abs(edges[i] - x) <= 3) return static_cast<std::int32_t>(i);
  }
  return -1;
}

THtmlTableGrid HtmlTableGridAt(const TDoc& document, std::int32_t first, std::int32_t last) {
  THtmlTableGrid grid;
  // Each pass takes one row: q runs to the next row-end paragraph. Paragraphs with no row end by
  // `last` are dropped, so a half-selected last row is not part of the grid.
  for (std::int32_t p = first; p <= last && InTableGrid(document.Par(p));) {
    std::int32_t q = p;
    while (q <= last && InTableGrid(document.Par(q)) && !RowOfRowEnd(document.Par(q))) ++q;
    if (q > last || !RowOfRowEnd(document.Par(q))) break;
    grid.rows.push_back({RowOfRowEnd(document.Par(q)), p, q});
    p = q + 1;
  }
  if (grid.rows.empty()) return grid;
  std::vector<std::int32_t> xs;
  for (const THtmlTableRow& place : grid.rows) {
    const TRowFormat& format = place.row->format;
    xs.push_back(format.leftEdge);
    for (const TCellFormat& cell : format.Cells()) xs.push_back(cell.rightEdge);
  }
  std::sort(xs.begin(), xs.end());
  // Each x is measured against the last kept edge, not its neighbour in the list: 100, 103, 106
  // keeps 100 and 106.
  for (const std::int32_t x : xs) {
    if (grid.edges.empty() || x - grid.edges.back() > 3) grid.edges.push_back(x);
  }
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    const TRowFormat& format = grid.rows[r].row->format;
    for (int c = 0; c < format.CellCount(); ++c) {
      const TCellFormat& cell = format.cells[static_cast<std::size_t>(c)];
      if (!cell.mergeStart) continue;
      int span = 1;
      // Rows below count as long as they hold a covered cell with the same right edge; the first
      // row without one ends the merge.
      for (std::size_t below = r + 1; below < grid.rows.size(); ++below) {
        bool continues = false;
        for (const TCellFormat& other : grid.rows[below].row->format.Cells())
          continues |= std::abs(other.rightEdge - cell.rightEdge) <= 3 && other.Covered();
        if (!continues) break;
        ++span;
      }
      grid.rowSpans[{r, c}] = span;
      if (span > 1 && format.height != 0) grid.heightCells = true;
    }
  }
  return grid;
}

}  // namespace qm
