/*
 * Stores a shape's drawing properties sparsely and derives from them, and from the fixed fields
 * beside them, how large the shape is shown, how text wraps round it and whether it paints behind
 * the text. An in-line picture's size is its natural size times a percentage scale, while a
 * floating one carries its size in floatRect; the two conversions translate between these forms.
 * Resizing by a handle takes two steps that change no shape: HandleResizeFactors turns a drag into
 * factors, and ResizeByHandle applies them to a rectangle.
 */
#include "document/Shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text/CharClasses.h"
#include "core/Twips.h"

namespace qm {
namespace {

// Depends on the list being sorted by id, which Set maintains. The result is either the pair with
// this id or the place where it has to be inserted, so callers must compare the id before using
// it.
auto LowerBound(std::vector<std::pair<std::int32_t, std::int32_t>>& values, std::int32_t id) {
  return std::lower_bound(values.begin(), values.end(), id,
                          [](const auto& entry, std::int32_t key) { return entry.first < key; });
}

}  // namespace

bool TShapeProps::Has(std::int32_t id) const {
  return std::any_of(values_.begin(), values_.end(), [id](const auto& e) { return e.first == id; });
}

std::int32_t TShapeProps::Get(std::int32_t id, std::int32_t fallback) const {
  for (const auto& [key, value] : values_) {
    if (key == id) return value;
  }
  return fallback;
}

// A missing pair stands for the default, which is why Set can drop default values without changing
// what this returns.
std::int32_t TShapeProps::Get(std::int32_t id) const { return Get(id, ShapePropDefault(id)); }

// Keeps at most one pair per id, in ascending order. Because defaults are dropped, Has returns
// false after a property is set to its default, and property lists that differ only in spelling
// out a default compare equal.
void TShapeProps::Set(std::int32_t id, std::int32_t value) {
  const bool keptExplicitly = id == kPropLockAspectRatio || id == kPropLayoutInCell;
  // Turning a default into kUndefined sends it down the erasing path, so an older stored value is
  // removed and does not survive.
  if (!keptExplicitly && value == ShapePropDefault(id)) value = kUndefined;
  auto at = LowerBound(values_, id);
  const bool stored = at != values_.end() && at->first == id;
  if (value == kUndefined) {
    if (stored) values_.erase(at);
  } else if (stored) {
    at->second = value;
  } else {
    values_.insert(at, {id, value});
  }
}

void TShapeProps::Remove(std::int32_t id) {
  std::erase_if(values_, [id](const auto& entry) { return entry.first == id; });
}

// A property is known when its id has a name; pairs with unnamed ids stay in the list.
void TShapeProps::RemoveKnownButLock() {
  std::erase_if(values_, [](const auto& entry) {
    return entry.first != kPropLockAspectRatio && !ShapePropNameByCode(entry.first).empty();
  });
}

// The comparison is point by point, so the same square listed from another corner counts as
// custom.
bool TShapeProps::HasCustomWrapPolygon() const {
  static const std::vector<std::pair<std::int32_t, std::int32_t>> kDefaultSquare = {
      {21600, 0}, {21600, 21600}, {0, 21600}, {0, 0}};
  return wrapPolygon.size() >= 3 && wrapPolygon != kDefaultSquare;
}

// Each pair becomes one group holding the property's name and its value in decimal. Ids without a
// name are skipped, as there is nothing to write for them.
std::string TShapeProps::ToRtfProps(bool (*written)(std::int32_t id, std::int32_t value)) const {
  std::string out;
  for (const auto& [id, value] : values_) {
    const std::string_view name = ShapePropNameByCode(id);
    if (name.empty() || (written && !written(id, value))) continue;
    out += "{\\sp{\\sn ";
    out += name;
    out += "}{\\sv " + std::to_string(value) + "}}";
  }
  return out;
}

std::pair<std::int32_t, std::int32_t> TShapeProps::GetScale() const {
  if (fitToBox) return {fitScale, fitScale};
  return {scaleX, scaleY};
}

bool TShape::IsHorizontalLine() const {
  return props.Has(kPropPctHR) || props.Has(kPropHeightHR) || props.Has(kPropWidthHR) ||
         props.Get(kPropHorizRule, 0) > 0;
}

TPixelSize TShape::NaturalPixelSize() const {
  constexpr std::int32_t kMaxSide = 4000;
  // 15 twips a pixel at 96 pixels per inch.
  const auto pixels = [](std::int32_t twips) {
    // Adding 15 to the doubled value adds half a pixel without fractions: 22 twips give 59 / 30 =
    // 1 pixel, 23 give 61 / 30 = 2. The 64-bit sum cannot overflow before the clamp.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>((std::int64_t{twips} * 2 + 15) / 30, 0, kMaxSide));
  };
  return {pixels(props.naturalWidth), pixels(props.naturalHeight)};
}

std::int32_t TShape::WrapType(bool pageLayoutView) const {
  const std::int32_t type = props.wrapType;
  if (pageLayoutView || type == kWrapInline || type == kWrapTopBottom) return type;
  return kWrapSquare;
}

// Goes by the stored wrap type, not by the one WrapType reports for a view, so the answer is the
// same in every view.
bool TShape::PaintsBehindText() const {
  if (props.Get(kPropBehindDocument) > 0) return true;
  return (props.wrapType == kWrapTight || props.wrapType == kWrapThrough) &&
         props.HasCustomWrapPolygon();
}

void TShape::FitInto(std::int32_t width, std::int32_t height) {
  // A natural side of zero would be a divisor below.
  if (props.naturalWidth <= 0 || props.naturalHeight <= 0) return;
  const std::int64_t byWidth = std::int64_t{width} * 100 / props.naturalWidth;
  const std::int64_t byHeight = std::int64_t{height} * 100 / props.naturalHeight;
  // A picture of 6000 by 4000 in a box of 3000 by 3000 gives 50 and 75 percent, so 50 is used for
  // both axes and keeps the proportions. The 100 stops a large box from enlarging the picture, and
  // the division rounds down so the result does not exceed the box.
  const auto scale = static_cast<std::int32_t>(std::min<std::int64_t>({100, byWidth, byHeight}));
  if (scale < props.scaleX) props.scaleX = props.scaleY = scale;
}

std::pair<std::int32_t, std::int32_t> TShape::DisplayedSize() const {
  const auto [sx, sy] = props.GetScale();
  const auto scaled = [](std::int32_t natural, std::int32_t scale) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{natural} * scale / 100, 0, std::numeric_limits<std::int32_t>::max()));
  };
  return {scaled(props.naturalWidth, sx), scaled(props.naturalHeight, sy)};
}

