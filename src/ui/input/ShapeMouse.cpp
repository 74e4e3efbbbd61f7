// Moving, resizing and editing the wrap outline of floating shapes with the mouse.
#include "ui/input/ShapeMouse.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/Twips.h"
#include "core/Units.h"
#include "document/NumberFormats.h"
#include "document/DocWindow.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/ShapeWorkers.h"
#include "layout/AnchorMark.h"
#include "layout/BoxFiller.h"
#include "layout/Boxes.h"
#include "layout/CaretMovement.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "program/OptionHooks.h"
#include "ui/commands/CommandContext.h"
#include "ui/input/DocPointers.h"

namespace qm {

namespace {

// No drag makes a shape narrower or lower than this (twips).
constexpr std::int32_t kSmallestSide = 72;

using TPolygon = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A shape without its own outline gets its bounding rectangle, starting at the top right and going
// down, left and up. The wrap point edits work on this copy, so the first edit of such a shape
// turns the rectangle into a custom outline.
TPolygon PolygonOf(const TShape& shape) {
  if (shape.props.HasCustomWrapPolygon()) return shape.props.wrapPolygon;
  return {{kPolygonUnits, 0}, {kPolygonUnits, kPolygonUnits}, {0, kPolygonUnits}, {0, 0}};
}

// Finds the page by the shape's address in each page's list; null when no page shows the shape at
// present, which callers must expect.
TPage* PageShowing(TDoc& doc, const TShape& shape) {
  for (TPage* page : Pages(doc)) {
    if (std::find(page->Shapes.begin(), page->Shapes.end(), &shape) != page->Shapes.end()) {
      return page;
    }
  }
  return nullptr;
}

// A rectangle of the page (twips) in window pixels.
TShapeRect FrameInWindow(const TDoc& doc, const TPage& page, const TShapeRect& rect) {
  // The page's place is in view pixels, so the scaled twips are added to it and the scroll origin
  // taken off. At 100 % and 96 dpi, 1440 twips are 96 pixels: with the page at 20 and the view
  // scrolled by 50, that edge lands at 66.
  const TBoxRect& o = page.ViewRect;
  const auto px = [&doc](std::int32_t twips, bool vertical) {
    return TwipsToPixels(twips, ViewOf(doc).Zoom, vertical ? doc.DpiY : doc.DpiX);
  };
  return {o.left + px(rect.left, false) - ViewOf(doc).ViewOrigin.x,
          o.top + px(rect.top, true) - ViewOf(doc).ViewOrigin.y,
          o.left + px(rect.right, false) - ViewOf(doc).ViewOrigin.x,
          o.top + px(rect.bottom, true) - ViewOf(doc).ViewOrigin.y};
}

// A dotted line one pixel thick, drawn inverted.
TCaretImage DottedLine(std::int32_t width, std::int32_t height) {
  TCaretImage image;
  image.width = std::max(width, 0);
  image.height = std::max(height, 0);
  image.pixels.resize(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height));
  // Only every second pixel is set, the rest stay 0. A line of five pixels has dots at 0, 2 and 4.
  for (std::size_t i = 0; i < image.pixels.size(); i += 2) image.pixels[i] = 0xFFFFFF;
  return image;
}

// Changes to shapes made in this file go through here as one command, so the read-only check is
// made in one place. The cast is there because the command takes a plain pointer.
void Perform(TDoc& doc, const TShapeFormat& change) {
  if (doc.WarnIfReadOnly()) return;
  PerformCommand(doc, dcFormatShapes, const_cast<TShapeFormat*>(&change));
}

}  // namespace

