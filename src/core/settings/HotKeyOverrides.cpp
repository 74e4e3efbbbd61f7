// Hot-key override records in and out of their stored form.
#include "core/settings/HotKeyOverrides.h"

#include <algorithm>

#include "core/text/NumberText.h"

namespace qm {

namespace {

// Converts override records between hexadecimal text and a vector of structs, with a byte buffer
// as the middle step. Reading decodes the digits into bytes and then scans them for records;
// writing runs the same two steps backwards. Both directions share the little-endian word helpers,
// so their layouts must change together.
constexpr std::size_t kWordBytes = 4;

// The caller must ensure that four bytes remain at the offset; nothing is checked here.
std::uint32_t WordAt(std::span<const std::uint8_t> buffer, std::size_t offset) {
  return static_cast<std::uint32_t>(buffer[offset]) |
         static_cast<std::uint32_t>(buffer[offset + 1]) << 8 |
         static_cast<std::uint32_t>(buffer[offset + 2]) << 16 |
         static_cast<std::uint32_t>(buffer[offset + 3]) << 24;
}

void AppendWord(std::vector<std::uint8_t>& buffer, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    buffer.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::vector<THotKeyOverride> ReadHotKeyOverrides(std::span<const std::uint8_t> buffer) {
  std::vector<THotKeyOverride> overrides;
  std::size_t offset = 0;
  // The offset never passes the buffer's end, so this unsigned subtraction cannot wrap.
  while (buffer.size() - offset >= 2 * kWordBytes) {
    const auto command = static_cast<std::int32_t>(WordAt(buffer, offset));
    const std::uint32_t count = WordAt(buffer, offset + kWordBytes);
    offset += 2 * kWordBytes;
    // The count comes from the file: it may ask for more keys than remain.
    if (count > (buffer.size() - offset) / kWordBytes) break;
    THotKeyOverride record{command, {}};
    record.keys.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k, offset += kWordBytes)
      record.keys.push_back(WordAt(buffer, offset));
    // Tested only after the keys are consumed, so a duplicate's keys are not misread as the next
    // record's head.
    const bool known =
        std::any_of(overrides.begin(), overrides.end(),
                    [command](const THotKeyOverride& o) { return o.command == command; });
    if (!known) overrides.push_back(std::move(record));
  }
  return overrides;
}

std::vector<std::uint8_t> WriteHotKeyOverrides(std::span<const THotKeyOverride> overrides) {
  std::vector<std::uint8_t> buffer;
  for (const THotKeyOverride& record : overrides) {
    AppendWord(buffer, static_cast<std::uint32_t>(record.command));
    AppendWord(buffer, static_cast<std::uint32_t>(record.keys.size()));
    for (std::uint32_t key : record.keys) AppendWord(buffer, key);
  }
  // Four bytes are shorter than a record's eight-byte head, so this reads back as an empty list.
  if (buffer.empty()) AppendWord(buffer, 0);
  return buffer;
}

std::vector<THotKeyOverride> HotKeyOverridesFromText(std::string_view text) {
  if (text.size() % 2 != 0) return {};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    // One bad digit discards the whole text, including records already decoded.
    if (high < 0 || low < 0) return {};
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return ReadHotKeyOverrides(bytes);
}

// Command 5 with the single key 0x41 becomes "050000000100000041000000".
std::string HotKeyOverridesToText(std::span<const THotKeyOverride> overrides) {
  const std::vector<std::uint8_t> bytes = WriteHotKeyOverrides(overrides);
  return BytesToHexText(bytes.data(), bytes.size());
}

}  // namespace qm
