// The table SPRMs of the Word binary format applied to a row, and the row a
// row end becomes.
#include "formats/word/WordTableProps.h"

#include <algorithm>

#include "formats/word/WordStructures.h"
#include "formats/OpeningContext.h"

namespace qm::doc {
namespace {

using enum TSprm;

// Both `edges` and `cells` have kMaxCells + 1 slots, so an index equal to kMaxCells is still
// inside the arrays. It names the last edge, or a spare cell slot that belongs to no cell.
constexpr int kMaxCells = kMaxCellsPerRow;
constexpr TBorder kUndefinedBorder{kUndefined, kUndefined, kUndefined, kUndefined};
// Edges stay well inside 32 bits whatever widths the file adds up.
constexpr std::int64_t kMaxEdge = 0x3FFFFFFF;

// Callers add in 64 bits and narrow here, so a sum that would overflow 32 bits ends at the limit
// instead of wrapping.
std::int32_t Edge(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp(value, -kMaxEdge, kMaxEdge));
}
std::int32_t DefinedOrZero(std::int32_t value) { return value == kUndefined ? 0 : value; }

// A cell index or limit of the file within the cells a row can hold.
int CellIndex(std::uint32_t index) {
  return static_cast<int>(std::min<std::uint32_t>(index, kMaxCells));
}

// A row whose count is still undefined is treated as empty by the insert, delete, width and merge
// steps.
int CellCount(const TWordRowProps& row) { return row.cellCount == kUndefined ? 0 : row.cellCount; }

// The colour of a 10-byte SHD: the foreground for a solid pattern, else the
// background.
std::int32_t ShdColor(std::span<const std::uint8_t> shd) {
  return static_cast<std::int32_t>(ReadU16(shd, 8) == 1 ? ReadU32(shd, 0) : ReadU32(shd, 4));
}

// Each field is tested by itself because a border can be partly defined: the colour and type SPRMs
// each set one field and leave the others as they were.
TBorder BorderOrZero(const TBorder& border) {
  return {DefinedOrZero(border.width), DefinedOrZero(border.style), DefinedOrZero(border.color),
          DefinedOrZero(border.spacing)};
}

// sprmTDefTable: the count, its edges and its cells (TC records).
void DefineTable(std::span<const std::uint8_t> operand, bool word97, TWordRowProps& row) {
  const int fileCount = static_cast<int>(ReadU8(operand, 2));
  // `fileCount` keeps the file's own number, since the place of the cell records depends on it
  // even when fewer cells are stored.
  const int count = std::min(fileCount, kMaxCells);
  row.cellCount = count;
  for (int i = 0; i <= count; ++i)
    row.edges[i] = ReadS16(operand, 3 + 2 * static_cast<std::size_t>(i));
  // The cell records follow all of the file's edges, one more than its cells. With 2 cells the
  // edges are at bytes 3, 5 and 7 and the records begin at 3 + 2 * 3 = 9, so in Word 97 the second
  // one is at 29.
  const std::size_t cellsAt = 3 + 2 * (static_cast<std::size_t>(fileCount) + 1);
  const std::size_t tcSize = word97 ? 20 : 10;
  for (int i = 0; i < count; ++i) {
    const std::size_t at = cellsAt + tcSize * static_cast<std::size_t>(i);
    // The operand may hold fewer records than cells. The remaining cells still count and have
    // edges, but keep the properties they had before.
    if (at + tcSize > operand.size()) break;
    TWordCellProps& cell = row.cells[i];
    static constexpr int kSides = 4;
    cell.horizMerge = static_cast<std::int32_t>(ReadU16(operand, at) & 3);
    if (!word97) {
      for (int side = 0; side < kSides; ++side)
        cell.borders[side] =
            BorderFromBrc10(ReadU16(operand, at + 2 + 2 * static_cast<std::size_t>(side)));
      continue;
    }
    // The same 16 bits hold the horizontal merge in bits 0 and 1, the vertical merge in bit 5, its
    // restart in bit 6 and the vertical alignment in bits 7 and 8. A value of 0x0060 thus gives
    // vertMerge 1 and vertRestart 1.
    const std::uint32_t flags = ReadU16(operand, at);
    cell.vertMerge = static_cast<std::int32_t>((flags >> 5) & 1);
    cell.vertRestart = static_cast<std::int32_t>((flags >> 6) & 1);
    cell.vertAlign = static_cast<std::int32_t>((flags >> 7) & 3);
    for (int side = 0; side < kSides; ++side)
      cell.borders[side] =
          BorderFromBrc80(ReadU32(operand, at + 4 + 4 * static_cast<std::size_t>(side)));
  }
}

// Moves the whole row so that its first edge lands at `left` minus the half gap, with cell widths
// unchanged. With left 0, half gap 108 and edges 0, 1000, 2000 the result is -108, 892, 1892.
// Without a cell count there are no edges to move, so the SPRM has no effect before the table is
// defined.
void ApplyTableLeft(TWordRowProps& row, std::int32_t left) {
  if (row.cellCount == kUndefined) return;
  const std::int64_t shift =
      std::int64_t{left} - DefinedOrZero(row.gapHalf) - DefinedOrZero(row.edges[0]);
  for (int i = 0; i <= row.cellCount; ++i) row.edges[i] = Edge(DefinedOrZero(row.edges[i]) + shift);
}

void ApplyTableGapHalf(TWordRowProps& row, std::int32_t gap) {
  // The old gap is read before it is replaced, because the first edge moves by the difference.
  // This keeps edge 0 plus the half gap constant, the sum ApplyTableLeft sets to `left`: going
  // from 108 to 70 moves an edge at -108 to -70. The other edges stay, so the first cell's width
  // changes.
  const std::int32_t old = DefinedOrZero(row.gapHalf);
  row.gapHalf = gap;
  if (row.edges[0] != kUndefined) row.edges[0] = Edge(std::int64_t{row.edges[0]} + old - gap);
}

// Edges 0, 100, 200 with one cell of width 50 inserted at index 1 become 0, 100, 150, 250. The
// count is first cut to the room left in the row, and an undefined count is taken as 0, so an
// insertion can give a row its first cells.
void InsertTableCells(TWordRowProps& row, int itc, int count, std::int32_t width) {
  const int n = CellCount(row);
  count = std::min(count, kMaxCells - n);
  if (count <= 0) return;
  // Cells inserted past the end are appended.
  itc = std::min(itc, n);
  // Runs from the end downwards, so that no edge or cell is overwritten before it has been moved.
  // Edge `itc` itself stays in place and is the start from which the new cells are laid out.
  for (int i = n; i >= itc; --i) {
    row.edges[i + count] =
        Edge(std::int64_t{DefinedOrZero(row.edges[i])} + std::int64_t{count} * width);
    row.cells[i + count] = row.cells[i];
  }
  for (int i = itc; i < itc + count; ++i) {
    row.edges[i + 1] = Edge(std::int64_t{DefinedOrZero(row.edges[i])} + width);
    TWordCellProps& cell = row.cells[i];
    cell.vertMerge = cell.vertRestart = cell.vertAlign = cell.horizMerge = 0;
    cell.borders.fill({0, 0, 0, 0});
    cell.margins.fill(0);
  }
  row.cellCount = n + count;
}

void DeleteTableCells(TWordRowProps& row, int first, int lim) {
  const int n = CellCount(row);
  lim = std::min(lim, n);
  if (first >= lim) return;
  // Taken before the loop, which overwrites these edges. Deleting cell 1 from edges 0, 100, 250,
  // 400 removes 150 and leaves 0, 100, 250.
  const std::int64_t removed =
      std::int64_t{DefinedOrZero(row.edges[lim])} - DefinedOrZero(row.edges[first]);
  // Copying upwards is right here because each target lies below its source. The loop includes `n`
  // because a row has one more edge than cells; the cell copied in that last step is the spare
  // slot.
  for (int from = lim, to = first; from <= n; ++from, ++to) {
    row.edges[to] = Edge(DefinedOrZero(row.edges[from]) - removed);
    row.cells[to] = row.cells[from];
  }
  row.cellCount = n - (lim - first);
}

void SetTableCellWidths(TWordRowProps& row, int first, int lim, std::int32_t width) {
  const int n = CellCount(row);
  lim = std::min(lim, n);
  if (first >= lim) return;
  // The loop below replaces edge `lim`, so its old place is needed to tell how far the cells after
  // the range must move. With edges 0, 100, 200, 300, setting cells 0 and 1 to 150 gives 150 and
  // 300, a change of 100, and the last edge becomes 400.
  const std::int64_t oldEnd = DefinedOrZero(row.edges[lim]);
  for (int i = first; i < lim; ++i)
    row.edges[i + 1] = Edge(std::int64_t{DefinedOrZero(row.edges[i])} + width);
  const std::int64_t change = row.edges[lim] - oldEnd;
  for (int i = lim + 1; i <= n; ++i) row.edges[i] = Edge(DefinedOrZero(row.edges[i]) + change);
}

// Applies `apply` to each cell of a list of `size`-byte entries after the
// operand's size byte.
template <typename F>
void ForEachCellEntry(std::span<const std::uint8_t> operand, std::size_t size, F apply,
                      std::size_t firstCell = 0) {
  // The size byte is only a claim: the loop also stops at the end of the operand and at the row's
  // limit, so `apply` gets full entries and valid cell indices. The row's current count is not
  // consulted, so properties can be stored for cells that are not counted yet.
  const std::size_t count = ReadU8(operand, 0) / size;
  const auto cells = static_cast<std::size_t>(kMaxCells);
  for (std::size_t i = 0;
       i < count && firstCell + i < cells && 1 + size * (i + 1) <= operand.size(); ++i)
    apply(static_cast<int>(firstCell + i), operand.subspan(1 + size * i, size));
}

// sprmTCellPadding and sprmTCellPaddingDefault: the margins that grfbrc
// names get wWidth.
void SetMargins(std::array<std::int32_t, 4>& margins, std::uint32_t sides, std::int32_t width) {
  // Bits top, left, bottom, right; margins left, top, right, bottom.
  static constexpr int kMarginOfBit[] = {1, 0, 3, 2};
  // A mask of 0x0A has bits 1 and 3 set and so changes the left and right margins, slots 0 and 2.
  // Sides not named keep their value, and higher bits are ignored.
  for (int bit = 0; bit < 4; ++bit) {
    if (sides & (1u << bit)) margins[kMarginOfBit[bit]] = width;
  }
}

}  // namespace

