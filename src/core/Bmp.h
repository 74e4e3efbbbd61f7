// Windows bitmap files (.bmp) read into our bitmaps, so that inserted
// bitmap files can be kept as PNG.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/Bitmap.h"

namespace qm {

// Decodes an uncompressed bitmap file of 1, 4, 8, 24 or 32 bits per pixel
// (rows bottom-up or top-down, the palette of its header). False, with the
// reason in `why`, for another format, compression, or offsets and sizes
// that the file does not hold.
[[nodiscard]] bool LoadBmp(std::span<const std::uint8_t> bytes, TBitmap& bitmap,
                           std::string* why = nullptr);

}  // namespace qm
