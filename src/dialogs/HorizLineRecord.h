// What the Horizontal Line dialog edits, without widgets: the line's width
// as a share of the available width or as a length, its height, colour and
// alignment, and the stored look of new lines.
#pragma once

#include <cstdint>
#include <string>

#include "document/Shapes.h"

namespace qm {

// The widest absolute width a line keeps (22 inches), twips.
inline constexpr std::int32_t kMaxRuleLength = 31680;
// The narrowest absolute width the box takes, twips.
inline constexpr std::int32_t kMinRuleWidth = 316;

class THorizLineRecord {
 public:
  // `availableWidth`: the widest text column the line may span, twips.
  THorizLineRecord(TShapeProps props, std::int32_t availableWidth);

  const TShapeProps& Props() const { return props_; }
  std::int32_t AvailableWidth() const { return available_; }

  // A share (pctHR, tenths of a percent) or a length (dxWidthHR).
  bool PercentMode() const { return percent_; }
  // Percent mode: tenths of a percent, 10..1000. Otherwise twips, at most
  // the available width.
  std::int32_t Width() const;
  void SetWidth(std::int32_t value);
  // The width as a length of the available width, or back to a share of it.
  void SwitchToLength();
  void SwitchToPercent();

  // Twips; 30 when the stored height is outside 2..31680.
  std::int32_t Height() const;
  void SetHeight(std::int32_t twips);

  // 0 left, 1 centred, 2 right.
  std::int32_t Alignment() const;
  void SetAlignment(std::int32_t alignment) { props_.Set(kPropAlignHR, alignment); }
  // A Windows colour (red in the low byte).
  std::int32_t Color() const { return props_.Get(kPropFillColor); }
  void SetColor(std::int32_t color) { props_.Set(kPropFillColor, color); }

 private:
  TShapeProps props_;
  std::int32_t available_;
  bool percent_ = true;
};

// The look that new lines take ("HRProps"): the colour and the four size
// and alignment properties of the line, those that are stored.
std::string HorizLineDefaultsText(const TShapeProps& props);

}  // namespace qm