// The arrays have no initializer in the class, so they must be filled here; the margins would
// otherwise hold indeterminate values.
TWordCellProps::TWordCellProps() {
  borders.fill(kUndefinedBorder);
  margins.fill(kUndefined);
}

TWordRowProps::TWordRowProps() {
  edges.fill(kUndefined);
  tableBorders.fill(kUndefinedBorder);
  defaultMargins.fill(kUndefined);
}

TWordRowPropsSlot::TWordRowPropsSlot(const TWordRowPropsSlot& other)
    : props_(other.props_ ? std::make_unique<TWordRowProps>(*other.props_) : nullptr) {}

// Copies are deep, so two slots do not share a row. An existing row is overwritten in place, which
// saves an allocation, and an empty source empties this slot.
TWordRowPropsSlot& TWordRowPropsSlot::operator=(const TWordRowPropsSlot& other) {
  if (this == &other) return *this;
  if (!other.props_) {
    props_.reset();
  } else if (props_) {
    *props_ = *other.props_;
  } else {
    props_ = std::make_unique<TWordRowProps>(*other.props_);
  }
  return *this;
}

TWordRowPropsSlot::~TWordRowPropsSlot() = default;

// The reference refers to the object the slot owns, so it must not be used after a Reset or after
// an empty slot is assigned.
TWordRowProps& TWordRowPropsSlot::Edit() {
  if (!props_) props_ = std::make_unique<TWordRowProps>();
  return *props_;
}

