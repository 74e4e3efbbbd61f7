// The mouse pointer of the document window: which pointer number the object
// under the mouse asks for (1 to 9 the system's shapes, 10 to 63 the
// program's own pictures), and the cursor of each number.
#pragma once

#include <cstdint>

class QCursor;

namespace qm {

struct TDocHitInfo;

// Pointer numbers the handlers name.
enum TPointer : int {
  kPointerArrow = 1,
  kPointerResizeNeSw = 2,
  kPointerResizeNs = 3,
  kPointerResizeNwSe = 4,
  kPointerResizeWe = 5,
  kPointerHand = 8,
  kPointerIBeam = 9,
  kPointerIBeamSlanted = 10,
  kPointerDragMove = 11,
  kPointerRightArrow = 12,
  kPointerDragCopy = 13,
  kPointerHandOpen = 18,
  kPointerHandClosed = 19,
  kPointerMagnifier = 20,
  kPointerPipette = 29,
  kPointerScrollOrigin = 39,
  kPointerListNumber = 42,
  kPointerNote = 43,
  kPointerHideWhiteSpace = 44,
  kPointerShowWhiteSpace = 45,
  kPointerCellZone = 46,
  kPointerColumnZone = 50,
  kPointerRowBorder = 54,
  kPointerColumnBorder = 55,
  kPointerTableMove = 56,
  kPointerSpotlightIBeam = 57,
  kPointerObject = 58,
  kPointerShapeMove = 59,
  kPointerAnchorMove = 60,
  kPointerWrapEdge = 61,
  kPointerWrapDelete = 62,
  kPointerWrapPoint = 63,
};

// What besides the hit decides the pointer while nothing is dragged.
struct TPointerInputs {
  std::uint8_t tool = 0;  // the mouse mode (TMouseMode)
  bool ctrl = false;      // Ctrl held, without Shift or Alt
  bool hasSelection = false;
  bool italicAtPos = false;  // with "&Italic cursors and mouse pointers" on
  bool ctrlClickFollowsLinks = true;
  bool whiteSpaceHidden = false;
  bool paragraphDimmed = false;
  // A header or footer is edited and the box under the mouse is in it.
  bool inEditedHeaderFooter = false;
  bool spotlight = false;
  // The shape under a wrap point has a polygon of its own of three points.
  bool threePointPolygon = false;
};

// The pointer for hovering (no drag under way).
int HoverPointer(const TDocHitInfo& hit, const TPointerInputs& inputs);
// The I-beam, arrow and right-pointing arrow of the mouse mode.
int ToolIBeam(std::uint8_t tool, bool slanted);
int ToolArrow(std::uint8_t tool);
int ToolRightArrow(std::uint8_t tool);

// The pointer of the middle-button autoscroll for the pointer's offset from
// the origin: arrows by the directions past the threshold, left and right
// only when the view can scroll sideways.
int WheelScrollPointer(std::int32_t dx, std::int32_t dy, std::int32_t threshold, bool sideways);

// The cursor of a pointer number (made once and kept).
const QCursor& PointerCursor(int pointer);

}  // namespace qm
