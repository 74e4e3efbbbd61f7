// Shapes: pictures, horizontal lines and filled rectangles placed in a
// document, in line with the text or floating, with their drawing properties
// (ids of the Office Drawing format).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "document/ObjectRefs.h"

namespace qm {

class TPar;
class TField;

enum TShapeProp : std::int32_t {
  kPropPctHR = 915,
  kPropAlignHR = 916,
  kPropHeightHR = 917,
  kPropWidthHR = 918,
  kPropHorizRule = 948,
};

// Drawing properties: a sorted list of (property id, value).
class TShapeProps {
 public:
  bool Has(std::int32_t id) const;
  // The stored value, or `fallback` when the property is not stored.
  std::int32_t Get(std::int32_t id, std::int32_t fallback) const;
  void Set(std::int32_t id, std::int32_t value);
  void Remove(std::int32_t id);

 private:
  std::vector<std::pair<std::int32_t, std::int32_t>> values_;
};

class TShape : public TRefTarget {
 public:
  static constexpr TObjectKind kRefKind = TObjectKind::kShape;

  TShape() : TRefTarget(kRefKind) {}

  TShapeProps props;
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