// SPRMs build on what earlier ones left in `row`, so they have to be applied in file order: moving
// the left edge, inserting and deleting all work on the current edges and count. In the operands
// that begin with a size byte, the data starts at offset 1.
void ApplyTableSprm(const TSprmItem& sprm, bool word97, TWordRowProps& row) {
  const std::span<const std::uint8_t> operand = sprm.operand;
  switch (sprm.sprm) {
    case kTJc90:
      row.alignment = static_cast<std::int32_t>(sprm.U16());
      break;
    case kTDxaLeft:
      ApplyTableLeft(row, sprm.S16());
      break;
    case kTDxaGapHalf:
      ApplyTableGapHalf(row, sprm.S16());
      break;
    case kTFCantSplit:
      row.cantSplit = static_cast<std::int32_t>(sprm.Byte());
      break;
    case kTTableHeader:
      row.headerRow = static_cast<std::int32_t>(sprm.Byte());
      break;
    case kTDyaRowHeight:
      row.height = sprm.S16();
      break;
    case kTTableBorders80:
      // Word 97 borders take 4 bytes each after a leading byte, at 1, 5, 9 and so on; the older
      // ones take 2 bytes each from offset 0.
      for (std::size_t i = 0; i < row.tableBorders.size(); ++i) {
        row.tableBorders[i] =
            word97 ? BorderFromBrc80(sprm.U32(1 + 4 * i)) : BorderFromBrc10(sprm.U16(2 * i));
      }
      break;
    case kTTableBorders:
      // The start is cut to the operand's size because `subspan` with an offset past the end is
      // undefined behaviour.
      for (std::size_t i = 0; i < row.tableBorders.size(); ++i)
        row.tableBorders[i] = BorderFromBrc(operand.subspan(std::min(operand.size(), 1 + 8 * i)));
      break;
    case kTDefTable:
      DefineTable(operand, word97, row);
      break;
    case kTDefTableShd80:
      ForEachCellEntry(operand, 2, [&](int cell, std::span<const std::uint8_t> entry) {
        const std::uint32_t shd = ReadU16(entry, 0);
        // The top six bits are the pattern, and a solid one (1) takes the foreground index in bits
        // 0 to 4; otherwise the background in bits 5 to 9 is used. So 0x0402 gives index 2 and
        // 0x0100 gives index 8.
        const std::uint32_t index = (shd >> 10) == 1 ? shd & 0x1F : (shd >> 5) & 0x1F;
        row.cells[cell].shading = ColorOfIndex(index);
      });
      break;
    case kTDefTableShd:
    case kTDefTableShd2nd:
    case kTDefTableShd3rd: {
      // One operand holds at most 22 cells; the second and third carry on.
      const std::size_t first = sprm.sprm == kTDefTableShd      ? 0
                                : sprm.sprm == kTDefTableShd2nd ? 22
                                                                : 44;
      ForEachCellEntry(
          operand, 10,
          [&](int cell, std::span<const std::uint8_t> entry) {
            row.cells[cell].shading = ShdColor(entry);
          },
          first);
      break;
    }
    case kTInsert:
      InsertTableCells(row, CellIndex(sprm.Byte(0)), static_cast<int>(sprm.Byte(1)), sprm.S16(2));
      break;
    case kTDelete:
      DeleteTableCells(row, CellIndex(sprm.Byte(0)), CellIndex(sprm.Byte(1)));
      break;
    case kTMerge:
    case kTSplit: {
      // Merging marks the range's first cell as the group's start and the
      // rest as merged into it; splitting clears the marks.
      const int first = CellIndex(sprm.Byte(0));
      // The range is cut to the cells the row has now, so merging before the table is defined
      // marks nothing. For cells 2 up to 5 the marks become 1, 2, 2, which JoinMergedCells later
      // acts on.
      const int lim = std::min(CellIndex(sprm.Byte(1)), CellCount(row));
      for (int i = first; i < lim; ++i)
        row.cells[i].horizMerge = sprm.sprm == kTSplit ? 0 : (i == first ? 1 : 2);
      break;
    }
    case kTDxaCol:
      SetTableCellWidths(row, CellIndex(sprm.Byte(0)), CellIndex(sprm.Byte(1)), sprm.S16(2));
      break;
    case kTBrcTopCv:
    case kTBrcLeftCv:
    case kTBrcBottomCv:
    case kTBrcRightCv: {
      // Relies on the four codes being consecutive and in the order of `borders`: top, left,
      // bottom, right.
      const auto side =
          static_cast<std::size_t>(static_cast<int>(sprm.sprm) - static_cast<int>(kTBrcTopCv));
      ForEachCellEntry(operand, 4, [&](int cell, std::span<const std::uint8_t> entry) {
        row.cells[cell].borders[side].color = static_cast<std::int32_t>(ReadU32(entry, 0));
      });
      break;
    }
    case kTCellBrcType:
      ForEachCellEntry(operand, 4, [&](int cell, std::span<const std::uint8_t> entry) {
        for (std::size_t side = 0; side < 4; ++side) {
          const std::uint32_t style = entry[side];
          // Styles above 27 are replaced by 1, so 40 becomes 1 while 3 stays 3.
          row.cells[cell].borders[side].style = style > 27 ? 1 : static_cast<std::int32_t>(style);
        }
      });
      break;
    case kTVertMerge: {
      const int itc = CellIndex(sprm.Byte(1));
      // CellIndex turns any index past the row into kMaxCells, so this drops it rather than
      // writing to the spare slot.
      if (itc >= kMaxCells) break;
      TWordCellProps& cell = row.cells[itc];
      switch (sprm.Byte(2)) {
        case 0:
          cell.vertMerge = cell.vertRestart = 0;
          break;
        case 1:
          cell.vertMerge = 1;
          cell.vertRestart = 0;
          break;
        case 3:
          cell.vertMerge = cell.vertRestart = 1;
          break;
        default:
          break;
      }
      break;
    }
    case kTVertAlign:
      // Both limits are cut to kMaxCells and the upper one is exclusive, so the last cell reached
      // is kMaxCells - 1.
      for (int i = CellIndex(sprm.Byte(1)); i < CellIndex(sprm.Byte(2)); ++i)
        row.cells[i].vertAlign = static_cast<std::int32_t>(sprm.Byte(3));
      break;
    case kTCellPadding:
      for (int i = CellIndex(sprm.Byte(1)); i < CellIndex(sprm.Byte(2)); ++i)
        SetMargins(row.cells[i].margins, sprm.Byte(3), sprm.S16(5));
      break;
    case kTCellPaddingDefault:
      SetMargins(row.defaultMargins, sprm.Byte(3), sprm.S16(5));
      break;
    case kTSetShdTable:
      row.shading = ShdColor(operand.subspan(std::min<std::size_t>(1, operand.size())));
      break;
    case kTTableWidth:
      // The 0 stored for other first bytes counts as defined, so it replaces an earlier width and
      // BuildTableRow passes it on.
      row.preferredWidth = sprm.Byte(0) == 2 ? static_cast<std::int32_t>(sprm.U16(1)) : 0;
      break;
    default:
      break;
  }
}

