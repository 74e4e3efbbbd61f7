// Fuzz target: a toolbar set's stored value from a settings file. Whatever is
// read stays inside the limits the bars rely on, writes back and reads again
// unchanged, and every width the band asks of the set is computable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ui/commands/ToolbarSets.h"

namespace {

bool WithinLimits(const qm::TToolbarSettings& set) {
  using namespace qm;
  if (set.iconBrightness > 4 || set.commandRows < 1 || set.commandRows > 5) return false;
  if (set.buttonSize > kButtonsLarge || set.tooltipStyle > kBriefThenAdvancedTooltips) return false;
  for (int toolbar = 0; toolbar < kSetToolbarCount; ++toolbar) {
    const std::int32_t width = set.userWidths[static_cast<std::size_t>(toolbar)];
    const std::int32_t rows = set.userRowCounts[static_cast<std::size_t>(toolbar)];
    if (width != 0 && (width < kMinStoredToolbarWidth || width > kMaxToolbarWidth)) return false;
    if (rows < 0 || rows > kMaxToolbarRows) return false;
  }
  return set.sideWidth == 0 ||
         (set.sideWidth >= kMinStoredToolbarWidth && set.sideWidth <= kMaxToolbarWidth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  const TToolbarScreen screen;
  for (const std::uint8_t setNumber : {kToolBandsSet, kClassicToolbarsSet}) {
    TToolbarSettings set(setNumber);
    set.Reset(screen);
    set.ReadStored(std::span(data, size));
    if (!WithinLimits(set)) std::abort();
    TToolbarSettings again(setNumber);
    again.Reset(screen);
    again.ReadStored(set.Stored());
    if (again != set) std::abort();
    std::int64_t band = 0;
    for (int toolbar = 0; toolbar < kSetToolbarCount; ++toolbar) {
      band += ToolbarWidth(set, toolbar, screen) +
              ToolbarLayoutCount(set, toolbar) * ButtonSizes(set.buttonSize, true).button;
    }
    if (band + SideToolbarWidth(set) > INT32_MAX) std::abort();
  }
  return 0;
}
