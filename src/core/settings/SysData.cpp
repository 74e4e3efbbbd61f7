// The per-user item file: validating, reading and changing items, saving.
#include "core/settings/SysData.h"

#include <time.h>

#include <bit>
#include <cstring>
#include <limits>

#include "core/Errors.h"
#include "core/text/Unicode.h"
#include "platform/base/Limits.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

// Holds a small item file in memory as one byte string and edits it there, writing to disk only on
// Save. Items lie back to back, an 8-byte header and then the data, and each lookup walks them
// from the front. Load validates whatever it read, which lets the later walks trust the lengths
// they find, and SetItem keeps that layout intact. Save stamps the date through SetItem and then
// hands over the whole string.
constexpr std::size_t kHeaderBytes = 8;
// 1 January 1970 counted in days since 30 December 1899.

std::uint32_t ReadUint32(std::string_view bytes, std::size_t offset) {
  std::uint32_t value = 0;
  // Starts at the highest byte, so 2C 01 00 00 gives 0x12C, 300. Without the unsigned cast a byte
  // above 0x7F would sign-extend and spoil the rest.
  for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(bytes[offset + k]);
  return value;
}

void AppendUint32(std::string& bytes, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>(value >> (8 * k) & 0xFF));
}

// Offset of the first item with that id, or npos. The contents are always
// validated, so every length fits.
std::size_t FindItem(std::string_view bytes, std::uint8_t id) {
  for (std::size_t offset = 0; offset + kHeaderBytes <= bytes.size();) {
    if ((ReadUint32(bytes, offset) & 0xFF) == id) return offset;
    offset += kHeaderBytes + ReadUint32(bytes, offset + 4);
  }
  return std::string_view::npos;
}

double NowAsDateTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Adding the zone offset to the Unix seconds gives local wall-clock time: noon on 2 January 1970
  // is 129600 seconds, or 1.5 days after the epoch day.
  const double localSeconds =
      static_cast<double>(now.tv_sec + local.tm_gmtoff) + static_cast<double>(now.tv_nsec) / 1e9;
  return static_cast<double>(platform::kUnixEpochDay) +
         localSeconds / static_cast<double>(platform::kSecondsPerDay);
}

}  // namespace

void TSysData::Load() {
  // Any failure to read leaves no items, as if the file were new.
  (void)platform::ReadWholeFile(Utf16ToUtf8(fileName_), limits::kMaxSysDataBytes, bytes_);
  Validate();
}

void TSysData::Validate() {
  std::size_t offset = 0;
  while (bytes_.size() - offset >= kHeaderBytes) {
    const auto length = static_cast<std::int32_t>(ReadUint32(bytes_, offset + 4));
    // The length is signed on disk, so FF FF FF FF reads as -1 and ends the walk.
    if (length < 0) break;
    // Subtracting on the right, where the loop condition rules out underflow, avoids a sum that
    // could wrap.
    if (static_cast<std::size_t>(length) > bytes_.size() - offset - kHeaderBytes) break;
    offset += kHeaderBytes + static_cast<std::size_t>(length);
  }
  bytes_.resize(offset);
}

std::string TSysData::GetItem(std::uint8_t id) const {
  const std::size_t offset = FindItem(bytes_, id);
  if (offset == std::string::npos) return {};
  return bytes_.substr(offset + kHeaderBytes, ReadUint32(bytes_, offset + 4));
}

void TSysData::SetItem(std::uint8_t id, std::string_view data) {
  // A longer item would get a negative length in its header, and Validate would cut it off on the
  // next load.
  Check(data.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()),
        "item too long");
  const std::size_t offset = FindItem(bytes_, id);
  if (offset != std::string::npos) {
    const std::uint32_t oldLength = ReadUint32(bytes_, offset + 4);
    if (oldLength == data.size()) {
      bytes_.replace(offset + kHeaderBytes, data.size(), data);
      return;
    }
    bytes_.erase(offset, kHeaderBytes + oldLength);
  }
  AppendUint32(bytes_, id);
  AppendUint32(bytes_, static_cast<std::uint32_t>(data.size()));
  bytes_.append(data);
}

double TSysData::GetDate() const {
  const std::string item = GetItem(kSysItemDate);
  if (item.size() != sizeof(double)) return 0;
  std::uint64_t bits = 0;
  for (int k = 7; k >= 0; --k) bits = bits << 8 | static_cast<unsigned char>(item[k]);
  return std::bit_cast<double>(bits);
}

std::optional<platform::TFileError> TSysData::Save() {
  const auto bits = std::bit_cast<std::uint64_t>(NowAsDateTime());
  std::string stamp;
  for (int k = 0; k < 8; ++k) stamp.push_back(static_cast<char>(bits >> (8 * k) & 0xFF));
  // The stamp is 8 bytes, so from the second save on it is overwritten in place.
  SetItem(kSysItemDate, stamp);
  return platform::WriteFileAtomically(Utf16ToUtf8(fileName_), bytes_);
}

}  // namespace qm
