// The user's changes to the built-in hot keys as the settings file keeps
// them: records of (command, count, count keys), 32-bit little-endian
// values, newest first, in hexadecimal text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// A command's keys replacing all of its built-in ones; no keys leaves the
// command without any.
struct THotKeyOverride {
  std::int32_t command = 0;
  std::vector<std::uint32_t> keys;

  bool operator==(const THotKeyOverride&) const = default;
};

// The records of a buffer, in buffer order. The scan ends at the first
// record whose count needs more bytes than are left, and at a trailing
// fragment shorter than a record's head, so a hostile buffer never reads
// past its end; what follows is dropped when the list is next written.
// A command's later records are ignored: the first one wins.
std::vector<THotKeyOverride> ReadHotKeyOverrides(std::span<const std::uint8_t> buffer);
// The buffer of the records. No records gives one 32-bit zero, the form
// that "Restore All" leaves.
std::vector<std::uint8_t> WriteHotKeyOverrides(std::span<const THotKeyOverride> overrides);

// The stored text: two hexadecimal digits per byte. A text that is not
// hexadecimal, or of odd length, reads as no records.
std::vector<THotKeyOverride> HotKeyOverridesFromText(std::string_view text);
std::string HotKeyOverridesToText(std::span<const THotKeyOverride> overrides);

}  // namespace qm
