// Feeds arbitrary bytes to the JPEG decoder: damage must fail the load, not
// end the program.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::TBitmap bitmap;
  if (qm::LoadJpeg(std::span(data, size), bitmap) && bitmap.Empty()) __builtin_trap();
  return 0;
}