// Starts a drag, or does the whole job of the click, from the first hit that matches: outline
// point, outline segment, anchor mark, resize handle, shape body, then in-line picture. False
// means that the press was not for shapes. Any drag still under way is cancelled first, so that
// its frame and anchor mark do not stay behind.
bool TShapeMouse::Press(const TDocHitInfo& hit, QPoint point, Qt::KeyboardModifiers modifiers) {
  Cancel();
  const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
  TShape* edited = ViewOf(doc_).EditedShape;
  if (hit.WrapVertex >= 0 && edited) {
    if (ctrl) {
      DeleteWrapPoint(*edited, hit.WrapVertex);
    } else {
      kind_ = kWrapPoint;
      shape_ = edited;
      wrap_ = {hit.WrapVertex, hit.WrapPoint.x, hit.WrapPoint.y};
    }
  } else if (hit.WrapSegment > 0 && edited) {
    kind_ = kWrapPoint;
    shape_ = edited;
    // The sign of the index tells the two outline drags apart: 0 or more moves that vertex, a
    // negative one inserts a new point on the segment. Segments count from 1, so vertex 0 is never
    // ambiguous.
    wrap_ = {-hit.WrapSegment, hit.WrapPoint.x, hit.WrapPoint.y};
  } else if (hit.OnAnchorMark && !doc_.SelectedShapes.empty()) {
    kind_ = kAnchor;
    shape_ = doc_.SelectedShapes.front();
  } else if (hit.ShapeHandle && hit.HandleShape) {
    kind_ = kResize;
    shape_ = hit.HandleShape;
    handle_ = hit.ShapeHandle;
  } else if (hit.Shape && !hit.InSelection) {
    SelectShape(*hit.Shape, modifiers);
    const auto& selected = doc_.SelectedShapes;
    // With Shift or Ctrl the click may just have taken the shape out of the selection; then there
    // is nothing to drag.
    if (std::find(selected.begin(), selected.end(), hit.Shape) != selected.end()) {
      kind_ = kMove;
      shape_ = hit.Shape;
    }
  } else if (hit.OnInlineObject && hit.InSelection && hit.ObjectHandle && hit.InlineShape) {
    StartPictureResize(hit, point);
  } else {
    return false;
  }
  start_ = point;
  moved_ = false;
  if (shape_) original_ = now_ = shape_->placedRect;
  movePage_ = -1;
  moveAnchor_ = {};
  movePlacement_ = kPlacedFreely;
  if (kind_ == kMove) {
    if (TPage* page = PageShowing(doc_, *shape_)) {
      const TBoxRect r = ShapeViewRect(doc_, *page, *shape_);
      // The pointer's distance from the shape's top left corner, in view pixels, is kept through
      // the drag. Pressed at 130 on a shape starting at 100 the grab is 30, so a pointer at 180
      // puts the corner at 150.
      moveGrab_ = QPoint(point.x() + ViewOf(doc_).ViewOrigin.x - r.left, point.y() + ViewOf(doc_).ViewOrigin.y - r.top);
      movePage_ = page->PageIndex;
    }
  }
  return true;
}

int TShapeMouse::DragPointer() const {
  switch (kind_) {
    case kMove:
      return kPointerShapeMove;
    case kAnchor:
      return kPointerAnchorMove;
    case kWrapPoint:
      return kPointerWrapPoint;
    default:
      return 0;
  }
}

// While a header or footer is edited its page is the answer wherever the point lies. Otherwise the
// page must contain the point and have a first line; right and bottom edges are excluded, so
// touching pages do not both claim a point. Null between pages.
TPage* TShapeMouse::PageAt(TBoxPoint at) {
  auto& pages = Pages(doc_);
  if (doc_.EditedHeaderFooter) {
    if (doc_.EditedPage >= 0 && doc_.EditedPage < static_cast<std::int32_t>(pages.size())) {
      return pages[static_cast<std::size_t>(doc_.EditedPage)];
    }
    return nullptr;
  }
  for (TPage* candidate : pages) {
    const TBoxRect& r = candidate->ViewRect;
    const bool inside = at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
    if (inside && candidate->FirstLine(kNoStories)) return candidate;
  }
  return nullptr;
}

std::int32_t TShapeMouse::AnchorOffsetAt(const TLine& line, const TPage& page) const {
  const std::int32_t paragraph = line.paragraph->Index();
  // Outside view mode 0 the shape keeps its offset within its own paragraph and goes to the start
  // of any other.
  if (doc_.ViewMode != 0) {
    return shape_->paragraph && paragraph == shape_->paragraph->Index() ? shape_->charIndex : 0;
  }
  const TLine* first = line.paragraph->lines.front();
  // A paragraph that began on another page is anchored at the line found, not at its start, so
  // that the anchor is on the page the shape is dropped on.
  if (!first->box || BoxOfLine(*first)->Page != &page) return line.firstChar;
  return 0;
}

