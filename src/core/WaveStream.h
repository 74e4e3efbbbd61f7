// Reading RIFF WAVE images: the format record and a window onto the sample
// data. Only what the image holds is read: a chunk claiming more than is
// there is cut to what is, a format record longer than ours is read as far
// as it fits, and a format with a zero in a field that later divides or
// multiplies (channels, rate, bytes per second, block size, sample size)
// leaves the wave without data.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/base/SoundOutput.h"

namespace qm {

// The "fmt " record as far as it was present (missing fields are 0).
struct TWaveFormat {
  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSec = 0;
  std::uint32_t avgBytesPerSec = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  // Of an extensible format: the first two bytes of its sub-format, the tag
  // of the samples' kind.
  std::uint16_t subFormatTag = 0;
  std::uint32_t recordSize = 0;  // bytes of the chunk that were read
};

class TWaveStream {
 public:
  // Parses the image, which must outlive the stream; false (and no data)
  // when it is not a RIFF WAVE image, has no usable format or no data.
  bool Parse(std::string_view image);

  const TWaveFormat& Format() const { return format_; }
  std::int64_t Size() const { return static_cast<std::int64_t>(data_.size()); }
  std::string_view Data() const { return data_; }
  std::int64_t Position() const { return position_; }
  // Moves within 0..Size() from the start (0), the position (1) or the end
  // (2); returns the new position.
  std::int64_t Seek(std::int64_t offset, int origin);
  // Reads up to `count` bytes of the data at the position.
  std::int64_t Read(char* buffer, std::int64_t count);

  // The format as the sound server takes it; none for kinds of samples it
  // does not play (compressed ones).
  std::optional<platform::TPcmFormat> PcmFormat() const;

 private:
  TWaveFormat format_;
  std::string_view data_;
  std::int64_t position_ = 0;
};

}  // namespace qm
