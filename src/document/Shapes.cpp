#include "document/Shapes.h"

#include <algorithm>

namespace qm {
namespace {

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

void TShapeProps::Set(std::int32_t id, std::int32_t value) {
  auto at = LowerBound(values_, id);
  if (at != values_.end() && at->first == id) {
    at->second = value;
  } else {
    values_.insert(at, {id, value});
  }
}

void TShapeProps::Remove(std::int32_t id) {
  auto at = LowerBound(values_, id);
  if (at != values_.end() && at->first == id) values_.erase(at);
}

bool TShape::IsHorizontalLine() const {
  return props.Has(kPropPctHR) || props.Has(kPropHeightHR) || props.Has(kPropWidthHR) ||
         props.Get(kPropHorizRule, 0) > 0;
}

TPixelSize TShape::NaturalPixelSize() const {
  constexpr std::int32_t kMaxSide = 4000;
  // 15 twips a pixel at 96 pixels per inch.
  const auto pixels = [](std::int32_t twips) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>((std::int64_t{twips} * 2 + 15) / 30, 0, kMaxSide));
  };
  return {pixels(props.naturalWidth), pixels(props.naturalHeight)};
}

}  // namespace qm
