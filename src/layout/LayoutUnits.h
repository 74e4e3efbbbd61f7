// The units of layout and their conversions. Horizontal positions inside a
// line are layout units: 1/16 pixel at the layout resolution (the document's
// DpiX) and 100 % zoom; lengths of the model are twips. While a document's
// widths are measured at its zoom (the measuring-at-zoom mode), the same
// conversions produce whole pixels at the zoom instead.
#pragma once

#include <cstdint>

#include "canvas/Rects.h"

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

// ---- The view's conversions ----------------------------------------------------------
// The document's resolutions are the screen's; the zoom enters each
// conversion, so view pixels are twips × zoom × resolution ÷ 144000 in one
// rounding (truncated toward zero, raised by one from half the divisor on).
// Products are formed in 64 bits: far down a long document twips times a
// resolution no longer fit in 32.

// Twips to view pixels at the document's zoom.
std::int32_t TwipsToPixelsY(const TDoc& document, std::int32_t twips);
std::int32_t TwipsToPixelsX(const TDoc& document, std::int32_t twips);
// Left and right by the horizontal resolution, top and bottom by the vertical.
TBoxRect TwipsRectToPixels(const TDoc& document, const TBoxRect& twips);
// Twips scaled by a percentage (a picture's scale) to pixels at the
// document's resolution, without its zoom.
std::int32_t ZoomedTwipsToPixelsY(const TDoc& document, std::int32_t twips, std::int32_t percent);
std::int32_t ZoomedTwipsToPixelsX(const TDoc& document, std::int32_t twips, std::int32_t percent);
// View pixels back to twips (MulDiv rounding).
std::int32_t PixelsToTwipsY(const TDoc& document, std::int32_t pixels);
std::int32_t PixelsToTwipsX(const TDoc& document, std::int32_t pixels);
// A value at 100 % scaled to the zoom: unchanged at 100 %, else rounded.
std::int32_t ApplyZoom(const TDoc& document, std::int32_t value);

}  // namespace qm
