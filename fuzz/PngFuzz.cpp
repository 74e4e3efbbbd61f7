// Feeds arbitrary bytes to the PNG decoder; a failure must say its cause,
// and a picture it decodes must come back pixel for pixel through our
// writer (checked up to a megapixel, so that pictures of the largest allowed
// size do not slow the search down).
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/pictures/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qm::TReadResult<qm::TBitmap> decoded = qm::LoadPng(std::span(data, size));
  if (!decoded) {
    if (decoded.Failure().detail.empty()) __builtin_trap();
    return 0;
  }
  const qm::TBitmap& bitmap = *decoded;
  if (std::int64_t{bitmap.Width()} * bitmap.Height() > (1 << 20)) return 0;
  qm::TBitmap copy = bitmap;
  const qm::TReadResult<qm::TBitmap> back = qm::LoadPng(qm::SavePng(copy));
  if (!back) __builtin_trap();
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      if (back->PixelRgb(x, y) != bitmap.PixelRgb(x, y)) __builtin_trap();
    }
  }
  return 0;
}
