// What the platform tells about the text cursor: its width in the style of
// the running widgets application, and the screen's resolution, which the
// caret shapes scale their marks with, and how fast the caret blinks.
#pragma once

#include <cstdint>

namespace qm::platform {

struct TCaretPlatformMetrics {
  std::int32_t width = 0;  // pixels; 0 when no widgets style runs
  std::int32_t dpi = 96;   // logical pixels per inch of the primary screen
  // A whole blink (shown and hidden) in milliseconds; 0: the caret does not blink.
  std::int32_t flashTimeMs = 1000;
};

TCaretPlatformMetrics CaretPlatformMetrics();

}  // namespace qm::platform
