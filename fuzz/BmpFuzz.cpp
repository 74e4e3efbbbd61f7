// Feeds arbitrary bytes to the bitmap-file reader: a failure says its
// cause, a success has pixels.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/pictures/Bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qm::TReadResult<qm::TBitmap> bitmap = qm::LoadBmp(std::span(data, size));
  if (bitmap ? bitmap->Empty() : bitmap.Failure().detail.empty()) __builtin_trap();
  return 0;
}
