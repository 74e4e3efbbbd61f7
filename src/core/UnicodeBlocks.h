// The Unicode blocks of the Basic Multilingual Plane, for the character map.
#pragma once

#include <cstdint>
#include <string_view>

namespace qm {

struct TUnicodeBlock {
  char16_t first;
  char16_t last;
  std::string_view name;  // English name; the UI text table can translate it
};

inline constexpr int kUnicodeBlockCount = 120;

// Index of the block holding the code point, or kNone (0x80000000) when the
// code point lies between blocks or outside the table.
std::int32_t UnicodeBlockIndex(std::uint32_t codePoint);
const TUnicodeBlock& UnicodeBlock(int index);

}  // namespace qm
