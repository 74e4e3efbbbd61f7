// The Unicode blocks of the Basic Multilingual Plane, for the character map.
#pragma once

#include <cstdint>
#include <string>

#include "resources/UiTexts.h"

namespace qm {

struct TUnicodeBlock {
  char16_t first;
  char16_t last;
  TUiText name;  // a language pack may translate it
};

inline constexpr int kUnicodeBlockCount = 120;

// Index of the block holding the code point, or kNone (0x80000000) when the
// code point lies between blocks or outside the table.
std::int32_t UnicodeBlockIndex(std::uint32_t codePoint);
TUnicodeBlock UnicodeBlock(int index);
// The block's name in the interface language.
const std::string& UnicodeBlockName(int index);

}  // namespace qm
