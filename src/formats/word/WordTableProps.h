// The row properties of a Word binary table paragraph: what the table SPRMs
// of a row-end paragraph say about its cells (edges, merges, borders,
// shading, margins), and the TTableRow a row end becomes. A row holds at
// most 63 cells, as the model's rows do: cell indices and counts from the
// file are cut to that.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Formats.h"
#include "document/TableRows.h"
#include "formats/word/WordSprms.h"

namespace qm::doc {

// Every value starts undefined (kUndefined), borders field by field.
struct TWordCellProps {
  std::int32_t vertMerge = kUndefined;
  std::int32_t vertRestart = kUndefined;
  std::int32_t vertAlign = kUndefined;
  // The horizontal merge bits: 1 first cell of a merged group, 2 merged into
  // the cell before it.
  std::int32_t horizMerge = kUndefined;
  // Top, left, bottom, right.
  std::array<TBorder, 4> borders;
  std::int32_t shading = kUndefined;
  // Left, top, right, bottom.
  std::array<std::int32_t, 4> margins;
  TWordCellProps();
};

struct TWordRowProps {
  static constexpr int kEdges = kMaxCellsPerRow + 1;
  std::int32_t alignment = kUndefined;
  std::int32_t gapHalf = kUndefined;
  std::int32_t height = kUndefined;
  std::int32_t cantSplit = kUndefined;
  std::int32_t headerRow = kUndefined;
  std::int32_t shading = kUndefined;
  std::int32_t cellCount = kUndefined;
  std::int32_t preferredWidth = kUndefined;
  // Cell i spans edge i to edge i + 1.
  std::array<std::int32_t, kEdges> edges;
  std::array<TWordCellProps, kEdges> cells;
  // Top, left, bottom, right, inside horizontal, inside vertical.
  std::array<TBorder, 6> tableBorders;
  // Left, top, right, bottom.
  std::array<std::int32_t, 4> defaultMargins;
  TWordRowProps();
};

// The row properties a paragraph record carries: nothing until a table SPRM
// gives some, so that the many paragraphs outside tables copy no row.
class TWordRowPropsSlot {
 public:
  TWordRowPropsSlot() = default;
  TWordRowPropsSlot(const TWordRowPropsSlot& other);
  TWordRowPropsSlot& operator=(const TWordRowPropsSlot& other);
  TWordRowPropsSlot(TWordRowPropsSlot&&) noexcept = default;
  TWordRowPropsSlot& operator=(TWordRowPropsSlot&&) noexcept = default;
  ~TWordRowPropsSlot();

  const TWordRowProps* Get() const { return props_.get(); }
  // The properties, made all undefined on first use.
  TWordRowProps& Edit();
  void Reset() { props_.reset(); }

 private:
  std::unique_ptr<TWordRowProps> props_;
};

// Applies one table SPRM of either generation to the row properties;
// other SPRMs leave them as they are.
void ApplyTableSprm(const TSprmItem& sprm, bool word97, TWordRowProps& row);

// Joins each cell merged into the one before it (a horizontal merge) to the
// group's first cell, which then spans their widths and takes the last
// one's right border. Gives the file's indices of the joined cells in
// ascending order: their cell marks end paragraphs of the group's cell, not
// cells of the row.
std::vector<int> JoinMergedCells(TWordRowProps& row);

// The row a row end with these properties becomes; nothing without a cell
// count. The edges and flags left undefined read as 0, the shading as none.
std::unique_ptr<TTableRow> BuildTableRow(const TWordRowProps& row);

}  // namespace qm::doc
