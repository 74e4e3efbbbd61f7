// PNG pictures read into and written from our bitmaps, with our own codec
// over zlib: every colour type and depth, gamma, Adam7, the five filters.
// The decoded picture has no alpha: transparency is resolved against white.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "core/ReadResult.h"
#include "core/pictures/Resample.h"

namespace qm {

// Decodes a PNG file. Grey and palette pictures become palette bitmaps of 1,
// 4 or 8 bits (2-bit pixels become 4-bit values 0, 5, 10, 15), the others 24
// bits; 16-bit samples keep their high byte; alpha is composited over white
// (grey with alpha drops it). kDamaged, with its cause, for a missing
// signature, IHDR, IDAT or palette, a depth its colour type does not allow,
// an unknown filter, a chunk cut short or image data that is no deflate
// stream; kTooLarge for a size beyond the pixel cap. Compressed data that
// ends early leaves the remaining rows zero. A picture beyond `limit` is
// decoded reduced, into 24 bits.
TReadResult<TBitmap> LoadPng(std::span<const std::uint8_t> bytes, const TDecodeLimit& limit = {});

// Encodes a bitmap: 1-, 4- and 8-bit bitmaps as palette pictures (an 8-bit
// one with the palette up to the highest index used), any other after
// turning the bitmap itself into 24 bits, as true colour. Each row takes the
// filter that leaves the most runs of five equal bytes.
std::vector<std::uint8_t> SavePng(TBitmap& bitmap);

// The PNG file signature, for the readers that recognise picture kinds.
inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace qm
