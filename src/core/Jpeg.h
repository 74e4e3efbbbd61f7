// JPEG pictures decoded into our bitmaps through libjpeg, whose errors fail
// the load instead of ending the program.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/Bitmap.h"
#include "core/Resample.h"

namespace qm {

// Decodes a JPEG file: greyscale into an 8-bit bitmap with a grey ramp,
// colour and CMYK (Adobe's inverted form, as CMYK files are written) into 24
// bits. Data cut short shows as libjpeg fills it. False, with the reason in
// `why`, for damage libjpeg cannot get past, a size beyond the pixel cap or
// more scans than limits::kMaxJpegScans. A picture beyond `limit` is
// decoded reduced, into 24 bits.
[[nodiscard]] bool LoadJpeg(std::span<const std::uint8_t> bytes, TBitmap& bitmap,
                            std::string* why = nullptr, const TDecodeLimit& limit = {});

}  // namespace qm
