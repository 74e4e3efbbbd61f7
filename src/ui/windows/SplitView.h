// The geometry of a document window split into two panes, side by side or
// one above the other, and the share the splitter bar between them sets.
#pragma once

#include <cstdint>
#include <string>

#include "canvas/Rects.h"
#include "document/SplitPanes.h"

namespace qm {

// The bar between the panes, pixels thick.
inline constexpr std::int32_t kSplitterThickness = 4;
// The first pane's share in 1/10000 of the two panes' extent: the limits a
// drag of the bar keeps to, and the steps it moves in.
inline constexpr std::int32_t kSplitRatioMin = 2000;
inline constexpr std::int32_t kSplitRatioMax = 8000;
inline constexpr std::int32_t kSplitRatioStep = 50;

// The active pane, the inactive one and the bar (client pixels). Without a
// split the active pane is the whole client and the others are empty.
struct TSplitGeometry {
  TBoxRect active;
  TBoxRect inactive;
  TBoxRect splitter;
};
TSplitGeometry SplitPanes(const TBoxRect& client, const TSplitState& split);

// The ratio a drag of the bar by `offset` pixels along the split axis sets:
// the first pane's new extent over both panes' extent, to the nearest step
// (halves up), within the limits. Panes of no extent (a window narrower than
// the bar) give no share to compute: the current ratio stays.
std::int32_t SplitterRatio(const TSplitGeometry& geometry, bool sideBySide, std::int32_t offset,
                           std::int32_t currentRatio);
// The bar's offset, in pixels from where it stands, that shows the ratio.
std::int32_t SplitterOffset(const TSplitGeometry& geometry, bool sideBySide, std::int32_t ratio);

// The hint shown beside the dragged bar: "35.5%".
std::string SplitRatioText(std::int32_t ratio);

}  // namespace qm
