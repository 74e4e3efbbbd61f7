// Fixed lists of command numbers that the enabled-state rules consult, each
// kept as runs of consecutive numbers.
#pragma once

#include <cstdint>
#include <span>

namespace qm {

struct TCommandSpan {
  std::int32_t first;
  std::int32_t last;  // inclusive
};

// The read-only exceptions (137 numbers): inside the editing ranges these stay
// enabled in a document opened read-only; outside them these are disabled.
std::span<const TCommandSpan> ReadOnlyCommandList();
// The 44 commands that, while the Format Brush mode is on, show and change the
// brush's formatting instead of the document's.
std::span<const TCommandSpan> FormatBrushCommandList();

}  // namespace qm
