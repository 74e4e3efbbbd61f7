// Where the characters of a line stand when right-to-left text is shown in
// visual order: layout measures and breaks a line in logical order, and the
// painter moves each character to its visual place within the same extent.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qm {

// The paragraph's base direction by its first strong character (ICU's
// rule P2/P3): true when it is right to left. Text without a strong
// character is left to right.
bool StartsRightToLeft(std::u16string_view paragraph);

// The visual order of one line: `left[k]` is the left edge of logical
// character k once the line is reordered, `mirrored[k]` whether its glyph is
// the mirror image (brackets in right-to-left runs). `bounds` holds the
// logical boundaries, text.size() + 1 of them, increasing; the reordered
// characters fill the same extent. Empty when the line has no right-to-left
// character and a left-to-right base: nothing moves then.
struct TVisualLine {
  std::vector<std::int32_t> left;
  std::vector<bool> mirrored;
  bool Empty() const { return left.empty(); }
};
TVisualLine VisualOrder(std::u16string_view text, std::span<const std::int32_t> bounds,
                        bool rightToLeftBase);

}  // namespace qm
