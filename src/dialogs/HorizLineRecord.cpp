#include "dialogs/HorizLineRecord.h"

#include <algorithm>
#include <cmath>

#include "formats/PlaceholderPictures.h"

namespace qm {

namespace {

constexpr std::int32_t kWholeWidth = 1000;  // tenths of a percent
constexpr std::int32_t kMinPercent = 10;

bool ValidShare(std::int32_t tenths) { return tenths >= kMinPercent && tenths <= kWholeWidth; }

}  // namespace

// A valid share wins; then a valid length; a line with neither spans the
// whole width.
THorizLineRecord::THorizLineRecord(TShapeProps props, std::int32_t availableWidth)
    : props_(std::move(props)), available_(std::max<std::int32_t>(0, availableWidth)) {
  const std::int32_t share = props_.Get(kPropPctHR, 0);
  const std::int32_t length = props_.Get(kPropWidthHR, 0);
  if (ValidShare(share)) {
    percent_ = true;
  } else if (length >= 1 && length <= kMaxRuleLength) {
    percent_ = false;
    if (props_.Has(kPropPctHR)) props_.Set(kPropPctHR, 0);
  } else {
    percent_ = true;
    // A line without a width spans the column already: it is left so, and
    // an unchanged visit changes nothing.
    if (props_.Has(kPropPctHR)) props_.Set(kPropPctHR, kWholeWidth);
  }
}

std::int32_t THorizLineRecord::Width() const {
  if (percent_) return props_.Get(kPropPctHR, kWholeWidth);
  return std::min(props_.Get(kPropWidthHR, 0), available_);
}

void THorizLineRecord::SetWidth(std::int32_t value) {
  if (percent_) {
    props_.Set(kPropPctHR, std::clamp(value, kMinPercent, kWholeWidth));
  } else {
    props_.Set(kPropWidthHR, std::clamp(value, 1, kMaxRuleLength));
  }
}

void THorizLineRecord::SwitchToLength() {
  if (!percent_) return;
  const std::int64_t share = props_.Get(kPropPctHR, kWholeWidth);
  props_.Set(kPropWidthHR, static_cast<std::int32_t>(available_ * share / kWholeWidth));
  props_.Set(kPropPctHR, 0);
  percent_ = false;
}

// Without an available width there is nothing to take a share of: the
// line spans it all.
void THorizLineRecord::SwitchToPercent() {
  if (percent_) return;
  std::int32_t share = kWholeWidth;
  if (available_ > 0) {
    const std::int64_t length = std::min(props_.Get(kPropWidthHR, 0), available_);
    share = static_cast<std::int32_t>(length * kWholeWidth / available_);
  }
  props_.Set(kPropPctHR, std::clamp(share, kMinPercent, kWholeWidth));
  percent_ = true;
}

std::int32_t THorizLineRecord::Height() const {
  const std::int32_t height = props_.Get(kPropHeightHR, 0);
  return height >= 2 && height <= kMaxRuleLength ? height : kDefaultRuleHeight;
}

void THorizLineRecord::SetHeight(std::int32_t twips) {
  props_.Set(kPropHeightHR, std::clamp(twips, 2, kMaxRuleLength));
}

std::int32_t THorizLineRecord::Alignment() const {
  const std::int32_t alignment = props_.Get(kPropAlignHR, 0);
  return alignment == 1 || alignment == 2 ? alignment : 0;
}

std::string HorizLineDefaultsText(const TShapeProps& props) {
  std::string text;
  for (const std::int32_t id : {kPropFillColor, kPropPctHR, kPropAlignHR, kPropHeightHR,
                                kPropWidthHR}) {
    if (!props.Has(id)) continue;
    TShapeProps one;
    one.Set(id, props.Get(id));
    text += one.ToRtfProps();
  }
  return text;
}

}  // namespace qm
