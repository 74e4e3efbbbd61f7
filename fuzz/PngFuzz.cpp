// Feeds arbitrary bytes to the PNG decoder; a picture it decodes must come
// back pixel for pixel through our writer (checked up to a megapixel, so
// that pictures of the largest allowed size do not slow the search down).
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::TBitmap bitmap;
  if (!qm::LoadPng(std::span(data, size), bitmap)) return 0;
  if (std::int64_t{bitmap.Width()} * bitmap.Height() > (1 << 20)) return 0;
  qm::TBitmap copy = bitmap;
  qm::TBitmap back;
  if (!qm::LoadPng(qm::SavePng(copy), back)) __builtin_trap();
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      if (back.PixelRgb(x, y) != bitmap.PixelRgb(x, y)) __builtin_trap();
    }
  }
  return 0;
}
