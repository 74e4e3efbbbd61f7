// The built-in hot keys: one row per key, sorted by command number, a
// command's first row giving the key that menus show.
#pragma once

#include <cstdint>
#include <span>

namespace qm {

// A hot key: the first stroke's shift state (bit 0 Shift, bit 1 Alt, bit 2
// Ctrl) in bits 0-7, its virtual key in bits 8-15, and a second stroke's
// virtual key (which carries no modifiers) in bits 16-23; 0 is no key.
using THotKey = std::uint32_t;

struct THotKeyRow {
  THotKey key;
  std::int32_t command;
};

std::span<const THotKeyRow> BuiltinHotKeyTable();

// The first rows are the prefix keys that start a two-stroke key; they are
// bound to command 0, which nothing serves.
inline constexpr std::size_t kPrefixKeyCount = 3;

}  // namespace qm
