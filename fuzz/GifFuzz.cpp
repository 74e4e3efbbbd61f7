// Feeds arbitrary bytes to the GIF reader; a failure must say its cause, and
// a file it reads must write back as GIF87a that reads again with the same
// first frame (checked up to a megapixel, so that frames of the largest
// allowed size do not slow the search down).
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/pictures/Gif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::TGifImage gif;
  const qm::TFormatResult loaded = gif.Load(std::span(data, size));
  if (!loaded && loaded.detail.empty()) __builtin_trap();
  if (!loaded || gif.Empty()) return 0;
  const qm::TReadResult<const qm::TBitmap*> frame = gif.FrameBitmap();
  if (!frame) return 0;
  if (std::int64_t{(*frame)->Width()} * (*frame)->Height() > (1 << 20)) return 0;
  const qm::TBitmap shown = **frame;
  qm::TGifImage back;
  if (!back.Load(gif.Save())) __builtin_trap();
  const qm::TReadResult<const qm::TBitmap*> again = back.FrameBitmap();
  if (!again) __builtin_trap();
  if ((*again)->Width() != shown.Width() || (*again)->Height() != shown.Height()) __builtin_trap();
  for (std::int32_t y = 0; y < shown.Height(); ++y) {
    for (std::int32_t x = 0; x < shown.Width(); ++x) {
      if ((*again)->PixelRgb(x, y) != shown.PixelRgb(x, y)) __builtin_trap();
    }
  }
  return 0;
}
