// A table as the web and book writers rebuild it: its whole rows, the grid
// of column edges every row's cells share, and how many rows each
// vertically merged cell covers.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace qm {

class TDoc;
class TTableRow;

struct THtmlTableRow {
  const TTableRow* row = nullptr;
  std::int32_t first = 0;   // first paragraph of the row
  std::int32_t rowEnd = 0;  // its row-end paragraph
};

struct THtmlTableGrid {
  std::vector<THtmlTableRow> rows;
  // The distinct cell edges of all rows, left to right (within 3 twips).
  std::vector<std::int32_t> edges;
  // Row and cell index of each merge start: the rows it covers.
  std::map<std::pair<std::size_t, int>, int> rowSpans;
  // A merged cell spans rows of a set height: each row needs a last cell
  // that holds that height.
  bool heightCells = false;

  std::int32_t Columns() const { return static_cast<std::int32_t>(edges.size()) - 1; }
  // The edge at x, -1 when none is.
  std::int32_t GridIndex(std::int32_t x) const;
};

// The table whose first paragraph is `first`, with the rows that end by
// `last`; no rows when not one whole row lies within.
THtmlTableGrid HtmlTableGridAt(const TDoc& document, std::int32_t first, std::int32_t last);

}  // namespace qm
