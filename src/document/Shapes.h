// Shapes: pictures, horizontal lines and filled rectangles placed in a
// document, in line with the text or floating, with their drawing properties
// (ids of the Office Drawing format).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/pictures/ColorReduction.h"
#include "core/FormatTypes.h"

#include "document/DocGraphic.h"
#include "document/ObjectRefs.h"

namespace qm {

// The size of a shape's box in the units of its wrap polygon.
inline constexpr std::int32_t kPolygonUnits = 21600;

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
  kPropWrapDistLeft = 900,
  kPropWrapDistTop = 901,
  kPropWrapDistRight = 902,
  kPropWrapDistBottom = 903,
  kPropPosH = 911,
  kPropPosRelH = 912,
  kPropPosV = 913,
  kPropPosRelV = 914,
  kPropPctHR = 915,
  kPropAlignHR = 916,
  kPropHeightHR = 917,
  kPropWidthHR = 918,
  kPropLayoutInCell = 944,
  kPropStandardHR = 946,
  kPropNoShadeHR = 947,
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
  // The stored value, or the property's own default (kUndefined for ids
  // without one).
  std::int32_t Get(std::int32_t id) const;
  // A value equal to the default is not stored (the lock and in-cell flags
  // excepted, which files carry explicitly); kUndefined removes the pair.
  void Set(std::int32_t id, std::int32_t value);
  void Remove(std::int32_t id);
  // Removes every known drawing property but the aspect-ratio lock.
  void RemoveKnownButLock();
  // A polygon of three points or more that is not the default square.
  bool HasCustomWrapPolygon() const;
  // The known properties as RTF shape-property groups, in id order; only
  // those `written` keeps, when given.
  std::string ToRtfProps(bool (*written)(std::int32_t id, std::int32_t value) = nullptr) const;
  // (FitScale, FitScale) when shrunk to the box, else the scales.
  std::pair<std::int32_t, std::int32_t> GetScale() const;
  friend bool operator==(const TShapeProps&, const TShapeProps&) = default;

  std::u16string description;
  std::int32_t naturalWidth = 0;  // twips: the picture's own size
  std::int32_t naturalHeight = 0;
  std::int32_t scaleX = 100;  // percent
  std::int32_t scaleY = 100;
  std::uint8_t fitToBox = 0;    // shrunk to the available width
  std::int32_t fitScale = 100;  // percent, computed by the layout for fitToBox
  std::int32_t wrapType = kWrapInline;
  std::int32_t wrapSide = 0;  // 0 both sides, 1 left only, 2 right only, 3 the larger side
  // In 0..kPolygonUnits units of the shape's box; empty means none.
  std::vector<std::pair<std::int32_t, std::int32_t>> wrapPolygon;
  std::int32_t zOrder = 0;
  // A floating shape's offsets from its reference areas (left, top) and its
  // displayed size (right - left, bottom - top), twips.
  std::array<std::int32_t, 4> floatRect{kUndefined, kUndefined, kUndefined, kUndefined};

 private:
  std::vector<std::pair<std::int32_t, std::int32_t>> values_;
};

// A rectangle in twips (left, top, right, bottom).
struct TShapeRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  friend bool operator==(const TShapeRect&, const TShapeRect&) = default;
};

// What the layout knows of an in-line picture's place when it is made
// floating: the anchor's x within its line, and where the picture's bottom
// stands below the paragraph's first line on its page.
struct TInlinePlace {
  std::int32_t xInLine = 0;
  std::int32_t bottomBelowParTop = 0;
  std::int32_t parAlignment = 0;  // the paragraph's alignment (kAlign*)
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
  // Where the layout last placed a floating shape on its page, twips.
  TShapeRect placedRect{};
  // While the table cell holding the anchor is laid out, the cell's line
  // box, to whose top left placedRect is relative: the cell's place on the
  // page is known only once its rows are finished (FinalizeBoundShapes).
  void* cellBox = nullptr;
  // The wrap region: bands in units of 8 twips from the shape's top left,
  // valid while wrapRegionValid is set (cleared when the shape changes).
  std::vector<TShapeRect> wrapRegion;
  bool wrapRegionValid = false;

  // True when any of the horizontal-line size properties is stored, or the
  // horizontal-rule property is above 0.
  bool IsHorizontalLine() const;
  // The natural size in screen pixels (96 per inch, rounded half up), each
  // side at most 4000.
  TPixelSize NaturalPixelSize() const;
  // The stored wrap type; views other than page layout read every floating
  // type but top-and-bottom as square.
  std::int32_t WrapType(bool pageLayoutView) const;
  bool PaintsBehindText() const;
  // Shrinks (never grows) both scales so the displayed picture fits `size`
  // (twips); unforced only while the shrinking option is on.
  void FitInto(std::int32_t width, std::int32_t height);
  // The displayed size: natural size times the scales.
  std::pair<std::int32_t, std::int32_t> DisplayedSize() const;
  // In-line to floating: offsets and size so the picture stays where the
  // in-line one was drawn. The caller sets the wrap type.
  void ConvertToFloating(const TInlinePlace& place);
  // Floating to in-line: `decoded` is the picture's decoded size in pixels
  // at 96 per inch ({0, 0} when it cannot be decoded); the scales keep the
  // floating size.
  void ConvertToInline(TPixelSize decoded);
};

// Dragging sizing handle `handle` (1..8: top-left, top, top-right, left,
// right, bottom-left, bottom, bottom-right) of a shape placed at `placed`
// to `dragged` size: the factors every selected shape is scaled by. A shape
// placed with no width or height keeps its size on that axis.
std::pair<double, double> HandleResizeFactors(int handle, const TShapeRect& placed,
                                              std::int32_t draggedWidth, std::int32_t draggedHeight,
                                              bool lockAspect);
// `placed` scaled by the factors, at least 72 twips a side, anchored on the
// side opposite the handle.
TShapeRect ResizeByHandle(int handle, const TShapeRect& placed, std::pair<double, double> factors);

}  // namespace qm
