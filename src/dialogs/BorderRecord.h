// What the paragraph borders dialog edits, without widgets: the working
// border set, the width and colour a click applies, the masks the clicks,
// presets and paste apply, the borders clipboard that outlives one
// opening, the hot zones of the two-paragraph preview and the hints.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/Formats.h"
#include "core/FormatTypes.h"
// BorderWidthText, which the hints use.
#include "core/Units.h"

namespace qm {

// The widths the width list offers, twips, with their labels.
struct TOfferedBorderWidth {
  std::int32_t twips;
  const char* label;
};
inline constexpr std::array<TOfferedBorderWidth, 9> kOfferedBorderWidths = {{
    {5, "\u00bc pt"},
    {10, "\u00bd pt"},
    {15, "\u00be pt"},
    {20, "1 pt"},
    {30, "1 \u00bd pt"},
    {45, "2 \u00bc pt"},
    {60, "3 pt"},
    {90, "4 \u00bd pt"},
    {120, "6 pt"},
}};
// The entry of the width; none when it is not offered.
std::optional<int> OfferedBorderWidthIndex(std::int32_t twips);

// Style values a border may carry besides the document's own kinds.
inline constexpr std::int32_t kSingleBorder = 1;
inline constexpr std::int32_t kUndefinedBorder = kUndefined;

// A bit per side (1 << kBorderLeft ...).
using TBorderMask = std::uint8_t;
inline constexpr TBorderMask kAllBorderSides = 0x1F;
inline constexpr TBorderMask kOuterBorderSides = 0x0F;
constexpr TBorderMask BorderBit(int side) { return static_cast<TBorderMask>(1u << side); }

enum class TBorderPreset { kRemoveAll, kInside, kOutside, kAll };

// The borders copied in some opening of the dialog; every style -1 until a
// copy, a single border in entry 0.
struct TBorderClipboard {
  TBorderClipboard();
  TBorderSet borders;
  bool single = false;
};
TBorderClipboard& BorderClipboard();

// A press held longer than this on a border picks its width and colour.
inline constexpr std::int64_t kBorderPickPressMs = 1000;

class TBorderRecord {
 public:
  // `index` kUndefined: a mixed selection, every style undefined.
  TBorderRecord(std::int32_t index, bool allowUndefined);

  TBorderSet set;
  bool undefinedAllowed = false;
  // What a click applies.
  std::int32_t width = 10;
  std::int32_t color = kAutoColor;

  // The list entry and colour the dialog opens with: the left border's.
  void PickFromLeftBorder();

  // A left click on a side after a press of `heldMs`: a long one on a
  // drawn border picks its width and colour (true: the boxes change);
  // otherwise the border toggles or takes the width and colour.
  bool Click(int side, std::int64_t heldMs);
  void ApplyMask(TBorderMask clear, TBorderMask set);
  void ApplyPreset(TBorderPreset preset);

  bool CanCopyBorder(int side) const;
  void CopyBorder(int side) const;
  void CopyAllBorders() const;
  bool CanPasteBorder(int side) const;
  bool CanPasteAllBorders() const;
  void PasteBorder(int side);
  void PasteAllBorders();

  // The preview's hint for a side.
  std::string HintText(int side) const;
  bool SpacingEnabled() const;
  // Left, top, right, bottom; the inside border follows the top.
  std::array<std::int32_t, 4> Spacings() const;
  void SetSpacings(const std::array<std::int32_t, 4>& spacings);

 private:
  void SetBorder(int side);
  void PasteInto(int side, const TBorder& from);
};

// The preview's hot zones, pixels, inclusive, for the cells' corners
// (x0, y0) top left of the upper and (x1, y1) bottom right of the lower.
struct TZone {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
std::array<TZone, 5> BorderHotZones(int x0, int y0, int x1, int y1);
// The zone under (x, y): the previous one first, grown by a pixel, then
// the zones in order (left, top, right, bottom, inside...); -1 for none.
int BorderAtPoint(std::span<const TZone> zones, int previous, int x, int y);

// One channel of a pixel in the hovered zone, over the tint colour's.
std::uint8_t TintChannel(std::uint8_t tint, std::uint8_t pixel);

}  // namespace qm
