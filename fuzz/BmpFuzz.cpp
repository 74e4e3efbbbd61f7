// Feeds arbitrary bytes to the bitmap-file reader.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::TBitmap bitmap;
  if (qm::LoadBmp(std::span(data, size), bitmap) && bitmap.Empty()) __builtin_trap();
  return 0;
}
