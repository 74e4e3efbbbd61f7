// Windows bitmap files (.bmp) read into our bitmaps, so that inserted
// bitmap files can be kept as PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/pictures/Bitmap.h"
#include "core/ReadResult.h"

namespace qm {

// The file header before the bitmap's info header.
inline constexpr std::size_t kBmpFileHeaderSize = 14;

// Decodes an uncompressed bitmap file of 1, 4, 8, 24 or 32 bits per pixel
// (rows bottom-up or top-down, the palette of its header). kDamaged, with
// its cause, for another format or offsets and sizes that the file does not
// hold; kUnsupportedFormat for compression; kTooLarge beyond the pixel cap.
TReadResult<TBitmap> LoadBmp(std::span<const std::uint8_t> bytes);

}  // namespace qm
