// Limits on the size of work that outside input can ask for. Every reader and
// generator that could be driven to produce or consume without bound takes
// its cap from here, so the limits can be reviewed in one place.
#pragma once

#include <cstdint>

namespace qm::limits {

// A roman numeral writes one "M" per thousand and letter numbering repeats a
// letter once per 26; a number from a file could ask for megabytes of either.
// Beyond these caps the number is written in arabic digits instead.
inline constexpr std::int32_t kMaxRomanNumeral = 99'999;  // at most 99 "M"s
inline constexpr std::int32_t kMaxLetterRepeat = 100;     // "AAAA..." up to 100 letters
inline constexpr std::int32_t kMaxLetterNumber = 26 * kMaxLetterRepeat;

}  // namespace qm::limits
