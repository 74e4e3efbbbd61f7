// The tint of a button face, pixel by pixel; every division truncates.
#include "ui/toolbars/GlyphTint.h"

#include <algorithm>
#include <array>

namespace qm {

namespace {

using TChannels = std::array<int, 3>;

// Computes the shown colour of one glyph pixel from the button's state. TintPixel lightens the
// channels by TintLightening, darkens them where TintHatchAt finds a hatch, then applies the
// disabled grey, the hot look, the interface colour and the dark mode raise. The order matters, as
// each step works on the result of the one before, except that the dark raise is measured from the
// original pixel.
TChannels ChannelsOf(TColor color) {
  return {static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
          static_cast<int>(BlueOf(color))};
}

bool DiagonalStripe(int x, int y, int period, int width) { return (x + y) % period < width; }

}  // namespace

int TintLightening(const TGlyphTint& tint) {
  const int brightness = std::clamp(tint.iconBrightness, 0, 4);
  // Gives 0 to 4 for an enabled look and 3 to 7 for a disabled one.
  return tint.enabledLook ? 4 - brightness : 7 - brightness;
}

bool TintHatchAt(const TGlyphTint& tint, int x, int y) {
  // At least 1, so the stripe period is never zero in the modulo.
  const int unit = std::max(1, tint.pixelUnit);
  if (tint.selectedDocument) {
    const int margin = 6 * unit;
    const bool inMargin = x < margin || y < margin || x >= tint.width - margin ||
                          y >= tint.height - margin;
    if (inMargin) {
      // Inside the margin this decides alone; the checked or mixed state counts only further in.
      return x == 1 || y == 1 || x == tint.width - 2 || y == tint.height - 2 ||
             DiagonalStripe(x, y, 6 * unit, 3 * unit);
    }
  }
  if (tint.state == 1) return true;
  return tint.state == 2 && DiagonalStripe(x, y, 4 * unit, 2 * unit);
}

TColor TintPixel(TColor pixel, int x, int y, const TGlyphTint& tint) {
  const TChannels original = ChannelsOf(pixel);
  TChannels c = original;
  const int k = TintLightening(tint);
  const bool hatch = TintHatchAt(tint, x, y);
  const TChannels base = ChannelsOf(tint.enabledLook ? MakeRgb(247, 223, 200) : MakeRgb(222, 200, 180));
  for (std::size_t i = 0; i < 3; ++i) {
    c[i] += k * (255 - c[i]) / 10;
    // With k 4, a channel of 100 lightens to 162; under the hatch with base 247 it becomes 247 -
    // 186 / 3 = 185.
    if (hatch) c[i] = std::max(0, base[i] - (510 - 2 * c[i]) / 3);
  }
  const int lightness = (c[0] + c[1] + c[2]) * tint.darkness / 765;
  if (!tint.enabledLook) {
    const int third = (c[0] + c[1] + c[2]) / 3;
    // With darkness 0 and k 3, black has become 76 and ends as 76 + 59 = 135.
    const int grey = third + (255 - third) * 100 / (300 - lightness);
    c = {grey, grey, grey};
  }
  if (tint.hot && tint.enabledLook && !tint.drawsFrame) {
    for (int& channel : c) {
      channel = tint.held ? std::max(0, channel - (255 - channel) / 2)
                          : std::min(255, channel * 10 / 9);
    }
  }
  if (lightness > 0) {
    const TChannels ui = ChannelsOf(tint.interfaceColor);
    for (std::size_t i = 0; i < 3; ++i) c[i] = (ui[i] * lightness + c[i] * (100 - lightness)) / 100;
  }
  if (tint.darkMode) {
    // Darker originals rise more: enabled black with k 4 gains 191, white nothing.
    const int raise = (765 - (original[0] + original[1] + original[2])) /
                          (tint.enabledLook ? 4 : 12) * 10 / (k + 6) +
                      (hatch ? 48 : 0);
    for (int& channel : c) channel = std::min(255, channel + raise);
  }
  for (int& channel : c) channel = std::clamp(channel, 0, 255);
  return MakeRgb(static_cast<std::uint32_t>(c[0]), static_cast<std::uint32_t>(c[1]),
                 static_cast<std::uint32_t>(c[2]));
}

}  // namespace qm
