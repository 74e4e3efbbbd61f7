// Bitmap scaling with the Mitchell-Netravali cubic filter (B = C = 1/3),
// horizontally then vertically, with an optional finish that clips
// near-white to white and sharpens (for small images such as glyphs).
#pragma once

#include <cstdint>

#include "core/Bitmap.h"

namespace qm {

// The filter's weight at distance x.
float MitchellFilter(float x);

// Fills `destination`, a 24-bit bitmap of the wanted size, from the source
// (of any format). The first and last destination pixels fall on the first
// and last source pixels; left of the image the pixels mirror, right of it
// the last repeats.
void ResampleBitmap(const TBitmap& source, TBitmap& destination, bool sharpen);

// A copy of the source when the size is its own, else a 24-bit bitmap of the
// size filled by ResampleBitmap; empty when the size is beyond the cap.
TBitmap ResizeBitmap(const TBitmap& source, std::int32_t width, std::int32_t height, bool sharpen);

}  // namespace qm