void TShapeMouse::SelectShape(TShape& shape, Qt::KeyboardModifiers modifiers) {
  auto& selected = doc_.SelectedShapes;
  const bool adds = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
  // A plain click on the shape that leads the selection leaves the selection as it is, so several
  // shapes can be dragged together by the first. A plain click on any other shape selects it
  // alone.
  const bool first = !selected.empty() && selected.front() == &shape;
  if (adds) {
    const auto at = std::find(selected.begin(), selected.end(), &shape);
    if (at != selected.end()) {
      selected.erase(at);
    } else {
      selected.push_back(&shape);
    }
  } else if (!first) {
    selected.assign(1, &shape);
  }
  // The caret goes to the shape's anchor; the shapes stay selected.
  const TFlagScope keep(doc_, kFlagKeepShapeSelection);
  // Within the anchor's paragraph the caret stays where it is, and its selection is collapsed
  // unless Ctrl is held. Ctrl also makes the move to another paragraph leave out the collapse.
  if (shape.paragraph && shape.paragraph->Index() != doc_.Caret.paragraph) {
    MoveCaretAndSelect(doc_, MakePos(shape.paragraph->Index(), shape.charIndex),
                       (modifiers & Qt::ControlModifier) ? kMoveOnly : kMoveCollapse, 0);
  } else if (!(modifiers & Qt::ControlModifier)) {
    MoveCaretAndSelect(doc_, doc_.Caret, kMoveCollapse, 0);
  }
  CheckEditedShape(doc_);
  Repaint(doc_);
  CommandContext().RequestUiUpdate();
}

void TShapeMouse::DeleteWrapPoint(TShape& shape, std::int32_t index) {
  TPolygon polygon = PolygonOf(shape);
  // An outline keeps three points at least.
  if (polygon.size() <= 3 || index < 0 || index >= static_cast<std::int32_t>(polygon.size())) {
    return;
  }
  polygon.erase(polygon.begin() + index);
  TShapeFormat change;
  change.shapes = {&shape};
  // The command gets a full copy of the shape's properties in which only the outline differs.
  change.props = {shape.props};
  change.props.front().wrapPolygon = std::move(polygon);
  Perform(doc_, change);
}

std::int32_t TShapeMouse::PixelsToTwips(std::int32_t pixels, bool vertical) const {
  const std::int32_t dpi = std::max(1, vertical ? doc_.DpiY : doc_.DpiX);
  // The inverse of the zoomed pixel scale: at 96 dpi and 100 % 96 pixels give 96 * 144000 / 9600 =
  // 1440 twips, at 200 % they give 720. Both divisors are held at 1 or more against division by
  // zero.
  return MulDiv(pixels, 1440 * 100, dpi * std::max(1, static_cast<std::int32_t>(ViewOf(doc_).Zoom)));
}

void TShapeMouse::Move(QPoint point, bool far, Qt::KeyboardModifiers modifiers) {
  if (kind_ == kNone || !shape_) return;
  // `far` is needed only to begin the drag. Once it has moved, small distances count too, so the
  // shape can be brought back close to its start.
  if (!far && !moved_) return;
  moved_ = true;
  TPage* page = PageShowing(doc_, *shape_);
  if (kind_ == kPictureResize) {
    MovePictureFrame(point);
    return;
  }
  if (kind_ == kAnchor) {
    MoveAnchor(point);
    return;
  }
  if (kind_ == kWrapPoint) {
    if (!page) return;
    const TBoxRect r = ShapeViewRect(doc_, *page, *shape_);
    const std::int32_t x = point.x() + ViewOf(doc_).ViewOrigin.x - r.left;
    const std::int32_t y = point.y() + ViewOf(doc_).ViewOrigin.y - r.top;
    // Outline points are stored as fractions of the shape's rectangle, so the middle of its width
    // becomes half of kPolygonUnits at any zoom. Points outside the shape are not clamped, and a
    // rectangle without width or height counts as 1 pixel.
    wrap_.x = MulDiv(x, kPolygonUnits, std::max(1, r.Width()));
    wrap_.y = MulDiv(y, kPolygonUnits, std::max(1, r.Height()));
    Repaint(doc_);
    return;
  }
  if (kind_ == kMove) {
    MoveShape(point, (modifiers & Qt::AltModifier) != 0);
    return;
  }
  const std::int32_t dx = PixelsToTwips(point.x() - start_.x(), false);
  const std::int32_t dy = PixelsToTwips(point.y() - start_.y(), true);
  // Each move starts again from the original rectangle and the whole distance since the press, so
  // rounding and the smallest-side limit do not add up over the drag.
  TShapeRect next = original_;
  {
    // Handles 1, 4 and 6 take the left edge, 3, 5 and 8 the right; 1 to
    // 3 the top, 6 to 8 the bottom.
    const int h = handle_;
    // A handle moves at most one edge in each direction, so the opposite edge is still the
    // original one. With edges at 1000 and 2000, dragging the left one by 1500 stops at 2000 - 72
    // = 1928 instead of crossing over.
    if (h == 1 || h == 4 || h == 6)
      next.left = std::min(original_.left + dx, next.right - kSmallestSide);
    if (h == 3 || h == 5 || h == 8)
      next.right = std::max(original_.right + dx, next.left + kSmallestSide);
    if (h >= 1 && h <= 3) next.top = std::min(original_.top + dy, next.bottom - kSmallestSide);
    if (h >= 6 && h <= 8) next.bottom = std::max(original_.bottom + dy, next.top + kSmallestSide);
  }
  if (next == now_ && frameShown_) return;
  // The old frame must be inverted away while frame_ still holds its place; changing frame_ first
  // would leave the old dots on the screen.
  if (frameShown_) ToggleFrame();
  now_ = next;
  if (!page) return;
  frame_ = FrameInWindow(doc_, *page, now_);
  ToggleFrame();
}

