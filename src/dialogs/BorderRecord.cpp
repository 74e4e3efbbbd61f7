/*
 * Holds the rules for editing one paragraph border set: clicks and presets become a clear mask and
 * a set mask, and ApplyMask carries both out on the record's working set. A single border or a
 * whole set is copied to a clipboard kept in the program state, so it can be pasted in another
 * record. The free functions at the end serve the sample that draws the borders, turning a pointer
 * position into a side index and tinting pixels.
 */
#include "dialogs/BorderRecord.h"

#include <algorithm>

#include "core/Colors.h"
#include "core/ProgramState.h"
#include "ui/dialogs/ValueText.h"

namespace qm {

namespace {

constexpr std::int32_t kDefaultBorderWidth = 10;

bool IsDrawnBorder(const TBorder& border) {
  return border.style >= 1 && border.style <= 254;
}

// Spacing is left alone, so a side that is cleared and later set again keeps its distance from the
// text.
void ClearBorder(TBorder& border) {
  border.style = kNoBorder;
  border.width = 0;
  border.color = kAutoColor;
}

}  // namespace

std::optional<int> OfferedBorderWidthIndex(std::int32_t twips) {
  for (std::size_t k = 0; k < kOfferedBorderWidths.size(); ++k) {
    if (kOfferedBorderWidths[k].twips == twips) return static_cast<int>(k);
  }
  return std::nullopt;
}

TBorderClipboard::TBorderClipboard() {
  for (TBorder& border : borders.borders) border = {-1, -1, -1, -1};
}

TBorderClipboard& BorderClipboard() { return ProgramState().Part<TBorderClipboard>(); }

TBorderRecord::TBorderRecord(std::int32_t index, bool allowUndefined)
    : undefinedAllowed(allowUndefined) {
  // The styles are written after InitBorderSet so that call cannot overwrite the undefined mark.
  if (index == kUndefined) {
    InitBorderSet(set);
    for (TBorder& border : set.borders) border.style = kUndefinedBorder;
  } else {
    set = BorderSetByIndex(index);
  }
}

void TBorderRecord::PickFromLeftBorder() {
  const TBorder& left = set.borders[kBorderLeft];
  const bool drawn = left.style != kNoBorder && left.style != kUndefinedBorder;
  // A width that is not in the offered list falls back to 10 twips, the ½ pt entry, because the
  // width box could not show it. The colour is still taken from the border.
  width = drawn && OfferedBorderWidthIndex(left.width) ? left.width : kDefaultBorderWidth;
  color = drawn ? left.color : kAutoColor;
}

bool TBorderRecord::Click(int side, std::int64_t heldMs) {
  TBorder& border = set.borders[static_cast<std::size_t>(side)];
  // Exactly 1000 ms is still a short click; 1001 ms picks. A pick changes no border, and a width
  // that is not offered leaves the current one in place while the colour is taken.
  if (heldMs > kBorderPickPressMs && IsDrawnBorder(border)) {
    if (OfferedBorderWidthIndex(border.width)) width = border.width;
    color = border.color;
    return true;
  }
  // Only an exact match toggles off. A single border of another width or colour is first restyled,
  // and a second click then removes it.
  if (border.style == kSingleBorder && border.width == width && border.color == color) {
    ApplyMask(BorderBit(side), 0);
  } else if (border.style == kUndefinedBorder) {
    // One click on an undefined side sets all five sides.
    ApplyMask(0, kAllBorderSides);
  } else {
    ApplyMask(0, BorderBit(side));
  }
  return false;
}

void TBorderRecord::SetBorder(int side) {
  TBorder& border = set.borders[static_cast<std::size_t>(side)];
  border.style = kSingleBorder;
  border.width = width;
  border.color = color;
}

void TBorderRecord::ApplyMask(TBorderMask clear, TBorderMask setMask) {
  for (int side = kBorderLeft; side <= kBorderInside; ++side) {
    // Clearing comes before setting, so a side present in both masks ends up drawn.
    if (clear & BorderBit(side)) ClearBorder(set.borders[static_cast<std::size_t>(side)]);
    if (setMask & BorderBit(side)) SetBorder(side);
  }
}

void TBorderRecord::ApplyPreset(TBorderPreset preset) {
  switch (preset) {
    case TBorderPreset::kRemoveAll:
      ApplyMask(kAllBorderSides, 0);
      break;
    case TBorderPreset::kInside:
      // Except for the all and none presets, each one clears the sides it does not set, so the two
      // masks together cover all five sides and no undefined style remains.
      ApplyMask(kOuterBorderSides, BorderBit(kBorderInside));
      break;
    case TBorderPreset::kOutside:
      ApplyMask(BorderBit(kBorderInside), kOuterBorderSides);
      break;
    case TBorderPreset::kAll:
      ApplyMask(0, kAllBorderSides);
      break;
  }
}

bool TBorderRecord::CanCopyBorder(int side) const {
  return side >= 0 && set.borders[static_cast<std::size_t>(side)].style != kUndefinedBorder;
}

void TBorderRecord::CopyBorder(int side) const {
  BorderClipboard().borders.borders[0] = set.borders[static_cast<std::size_t>(side)];
  // Entries 1 to 4 may still hold an earlier full copy; this flag stops them from being offered
  // for Paste All.
  BorderClipboard().single = true;
}

void TBorderRecord::CopyAllBorders() const {
  BorderClipboard().borders = set;
  BorderClipboard().single = false;
}

bool TBorderRecord::CanPasteBorder(int side) const {
  const TBorderClipboard& clipboard = BorderClipboard();
  return clipboard.single && side >= 0 && clipboard.borders.borders[0].style >= 0;
}

bool TBorderRecord::CanPasteAllBorders() const {
  const TBorderClipboard& clipboard = BorderClipboard();
  return !clipboard.single &&
         std::ranges::any_of(clipboard.borders.borders,
                             [](const TBorder& border) { return border.style >= 0; });
}

// A copied "none" removes the border; an entry never copied (or copied
// while undefined) leaves it; the spacing stays the paragraph's own.
void TBorderRecord::PasteInto(int side, const TBorder& from) {
  if (from.style < 0) return;
  TBorder& border = set.borders[static_cast<std::size_t>(side)];
  if (from.style == kNoBorder) {
    ClearBorder(border);
    return;
  }
  border.width = from.width;
  border.style = from.style;
  border.color = from.color;
}

void TBorderRecord::PasteBorder(int side) { PasteInto(side, BorderClipboard().borders.borders[0]); }

void TBorderRecord::PasteAllBorders() {
  const TBorderSet copied = BorderClipboard().borders;
  for (int side = kBorderLeft; side <= kBorderInside; ++side)
    PasteInto(side, copied.borders[static_cast<std::size_t>(side)]);
}

std::string TBorderRecord::HintText(int side) const {
  const TBorder& border = set.borders[static_cast<std::size_t>(side)];
  if (border.style == kNoBorder) return "No border";
  if (border.style == kUndefinedBorder)
    return undefinedAllowed ? "No border specified" : "Mix of different border types";
  return "Width: " + BorderWidthText(border.width) + " pt\rColor: " +
         ColorManager().ColorName(static_cast<TColor>(border.color));
}

bool TBorderRecord::SpacingEnabled() const {
  // The left side speaks for the set here: while it is undefined there is no spacing to edit.
  if (set.borders[kBorderLeft].style == kUndefinedBorder) return false;
  return std::ranges::any_of(set.borders,
                             [](const TBorder& border) { return border.style != kNoBorder; });
}

std::array<std::int32_t, 4> TBorderRecord::Spacings() const {
  return {set.borders[kBorderLeft].spacing, set.borders[kBorderTop].spacing,
          set.borders[kBorderRight].spacing, set.borders[kBorderBottom].spacing};
}

void TBorderRecord::SetSpacings(const std::array<std::int32_t, 4>& spacings) {
  for (int side = kBorderLeft; side <= kBorderBottom; ++side)
    set.borders[static_cast<std::size_t>(side)].spacing = spacings[static_cast<std::size_t>(side)];
  set.borders[kBorderInside].spacing = spacings[kBorderTop];
}

std::array<TZone, 5> BorderHotZones(int x0, int y0, int x1, int y1) {
  const int middle = (y0 + y1) / 2;
  // With x0 = 25 the left zone spans x 20 to 29, ten pixels around the line. The order must match
  // the side constants, since a zone's index is used as a side.
  return {{
      {x0 - 5, y0, x0 + 4, y1},
      {x0, y0 - 5, x1, y0 + 4},
      {x1 - 5, y0, x1 + 4, y1},
      {x0, y1 - 5, x1, y1 + 4},
      {x0 - 1, middle - 4, x1, middle + 4},
  }};
}

int BorderAtPoint(std::span<const TZone> zones, int previous, int x, int y) {
  const auto count = static_cast<int>(zones.size());
  // Growing the previous zone keeps the hover from flickering at an edge: a zone ending at x = 29
  // still holds the pointer at x = 30. Where zones overlap at a corner, the previous one also wins
  // over the earlier index.
  if (previous >= 0 && previous < count) {
    TZone grown = zones[static_cast<std::size_t>(previous)];
    grown.left -= 1;
    grown.top -= 1;
    grown.right += 1;
    grown.bottom += 1;
    if (grown.Contains(x, y)) return previous;
  }
  for (int zone = 0; zone < count; ++zone) {
    if (zones[static_cast<std::size_t>(zone)].Contains(x, y)) return zone;
  }
  return -1;
}

std::uint8_t TintChannel(std::uint8_t tint, std::uint8_t pixel) {
  // White gives the tint itself and darker pixels go below it, stopping at 0. For a tint of 200,
  // pixel 255 gives 200, pixel 105 gives 200 - 100 = 100, and pixel 0 gives 30.
  return static_cast<std::uint8_t>(std::max(0, tint - (255 - pixel) * 2 / 3));
}

}  // namespace qm
