/*
 * Converts between twips, pixels, layout units and font heights, and remembers which document is
 * measured at its zoom and which without a width limit. The layout-unit conversions ask the zoom
 * mode at each call, so a value made in one mode must not be converted back in the other. Most of
 * the arithmetic goes through one rounding function that works in 64 bits and saturates to 32.
 */
#include "layout/LayoutUnits.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/ProgramState.h"
#include "core/Twips.h"
#include "document/Document.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// The pointers are compared with a document's address and not followed. Each mode holds for one
// document at a time; setting another replaces it.
struct TMeasuringModes {
  const TDoc* atZoom = nullptr;
  const TDoc* noWidthLimit = nullptr;
};

TMeasuringModes& Modes() { return ProgramState().Part<TMeasuringModes>(); }

std::int32_t Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// At least 1, because the zoom is also used as a divisor.
std::int32_t ZoomOf(const TDoc& document) { return std::max(ViewOf(document).Zoom, 1); }

}  // namespace

void SetMeasuringAtZoom(const TDoc* document) { Modes().atZoom = document; }
// A null document is not in the mode, even while the mode is off and holds null itself.
bool MeasuringAtZoom(const TDoc* document) { return document && Modes().atZoom == document; }
void SetNoWidthLimit(const TDoc* document) { Modes().noWidthLimit = document; }
bool NoWidthLimit(const TDoc* document) { return document && Modes().noWidthLimit == document; }

std::int32_t LayoutZoom(const TDoc& document) { return ZoomOf(document); }

// With divisor 16, 23 gives 1 (remainder 7) and 24 gives 2 (remainder 8). A negative remainder
// does not reach the half, so -24 gives -1.
std::int32_t MulDivHalfUp(std::int64_t value, std::int64_t numerator, std::int64_t divisor) {
  const std::int64_t product = value * numerator;
  const std::int64_t quotient = product / divisor;
  const std::int64_t remainder = product % divisor;
  return Clamp32(remainder * 2 >= divisor ? quotient + 1 : quotient);
}

// Ten pixels give 160 units, or 15 whole pixels while measuring at a zoom of 150.
std::int32_t PixelsToSixteenthsX(std::int32_t pixels, const TDoc& document) {
  if (MeasuringAtZoom(&document)) return MulDivHalfUp(pixels, ZoomOf(document), 100);
  return Clamp32(std::int64_t{pixels} * 16);
}

std::int32_t PixelsToSixteenthsY(std::int32_t pixels, const TDoc& document) {
  if (MeasuringAtZoom(&document)) return MulDivHalfUp(pixels, LayoutZoom(document), 100);
  return Clamp32(std::int64_t{pixels} * 16);
}

std::int32_t SixteenthsToPixelsX(std::int32_t units, const TDoc& document) {
  if (MeasuringAtZoom(&document)) return MulDivHalfUp(units, 100, ZoomOf(document));
  return SixteenthsToPixels(units);
}

std::int32_t SixteenthsToPixelsY(std::int32_t units, const TDoc& document) {
  if (MeasuringAtZoom(&document)) return MulDivHalfUp(units, 100, LayoutZoom(document));
  return SixteenthsToPixels(units);
}

std::int32_t SixteenthsToPixels(std::int32_t units) { return MulDivHalfUp(units, 1, 16); }

// At 96 dpi 720 twips are 48 pixels, so 768 units. Outside the zoom mode the result is a multiple
// of 16, because whole pixels are formed first.
std::int32_t TwipsToSixteenthsX(std::int32_t twips, const TDoc& document) {
  if (MeasuringAtZoom(&document)) return TwipsToPixels(twips, ZoomOf(document), document.DpiX);
  return Clamp32(std::int64_t{TwipsToPixels(twips, document.DpiX)} * 16);
}

std::int32_t TwipsToSixteenthsY(std::int32_t twips, const TDoc& document) {
  if (MeasuringAtZoom(&document)) return TwipsToPixels(twips, LayoutZoom(document), document.DpiY);
  return Clamp32(std::int64_t{TwipsToPixels(twips, document.DpiY)} * 16);
}

