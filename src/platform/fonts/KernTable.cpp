#include "platform/fonts/KernTable.h"

#include <algorithm>
#include <map>
#include <utility>

namespace qm::platform {
namespace {

class TReader {
 public:
  explicit TReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  std::uint16_t U16(std::size_t offset) const {
    return static_cast<std::uint16_t>((bytes_[offset] << 8) | bytes_[offset + 1]);
  }
  std::uint32_t U32(std::size_t offset) const {
    return (std::uint32_t{U16(offset)} << 16) | U16(offset + 2);
  }
  std::size_t Size() const { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

using TPairMap = std::map<std::pair<std::uint16_t, std::uint16_t>, std::int32_t>;

constexpr std::size_t kPairSize = 6;

// Reads the pairs of a format-0 body starting with its pair count.
void ReadFormat0(const TReader& reader, std::size_t offset, bool override, TPairMap& pairs) {
  if (!reader.Has(offset, 8)) return;
  const std::size_t count = reader.U16(offset);
  std::size_t at = offset + 8;
  for (std::size_t i = 0; i < count && reader.Has(at, kPairSize); ++i, at += kPairSize) {
    const auto key = std::make_pair(reader.U16(at), reader.U16(at + 2));
    const auto value = static_cast<std::int16_t>(reader.U16(at + 4));
    if (override) {
      pairs[key] = value;
    } else {
      pairs[key] += value;
    }
  }
}

// The Windows layout: 16-bit version 0 and subtable count; each subtable has
// a 16-bit length (which large format-0 subtables overflow, so theirs is
// taken from the pair count) and coverage bits 0 horizontal, 1 minimum, 2
// cross-stream, 3 override, format in the high byte.
void ReadWindowsTable(const TReader& reader, TPairMap& pairs) {
  const std::size_t tables = reader.U16(2);
  std::size_t at = 4;
  for (std::size_t t = 0; t < tables && reader.Has(at, 6); ++t) {
    std::size_t length = reader.U16(at + 2);
    const std::uint16_t coverage = reader.U16(at + 4);
    if ((coverage >> 8) == 0 && reader.Has(at + 6, 2)) {
      length = 14 + std::size_t{reader.U16(at + 6)} * kPairSize;
    }
    const bool horizontal = coverage & 0x1;
    const bool kerns = horizontal && !(coverage & 0x2) && !(coverage & 0x4);
    if ((coverage >> 8) == 0 && kerns) ReadFormat0(reader, at + 6, coverage & 0x8, pairs);
    if (length < 6) break;
    at += length;
  }
}

// The Apple layout: 32-bit version 1.0 and subtable count; each subtable has a
// 32-bit length and coverage bits 15 vertical, 14 cross-stream, 13 variation,
// format in the low byte.
void ReadAppleTable(const TReader& reader, TPairMap& pairs) {
  if (!reader.Has(0, 8)) return;
  const std::size_t tables = reader.U32(4);
  std::size_t at = 8;
  for (std::size_t t = 0; t < tables && reader.Has(at, 8); ++t) {
    const std::size_t length = reader.U32(at);
    const std::uint16_t coverage = reader.U16(at + 4);
    if ((coverage & 0xE000) == 0 && (coverage & 0xFF) == 0) {
      ReadFormat0(reader, at + 8, false, pairs);
    }
    if (length < 8) break;
    at += length;
  }
}

}  // namespace

std::vector<TGlyphKern> ParseKernTable(std::span<const std::uint8_t> table) {
  const TReader reader(table);
  TPairMap pairs;
  if (reader.Has(0, 4)) {
    if (reader.U16(0) == 0) {
      ReadWindowsTable(reader, pairs);
    } else if (reader.U16(0) == 1) {
      ReadAppleTable(reader, pairs);
    }
  }
  std::vector<TGlyphKern> result;
  result.reserve(pairs.size());
  for (const auto& [key, amount] : pairs) {
    if (amount != 0) result.push_back({key.first, key.second, amount});
  }
  return result;
}

}  // namespace qm::platform
