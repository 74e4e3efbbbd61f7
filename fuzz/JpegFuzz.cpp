// Feeds arbitrary bytes to the JPEG decoder: damage must fail the load with
// its cause, not end the program.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/pictures/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qm::TReadResult<qm::TBitmap> bitmap = qm::LoadJpeg(std::span(data, size));
  if (bitmap ? bitmap->Empty() : bitmap.Failure().detail.empty()) __builtin_trap();
  return 0;
}