// Compacts the row in place; `kept` never passes `i`, so unread cells are not overwritten. Edges
// 0, 100, 200, 300 with merge bits 1, 2, 0 become 0, 200, 300 with two cells, and the result is
// {1}. BuildTableRow does not look at the merge bits, so this has to run before it for the merges
// to show.
std::vector<int> JoinMergedCells(TWordRowProps& row) {
  std::vector<int> joined;
  const int n = CellCount(row);
  bool inGroup = false;
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    const std::int32_t bits = DefinedOrZero(row.cells[i].horizMerge);
    // A cell marked 2 with no open group before it is kept as an ordinary cell. Bits of 3 start a
    // new group. Since an open group implies a kept cell, `kept - 1` is valid below.
    if ((bits & 3) == 2 && inGroup) {
      // The group's cell reaches this one's right edge and border.
      row.edges[kept] = row.edges[i + 1];
      row.cells[kept - 1].borders[3] = row.cells[i].borders[3];
      joined.push_back(i);
      continue;
    }
    inGroup = (bits & 1) != 0;
    row.cells[kept] = row.cells[i];
    // With the mark cleared, a second call finds nothing more to join.
    row.cells[kept].horizMerge = 0;
    row.edges[kept + 1] = row.edges[i + 1];
    ++kept;
  }
  // Without joins the count is already right, and writing it would turn an undefined count into 0,
  // for which BuildTableRow makes an empty row instead of returning null.
  if (!joined.empty()) row.cellCount = kept;
  return joined;
}