namespace {

void AddShapeSnapEdges(const TBox& box, TBoxPoint origin, std::int32_t extent, bool vertical,
                       std::vector<std::int32_t>& edges) {
  const TBoxRect& b = box.Bounds;
  // A child's bounds count from its parent's corner, so the corner is added up on the way down the
  // tree.
  const TBoxPoint at{origin.x + b.left, origin.y + b.top};
  const std::int32_t near = vertical ? at.y : at.x;
  const std::int32_t far = near + (vertical ? b.Height() : b.Width());
  const std::int32_t innerNear = near + (vertical ? box.Margins.top : box.Margins.left);
  const std::int32_t innerFar = far - (vertical ? box.Margins.bottom : box.Margins.right);
  for (const std::int32_t edge : {near, far, innerNear, innerFar}) {
    edges.push_back(edge);
    // The caller snaps the shape's near edge only, so the place where its far edge would meet this
    // edge is listed too. For an edge at 9000 and a shape 2000 wide that is 7000.
    edges.push_back(edge - extent);
  }
  for (const TBox* child : box.Children) AddShapeSnapEdges(*child, at, extent, vertical, edges);
}

// The box's left and right edges inside its margins, twips from the page's
// top left.
std::pair<std::int32_t, std::int32_t> BoxSpanOnPage(const TBox& box) {
  std::int32_t left = 0;
  // The walk stops at the box without a parent, whose own offset is left out, so the sum counts
  // from that box's corner.
  for (const TBox* b = &box; b && b->Parent; b = b->Parent) left += b->Bounds.left;
  return {left + box.Margins.left, left + box.Width() - box.Margins.right};
}

}  // namespace