void TShape::ConvertToFloating(const TInlinePlace& place) {
  if (props.wrapType != kWrapInline) return;
  props.Set(kPropShapeType, kShapeTypePictureFrame);
  // Has to come before fitToBox is cleared: while it is set, GetScale answers with fitScale, the
  // size the in-line picture was shown at.
  const auto [width, height] = DisplayedSize();
  // A horizontal position that is already stored wins over the one derived from the paragraph's
  // alignment.
  if (!props.Has(kPropPosH)) {
    // Paragraph alignment 1 is centred, 2 right-aligned.
    if (place.parAlignment == 1) props.Set(kPropPosH, 2);
    if (place.parAlignment == 2) props.Set(kPropPosH, 3);
  }
  props.Set(kPropLayoutInCell, 1);
  props.fitToBox = 0;
  // With the bottom 1500 below the paragraph's top and a height of 1000, the top offset is 500.
  const std::int32_t top = place.bottomBelowParTop - height;
  props.floatRect = {place.xInLine, top, place.xInLine + width, top + height};
}

void TShape::ConvertToInline(TPixelSize decoded) {
  if (props.wrapType == kWrapInline) return;
  props.RemoveKnownButLock();
  constexpr std::int32_t kSizeWithoutPicture = 1440;
  const auto& rect = props.floatRect;
  // All four sides must be defined before their differences mean a size; otherwise the scales stay
  // as they were.
  const bool sized = rect[0] != kUndefined && rect[2] != kUndefined && rect[1] != kUndefined &&
                     rect[3] != kUndefined;
  if (decoded.width > 0 && decoded.height > 0) {
    props.naturalWidth = decoded.width * kTwipsPerPixel;
    props.naturalHeight = decoded.height * kTwipsPerPixel;
    if (sized) {
      // The floating width becomes a percentage of the new natural width, so 720 over 1440 gives
      // 50. The natural size therefore has to be set first, and the percentage is cut to a whole
      // number.
      props.scaleX =
          static_cast<std::int32_t>(std::int64_t{rect[2] - rect[0]} * 100 / props.naturalWidth);
      props.scaleY =
          static_cast<std::int32_t>(std::int64_t{rect[3] - rect[1]} * 100 / props.naturalHeight);
    }
  } else {
    // A picture that cannot be decoded has no size to scale against: it
    // keeps the size it had.
    if (props.naturalWidth <= 0) props.naturalWidth = kSizeWithoutPicture;
    if (props.naturalHeight <= 0) props.naturalHeight = kSizeWithoutPicture;
    // The kept natural size is shown as it is, so no earlier scale may apply to it.
    props.scaleX = props.scaleY = 100;
  }
  props.floatRect = {0, 0, 0, 0};
}

