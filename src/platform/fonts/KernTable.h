// Reading the pairs of a font's "kern" table (the Windows and the Apple
// layout), the legacy kerning that measuring applies between characters.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qm::platform {

struct TGlyphKern {
  std::uint16_t left;
  std::uint16_t right;
  std::int32_t amount;  // design units
};

// The horizontal format-0 pairs of all subtables, summed where several
// subtables list a pair (a subtable marked to override replaces instead);
// sorted by left, then right glyph. Minimum and cross-stream subtables do not
// kern and are skipped. A damaged table yields the pairs read before the damage.
std::vector<TGlyphKern> ParseKernTable(std::span<const std::uint8_t> table);

}  // namespace qm::platform
