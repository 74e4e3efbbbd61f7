// Table rows: the row and cell format records that a row-end tag carries
// through its TTableRow. Tables live in the paragraph list; a row is its
// cell paragraphs followed by a row-end paragraph whose only character is
// the row-end object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/Formats.h"
#include "document/ObjectRefs.h"
#include "document/Positions.h"

namespace qm {

// The record holds exactly this many cell slots, so a row never has more cells.
inline constexpr int kMaxCellsPerRow = 63;
inline constexpr int kTableBorderCount = 6;

enum TTableBorderSide : int {
  kTableBorderLeft = 0,
  kTableBorderTop = 1,
  kTableBorderRight = 2,
  kTableBorderBottom = 3,
  kTableBorderInsideH = 4,
  kTableBorderInsideV = 5,
};

// The colour value a file gives when it names no pattern colour or percentage.
inline constexpr std::uint32_t kNoPatternColor = 0x80000000u;
inline constexpr std::uint32_t kNoShading = 0xFF000000u;

struct TCellFormat {
  std::int32_t rightEdge = 0;  // kUndefined: not placed yet
  // Left, top, right, bottom; kUndefined takes the row's default margin.
  std::array<std::int32_t, 4> margins{};
  std::uint8_t relativeWidth = 0;
  std::uint8_t verticalAlignment = 0;  // 0 top, 1 centre, 2 bottom
  std::uint8_t mergeStart = 0;         // first cell of a vertically merged group
  std::uint8_t merged = 0;             // in a vertically merged group
  std::uint32_t shading = 0;
  std::uint32_t patternColor = 0;
  std::int16_t shadingPercentage = 0;  // hundredths of a per cent; -1 none given
  TCellBorders borders{};
  // Used only while a table is built (the readers keep the column span in the first).
  std::array<std::int32_t, 2> scratch{};
};

// A row's format, compared, copied and exchanged as one value.
struct TRowFormat {
  std::int32_t alignment = 0;  // 0 left, 1 centred, 2 right
  std::int32_t leftEdge = 0;
  std::int32_t indent = 0;
  std::int32_t height = 0;                    // >0 at least, <0 exactly, 0 automatic
  std::int32_t preferredWidth = 0;            // fiftieths of a per cent; 0 none
  std::array<std::int32_t, 4> cellMargins{};  // default left, top, right, bottom
  std::uint32_t shading = 0;
  std::uint32_t patternColor = 0;
  std::int32_t shadingPercentage = 0;
  std::int32_t cellCount = 0;  // 0..kMaxCellsPerRow
  std::int32_t resolvedWidth = 0;
  std::int32_t scaledWidth = 0;
  std::uint8_t cannotSplit = 0;
  std::uint8_t headerRow = 0;
  std::uint8_t changed = 0;
  std::array<TCellFormat, kMaxCellsPerRow> cells{};
  std::array<TBorder, kTableBorderCount> tableBorders{};
  // Kept by the readers while they read: the unit of the preferred width as
  // the file states it, or the grid columns left empty before the first cell.
  std::int32_t readerValue = 0;
};

// Whole records compared field by field, the cell slots beyond the cell
// count and the scratch values included.
bool SameCellRecord(const TCellFormat& a, const TCellFormat& b);
bool SameRowRecord(const TRowFormat& a, const TRowFormat& b);

// One table row. Created zero-filled by whoever builds a row, then carried
// by the row-end tag; copies get a reference of their own.
class TTableRow : public TRefTarget {
 public:
  static constexpr TObjectKind kRefKind = TObjectKind::kTableRow;

  TTableRow() : TRefTarget(kRefKind) {}
  TTableRow(const TTableRow& other) = default;
  TTableRow& operator=(const TTableRow& other) = default;

  std::int32_t rowNumber = 0;  // within its table, numbered by the layout
  TDocRange rowRange{};
  TDocRange writerRange{};
  TRowFormat format;
  std::int32_t sortIndex = 0;
};

// A new row with the source's format (properties and cells); its numbering,
// ranges and scratch values start empty.
std::unique_ptr<TTableRow> NewTableRowFrom(const TTableRow& source);

}  // namespace qm
