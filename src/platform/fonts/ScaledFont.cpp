/*
 * Turns the design units of one face into whole pixels. Measures pass through Vertical or
 * Horizontal, which both end in ScaleRounded, and only Horizontal heeds a requested average width.
 * The face must not be null, since its metrics are read directly.
 */
#include "platform/fonts/ScaledFont.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace qm::platform {

std::int32_t ScaleRounded(std::int64_t value, std::int64_t numerator, std::int64_t divisor) {
  if (divisor == 0) return 0;
  if (divisor < 0) divisor = -divisor, numerator = -numerator;
  const std::int64_t product = value * numerator;
  // Division truncates towards zero, so half is added away from zero first: 5 / 2 becomes 6 / 2 =
  // 3, and -5 / 2 becomes -3.
  const std::int64_t half = divisor / 2;
  const std::int64_t rounded =
      product >= 0 ? (product + half) / divisor : (product - half) / divisor;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      rounded, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

TScaledFont::TScaledFont(std::shared_ptr<IFontFace> face, std::int32_t emPixels,
                         std::int32_t averageWidth)
    : face_(std::move(face)),
      em_(std::max(emPixels, 1)),
      averageWidth_(std::max(averageWidth, 0)) {}

std::int32_t TScaledFont::Vertical(std::int32_t units) const {
  return ScaleRounded(units, em_, std::max(face_->Metrics().unitsPerEm, 1));
}

std::int32_t TScaledFont::Horizontal(std::int32_t units) const {
  const TFaceMetrics& metrics = face_->Metrics();
  // With averageWidth_ 10 and avgCharWidth 1000, 500 units give 5 pixels whatever the em.
  if (averageWidth_ > 0 && metrics.avgCharWidth > 0) {
    return ScaleRounded(units, averageWidth_, metrics.avgCharWidth);
  }
  return ScaleRounded(units, em_, std::max(metrics.unitsPerEm, 1));
}

std::int32_t TScaledFont::ExternalLeading() const {
  const TFaceMetrics& m = face_->Metrics();
  // Line gap 100, Windows cell 1000 + 300 and hhea 900 and -250 give 100 - (1300 - 1150) = -50, so
  // no leading remains.
  const std::int32_t gapUnits =
      m.lineGap - ((m.winAscent + m.winDescent) - (m.ascender - m.descender));
  return std::max(0, Vertical(gapUnits));
}

std::int32_t TScaledFont::AverageCharWidth() const {
  return Horizontal(face_->Metrics().avgCharWidth);
}

std::vector<TKernPairPx> TScaledFont::KerningPairs() const {
  std::vector<TKernPairPx> pairs;
  for (const TKernPair& pair : face_->KerningPairs()) {
    const std::int32_t amount = Horizontal(pair.amount);
    // Small amounts vanish in rounding: at 16 pixels for 2048 units, -20 becomes 0 and -200
    // becomes -2.
    if (amount != 0) pairs.push_back({pair.first, pair.second, amount});
  }
  return pairs;
}

}  // namespace qm::platform