std::vector<std::int32_t> CollectSnapEdges(const TBox& page, std::int32_t extent, bool vertical) {
  std::vector<std::int32_t> edges;
  // The page's own bounds are its origin: its children count from there.
  const TBoxPoint origin{-page.Bounds.left, -page.Bounds.top};
  AddShapeSnapEdges(page, origin, extent, vertical, edges);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

void TShapeMouse::MoveShape(QPoint point, bool freely) {
  const TBoxPoint at{point.x() + ViewOf(doc_).ViewOrigin.x, point.y() + ViewOf(doc_).ViewOrigin.y};
  auto& pages = Pages(doc_);
  TPage* page = PageAt(at);
  // Between pages the drag stays with the last page it was on.
  if (!page && movePage_ >= 0 && movePage_ < static_cast<std::int32_t>(pages.size())) {
    page = pages[static_cast<std::size_t>(movePage_)];
  }
  if (!page || !shape_->paragraph) return;
  const TBoxRect& o = page->ViewRect;
  const TBoxPoint corner{at.x - moveGrab_.x(), at.y - moveGrab_.y()};
  std::int32_t left = PixelsToTwips(corner.x - o.left, false);
  std::int32_t top = PixelsToTwips(corner.y - o.top, true);
  if (!freely) {
    // The shape's near or far edge meets a box edge of the page, or the grid.
    const TOptionsSnapEnvironment environment;
    const bool first = movePage_ < 0;
    // The current place goes along as the earlier value, except while movePage_ is negative: then
    // no page showed the shape at the press and no move has set one yet.
    left = SnapToGrid(left, first ? kNoSnapValue : now_.left,
                      CollectSnapEdges(*page, original_.Width(), false), false, environment);
    top = SnapToGrid(top, first ? kNoSnapValue : now_.top,
                     CollectSnapEdges(*page, original_.Height(), true), false, environment);
  }
  // The anchor goes with the shape to the text it is dropped beside.
  TAnchorDrag anchor{&doc_, page->PageIndex, shape_->paragraph->Index(), shape_->charIndex};
  TShapeLinePlacement placement = kPlacedFreely;
  const int story = doc_.StoryOfPar(shape_->paragraph->Index());
  // The line is looked for in the shape's own story, above the shape's corner and not the pointer.
  // If there is none, the anchor stays where the shape has it now.
  if (const TLine* line = NearestLineAbove(*page, story, corner, false)) {
    anchor.paragraph = line->paragraph->Index();
    anchor.offset = AnchorOffsetAt(*line, *page);
    const TBox* box = BoxOfLine(*line);
    if (doc_.ViewMode != 0 && box) {
      // A draft view shows a shape at the left, the middle or the right of
      // its line: the nearest of them to the shape's left edge.
      const auto [boxLeft, boxRight] = BoxSpanOnPage(*box);
      const std::int32_t centre = (boxLeft + boxRight) / 2;
      const std::int32_t toLeft = std::abs(left - boxLeft);
      const std::int32_t toCentre = std::abs(left - centre);
      const std::int32_t toRight = std::abs(left - boxRight);
      // Ties go to the left, then to the centre. In a box from 1440 to 9440 the centre is 5440: a
      // left edge at 4000 is 2560 from the left and 1440 from the centre, so a shape 2000 wide is
      // centred and starts at 4440.
      if (toLeft <= toCentre && toLeft <= toRight) {
        placement = kPlacedLeft;
        left = boxLeft;
      } else if (toCentre <= toRight) {
        placement = kPlacedCentre;
        left = centre - original_.Width() / 2;
      } else {
        placement = kPlacedRight;
        left = boxRight - original_.Width();
      }
      // While the anchor's paragraph stays the same, the height does not follow the mouse in such
      // a view.
      if (anchor.paragraph == shape_->paragraph->Index()) top = original_.top;
    }
  }
  const TShapeRect next{left, top, left + original_.Width(), top + original_.Height()};
  const bool anchorChanged =
      anchor.paragraph != moveAnchor_.paragraph || anchor.offset != moveAnchor_.offset;
  // Nothing that shows or will be applied has changed, so the frame is not redrawn and does not
  // flicker.
  if (next == now_ && page->PageIndex == movePage_ && !anchorChanged &&
      placement == movePlacement_ && frameShown_) {
    return;
  }
  movePlacement_ = placement;
  // The frame is taken away before the possible repaint below and drawn again at its new place
  // after it.
  if (frameShown_) ToggleFrame();
  now_ = next;
  movePage_ = page->PageIndex;
  moveCorner_ = corner;
  moveAnchor_ = anchor;
  if (anchorChanged) {
    // The anchor mark shows where the anchor will go.
    AnchorDrag() = anchor;
    Repaint(doc_);
  }
  frame_ = FrameInWindow(doc_, *page, now_);
  ToggleFrame();
}

// Draws the frame or takes it away: inverting the same pixels twice restores them. Calls must
// therefore come in pairs with frame_ unchanged between them, and frameShown_ tells which half is
// due.
void TShapeMouse::ToggleFrame() {
  frameShown_ = !frameShown_;
  IDocWindow* window = WindowOf(doc_);
  if (!window) return;
  const TShapeRect& r = frame_;
  const std::int32_t w = std::max(r.Width(), 1), h = std::max(r.Height(), 1);
  window->InvertImage(DottedLine(w, 1), r.left, r.top);
  // No pixel may be inverted twice in one pass, or it would vanish. A frame one pixel high
  // therefore gets one row, the sides leave out both corner rows, and a frame one pixel wide gets
  // one side.
  if (h > 1) window->InvertImage(DottedLine(w, 1), r.left, r.bottom - 1);
  if (h > 2) {
    window->InvertImage(DottedLine(1, h - 2), r.left, r.top + 1);
    if (w > 1) window->InvertImage(DottedLine(1, h - 2), r.right - 1, r.top + 1);
  }
}

// The kind and the shared anchor drag are copied because Cancel clears them. Cancel runs before
// the command so that the frame is gone when the document changes; shape_, now_ and the other
// results outlive it and are what the Apply methods read. A press that never became a drag applies
// nothing.
void TShapeMouse::Release() {
  const TKind kind = kind_;
  const bool moved = moved_;
  const TAnchorDrag drag = AnchorDrag();
  Cancel();
  if (moved && shape_) {
    if (kind == kMove) ApplyMove();
    if (kind == kResize) ApplyResize();
    if (kind == kWrapPoint) ApplyWrapPoint();
    if (kind == kAnchor) ApplyAnchor(drag);
    if (kind == kPictureResize) ApplyPictureResize();
  }
  // The caret was hidden while the picture's frame was dragged.
  if (IDocWindow* window = WindowOf(doc_); kind == kPictureResize && window) window->UpdateCaret();
}

void TShapeMouse::Cancel() {
  if (frameShown_) ToggleFrame();
  TAnchorDrag& drag = AnchorDrag();
  // The anchor drag is reached through a function and names its document, so one that belongs to
  // another document is left alone.
  if (drag.document == &doc_) {
    // The mark goes back to the shapes' own anchor.
    drag = {};
    Repaint(doc_);
  }
  kind_ = kNone;
}

// ---- In-line pictures ----

void TShapeMouse::StartPictureResize(const TDocHitInfo& hit, QPoint point) {
  kind_ = kPictureResize;
  shape_ = hit.InlineShape;
  // The caret stays hidden until Release calls UpdateCaret.
  if (IDocWindow* window = WindowOf(doc_)) window->HideCaret();
  const TShapeProps& props = shape_->props;
  const auto pixels = [&](std::int32_t twips, bool vertical) {
    return TwipsToPixels(twips, ViewOf(doc_).Zoom, vertical ? doc_.DpiY : doc_.DpiX);
  };
  // Between 5 % and 1000 % of the natural size; a picture without one
  // (a damaged file) has no upper limit to keep.
  const std::int32_t naturalW = pixels(props.naturalWidth, false);
  const std::int32_t naturalH = pixels(props.naturalHeight, true);
  const TBoxRect& r = hit.InlineRect;
  picture_ = {};
  picture_.frame = r;
  picture_.handle = hit.ObjectHandle;
  picture_.fixedLeft = r.left;
  picture_.fixedTop = r.top;
  picture_.fixedRight = r.right;
  picture_.fixedBottom = r.bottom;
  // A picture 400 pixels wide by nature may go from 20 to 4000. One of 10 pixels would get a lower
  // limit of 0, hence the floor of 1.
  picture_.minWidth = std::max(1, naturalW / 20);
  picture_.minHeight = std::max(1, naturalH / 20);
  if (naturalW > 0) picture_.maxWidth = std::max(picture_.minWidth, naturalW * 10);
  if (naturalH > 0) picture_.maxHeight = std::max(picture_.minHeight, naturalH * 10);
  // The press point's distance from the edges the handle grabs.
  const int h = hit.ObjectHandle;
  const QPoint at(point.x() + ViewOf(doc_).ViewOrigin.x, point.y() + ViewOf(doc_).ViewOrigin.y);
  // An edge the handle does not move takes the pointer's own place, so its grab is 0. With the
  // left edge at 100 and the press at 103 the grab is -3, and a pointer at 150 later puts the edge
  // at 147 without a jump.
  const int gx = (h == 1 || h == 4 || h == 6) ? r.left : (h == 3 || h == 5 || h == 8) ? r.right
                                                                                       : at.x();
  const int gy = (h >= 1 && h <= 3) ? r.top : (h >= 6 && h <= 8) ? r.bottom : at.y();
  grab_ = QPoint(gx - at.x(), gy - at.y());
}

void TShapeMouse::MovePictureFrame(QPoint point) {
  const TShapeProps& props = shape_->props;
  // Only a picture with locked proportions passes a ratio; without one, width and height are
  // tracked freely.
  const std::optional<double> ratio =
      props.Get(kPropLockAspectRatio) > 0
          ? PictureAspectRatio(props.naturalWidth, props.naturalHeight, props.scaleX, props.scaleY)
          : std::nullopt;
  // Tracking works on a copy, so the frame on the screen can still be compared with the new one
  // and taken away.
  TResizeFrame next = picture_;
  TrackResizeFrame(next, {point.x() + ViewOf(doc_).ViewOrigin.x + grab_.x(),
                          point.y() + ViewOf(doc_).ViewOrigin.y + grab_.y()},
                   ratio);
  if (next.frame == picture_.frame && frameShown_) return;
  if (frameShown_) ToggleFrame();
  picture_ = next;
  const TBoxRect& f = picture_.frame;
  // picture_.frame is in view pixels while ToggleFrame draws in window pixels, so the scroll
  // origin is taken off here.
  frame_ = {f.left - ViewOf(doc_).ViewOrigin.x, f.top - ViewOf(doc_).ViewOrigin.y, f.right - ViewOf(doc_).ViewOrigin.x,
            f.bottom - ViewOf(doc_).ViewOrigin.y};
  ToggleFrame();
  // A picture without a natural size has no percentage to tell.
  const auto percent = ResizePercentages(PixelsToTwips(f.Width(), false),
                                         PixelsToTwips(f.Height(), true), props.naturalWidth,
                                         props.naturalHeight);
  if (status && percent) {
    status("Picture size: " + std::to_string(percent->first) + "% on width, " +
           std::to_string(percent->second) + "% on height");
  }
}

void TShapeMouse::ApplyPictureResize() {
  TShapeProps props = shape_->props;
  const TBoxRect& f = picture_.frame;
  // A picture without a natural size keeps its scale: no ratio to take.
  const auto scale = [](std::int32_t twips, std::int32_t natural, std::int32_t old) {
    if (natural <= 0) return old;
    // The scale is a whole percentage of the natural size: 1440 twips of a natural 2880 give 50.
    // The clamp repeats the drag's limits, which were in rounded pixels.
    return std::clamp(MulDiv(twips, 100, natural), 5, 1000);
  };
  props.scaleX = scale(PixelsToTwips(f.Width(), false), props.naturalWidth, props.scaleX);
  props.scaleY = scale(PixelsToTwips(f.Height(), true), props.naturalHeight, props.scaleY);
  // A drag that ends at the same percentages makes no command.
  if (props == shape_->props) return;
  TShapeFormat change;
  change.shapes = {shape_};
  change.props = {std::move(props)};
  Perform(doc_, change);
}

// ---- The anchor mark ----

void TShapeMouse::MoveAnchor(QPoint point) {
  TAnchorDrag& drag = AnchorDrag();
  if (!shape_->paragraph) return;
  // The first move starts the drag from the shape's present anchor, so the mark has a valid place
  // even before a line is found.
  if (drag.document != &doc_) {
    const TPage* own = PageShowing(doc_, *shape_);
    drag = {&doc_, own ? own->PageIndex : kNone, shape_->paragraph->Index(), shape_->charIndex};
  }
  const TBoxPoint at{point.x() + ViewOf(doc_).ViewOrigin.x, point.y() + ViewOf(doc_).ViewOrigin.y};
  TPage* page = PageAt(at);
  // Off the pages, or where no line is found, the mark keeps its last place, and a release there
  // uses it.
  if (!page) return;
  const int story = doc_.StoryOfPar(shape_->paragraph->Index());
  const TLine* line = NearestLineAbove(*page, story, at, true);
  if (!line) return;
  const std::int32_t paragraph = line->paragraph->Index();
  const std::int32_t offset = AnchorOffsetAt(*line, *page);
  if (drag.page == page->PageIndex && drag.paragraph == paragraph && drag.offset == offset) return;
  drag.page = page->PageIndex;
  drag.paragraph = paragraph;
  drag.offset = offset;
  Repaint(doc_);
}

void TShapeMouse::ApplyAnchor(const TAnchorDrag& drag) {
  if (drag.document != &doc_ || drag.paragraph < 0 || !shape_->paragraph) return;
  // Dropped where it already was, the anchor needs no command.
  if (drag.paragraph == shape_->paragraph->Index() && drag.offset == shape_->charIndex) return;
  TShapeFormat change;
  change.mode = kShapeReanchor;
  change.anchor = MakePos(drag.paragraph, drag.offset);
  Perform(doc_, change);
}

void TShapeMouse::ApplyMove() {
  if (movePage_ < 0 || moveAnchor_.paragraph < 0 || !shape_->paragraph) return;
  auto& pages = Pages(doc_);
  if (movePage_ >= static_cast<std::int32_t>(pages.size())) return;
  TPage& page = *pages[static_cast<std::size_t>(movePage_)];
  const TPage* own = PageShowing(doc_, *shape_);
  const bool reanchor = moveAnchor_.paragraph != shape_->paragraph->Index() ||
                        moveAnchor_.offset != shape_->charIndex;
  // The shape was brought back to its start on the same page with the same anchor, so there is
  // nothing to do.
  if (now_ == original_ && own == &page && !reanchor) return;
  // The anchor line is found again: the layout may have changed its lines
  // since the last move.
  const int story = doc_.StoryOfPar(shape_->paragraph->Index());
  const TLine* line = reanchor ? NearestLineAbove(page, story, moveCorner_, false) : nullptr;
  // If the line found now is in another paragraph than the one the mark showed, the move is
  // dropped rather than anchored elsewhere.
  if (reanchor && (!line || line->paragraph->Index() != moveAnchor_.paragraph)) return;
  const std::int32_t dx = now_.left - original_.left, dy = now_.top - original_.top;
  TShapeFormat change;
  change.mode = kShapeMove;
  change.anchor = MakePos(moveAnchor_.paragraph, moveAnchor_.offset);
  change.moveAnchor = reanchor;
  if (doc_.ViewMode != 0 && movePlacement_ != kPlacedFreely) change.alignment = movePlacement_;
  // Every selected shape moves with the dragged one.
  for (TShape* shape : doc_.SelectedShapes) {
    const TShapeRect& r = shape->placedRect;
    const TShapeRect placed =
        shape == shape_ ? now_ : TShapeRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    // With a new anchor the place is worked out against that line, otherwise against the shape's
    // present anchor. The other selected shapes go to the same line, each keeping its distance
    // from the dragged one.
    const std::optional<TShapeRect> stored =
        reanchor ? StoredRectAtLine(*shape, line, placed) : StoredRectOfPlacement(*shape, placed);
    // A shape without a storable place is left out of both lists, which must stay in step:
    // rects[i] belongs to shapes[i].
    if (!stored) continue;
    change.shapes.push_back(shape);
    change.rects.push_back(*stored);
  }
  if (!change.shapes.empty()) Perform(doc_, change);
}

void TShapeMouse::ApplyResize() {
  if (now_ == original_) return;
  // Every selected shape grows by the dragged shape's factors, on the side
  // of the handle; corners keep a locked shape's proportions.
  TShapeFormat change;
  change.mode = kShapeResize;
  const auto resize = [&](TShape& shape) {
    const bool locked = shape.props.Get(kPropLockAspectRatio) > 0;
    const auto factors =
        HandleResizeFactors(handle_, original_, now_.Width(), now_.Height(), locked);
    // The dragged shape takes the frame's rectangle exactly, with no rounding through the factors.
    // If its proportions are locked it goes through them like the others, and may end up different
    // from the frame that was shown.
    const TShapeRect placed =
        &shape == shape_ && !locked ? now_ : ResizeByHandle(handle_, shape.placedRect, factors);
    if (const std::optional<TShapeRect> stored = StoredRectOfPlacement(shape, placed)) {
      change.shapes.push_back(&shape);
      change.rects.push_back(*stored);
    }
  };
  // The dragged shape is done first and skipped in the loop, so it is resized once whether or not
  // it is among the selected ones.
  resize(*shape_);
  for (TShape* shape : doc_.SelectedShapes) {
    if (shape != shape_) resize(*shape);
  }
  if (!change.shapes.empty()) Perform(doc_, change);
}

void TShapeMouse::ApplyWrapPoint() {
  TPolygon polygon = PolygonOf(*shape_);
  const std::pair<std::int32_t, std::int32_t> point{wrap_.x, wrap_.y};
  const auto count = static_cast<std::int32_t>(polygon.size());
  if (wrap_.index >= 0 && wrap_.index < count) {
    polygon[static_cast<std::size_t>(wrap_.index)] = point;
  } else if (wrap_.index < 0 && -wrap_.index <= count) {
    // A point on segment 2 goes in before vertex 2, between vertices 1 and 2. On the last segment,
    // number 4 of a rectangle, it is appended and so lies between the last vertex and the first.
    polygon.insert(polygon.begin() + (-wrap_.index), point);
  } else {
    return;
  }
  TShapeFormat change;
  change.shapes = {shape_};
  change.props = {shape_->props};
  change.props.front().wrapPolygon = std::move(polygon);
  Perform(doc_, change);
}

}  // namespace qm