std::unique_ptr<TTableRow> BuildTableRow(const TWordRowProps& props) {
  if (props.cellCount == kUndefined) return nullptr;
  auto made = std::make_unique<TTableRow>();
  TRowFormat& row = made->format;
  row.shading = kNoShading;
  row.patternColor = kNoPatternColor;
  row.shadingPercentage = kUndefined;
  row.cellCount = std::clamp(props.cellCount, 0, kMaxCells);
  if (props.alignment != kUndefined) row.alignment = props.alignment;
  row.leftEdge = DefinedOrZero(props.edges[0]);
  if (props.height != kUndefined) row.height = props.height;
  row.cannotSplit = props.cantSplit != kUndefined && props.cantSplit != 0;
  row.headerRow = props.headerRow != kUndefined && props.headerRow != 0;
  const std::int32_t gap = DefinedOrZero(props.gapHalf);
  const std::array<std::int32_t, 4>& margins = props.defaultMargins;
  // The half gap serves as left and right margin, in the order left, top, right, bottom; a default
  // margin the file defines then replaces it side by side.
  row.cellMargins = {gap, 0, gap, 0};
  for (std::size_t side = 0; side < 4; ++side) {
    if (margins[side] != kUndefined) row.cellMargins[side] = margins[side];
  }
  // The file's order: top, left, bottom, right, inside horizontal, inside vertical.
  static constexpr int kTableSide[] = {kTableBorderTop,   kTableBorderLeft,    kTableBorderBottom,
                                       kTableBorderRight, kTableBorderInsideH, kTableBorderInsideV};
  for (std::size_t i = 0; i < props.tableBorders.size(); ++i)
    row.tableBorders[kTableSide[i]] = BorderOrZero(props.tableBorders[i]);
  if (props.shading != kUndefined) row.shading = static_cast<std::uint32_t>(props.shading);
  if (props.preferredWidth != kUndefined) row.preferredWidth = props.preferredWidth;
  // Cell borders in the file: top, left, bottom, right.
  static constexpr int kCellSide[] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight};
  for (int i = 0; i < row.cellCount; ++i) {
    const TWordCellProps& source = props.cells[i];
    TCellFormat& cell = row.cells[static_cast<std::size_t>(i)];
    // Comes before the fields are filled, so that the reset cannot undo them. Shading is written
    // only when the file defines it and otherwise stays as the reset leaves it.
    TDocOpeningContext::ResetCellRecord(cell);
    cell.rightEdge = DefinedOrZero(props.edges[i + 1]);
    // Copied as they are, so sides the file does not set stay kUndefined here, unlike the row's
    // margins.
    cell.margins = source.margins;
    cell.mergeStart = source.vertRestart != kUndefined && source.vertRestart != 0;
    cell.merged = source.vertMerge != kUndefined && source.vertMerge != 0;
    // The two-bit field read by DefineTable can be 3, which becomes 2 here.
    cell.verticalAlignment =
        static_cast<std::uint8_t>(std::clamp(DefinedOrZero(source.vertAlign), 0, 2));
    for (std::size_t side = 0; side < 4; ++side)
      cell.borders[static_cast<std::size_t>(kCellSide[side])] = BorderOrZero(source.borders[side]);
    if (source.shading != kUndefined) cell.shading = static_cast<std::uint32_t>(source.shading);
  }
  return made;
}

}  // namespace qm::doc
