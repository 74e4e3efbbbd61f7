// Split panes: geometry and the splitter's ratio.
#include "ui/windows/SplitView.h"

#include <algorithm>

#include "core/Twips.h"

namespace qm {

namespace {

// The edge and the size along the split axis, so that one body of arithmetic serves both
// directions: left and width side by side, top and height one above the other.
std::int32_t Start(const TBoxRect& r, bool sideBySide) { return sideBySide ? r.left : r.top; }
std::int32_t Extent(const TBoxRect& r, bool sideBySide) {
  return sideBySide ? r.Width() : r.Height();
}

}  // namespace

// For a client 1004 wide at ratio 3000, the bar's 4 pixels leave 1000, and the first pane gets
// 300. The panes then span 0 to 300 and 304 to 1004 whichever is active; activeIsSecond only
// decides which of them is g.active.
TSplitGeometry SplitPanes(const TBoxRect& client, const TSplitState& split) {
  TSplitGeometry g;
  g.active = client;
  if (!split.on) return g;
  const bool across = split.sideBySide;
  const std::int32_t extent = std::max(0, Extent(client, across) - kSplitterThickness);
  const auto first = static_cast<std::int32_t>(MulDiv(extent, split.ratio, 10000));
  const std::int32_t own = split.activeIsSecond ? extent - first : first;
  // The near and far edges along the split axis.
  std::int32_t& activeNear = across ? g.active.left : g.active.top;
  std::int32_t& activeFar = across ? g.active.right : g.active.bottom;
  // Both start as the whole client, so the edges across the axis, and the outer edge of the
  // inactive pane, are already right. Only edges that meet the bar are moved below.
  g.splitter = g.inactive = client;
  std::int32_t& barNear = across ? g.splitter.left : g.splitter.top;
  std::int32_t& barFar = across ? g.splitter.right : g.splitter.bottom;
  std::int32_t& otherNear = across ? g.inactive.left : g.inactive.top;
  std::int32_t& otherFar = across ? g.inactive.right : g.inactive.bottom;
  if (!split.activeIsSecond) {
    activeFar = activeNear + own;
    barNear = activeFar;
    barFar = activeFar + kSplitterThickness;
    otherNear = barFar;
  } else {
    activeNear = activeFar - own;
    barFar = activeNear;
    barNear = activeNear - kSplitterThickness;
    otherFar = barNear;
  }
  return g;
}

std::int32_t SplitterRatio(const TSplitGeometry& geometry, bool sideBySide, std::int32_t offset,
                           std::int32_t currentRatio) {
  const std::int32_t total =
      Extent(geometry.active, sideBySide) + Extent(geometry.inactive, sideBySide);
  if (total <= 0) return currentRatio;
  const std::int32_t panesStart =
      std::min(Start(geometry.active, sideBySide), Start(geometry.inactive, sideBySide));
  // The drag is relative to the bar's present place. With the bar at 300 and panes of 1000 in all,
  // an offset of 57 gives 357, raw 3570, stepped to 3550.
  const std::int32_t first = offset + Start(geometry.splitter, sideBySide) - panesStart;
  const auto raw = static_cast<std::int32_t>(MulDiv(first, 10000, total));
  // A bar dragged before the panes' start gives a negative share; it counts as 0 here and ends at
  // the lower limit.
  const std::int32_t stepped =
      MulDivRoundHalfUp(std::int64_t{std::max(raw, 0)}, kSplitRatioStep) * kSplitRatioStep;
  return std::clamp(stepped, kSplitRatioMin, kSplitRatioMax);
}

// The inverse of SplitterRatio, without steps or limits: with the bar at 300 and 1000 pixels of
// panes, ratio 3550 gives 55.
std::int32_t SplitterOffset(const TSplitGeometry& geometry, bool sideBySide, std::int32_t ratio) {
  const std::int32_t total =
      Extent(geometry.active, sideBySide) + Extent(geometry.inactive, sideBySide);
  const std::int32_t panesStart =
      std::min(Start(geometry.active, sideBySide), Start(geometry.inactive, sideBySide));
  return static_cast<std::int32_t>(MulDiv(total, ratio, 10000)) + panesStart -
         Start(geometry.splitter, sideBySide);
}

// Whole percents drop the decimal, so 4000 gives "40%". Hundredths of a percent are cut off, which
// loses nothing for ratios in steps of 50.
std::string SplitRatioText(std::int32_t ratio) {
  std::string text = std::to_string(ratio / 100);
  if (ratio % 100 != 0) text += "." + std::to_string((ratio % 100) / 10);
  return text + "%";
}

}  // namespace qm