std::pair<double, double> HandleResizeFactors(int handle, const TShapeRect& placed,
                                              std::int32_t draggedWidth, std::int32_t draggedHeight,
                                              bool lockAspect) {
  // A shape with no extent cannot give a ratio: that side keeps its size.
  double fx = placed.Width() > 0 ? double(draggedWidth) / placed.Width() : 1.0;
  double fy = placed.Height() > 0 ? double(draggedHeight) / placed.Height() : 1.0;
  const bool corner = handle == 1 || handle == 3 || handle == 6 || handle == 8;
  // The larger factor wins: 2000 by 1000 dragged to 3000 by 1200 gives 1.5 and 1.2, and both
  // become 1.5. Handles in the middle of a side keep separate factors even with the lock on.
  if (corner && lockAspect) fx = fy = std::max(fx, fy);
  return {fx, fy};
}

TShapeRect ResizeByHandle(int handle, const TShapeRect& placed, std::pair<double, double> factors) {
  constexpr std::int32_t kMinSide = 72;
  const auto scaled = [](std::int32_t side, double factor) {
    const double value = std::nearbyint(side * factor);  // halves to even
    // Clamping while still a double matters, as converting a value outside the integer's range is
    // undefined.
    return static_cast<std::int32_t>(
        std::clamp<double>(value, kMinSide, std::numeric_limits<std::int32_t>::max() / 2));
  };
  const std::int32_t width = scaled(placed.Width(), factors.first);
  const std::int32_t height = scaled(placed.Height(), factors.second);
  TShapeRect out = placed;
  // Only the edges the handle touches move. Dragging handle 4 of a shape from 1000 to 3000 by a
  // factor of 1.5 gives width 3000, so left becomes 0 and right stays. Handles 2 and 7 ignore the
  // width factor, and 4 and 5 the height factor.
  if (handle == 1 || handle == 4 || handle == 6) out.left = placed.right - width;
  if (handle == 3 || handle == 5 || handle == 8) out.right = placed.left + width;
  if (handle == 1 || handle == 2 || handle == 3) out.top = placed.bottom - height;
  if (handle == 6 || handle == 7 || handle == 8) out.bottom = placed.top + height;
  return out;
}

}  // namespace qm
