// Pagination while the user pauses: a few pages at a time, so that page
// counts become complete without holding up typing, and the page-count
// fields of headers and footers once the user has paused for longer.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Pages are laid out in the background only up to this count; beyond it
// they are made when the view or a command needs them.
inline constexpr std::int32_t kBackgroundPageLimit = 1000;

// One step, for the active document, `idleMs` after the last user input.
// True while the document still has background work to do.
bool BackgroundPaginate(TDoc& document, std::int64_t idleMs);

}  // namespace qm
