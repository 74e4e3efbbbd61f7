// The interface colour table and the colour arithmetic behind it.
#include "ui/toolbars/InterfaceColours.h"

#include <algorithm>

#include "core/ColorModes.h"
#include "core/ProgramState.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {

namespace {

// Keeps the program's table of interface colours and fills it for the current colour mode.
// ApplyGuiColorMode judges the mode dark or light by its colour, picks the fixed colours, then
// derives the menu colours from the command bar's colour. The table holds results, so it has to be
// applied again after the mode or the bar colour changes.
TInterfaceColors& InterfaceColorTable() { return ProgramState().Part<TInterfaceColors>(); }

TColor ScaleChannels(TColor color, int numerator, int denominator) {
  const auto scale = [&](std::uint32_t c) {
    return static_cast<std::uint32_t>(static_cast<int>(c) * numerator / denominator);
  };
  return MakeRgb(scale(RedOf(color)), scale(GreenOf(color)), scale(BlueOf(color)));
}

TColor RaisedForDarkMenus(TColor color) {
  const auto raise = [](std::uint32_t c) {
    // Adds a channel's own value and a fifth, at most 48: 20 becomes 44, 40 becomes 88, and 230
    // stops at 255.
    return std::min<std::uint32_t>(255, c + std::min<std::uint32_t>(48, c * 12 / 10));
  };
  return MakeRgb(raise(RedOf(color)), raise(GreenOf(color)), raise(BlueOf(color)));
}

int ChannelSum(TColor color) {
  return static_cast<int>(RedOf(color) + GreenOf(color) + BlueOf(color));
}

}  // namespace

const TInterfaceColors& InterfaceColors() { return InterfaceColorTable(); }

bool IsDarkColor(TColor color) {
  return RedOf(color) <= 80 && GreenOf(color) <= 80 && BlueOf(color) <= 80;
}

// 765 is three full channels, so white gives 0, black 100 and a grey of 128 gives 50.
int DarknessOf(TColor color) { return 100 - ChannelSum(color) * 100 / 765; }

TColor LightenedByOwnLightness(TColor color) {
  const int darkness = DarknessOf(color);
  const int lightness = 100 - darkness;
  const auto mix = [&](std::uint32_t c) {
    // Weights the colour by its darkness and white by its lightness: a grey of 80 has darkness 69
    // and becomes 134.
    return static_cast<std::uint32_t>((static_cast<int>(c) * darkness + 255 * lightness) / 100);
  };
  return MakeRgb(mix(RedOf(color)), mix(GreenOf(color)), mix(BlueOf(color)));
}

TColor AdjustColorForDarkMode(TColor color) {
  return IsDarkColor(color) ? LightenedByOwnLightness(color) : color;
}

TColor MoveColorAwayFrom(TColor color, TColor background) {
  const int diff = ChannelSum(color) - ChannelSum(background);
  // Integer division truncates toward zero, as the shift must.
  const int shift = diff >= 0 ? (765 - diff) / 30 : -(765 + diff) / 30;
  const auto move = [&](std::uint32_t c) {
    return static_cast<std::uint32_t>(std::clamp(static_cast<int>(c) + shift, 0, 255));
  };
  return MakeRgb(move(RedOf(color)), move(GreenOf(color)), move(BlueOf(color)));
}

void ApplyGuiColorMode() {
  TInterfaceColors& colors = InterfaceColorTable();
  const bool dark = IsDarkColor(CurrentColorMode().color);
  colors.dark = dark;
  colors.panelText = dark ? 0xF0F0F0 : 0x000000;
  colors.greyText = dark ? 0xC0C0C0 : 0x808080;
  colors.selectionText = dark ? 0x000000 : 0xFFFFFF;
  colors.selectionBackground = dark ? 0xF7DFC8 : 0xFF902A;
  colors.link = dark ? 0xFFC0A0 : 0xFF0000;
  colors.hotLink = dark ? 0xD0D0FF : 0x0000FF;
  colors.lines = dark ? 0xC0C0C0 : 0x808080;
  colors.backgroundBrush = dark ? 0xC0C0C0 : 0x808080;
  colors.alert = dark ? 0x8080FF : 0x0000FF;
  colors.warningText = dark ? 0xB0B0FF : 0x0000E0;
  colors.barAccent = dark ? 0xFFD0D0 : 0xFF8080;
  // Read at this moment, so the bar's colour must be up to date before the call.
  const TColor bar = CommandBarMetrics().barColor;
  colors.menuBackground = dark ? RaisedForDarkMenus(bar) : ScaleChannels(bar, 9, 10);
  // Needs panelText and menuBackground already set for this mode; earlier, it would mix in colours
  // of the previous one.
  colors.menuText = MoveColorAwayFrom(colors.panelText, colors.menuBackground);
  colors.menuGreyText =
      MoveColorAwayFrom(dark ? 0xA0A0A0 : 0xB8B8B8, colors.menuBackground);
}

}  // namespace qm
