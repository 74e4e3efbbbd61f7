// The units of layout and their conversions. Horizontal positions inside a
// line are layout units: 1/16 pixel at the layout resolution (the document's
// DpiX) and 100 % zoom; lengths of the model are twips. While a document's
// widths are measured at its zoom (the measuring-at-zoom mode), the same
// conversions produce whole pixels at the zoom instead.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// The document whose lines are being measured at its zoom, or none.
void SetMeasuringAtZoom(const TDoc* document);
bool MeasuringAtZoom(const TDoc* document);
// The document whose lines are being measured without width limit, or none.
void SetNoWidthLimit(const TDoc* document);
bool NoWidthLimit(const TDoc* document);

// The zoom that layout works at; laying out copies it from the zoom.
std::int32_t LayoutZoom(const TDoc& document);

// value × numerator ÷ divisor (divisor > 0), truncated toward zero and raised
// by one when the remainder is at least half the divisor.
std::int32_t MulDivHalfUp(std::int64_t value, std::int64_t numerator, std::int64_t divisor);

// Pixels at 100 % to layout units: × 16, or × zoom ÷ 100 while measuring at zoom.
std::int32_t PixelsToSixteenthsX(std::int32_t pixels, const TDoc& document);
std::int32_t PixelsToSixteenthsY(std::int32_t pixels, const TDoc& document);
// Layout units to pixels: ÷ 16, or × 100 ÷ zoom while measuring at zoom; rounded.
std::int32_t SixteenthsToPixelsX(std::int32_t units, const TDoc& document);
std::int32_t SixteenthsToPixelsY(std::int32_t units, const TDoc& document);
std::int32_t SixteenthsToPixels(std::int32_t units);

// Twips to layout units through whole pixels of the layout resolution (at
// the zoom while measuring at zoom), so that they agree with the indents.
std::int32_t TwipsToSixteenthsX(std::int32_t twips, const TDoc& document);
std::int32_t TwipsToSixteenthsY(std::int32_t twips, const TDoc& document);
// Layout units to twips, rounded.
std::int32_t SixteenthsToTwipsX(std::int32_t units, const TDoc& document);
std::int32_t SixteenthsToTwipsY(std::int32_t units, const TDoc& document);

// Half-points to the negative font height (the em) in pixels at a resolution.
std::int32_t HalfPointsToFontHeight(std::int32_t halfPoints, std::int32_t dpi);
// The same at the document's zoom and vertical resolution, at least 3 pixels.
std::int32_t FontSizeToLogHeight(const TDoc& document, std::int32_t halfPoints);
// The negative font height that measuring creates a run's font at: sixteen
// times the pixel size, or the pixel size at the zoom while measuring at
// zoom; `percent` scales the size (small capitals, raised and lowered text).
std::int32_t LayoutFontHeight(const TDoc& document, std::int32_t halfPoints,
                              std::int32_t percent = 100);

// Twips scaled by a percentage to pixels at the layout resolution, rounded half up.
std::int32_t ZoomedTwipsToPixels(std::int32_t twips, std::int32_t percent, std::int32_t dpi);
// Twips to pixels at the document's zoom and vertical resolution.
std::int32_t TwipsToPixelsY(const TDoc& document, std::int32_t twips);

}  // namespace qm
