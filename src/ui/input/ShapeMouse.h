// Floating shapes under the mouse: a press on a shape selects it and gets
// a move ready, a press on a sizing handle a resize, on a point or an edge
// of the wrap outline a wrap-point drag (Ctrl on a point deletes it), on
// the anchor mark a move of the shapes' anchor; a press on a sizing handle
// of a selected in-line picture resizes the picture. The moves show dotted
// frames on the window and the release applies the change as one undo step.
#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/Shapes.h"
#include "layout/AnchorMark.h"
#include "layout/DocHitTest.h"
#include "layout/ResizeFrame.h"
#include "layout/ShapePlacement.h"

namespace qm {

class TBox;
class TDoc;

// Where a moved shape's edge may snap along one direction (twips from the
// page's top left): every box of the page's tree gives its outer and inner
// edges (inside its margins), each also less the shape's extent so that the
// shape's far edge can meet it. Sorted, without duplicates.
std::vector<std::int32_t> CollectSnapEdges(const TBox& page, std::int32_t extent, bool vertical);

// How a shape moved in a draft view stands on its anchor line.
enum TShapeLinePlacement : std::uint8_t {
  kPlacedFreely = 0,
  kPlacedLeft = 1,
  kPlacedCentre = 2,
  kPlacedRight = 3,
};

class TShapeMouse {
 public:
  explicit TShapeMouse(TDoc& document) : doc_(document) {}

  // Shows a text on the status bar while a drag runs (the window clears it).
  std::function<void(const std::string&)> status;

  // True when the press belongs to a shape: it then started a drag, or
  // finished its work (a wrap point deleted, a click that only selects).
  bool Press(const TDocHitInfo& hit, QPoint point, Qt::KeyboardModifiers modifiers);
  bool Dragging() const { return kind_ != kNone; }
  // `far`: the pointer has passed the drag distance since the press. A
  // moved shape snaps to the page's box edges and the grid unless Alt is held.
  void Move(QPoint point, bool far, Qt::KeyboardModifiers modifiers = {});
  // Applies what the drag changed; nothing for a drag that never moved.
  void Release();
  // Ends the drag and erases its frames.
  void Cancel();

  // The dragged rectangle (page twips) and the wrap point being dragged.
  const TShapeRect& Dragged() const { return now_; }
  const TWrapPointDrag& WrapPoint() const { return wrap_; }
  bool FrameShown() const { return frameShown_; }
  // The pointer the drag shows; 0 keeps the one of the press.
  int DragPointer() const;
  // A moved shape: the page it is over and the paragraph and offset its
  // anchor would go to (paragraph -1 before the first move).
  std::int32_t MovePage() const { return movePage_; }
  TDocPos MoveAnchor() const { return MakePos(moveAnchor_.paragraph, moveAnchor_.offset); }
  // In a draft view, how the moved shape stands on its anchor line.
  TShapeLinePlacement MovePlacement() const { return movePlacement_; }

 private:
  enum TKind { kNone, kMove, kResize, kWrapPoint, kAnchor, kPictureResize };

  void SelectShape(TShape& shape, Qt::KeyboardModifiers modifiers);
  void DeleteWrapPoint(TShape& shape, std::int32_t index);
  void ToggleFrame();
  void ApplyMove();
  void ApplyResize();
  void ApplyWrapPoint();
  void StartPictureResize(const TDocHitInfo& hit, QPoint point);
  void MovePictureFrame(QPoint point);
  void ApplyPictureResize();
  void MoveAnchor(QPoint point);
  void MoveShape(QPoint point, bool freely);
  // The visible page under a point (canvas pixels) that holds text; while a
  // header or footer is edited, its page.
  TPage* PageAt(TBoxPoint at);
  // Where an anchor dropped on the line goes: the paragraph's start, its
  // own place when the paragraph keeps it, the line's first character when
  // the paragraph begins on another page.
  std::int32_t AnchorOffsetAt(const TLine& line, const TPage& page) const;
  void ApplyAnchor(const TAnchorDrag& drag);
  std::int32_t PixelsToTwips(std::int32_t pixels, bool vertical) const;

  TDoc& doc_;
  TKind kind_ = kNone;
  TShape* shape_ = nullptr;
  std::uint8_t handle_ = 0;
  QPoint start_;
  bool moved_ = false;
  TShapeRect original_{};  // page twips
  TShapeRect now_{};
  TWrapPointDrag wrap_{};
  // An in-line picture resized: its frame (canvas pixels) and the offset
  // from the press to the grabbed edges.
  TResizeFrame picture_{};
  QPoint grab_;
  // The frame drawn, in window pixels.
  bool frameShown_ = false;
  TShapeRect frame_{};
  // A shape move: the press point's offset from the shape's top left
  // (canvas pixels), the page it is over, the top left there and the anchor
  // found for it.
  QPoint moveGrab_;
  std::int32_t movePage_ = -1;
  TBoxPoint moveCorner_{};
  TAnchorDrag moveAnchor_{};
  TShapeLinePlacement movePlacement_ = kPlacedFreely;
};

}  // namespace qm
