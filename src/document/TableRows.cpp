// Table rows: comparison of their formats and construction from another row.
#include "document/TableRows.h"

#include <algorithm>

namespace qm {
namespace {

bool SameBorderValues(const TBorder& a, const TBorder& b) {
  return a.width == b.width && a.style == b.style && a.color == b.color && a.spacing == b.spacing;
}

template <std::size_t N>
bool SameBorders(const std::array<TBorder, N>& a, const std::array<TBorder, N>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), SameBorderValues);
}

}  // namespace

bool SameCellRecord(const TCellFormat& a, const TCellFormat& b) {
  return a.rightEdge == b.rightEdge && a.margins == b.margins &&
         a.relativeWidth == b.relativeWidth && a.verticalAlignment == b.verticalAlignment &&
         a.mergeStart == b.mergeStart && a.merged == b.merged && a.shading == b.shading &&
         a.patternColor == b.patternColor && a.shadingPercentage == b.shadingPercentage &&
         SameBorders(a.borders, b.borders) && a.scratch == b.scratch;
}

bool SameRowRecord(const TRowFormat& a, const TRowFormat& b) {
  return a.alignment == b.alignment && a.leftEdge == b.leftEdge && a.indent == b.indent &&
         a.height == b.height && a.preferredWidth == b.preferredWidth &&
         a.cellMargins == b.cellMargins && a.shading == b.shading &&
         a.patternColor == b.patternColor && a.shadingPercentage == b.shadingPercentage &&
         a.cellCount == b.cellCount && a.resolvedWidth == b.resolvedWidth &&
         a.scaledWidth == b.scaledWidth && a.cannotSplit == b.cannotSplit &&
         a.headerRow == b.headerRow && a.changed == b.changed &&
         std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(), SameCellRecord) &&
         SameBorders(a.tableBorders, b.tableBorders) && a.readerValue == b.readerValue;
}

std::unique_ptr<TTableRow> NewTableRowFrom(const TTableRow& source) {
  auto row = std::make_unique<TTableRow>();
  row->format = source.format;
  return row;
}

}  // namespace qm
