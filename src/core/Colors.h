// Colours: the 15-slot colour schemes with their text form, the palettes
// made from them, the colour manager that chooses the palette drawing uses,
// colour names for the user interface, and the luminance and contrast
// measures that make a colour readable on a background.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qm {

// A colour value: the low 24 bits a Windows colour (red in the low byte,
// then green, then blue).
using TColor = std::uint32_t;
inline constexpr TColor kAutoColorValue = 0xFF000000u;
// A scheme slot that holds this is unset.
inline constexpr TColor kUnsetSchemeColor = 0xFFFFFFFFu;

constexpr TColor MakeRgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}
constexpr std::uint32_t RedOf(TColor color) { return color & 0xFF; }
constexpr std::uint32_t GreenOf(TColor color) { return (color >> 8) & 0xFF; }
constexpr std::uint32_t BlueOf(TColor color) { return (color >> 16) & 0xFF; }

// The slots of a colour scheme and of a palette.
enum TSchemeSlot : int {
  kColorAutoText = 0,
  kColorSelection = 1,
  kColorSpecialSymbol = 2,
  kColorPageBackground = 3,
  kColorPageMarginBorder = 4,
  kColorInterpageSpace = 5,
  kColorPageBorder = 6,
  kColorRulerBackground = 7,
  kColorRulerMargins = 8,
  kColorRulerCore = 9,
  kColorRulerText = 10,
  kColorRulerTab = 11,
  kColorRulerGrayedTab = 12,
  kColorRulerNewTab = 13,
  kColorPageMargin = 14,
};
inline constexpr int kSchemeSlotCount = 15;

// The order in which the options list the slots.
inline constexpr std::array<int, kSchemeSlotCount> kSchemeSlotDisplayOrder = {
    0, 1, 2, 3, 14, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

struct TColorScheme {
  std::array<TColor, kSchemeSlotCount> slots;
  TColorScheme() { slots.fill(kUnsetSchemeColor); }
  friend bool operator==(const TColorScheme&, const TColorScheme&) = default;
};

// The scheme that printing and export draw with.
TColorScheme StandardColorScheme();

// The text form: 8 upper-case hexadecimal digits per slot up to the last
// set one; empty when no slot is set.
std::string FormatSchemeColors(const TColorScheme& scheme);
// Every slot unset, then one slot per whole group of 8 characters (at most
// 15). A group that is not all hexadecimal digits leaves its slot unset.
TColorScheme ParseSchemeColors(std::string_view text);

// The system colours unset slots may follow (5 the window background,
// 8 the window text). The platform installs the desktop's; without one,
// white and black.
using TSystemColorLookup = std::function<TColor(int index)>;
void SetSystemColorLookup(TSystemColorLookup lookup);
TColor SystemColor(int index);

// The colour a slot stands for: its own value when set, else the built-in
// default (slot 14 unset follows slot 3). An index outside 0..14 is our bug.
TColor SchemeColor(const TColorScheme& scheme, int slot);

struct TPaletteColor {
  TColor value = 0;
};

class TColorPalette {
 public:
  TColorPalette();
  // The palette takes the effective colours of the scheme.
  void LoadScheme(const TColorScheme& scheme);
  TColor Color(int slot) const { return colors_[static_cast<std::size_t>(slot)].value; }

 private:
  std::array<TPaletteColor, kSchemeSlotCount> colors_{};
};

// Relative luminance of the linearised channels, 0 (black) to 1 (white);
// cached per colour for the life of the process.
float ColorLuminance(TColor color);
// (lighter + 0.05) / (darker + 0.05) × 100, truncated: 2100 for black on white.
std::int32_t ContrastRatio(TColor a, TColor b);
// The colour itself when it contrasts enough with the background (350);
// otherwise the best of up to six darker and lighter steps of `step` per
// channel, stopping early above 500.
TColor ReadableColor(TColor color, TColor background, std::int32_t step);

class TColorManager {
 public:
  TColorManager();
  TColorManager(const TColorManager&) = delete;
  TColorManager& operator=(const TColorManager&) = delete;

  TColorPalette& CurrentPalette() { return current_; }
  // The palette of the standard scheme, made on first use.
  const TColorPalette& StandardPalette();
  // The palette drawing uses now.
  const TColorPalette& DrawingPalette() const { return *drawing_; }
  bool DrawsWithStandardPalette() const { return drawing_ != &current_; }
  void UseCurrentPalette() { drawing_ = &current_; }
  void UseStandardPalette() { drawing_ = &StandardPalette(); }

  // The active colour mode (or the system colours) changed: the current
  // palette takes the mode's scheme, the standard palette is made again so
  // that its unset slots follow the system, and the documents are laid out
  // and repainted (onPaletteChanged).
  void ApplyColorMode(const TColorScheme& activeScheme);
  std::function<void()> onPaletteChanged;

  // "Auto", a CSS colour name, or "RGB(r,g,b)".
  std::string ColorName(TColor color) const;

  // The colour made readable on the drawing palette's page background.
  TColor ReadableOnPalette(TColor color) const;
  // The same on the background; the automatic colour stands for the drawing
  // palette's page background.
  TColor ReadableOn(TColor color, TColor background) const;

 private:
  TColorPalette current_;
  std::unique_ptr<TColorPalette> standard_;
  const TColorPalette* drawing_;
};

// The program's colour manager, made on first use.
TColorManager& ColorManager();

// Switches the drawing palette to the standard one for a scope (printing,
// export, print preview) and back.
class TStandardPaletteScope {
 public:
  TStandardPaletteScope() : wasStandard_(ColorManager().DrawsWithStandardPalette()) {
    ColorManager().UseStandardPalette();
  }
  ~TStandardPaletteScope() {
    if (!wasStandard_) ColorManager().UseCurrentPalette();
  }
  TStandardPaletteScope(const TStandardPaletteScope&) = delete;
  TStandardPaletteScope& operator=(const TStandardPaletteScope&) = delete;

 private:
  bool wasStandard_;
};

}  // namespace qm
