// Formatting, moving, resizing, re-anchoring and restacking shapes, and
// switching them between in-line and floating, as undoable steps.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Positions.h"
#include "document/Shapes.h"

namespace qm {

class TDoc;

enum TShapeFormatMode : std::int32_t {
  kShapeNewProps = 0,
  kShapeMove = 1,
  kShapeResize = 2,
  kShapeReanchor = 3,
  kShapeRestack = 4,
};

enum TRestack : std::int32_t {
  kRestackForward = 0,
  kRestackBackward = 1,
  kRestackToFront = 2,
  kRestackToBack = 3,
};

// What the shape-format command changes. `shapes` empty: the selected
// shapes.
struct TShapeFormat {
  std::int32_t mode = kShapeNewProps;
  std::vector<TShape*> shapes;
  // kShapeNewProps: the new properties, one per shape.
  std::vector<TShapeProps> props;
  // kShapeMove: the new offsets and size of each shape (as stored); outside
  // page layout the horizontal alignment the drop chose.
  // kShapeResize: the dragged rectangle of each shape (as stored).
  std::vector<TShapeRect> rects;
  std::int32_t alignment = 1;
  // kShapeMove and kShapeReanchor: where the anchors go.
  TDocPos anchor{};
  bool moveAnchor = false;
  // kShapeRestack: a TRestack.
  std::int32_t restack = kRestackForward;
};

// The stacking value a shape put on top of the layer gets.
std::int32_t NextZOrder(const TDoc& document, std::uint8_t layer);
// Applies the change inside the open operation.
void FormatShapes(TDoc& document, const TShapeFormat& change);

// Installs the worker of the shape-format command.
void InstallShapeWorkers();

}  // namespace qm
