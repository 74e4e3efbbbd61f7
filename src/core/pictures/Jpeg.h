// JPEG pictures decoded into our bitmaps through libjpeg, whose errors fail
// the load instead of ending the program.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "core/ReadResult.h"
#include "core/pictures/Resample.h"

namespace qm {

// Decodes a JPEG file: greyscale into an 8-bit bitmap with a grey ramp,
// colour and CMYK (Adobe's inverted form, as CMYK files are written) into 24
// bits. Data cut short shows as libjpeg fills it. kDamaged, with libjpeg's
// reason, for damage libjpeg cannot get past or more scans than
// limits::kMaxJpegScans; kTooLarge for a size beyond the pixel cap. A
// picture beyond `limit` is decoded reduced, into 24 bits.
TReadResult<TBitmap> LoadJpeg(std::span<const std::uint8_t> bytes, const TDecodeLimit& limit = {});

// Encodes a bitmap as a baseline JPEG file of the quality (1..100): colour,
// or greyscale when the bitmap is a palette bitmap of greys. Empty for an
// empty bitmap or when libjpeg fails.
std::vector<std::uint8_t> SaveJpeg(const TBitmap& bitmap, int quality = 90);

}  // namespace qm
