/*
 * Turns 15-slot schemes into colours ready for drawing, names colours and keeps them readable
 * against a background. A scheme read by ParseSchemeColors goes through LoadScheme, which asks
 * SchemeColor to settle each unset slot, and the manager then points drawing at the current or the
 * standard palette. System colours are copied into a palette when it is loaded, so a later change
 * of them shows only after ApplyColorMode loads the palettes again. The system colour lookup and
 * the manager live in ProgramState, while the luminance cache is a static of its function.
 */
#include "core/Colors.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"

namespace qm {
namespace {

// A non-zero high byte marks a fixed colour (the low 24 bits); a zero high
// byte names the system colour to read when the colour is needed.
constexpr std::array<std::uint32_t, kSchemeSlotCount> kSlotDefaults = {
    8,          0xFFF7DFC8, 8, 5, 0xFFB0B0B0, 0xFFF8F8F8, 0xFFA0A0A0, 0xFFF0F0F0,
    0xFFC0C0C0, 5,          8, 8, 0xFFA0A0A0, 0xFF0000FF, 5};

// Slots 7 to 13 are left unset and take kSlotDefaults, so slots 9, 10 and 11 still follow the
// system even here. Slot 14 is set to black and therefore does not follow slot 3.
constexpr std::array<TColor, kSchemeSlotCount> kStandardScheme = {
    0x000000,          0xFFF1CDA8,        0x000000,          0xFFFFFF,          0xB0B0B0,
    0x808080,          0x000000,          kUnsetSchemeColor, kUnsetSchemeColor, kUnsetSchemeColor,
    kUnsetSchemeColor, kUnsetSchemeColor, kUnsetSchemeColor, kUnsetSchemeColor, 0x000000};

struct TNamedColor {
  TColor value;
  const char* name;
};

// The named colours of CSS Color Module Level 4, one name per distinct
// value, as Windows colour values in ascending order.
constexpr TNamedColor kColorNames[] = {
    {0x000000, "Black"},
    {0x000080, "Maroon"},
    {0x00008B, "Dark Red"},
    {0x0000FF, "Red"},
    {0x0045FF, "Orange Red"},
    {0x006400, "Dark Green"},
    {0x008000, "Green"},
    {0x008080, "Olive"},
    {0x008CFF, "Dark Orange"},
    {0x00A5FF, "Orange"},
    {0x00D7FF, "Gold"},
    {0x00FC7C, "Lawn Green"},
    {0x00FF00, "Lime"},
    {0x00FF7F, "Chartreuse"},
    {0x00FFFF, "Yellow"},
    {0x0B86B8, "Dark Golden Rod"},
    {0x13458B, "Saddle Brown"},
    {0x1E69D2, "Chocolate"},
    {0x20A5DA, "Golden Rod"},
    {0x2222B2, "Fire Brick"},
    {0x228B22, "Forest Green"},
    {0x238E6B, "Olive Drab"},
    {0x2A2AA5, "Brown"},
    {0x2D52A0, "Sienna"},
    {0x2F6B55, "Dark Olive Green"},
    {0x2FFFAD, "Green Yellow"},
    {0x32CD32, "Lime Green"},
    {0x32CD9A, "Yellow Green"},
    {0x3C14DC, "Crimson"},
    {0x3F85CD, "Peru"},
    {0x4763FF, "Tomato"},
    {0x4F4F2F, "Dark Slate Gray"},
    {0x507FFF, "Coral"},
    {0x578B2E, "Sea Green"},
    {0x5C5CCD, "Indian Red"},
    {0x60A4F4, "Sandy Brown"},
    {0x696969, "Dim Gray"},
    {0x6BB7BD, "Dark Khaki"},
    {0x701919, "Midnight Blue"},
    {0x71B33C, "Medium Sea Green"},
    {0x7280FA, "Salmon"},
    {0x7A96E9, "Dark Salmon"},
    {0x7AA0FF, "Light Salmon"},
    {0x7FFF00, "Spring Green"},
    {0x800000, "Navy"},
    {0x800080, "Purple"},
    {0x808000, "Teal"},
    {0x808080, "Gray"},
    {0x8080F0, "Light Coral"},
    {0x82004B, "Indigo"},
    {0x8515C7, "Medium Violet Red"},
    {0x87B8DE, "Burly Wood"},
    {0x8B0000, "Dark Blue"},
    {0x8B008B, "Dark Magenta"},
    {0x8B3D48, "Dark Slate Blue"},
    {0x8B8B00, "Dark Cyan"},
    {0x8CB4D2, "Tan"},
    {0x8CE6F0, "Khaki"},
    {0x8F8FBC, "Rosy Brown"},
    {0x8FBC8F, "Dark Sea Green"},
    {0x908070, "Slate Gray"},
    {0x90EE90, "Light Green"},
    {0x9314FF, "Deep Pink"},
    {0x9370DB, "Pale Violet Red"},
    {0x98FB98, "Pale Green"},
    {0x993366, "Rebecca Purple"},
    {0x998877, "Light Slate Gray"},
    {0x9AFA00, "Medium Spring Green"},
    {0xA09E5F, "Cadet Blue"},
    {0xA9A9A9, "Dark Gray"},
    {0xAAB220, "Light Sea Green"},
    {0xAACD66, "Medium Aqua Marine"},
    {0xAAE8EE, "Pale Golden Rod"},
    {0xADDEFF, "Navajo White"},
    {0xB3DEF5, "Wheat"},
    {0xB469FF, "Hot Pink"},
    {0xB48246, "Steel Blue"},
    {0xB5E4FF, "Moccasin"},
    {0xB9DAFF, "Peach Puff"},
    {0xC0C0C0, "Silver"},
    {0xC1B6FF, "Light Pink"},
    {0xC4E4FF, "Bisque"},
    {0xCBC0FF, "Pink"},
    {0xCC3299, "Dark Orchid"},
    {0xCCD148, "Medium Turquoise"},
    {0xCD0000, "Medium Blue"},
    {0xCD5A6A, "Slate Blue"},
    {0xCDEBFF, "Blanched Almond"},
    {0xCDFAFF, "Lemon Chiffon"},
    {0xD0E040, "Turquoise"},
    {0xD1CE00, "Dark Turquoise"},
    {0xD2FAFA, "Light Golden Rod Yellow"},
    {0xD30094, "Dark Violet"},
    {0xD355BA, "Medium Orchid"},
    {0xD3D3D3, "Light Gray"},
    {0xD4FF7F, "Aquamarine"},
    {0xD5EFFF, "Papaya Whip"},
    {0xD670DA, "Orchid"},
    {0xD7EBFA, "Antique White"},
    {0xD8BFD8, "Thistle"},
    {0xDB7093, "Medium Purple"},
    {0xDCDCDC, "Gainsboro"},
    {0xDCF5F5, "Beige"},
    {0xDCF8FF, "Cornsilk"},
    {0xDDA0DD, "Plum"},
    {0xDEC4B0, "Light Steel Blue"},
    {0xE0FFFF, "Light Yellow"},
    {0xE16941, "Royal Blue"},
    {0xE1E4FF, "Misty Rose"},
    {0xE22B8A, "Blue Violet"},
    {0xE6D8AD, "Light Blue"},
    {0xE6E0B0, "Powder Blue"},
    {0xE6F0FA, "Linen"},
    {0xE6F5FD, "Old Lace"},
    {0xEBCE87, "Sky Blue"},
    {0xED9564, "Cornflower Blue"},
    {0xEE687B, "Medium Slate Blue"},
    {0xEE82EE, "Violet"},
    {0xEEEEAF, "Pale Turquoise"},
    {0xEEF5FF, "Sea Shell"},
    {0xF0FAFF, "Floral White"},
    {0xF0FFF0, "Honey Dew"},
    {0xF0FFFF, "Ivory"},
    {0xF5F0FF, "Lavender Blush"},
    {0xF5F5F5, "White Smoke"},
    {0xFACE87, "Light Sky Blue"},
    {0xFAE6E6, "Lavender"},
    {0xFAFAFF, "Snow"},
    {0xFAFFF5, "Mint Cream"},
    {0xFF0000, "Blue"},
    {0xFF00FF, "Magenta"},
    {0xFF901E, "Dodger Blue"},
    {0xFFBF00, "Deep Sky Blue"},
    {0xFFF8F0, "Alice Blue"},
    {0xFFF8F8, "Ghost White"},
    {0xFFFF00, "Aqua"},
    {0xFFFFE0, "Light Cyan"},
    {0xFFFFF0, "Azure"},
    {0xFFFFFF, "White"},
};
// Notices an entry lost or added by accident. The ascending order, which the binary search in
// ColorName depends on, is not checked here and must be kept by hand.
static_assert(std::size(kColorNames) == 139);

constexpr int kSystemWindow = 5;
// Contrast limits are in hundredths, as ContrastRatio returns them: 350 means 3.5 to 1.
constexpr std::int32_t kReadableContrast = 350;
constexpr std::int32_t kGoodContrast = 500;
constexpr int kReadableRounds = 6;

// TSystemColorLookup is only an alias of a std::function; the struct gives the lookup a type of
// its own to ask ProgramState for.
struct TInstalledSystemColors {
  TSystemColorLookup lookup;
};

TSystemColorLookup& SystemColors() { return ProgramState().Part<TInstalledSystemColors>().lookup; }

// Returns -1 for a character that is no hexadecimal digit. Both cases are read, although
// FormatSchemeColors writes upper case only.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the sRGB gamma of one channel. Channels 0 to 10 take the straight part (10 / 255 is
// 0.0392), 11 and above the power curve.
float Linearised(std::uint32_t channel) {
  const double v = channel / 255.0;
  return static_cast<float>(v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

// The sum is made in signed numbers so that a negative delta stops at 0 instead of wrapping: 16 -
// 32 gives 0, and 240 + 32 gives 255.
std::uint32_t Shifted(std::uint32_t channel, std::int32_t delta) {
  return static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(channel) + delta, 0, 255));
}

// Each channel is clamped by itself, so none carries into its neighbour: 0x0000F0 shifted by 32
// gives 0x2020FF.
TColor ShiftChannels(TColor color, std::int32_t delta) {
  return MakeRgb(Shifted(RedOf(color), delta), Shifted(GreenOf(color), delta),
                 Shifted(BlueOf(color), delta));
}

}  // namespace

TColorScheme StandardColorScheme() {
  TColorScheme scheme;
  scheme.slots = kStandardScheme;
  return scheme;
}

// Only the unset slots at the end are dropped. One between set slots is written as FFFFFFFF, since
// the position of a group is what tells its slot, and parsing turns it back into unset.
std::string FormatSchemeColors(const TColorScheme& scheme) {
  int count = kSchemeSlotCount;
  while (count > 0 && scheme.slots[static_cast<std::size_t>(count - 1)] == kUnsetSchemeColor) {
    --count;
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 8);
  for (int slot = 0; slot < count; ++slot) {
    const TColor value = scheme.slots[static_cast<std::size_t>(slot)];
    // Goes from the highest four bits to the lowest and keeps leading zeros, so that each slot has
    // exactly 8 digits: 0xB0B0B0 becomes 00B0B0B0.
    for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  }
  return text;
}

TColorScheme ParseSchemeColors(std::string_view text) {
  TColorScheme scheme;
  // Characters after the last whole group are ignored: 20 characters give 2 groups.
  const std::size_t groups = std::min<std::size_t>(text.size() / 8, kSchemeSlotCount);
  for (std::size_t group = 0; group < groups; ++group) {
    TColor value = 0;
    bool valid = true;
    for (char c : text.substr(group * 8, 8)) {
      const int digit = HexDigit(c);
      valid = valid && digit >= 0;
      // A bad digit counts as 0 only to keep the shifting simple; the value is thrown away below
      // because valid is already false.
      value = (value << 4) | static_cast<TColor>(std::max(digit, 0));
    }
    // A bad group costs only its own slot; the groups after it keep their places.
    if (valid) scheme.slots[group] = value;
  }
  return scheme;
}

// Palettes already loaded keep their colours until they are loaded again. An empty lookup brings
// back the fixed answers of SystemColor.
void SetSystemColorLookup(TSystemColorLookup lookup) { SystemColors() = std::move(lookup); }

TColor SystemColor(int index) {
  if (const auto& lookup = SystemColors()) return lookup(index) & 0xFFFFFF;
  return index == kSystemWindow ? 0xFFFFFF : 0x000000;
}

// A set value is returned as stored, so a high byte can still be in it; LoadScheme masks it off.
TColor SchemeColor(const TColorScheme& scheme, int slot) {
  Check(slot >= 0 && slot < kSchemeSlotCount, "a colour scheme has 15 slots");
  // The slot is exchanged before anything is read, so an unset margin takes the page background's
  // own value (0x202020 if that is set) or else that slot's default, system colour 5.
  if (slot == kColorPageMargin && scheme.slots[kColorPageMargin] == kUnsetSchemeColor) {
    slot = kColorPageBackground;
  }
  const TColor value = scheme.slots[static_cast<std::size_t>(slot)];
  if (value != kUnsetSchemeColor) return value;
  const std::uint32_t fallback = kSlotDefaults[static_cast<std::size_t>(slot)];
  // 0xFFB0B0B0 is fixed and gives 0xB0B0B0; a plain 5 goes on to SystemColor(5).
  if ((fallback & 0xFF000000u) != 0) return fallback & 0xFFFFFF;
  return SystemColor(static_cast<int>(fallback));
}

// Loading a scheme with no slot set gives a new palette the default colours rather than fifteen
// blacks.
TColorPalette::TColorPalette() { LoadScheme(TColorScheme{}); }

void TColorPalette::LoadScheme(const TColorScheme& scheme) {
  // A high byte on a set slot (the standard scheme's selection colour has
  // one) is no part of the colour that is drawn.
  for (int slot = kSchemeSlotCount - 1; slot >= 0; --slot) {
    colors_[static_cast<std::size_t>(slot)].value = SchemeColor(scheme, slot) & 0xFFFFFF;
  }
}

float ColorLuminance(TColor color) {
  // Keyed by the colour alone: a cache that cannot change the result.
  static std::unordered_map<TColor, float> cache;
  // Masked before the lookup, so that values differing only in the high byte share one entry. The
  // map has no lock, so calls must not overlap on several threads.
  color &= 0xFFFFFF;
  if (const auto found = cache.find(color); found != cache.end()) return found->second;
  const float luminance = 0.2126f * Linearised(RedOf(color)) +
                          0.7152f * Linearised(GreenOf(color)) +
                          0.0722f * Linearised(BlueOf(color));
  cache.emplace(color, luminance);
  return luminance;
}

// The order of the two colours does not matter, and equal colours give 100. The 0.05 also keeps
// the divisor above zero for black. Because the result is truncated, 3.499 gives 349 and misses
// the limit of 350.
std::int32_t ContrastRatio(TColor a, TColor b) {
  const double la = ColorLuminance(a), lb = ColorLuminance(b);
  const double lighter = std::max(la, lb), darker = std::min(la, lb);
  return static_cast<std::int32_t>((lighter + 0.05) / (darker + 0.05) * 100.0);
}

// Walks away from the colour in both directions at once and remembers the best candidate. Grey
// 0x808080 on itself with step 32 starts at 100, reaches 412 with 0x202020 in round three and ends
// with black at 531 in round four. If no candidate reaches the limit, the best one found is still
// returned.
TColor ReadableColor(TColor color, TColor background, std::int32_t step) {
  color &= 0xFFFFFF;
  std::int32_t bestContrast = ContrastRatio(color, background);
  if (bestContrast >= kReadableContrast) return color;
  TColor best = color, darker = color, lighter = color;
  for (int round = 0; round < kReadableRounds; ++round) {
    darker = ShiftChannels(darker, -step);
    lighter = ShiftChannels(lighter, step);
    for (TColor candidate : {darker, lighter}) {
      const std::int32_t contrast = ContrastRatio(candidate, background);
      // Only a strictly better contrast replaces the best, so on a tie the darker candidate, tried
      // first, wins.
      if (contrast > bestContrast) best = candidate, bestContrast = contrast;
    }
    // Once one side is black and the other white, further rounds would repeat the same two
    // candidates.
    if (bestContrast > kGoodContrast || (darker == 0 && lighter == 0xFFFFFF)) break;
  }
  return best;
}

// drawing_ points into the object itself, so a copied manager would draw with the palette of the
// one it was copied from.
TColorManager::TColorManager() : drawing_(&current_) {}

// The reference holds only until the next ApplyColorMode, which destroys this palette; ask again
// instead of keeping it.
const TColorPalette& TColorManager::StandardPalette() {
  if (!standard_) {
    standard_ = std::make_unique<TColorPalette>();
    standard_->LoadScheme(StandardColorScheme());
  }
  return *standard_;
}

void TColorManager::ApplyColorMode(const TColorScheme& activeScheme) {
  current_.LoadScheme(activeScheme);
  if (standard_) {
    // Must be noted before the reset, which leaves drawing_ pointing at a destroyed palette.
    const bool drawingStandard = drawing_ == standard_.get();
    standard_.reset();
    // Made again at once only while it is being drawn with; otherwise the next call of
    // StandardPalette makes it.
    if (drawingStandard) drawing_ = &StandardPalette();
  }
  // Comes last, so that the callback already finds the new palettes.
  if (onPaletteChanged) onPaletteChanged();
}

std::string TColorManager::ColorName(TColor color) const {
  // Tested first, because the formatting below ignores the high byte and would show this value as
  // black's numbers.
  if (color == kAutoColorValue) return UiText(kTxtColorAuto);
  // As a signed number, a colour with its top bit set is negative and sorts before the whole
  // table, so it matches no name: 0xFFF1CDA8 is shown by its numbers 168, 205 and 241.
  const auto signedValue = static_cast<std::int32_t>(color);
  const auto end = std::end(kColorNames);
  const auto found = std::lower_bound(std::begin(kColorNames), end, signedValue,
                                      [](const TNamedColor& entry, std::int32_t value) {
                                        return static_cast<std::int32_t>(entry.value) < value;
                                      });
  // The search stops at the first entry not below the value, which need not be equal: 0x000001
  // stops at Maroon (0x000080) and gets no name.
  if (found != end && static_cast<std::int32_t>(found->value) == signedValue) return found->name;
  return FormatUiText(kTxtColorRgb, static_cast<std::int64_t>(RedOf(color)),
                      static_cast<std::int64_t>(GreenOf(color)),
                      static_cast<std::int64_t>(BlueOf(color)));
}

// Measured against the palette drawing uses now, so the same colour can come out differently
// inside a TStandardPaletteScope.
TColor TColorManager::ReadableOnPalette(TColor color) const {
  return ReadableColor(color, drawing_->Color(kColorPageBackground), 32);
}

TColor TColorManager::ReadableOn(TColor color, TColor background) const {
  // Has to be replaced first, as the contrast measure drops the high byte and would take the
  // automatic colour for black.
  if (background == kAutoColorValue) background = drawing_->Color(kColorPageBackground);
  return ReadableColor(color, background, 32);
}

TColorManager& ColorManager() { return ProgramState().Part<TColorManager>(); }

}  // namespace qm
