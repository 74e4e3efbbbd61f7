// Where a floating shape stands on its page by its position properties, the
// stored offsets a drag gives back, and the area text keeps clear of.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "document/Shapes.h"

namespace qm {

struct TLine;

// The page and paragraph geometry a shape is placed against, twips from the
// page's top left.
struct TPlacementFrame {
  std::int32_t pageIndex = 0;  // counted from 0: even and odd pages differ
  std::int32_t pageWidth = 0;
  std::int32_t pageHeight = 0;
  std::int32_t leftMargin = 0;  // already exchanged on mirrored odd pages
  std::int32_t rightMargin = 0;
  std::int32_t topMargin = 0;  // the section's page margins
  std::int32_t bottomMargin = 0;
  std::int32_t topWithHeader = 0;  // the margins including header and footer
  std::int32_t bottomWithFooter = 0;
  bool pageLayout = true;
  bool tableParagraph = false;
  bool headerFooter = false;  // the box belongs to the header and footer story
  bool inFooter = false;
  // The column reference's left edge and the paragraph reference's top.
  std::int32_t columnLeft = 0;
  std::int32_t paragraphTop = 0;
  // The paragraph's layout width and indents, for column-relative alignment.
  std::int32_t layoutWidth = 0;
  std::int32_t leftIndent = 0;
  std::int32_t rightIndent = 0;
};

struct TPositionRefs {
  std::int32_t posrelh = 2;
  std::int32_t posv = 0;
  std::int32_t posrelv = 2;
};

// Inside and outside margins become the left or right (top or bottom)
// margin by the page's parity; a margin-relative shape in a header or
// footer is placed against the page or the top margin instead.
TPositionRefs ResolveMarginReference(const TPlacementFrame& frame, TPositionRefs refs);

// The shape's rectangle on the page from its stored offsets and size
// (`stored`: left and top offsets, right - left and bottom - top the size).
TShapeRect ApplyAlignment(const TShapeRect& stored, const TShapeProps& props,
                          const TPlacementFrame& frame);

// The inverse for a shape dragged to `placed`: the offsets to store. The
// character and line references are stored as column and paragraph, which
// is written back into `props`.
TShapeRect ApplyAnchorReference(const TShapeRect& placed, TShapeProps& props,
                                const TPlacementFrame& frame);

// A shape newly placed in page layout: moved down below each of the page's
// other shapes that it overlaps until it overlaps none, then back inside
// the page (vertically only when `limitBottom`).
TShapeRect MoveBelowOverlappedShapes(TShapeRect rect, const std::vector<TShapeRect>& others);
TShapeRect PushInsidePage(TShapeRect rect, std::int32_t pageWidth, std::int32_t pageHeight,
                          bool limitBottom);

// The line that holds the shape's anchor; none while its paragraph is not
// laid out that far.
const TLine* AnchorLine(const TShape& shape);

// Moves a shape that stands relative to its paragraph with the text.
void ShiftWithText(TShape& shape, std::int32_t dy, bool inTableCell);

// The rectangle text keeps clear of in a box `boxWidth` wide, from the
// shape's rectangle within the box, by wrap type, distances and wrap side.
TShapeRect WrapRect(const TShape& shape, TShapeRect rect, std::int32_t boxWidth,
                    bool pageLayoutView);

// placedRect widened to hold the custom wrap polygon.
TShapeRect WrapPolygonBounds(const TShape& shape);

// The shape's wrap region in units of 8 twips from its top left: the wrap
// polygon's bands, merged, with the gaps between them filled for tight
// wrapping. Cached on the shape until wrapRegionValid is cleared.
const std::vector<TShapeRect>& BuildWrapRegion(TShape& shape);

// The sizing handles a selected shape shows on its view rectangle
// (pixels): bit n of `present` for handle n (1 top-left, 2 top, 3 top-right,
// 4 left, 5 right, 6 bottom-left, 7 bottom, 8 bottom-right) and each
// handle's square, `size` pixels a side. The side handles need room for
// three handles; no handles while wrap points are edited.
struct TSizingHandles {
  std::uint16_t present = 0;
  std::array<TShapeRect, 9> squares{};  // index 1..8
};
TSizingHandles SizingHandles(const TShapeRect& view, std::int32_t size, bool editingWrapPoints);

// A wrap point being dragged, in 0..21600 units of the shape's box: index 0
// or above replaces that point, a negative index is inserted before point
// -index.
struct TWrapPointDrag {
  std::int32_t index = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The closed wrap outline of a tight or through shape (its own polygon or
// the square) mapped into `view` (pixels), the dragged point applied; empty
// for other wrap types.
std::vector<std::pair<std::int32_t, std::int32_t>> WrapPolygonPixels(const TShape& shape,
                                                                     const TShapeRect& view,
                                                                     const TWrapPointDrag* drag);

}  // namespace qm
