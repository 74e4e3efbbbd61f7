// Shape cycling and nudging from the keyboard.
#include "ui/input/DocKeysShapes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "editing/ShapeWorkers.h"
#include "layout/BoxFiller.h"
#include "layout/Boxes.h"
#include "layout/CaretMovement.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/KeyCodes.h"
#include "ui/commands/CommandContext.h"

namespace qm {

using namespace platform;

namespace {

// A resize keeps every side between a quarter inch and 22 inches.
constexpr std::int32_t kSmallestNudgedSide = 360;
constexpr std::int32_t kLargestNudgedSide = 31680;

// The page's shapes as the eye reads them: by top, then left, then stacking.
std::vector<TShape*> ShapesInOrder(const TPage& page) {
  std::vector<TShape*> shapes = page.Shapes;
  std::stable_sort(shapes.begin(), shapes.end(), [](const TShape* a, const TShape* b) {
    return std::tuple(a->placedRect.top, a->placedRect.left, a->props.zOrder) <
           std::tuple(b->placedRect.top, b->placedRect.left, b->props.zOrder);
  });
  return shapes;
}

std::optional<std::size_t> PageIndexShowing(const std::vector<TPage*>& pages, const TShape* shape) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto& on = pages[i]->Shapes;
    if (std::find(on.begin(), on.end(), shape) != on.end()) return i;
  }
  return std::nullopt;
}

void SelectOnly(TDoc& doc, TShape& shape) {
  doc.SelectedShapes.assign(1, &shape);
  const TFlagScope keep(doc, kFlagKeepShapeSelection);
  if (shape.paragraph) {
    MoveCaretAndSelect(doc, MakePos(shape.paragraph->Index(), shape.charIndex), kMoveCollapse, 0);
  }
  CheckEditedShape(doc);
  Repaint(doc);
  CommandContext().RequestUiUpdate();
}

// The shape `step` twips away in the key's direction, against the same
// references it stands by; the other direction keeps its own position.
std::optional<TShapeProps> Moved(const TShape& shape, int key, std::int32_t step) {
  const bool horizontal = key == kVkLeft || key == kVkRight;
  const std::int32_t signedStep = (key == kVkLeft || key == kVkUp) ? -step : step;
  TShapeRect placed = shape.placedRect;
  if (horizontal) {
    placed.left += signedStep;
    placed.right += signedStep;
  } else {
    placed.top += signedStep;
    placed.bottom += signedStep;
  }
  TShapeProps references = shape.props;
  const std::optional<TShapeRect> stored = StoredRectOfPlacement(shape, placed, &references);
  if (!stored) return std::nullopt;
  TShapeProps props = shape.props;
  if (horizontal) {
    props.Set(kPropPosH, 0);
    props.Set(kPropPosRelH, references.Get(kPropPosRelH));
    props.floatRect[0] = stored->left;
    props.floatRect[2] = stored->right;
  } else {
    props.Set(kPropPosV, 0);
    props.Set(kPropPosRelV, references.Get(kPropPosRelV));
    props.floatRect[1] = stored->top;
    props.floatRect[3] = stored->bottom;
  }
  return props;
}

// Outside page layout a shape has no vertical place of its own, and
// Left and Right step its alignment: left, centre, right.
TShapeProps Realigned(const TShape& shape, int key) {
  TShapeProps props = shape.props;
  if (key == kVkLeft || key == kVkRight) {
    const std::int32_t now = props.Get(kPropPosH);
    props.Set(kPropPosH, std::clamp(now + (key == kVkLeft ? -1 : 1), 1, 3));
  }
  return props;  // Up and Down change nothing
}

// The rectangle grown (or shrunk) by the step at the top and the bottom and
// in proportion at each side; none when it would leave the allowed sizes.
std::optional<TShapeRect> Resized(const TShapeRect& placed, int key, std::int32_t step) {
  const std::int32_t width = placed.Width(), height = placed.Height();
  if (height <= 0) return std::nullopt;
  const std::int32_t dy = (key == kVkRight || key == kVkUp) ? step : -step;
  const auto dx = static_cast<std::int32_t>(
      std::nearbyint(static_cast<double>(dy) * width / static_cast<double>(height)));
  const TShapeRect next{placed.left - dx, placed.top - dy, placed.right + dx, placed.bottom + dy};
  const auto allowed = [](std::int32_t side) {
    return side >= kSmallestNudgedSide && side <= kLargestNudgedSide;
  };
  if (!allowed(next.Width()) || !allowed(next.Height())) return std::nullopt;
  return next;
}

}  // namespace

void CycleSelectedShape(TDoc& document, bool back) {
  if (document.SelectedShapes.empty()) return;
  CompletePagination(document);
  std::vector<TPage*> pages = Pages(document);
  TShape* current = document.SelectedShapes.front();
  std::optional<std::size_t> home = PageIndexShowing(pages, current);
  if (!home) return;
  // While a header or footer is edited only its page counts.
  if (document.EditedHeaderFooter) pages = {pages[*home]};
  if (document.EditedHeaderFooter) home = 0;
  const std::vector<TShape*> own = ShapesInOrder(*pages[*home]);
  const auto at = std::find(own.begin(), own.end(), current);
  TShape* found = nullptr;
  if (!back && at + 1 < own.end()) found = *(at + 1);
  if (back && at != own.begin()) found = *(at - 1);
  // Then the pages beyond, wrapping round the document.
  const std::size_t count = pages.size();
  for (std::size_t step = 1; !found && step < count; ++step) {
    const std::size_t index = back ? (*home + count - step) % count : (*home + step) % count;
    const std::vector<TShape*> shapes = ShapesInOrder(*pages[index]);
    if (!shapes.empty()) found = back ? shapes.back() : shapes.front();
  }
  // No other page has a shape: the round goes on within this page.
  if (!found) found = back ? own.back() : own.front();
  SelectOnly(document, *found);
}

void NudgeSelectedShapes(TDoc& document, int key, bool resize, std::int32_t step) {
  const bool pageLayout = document.ViewMode == 0;
  TShapeFormat change;
  change.mode = resize ? kShapeResize : kShapeNewProps;
  for (TShape* shape : document.SelectedShapes) {
    if (shape->props.wrapType == kWrapInline) continue;
    if (resize) {
      const std::optional<TShapeRect> next = Resized(shape->placedRect, key, step);
      const std::optional<TShapeRect> stored =
          next ? StoredRectOfPlacement(*shape, *next) : std::nullopt;
      if (!stored) continue;
      change.shapes.push_back(shape);
      change.rects.push_back(*stored);
      continue;
    }
    if (!pageLayout) {
      TShapeProps props = Realigned(*shape, key);
      if (props == shape->props) continue;
      change.shapes.push_back(shape);
      change.props.push_back(std::move(props));
      continue;
    }
    if (std::optional<TShapeProps> props = Moved(*shape, key, step)) {
      change.shapes.push_back(shape);
      change.props.push_back(std::move(*props));
    }
  }
  if (change.shapes.empty()) return;
  PerformCommand(document, dcFormatShapes, &change);
}

}  // namespace qm
