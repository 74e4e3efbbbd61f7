// RIFF WAVE parsing with every size checked against the bytes present.
#include "core/WaveStream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/ByteOrder.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// Above these the sound server refuses a stream.
constexpr std::uint16_t kMaxChannels = 32;
constexpr std::uint32_t kMaxRate = 384000;

// Copies the chunk into a zero-filled record before decoding, so the fixed offsets can be read
// however short the chunk is; fields past its end come out as 0. A 16-byte chunk leaves
// subFormatTag at 0, since that is read at offset 24.
TWaveFormat DecodeFormat(std::string_view chunk) {
  std::array<std::uint8_t, limits::kMaxWaveFormatBytes> record{};
  const std::size_t kept = std::min(chunk.size(), record.size());
  std::memcpy(record.data(), chunk.data(), kept);
  TWaveFormat format;
  format.formatTag = Le16(record.data());
  format.channels = Le16(record.data() + 2);
  format.samplesPerSec = Le32(record.data() + 4);
  format.avgBytesPerSec = Le32(record.data() + 8);
  format.blockAlign = Le16(record.data() + 12);
  format.bitsPerSample = Le16(record.data() + 14);
  format.subFormatTag = Le16(record.data() + 24);
  // The count actually copied, which lets Usable and PcmFormat tell a field that was present from
  // one that is only zero fill.
  format.recordSize = static_cast<std::uint32_t>(kept);
  return format;
}

bool Usable(const TWaveFormat& format) {
  // The fields up to bitsPerSample end at byte 16, so a shorter record is refused. The blockAlign
  // test also keeps Parse from taking a remainder by zero.
  return format.recordSize >= 16 && format.channels != 0 && format.samplesPerSec != 0 &&
         format.avgBytesPerSec != 0 && format.blockAlign != 0 && format.bitsPerSample != 0;
}

}  // namespace

bool TWaveStream::Parse(std::string_view image) {
  format_ = {};
  data_ = {};
  position_ = 0;
  if (image.size() < 12 || image.substr(0, 4) != "RIFF" || image.substr(8, 4) != "WAVE")
    return false;
  const auto size = static_cast<std::int64_t>(image.size());
  std::string_view data;
  // A stated size beyond the image carries the offset past the end; the signed 64-bit difference
  // then goes negative and ends the loop. A stated size of 5 advances by 8 + 5 + 1 bytes.
  for (std::int64_t at = 12; size - at >= 8;) {
    const std::string_view id = image.substr(static_cast<std::size_t>(at), 4);
    const std::int64_t stated = Le32(image.data() + at + 4);
    const std::int64_t body = at + 8;
    const std::int64_t present = std::min(stated, size - body);
    const std::string_view bytes =
        image.substr(static_cast<std::size_t>(body), static_cast<std::size_t>(present));
    if (id == "fmt ") {
      format_ = DecodeFormat(bytes);
    } else if (id == "data") {
      // A later chunk of the same name replaces an earlier one. The two kinds may come in either
      // order, because the data is trimmed only after the loop.
      data = bytes;
    }
    // RIFF pads a chunk of odd size with one byte.
    at = body + stated + (stated & 1);
  }
  if (!Usable(format_) || data.empty()) return false;
  // Drops a trailing partial block: with a blockAlign of 4, 10 bytes become 8, and 3 bytes become
  // none, which makes Parse fail.
  data_ = data.substr(0, data.size() - data.size() % format_.blockAlign);
  return !data_.empty();
}

std::int64_t TWaveStream::Seek(std::int64_t offset, int origin) {
  const std::int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : Size();
  // Clamped before adding, so that no offset can overflow the sum.
  offset = std::clamp<std::int64_t>(offset, -Size(), Size());
  position_ = std::clamp<std::int64_t>(base + offset, 0, Size());
  return position_;
}

std::int64_t TWaveStream::Read(char* buffer, std::int64_t count) {
  // A negative count reads nothing, and a count past the end is cut to what is left, so 0 also
  // marks the end of the data.
  const std::int64_t taken = std::clamp<std::int64_t>(count, 0, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(taken));
  position_ += taken;
  return taken;
}

std::optional<platform::TPcmFormat> TWaveStream::PcmFormat() const {
  if (data_.empty() || format_.channels > kMaxChannels || format_.samplesPerSec > kMaxRate)
    return std::nullopt;
  // The sub-format tag occupies bytes 24 and 25, hence the 26. A shorter extensible record keeps
  // the tag 0xFFFE and is refused below.
  const std::uint16_t tag = format_.formatTag == kTagExtensible && format_.recordSize >= 26
                                ? format_.subFormatTag
                                : format_.formatTag;
  platform::TPcmFormat pcm;
  pcm.rate = format_.samplesPerSec;
  pcm.channels = static_cast<std::uint8_t>(format_.channels);
  if (tag == kTagFloat && format_.bitsPerSample == 32) {
    pcm.encoding = platform::TSampleEncoding::kF32;
  } else if (tag != kTagPcm) {
    return std::nullopt;
  } else if (format_.bitsPerSample == 8) {
    pcm.encoding = platform::TSampleEncoding::kU8;
  } else if (format_.bitsPerSample == 16) {
    pcm.encoding = platform::TSampleEncoding::kS16;
  } else if (format_.bitsPerSample == 24) {
    pcm.encoding = platform::TSampleEncoding::kS24;
  } else if (format_.bitsPerSample == 32) {
    pcm.encoding = platform::TSampleEncoding::kS32;
  } else {
    return std::nullopt;
  }
  // Samples are read frame by frame: a block of another size is no frame.
  if (pcm.FrameBytes() != format_.blockAlign) return std::nullopt;
  return pcm;
}

}  // namespace qm