std::int32_t SixteenthsToTwipsX(std::int32_t units, const TDoc& document) {
  const std::int64_t dpi = std::max(document.DpiX, 1);
  // The constant is 1440 twips per inch times 100 percent; the units are whole zoomed pixels here.
  if (MeasuringAtZoom(&document)) return MulDivHalfUp(units, 144000, dpi * ZoomOf(document));
  return MulDivHalfUp(units, 1440, dpi * 16);
}

std::int32_t SixteenthsToTwipsY(std::int32_t units, const TDoc& document) {
  const std::int64_t dpi = std::max(document.DpiY, 1);
  if (MeasuringAtZoom(&document)) return MulDivHalfUp(units, 144000, dpi * LayoutZoom(document));
  return MulDivHalfUp(units, 1440, dpi * 16);
}

// An inch has 144 half-points: 24 of them at 96 dpi give -16.
std::int32_t HalfPointsToFontHeight(std::int32_t halfPoints, std::int32_t dpi) {
  return -MulDivHalfUp(std::max(halfPoints, 0), dpi, 144);
}

std::int32_t FontSizeToLogHeight(const TDoc& document, std::int32_t halfPoints) {
  const std::int32_t pixels =
      MulDivHalfUp(std::max(halfPoints, 0), std::int64_t{ZoomOf(document)} * document.DpiY, 14400);
  // At a zoom of 10 the same 24 half-points come to 2 pixels and are raised to 3.
  return -std::max(pixels, 3);
}

std::int32_t LayoutFontHeight(const TDoc& document, std::int32_t halfPoints, std::int32_t percent) {
  const std::int64_t size = std::int64_t{std::max(halfPoints, 0)} * percent;
  if (MeasuringAtZoom(&document)) {
    return -MulDivHalfUp(size, std::int64_t{ZoomOf(document)} * document.DpiY, 144 * 100 * 100);
  }
  // 24 half-points at 96 dpi and 100 percent give -256, sixteen times 16 pixels, so character
  // widths of this font are already layout units.
  return -MulDivHalfUp(size, std::int64_t{16} * document.DpiY, 144 * 100);
}

std::int32_t TwipsToPixelsY(const TDoc& document, std::int32_t twips) {
  return TwipsToPixels(twips, ZoomOf(document), document.DpiY);
}

std::int32_t TwipsToPixelsX(const TDoc& document, std::int32_t twips) {
  return TwipsToPixels(twips, ZoomOf(document), document.DpiX);
}

TBoxRect TwipsRectToPixels(const TDoc& document, const TBoxRect& twips) {
  return {TwipsToPixelsX(document, twips.left), TwipsToPixelsY(document, twips.top),
          TwipsToPixelsX(document, twips.right), TwipsToPixelsY(document, twips.bottom)};
}

std::int32_t ZoomedTwipsToPixelsY(const TDoc& document, std::int32_t twips, std::int32_t percent) {
  return TwipsToPixels(twips, percent, document.DpiY);
}

std::int32_t ZoomedTwipsToPixelsX(const TDoc& document, std::int32_t twips, std::int32_t percent) {
  return TwipsToPixels(twips, percent, document.DpiX);
}

std::int32_t PixelsToTwipsY(const TDoc& document, std::int32_t pixels) {
  // The resolution is kept at 1 or more, so the divisor cannot be zero.
  const std::int64_t divisor = std::int64_t{std::max(document.DpiY, 1)} * ZoomOf(document);
  return MulDivHalfUp(pixels, 144000, divisor);
}

std::int32_t PixelsToTwipsX(const TDoc& document, std::int32_t pixels) {
  const std::int64_t divisor = std::int64_t{std::max(document.DpiX, 1)} * ZoomOf(document);
  return MulDivHalfUp(pixels, 144000, divisor);
}

std::int32_t ApplyZoom(const TDoc& document, std::int32_t value) {
  if (ViewOf(document).Zoom == 100) return value;
  return MulDivHalfUp(value, ZoomOf(document), 100);
}

}  // namespace qm
