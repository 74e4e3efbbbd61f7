// Feeds arbitrary bytes to the WAV reader: the data it finds lies inside
// the image, whole frames of a format it would play, and reads stay in it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/WaveStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  qm::TWaveStream wave;
  if (!wave.Parse(image)) return 0;
  const std::string_view found = wave.Data();
  if (found.data() < image.data() || found.data() + found.size() > image.data() + image.size())
    __builtin_trap();
  if (const auto format = wave.PcmFormat(); format && found.size() % format->FrameBytes() != 0)
    __builtin_trap();
  char buffer[64];
  wave.Seek(-3, 2);
  if (wave.Read(buffer, sizeof buffer) > 3) __builtin_trap();
  return 0;
}
