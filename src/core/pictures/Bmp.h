// Windows bitmap files (.bmp) read into our bitmaps, so that inserted
// bitmap files can be kept as PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// The bitmap as a packed device-independent bitmap: the 40-byte info
// header, the palette of a 1-, 4- or 8-bit bitmap, the rows bottom-up.
// Metafiles carry pictures in this form.
std::vector<std::uint8_t> PackedDib(const TBitmap& bitmap);
// A bitmap file: the file header and the packed bitmap.
std::vector<std::uint8_t> SaveBmp(const TBitmap& bitmap);

}  // namespace qm
