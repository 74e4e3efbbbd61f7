// Twips (1/1440 inch) to device pixels, rounded the same way everywhere so
// that screen, print and export agree to the pixel.
#pragma once

#include <cstdint>

namespace qm {

// Screen pixels at 96 per inch, and the English metric units of the
// office file formats.
inline constexpr std::int32_t kTwipsPerInch = 1440;
inline constexpr std::int32_t kScreenDpi = 96;
inline constexpr std::int32_t kTwipsPerPixel = 15;
inline constexpr std::int64_t kEmuPerTwip = 635;
// The longest length a page can hold (22 inches); lengths read from files
// are held to it.
inline constexpr std::int32_t kMaxTwips = 31680;

// numerator / divisor truncated toward zero, raised by one when the remainder
// is at least half the divisor: non-negative values round half up, negative
// ones truncate.
constexpr std::int32_t MulDivRoundHalfUp(std::int64_t numerator, std::int64_t divisor) {
  const std::int64_t quotient = numerator / divisor;
  const std::int64_t remainder = numerator % divisor;
  return static_cast<std::int32_t>(remainder * 2 >= divisor ? quotient + 1 : quotient);
}

// a × b ÷ c computed in 64 bits, rounded to the nearest integer with halves
// away from zero (c not 0).
constexpr std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  const std::int64_t product = a * b;
  std::int64_t quotient = product / c;
  const std::int64_t remainder = product % c;
  const std::int64_t twice = remainder < 0 ? -2 * remainder : 2 * remainder;
  if (twice >= (c < 0 ? -c : c)) quotient += (product < 0) == (c < 0) ? 1 : -1;
  return quotient;
}

constexpr std::int32_t TwipsToPixels(std::int32_t twips, std::int32_t dpi) {
  return MulDivRoundHalfUp(std::int64_t{twips} * dpi, 1440);
}

// With a zoom in percent.
constexpr std::int32_t TwipsToPixels(std::int32_t twips, std::int32_t zoom, std::int32_t dpi) {
  return MulDivRoundHalfUp(std::int64_t{twips} * zoom * dpi, 144000);
}

// A raised or lowered run's offset, in points from a file, as twips. It is
// held to the largest offset a page can show (22 inches), so that no
// arithmetic of layout or painting on it can overflow.
inline constexpr std::int32_t kMaxVerticalOffsetPoints = 1584;

constexpr std::int32_t VerticalOffsetTwips(std::int32_t points) {
  const std::int32_t held = points < -kMaxVerticalOffsetPoints  ? -kMaxVerticalOffsetPoints
                            : points > kMaxVerticalOffsetPoints ? kMaxVerticalOffsetPoints
                                                                : points;
  return held * 20;
}

}  // namespace qm
