// Shapes: pictures, horizontal lines and filled rectangles placed in a
// document, in line with the text or floating, with their drawing properties
// (ids of the Office Drawing format).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/DocGraphic.h"
#include "core/FormatTypes.h"

#include "document/ObjectRefs.h"

namespace qm {

class TPar;
class TField;

// The drawing properties that the program reads, writes or shows.
enum TShapeProp : std::int32_t {
  kPropShapeType = 1,  // a TShapeType
  kPropLockAspectRatio = 120,
  kPropPicture = 260,  // the index of the shape's picture
  kPropFillColor = 385,
  kPropFilled = 443,
  kPropLine = 508,
  kPropDescription = 897,
  kPropWrapPolygon = 899,
  kPropPosH = 911,
  kPropPosV = 913,
  kPropPctHR = 915,
  kPropAlignHR = 916,
  kPropHeightHR = 917,
  kPropWidthHR = 918,
  kPropLayoutInCell = 944,
  kPropHorizRule = 948,
  kPropBehindDocument = 954,
};

// Shape types of the drawing format that the program makes.
enum TShapeType : std::int32_t {
  kShapeTypePictureFrame = 75,
  kShapeTypeTextBox = 202,
};

// The layer of shapes placed in headers and footers (TShape::layer).
inline constexpr std::uint8_t kHeaderFooterLayer = 3;

enum TWrapType : std::int32_t {
  kWrapInline = 0,
  kWrapTopBottom = 1,
  kWrapSquare = 2,
  kWrapNone = 3,
  kWrapTight = 4,
  kWrapThrough = 5,
};

// Drawing properties: a sorted list of (property id, value), and the fixed
// fields every shape has.
class TShapeProps {
 public:
  bool Has(std::int32_t id) const;
  // The stored value, or `fallback` when the property is not stored.
  std::int32_t Get(std::int32_t id, std::int32_t fallback) const;
  void Set(std::int32_t id, std::int32_t value);
  void Remove(std::int32_t id);

  std::u16string description;
  std::int32_t naturalWidth = 0;  // twips: the picture's own size
  std::int32_t naturalHeight = 0;
  std::int32_t scaleX = 100;  // percent
  std::int32_t scaleY = 100;
  std::uint8_t fitToBox = 0;  // shrunk to the available width
  std::int32_t wrapType = kWrapInline;
  std::int32_t wrapSide = 0;  // 0 both sides, 1 left only, 2 right only, 3 the larger side
  // In 0..21600 units of the shape's box; empty means none.
  std::vector<std::pair<std::int32_t, std::int32_t>> wrapPolygon;
  std::int32_t zOrder = 0;
  // A floating shape's offsets from its reference areas (left, top) and its
  // displayed size (right - left, bottom - top), twips.
  std::array<std::int32_t, 4> floatRect{kUndefined, kUndefined, kUndefined, kUndefined};

 private:
  std::vector<std::pair<std::int32_t, std::int32_t>> values_;
};

class TShape : public TRefTarget {
 public:
  static constexpr TObjectKind kRefKind = TObjectKind::kShape;

  TShape() : TRefTarget(kRefKind) {}

  TShapeProps props;
  TDocGraphic graphic;
  // The four page-relative position values a file gives (left, top, right, bottom).
  std::array<std::int32_t, 4> pageRect{kUndefined, kUndefined, kUndefined, kUndefined};
  std::uint8_t layer = 0;  // kHeaderFooterLayer for a shape of a header or footer
  // Where the shape stands: its paragraph and character index (the inline
  // tag, or the anchor's start), recorded when the paragraph's formats are
  // resolved; the anchor of a floating shape.
  TPar* paragraph = nullptr;
  std::int32_t charIndex = 0;
  TField* anchor = nullptr;

  // True when any of the horizontal-line size properties is stored, or the
  // horizontal-rule property is above 0.
  bool IsHorizontalLine() const;
};

}  // namespace qm
