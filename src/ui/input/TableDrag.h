// Dragging a table with the mouse: its move handle moves it sideways within
// its text area, a cell's left or right border moves the column edge in
// every row that shares it (the next cell gives or takes the width, no cell
// narrower than 180 twips), a cell's bottom border sets its row's height,
// and the size handle scales every cell and row of the table.
// The edge follows the pointer within its limits; the release applies the
// new row formats as one undo step.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "canvas/Rects.h"
#include "document/Positions.h"
#include "layout/DocHitTest.h"

namespace qm {

class TDoc;
class TTableRow;
struct TRowFormat;

// How a column border drag changes the widths: the next cell gives or takes
// the width; with Shift the cells right of the border keep theirs and the
// row grows; with Ctrl the cells on both sides are scaled and the row keeps
// its outer edges (only the selected columns, when a block is selected).
enum TColumnResizeMode : std::uint8_t {
  kResizeNextCell = 0,
  kResizeShiftRow = 1,
  kResizeScale = 2,
  kResizeScaleSelected = 3,
};

struct TTableDrag {
  enum TKind : std::uint8_t { kMoveHandle = 0, kSizeHandle = 1, kBorder = 2 };
  std::uint8_t kind = kMoveHandle;
  std::uint8_t borderKind = kNoCellBorder;
  // The grabbed edge's offset from the pointer, the edge at the press and
  // now, and the rectangle it stays in (view pixels).
  TBoxPoint grab{};
  TBoxPoint start{};
  TBoxPoint current{};
  TBoxRect clamp{};
  // The rows that change, the table's first paragraph, and for a column
  // border its place in the rows' coordinates (twips).
  std::vector<TTableRow*> rows;
  std::int32_t tableParagraph = 0;
  std::int32_t border = 0;
  // The top of the row whose bottom is dragged (view pixels).
  std::int32_t rowTop = 0;
  // A column border's limits in the plain mode (view pixels): the nearest
  // cells on either side keep their smallest width.
  std::int32_t leftLimit = 0;
  std::int32_t rightLimit = 0;
  // How far a column border has moved once snapped (twips), which the
  // edge drawn shows only to the pixel.
  std::int32_t snappedDelta = 0;
  // The size handle: the table's left edge (view pixels), which stays.
  std::int32_t tableLeft = 0;
  TDocPos caret{};
  bool Moved() const { return current.x != start.x || current.y != start.y; }
};

// Sets the drag up from a press at the view point on a handle or border;
// false when nothing there can be dragged.
bool StartTableDrag(TDoc& document, const TDocHitInfo& hit, TBoxPoint viewPoint,
                    TTableDrag& drag);
// The edge follows the point within the drag's limits and is drawn there;
// `mode` (Shift or Ctrl held) widens a column border's limits. A column
// border snaps to the ruler's grid or to a column edge of the table's rows
// near it, unless `freely` (Alt held).
void TrackTableDrag(TDoc& document, TTableDrag& drag, TBoxPoint viewPoint,
                    TColumnResizeMode mode = kResizeNextCell, bool freely = false);
// Applies the drag unless it ends where it started or the document is
// read-only; the drawn edge goes. A mode that would break a vertical merge
// or rows of different extents falls back to the plain one.
void FinishTableDrag(TDoc& document, TTableDrag& drag, TColumnResizeMode mode = kResizeNextCell);
// The rows' new formats for a column border moved by `delta` twips in the
// mode; `selected` gives, per row, the selected cells' extents (mode 3).
void ComputeColumnWidths(std::vector<TRowFormat>& formats, std::int32_t border,
                         std::int32_t delta, TColumnResizeMode mode,
                         const std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>>&
                             selected);
// The rows' widths scaled by `factor` about their smallest left edge (the
// size handle); every edge rounded on its own, halves to even.
void ScaleTableWidths(std::vector<TRowFormat>& formats, double factor);
// Ends the drag without a change.
void CancelTableDrag(TDoc& document);

}  // namespace qm
