/*
 * Measures and draws single characters in a format's font for web output. Both the advance and the
 * picture start from PixelFont, which reduces a format to font, bold, italic and size at 96 pixels
 * an inch, so the two agree in scale. Drawing takes a coverage mask from the rasterizer, blends
 * the ink over white into a 24-bit bitmap, then reduces and encodes it. A step that yields no mask
 * or no bitmap ends in an empty result.
 */
#include "formats/HtmlGlyphs.h"

#include <algorithm>

#include "core/pictures/Bitmap.h"
#include "core/pictures/ColorReduction.h"
#include "core/FontManager.h"
#include "core/Formats.h"
#include "core/Fonts.h"
#include "core/pictures/Png.h"
#include "platform/fonts/GlyphRaster.h"

namespace qm {

bool IsSymbolFontFormat(const TFontFormat& format) {
  const TRegFont* font = RegFontByRef(format[kCharFont]);
  return font && font->symbol;
}

namespace {

// The shared font of the format's font, size, bold and italic at 96 pixels
// an inch.
TSharedFont& PixelFont(const TFontFormat& format) {
  // The key starts from defaults and takes over only defined values, so formats that differ in
  // colour or other attributes share one font.
  TFontFormat key;
  SetDefaultCharFormatWithFont(key);
  for (int slot : {kCharFont, kCharBold, kCharItalic}) {
    if (format[slot] != kUndefined) key[slot] = format[slot];
  }
  // Half-points to the em in pixels (four thirds of the points), at least one.
  const std::int32_t halfPoints = format[kCharSize] == kUndefined ? 24 : format[kCharSize];
  // A half-point is two thirds of a pixel here, and the added 1 rounds to the nearest: 24
  // half-points give 49 / 3 = 16 pixels, 22 give 45 / 3 = 15.
  const std::int32_t em = static_cast<std::int32_t>(
      std::clamp<std::int64_t>((std::int64_t{halfPoints} * 2 + 1) / 3, 1, 1000));
  return FontManager().GetSharedFont(key, -em);
}

}  // namespace

std::int32_t CharAdvancePixels(const TFontFormat& format, char16_t character) {
  return std::max(0, PixelFont(format).CharWidth(character));
}

std::vector<std::uint8_t> RenderSymbolGlyphPng(const TFontFormat& format, char16_t character) {
  TSharedFont& font = PixelFont(format);
  const platform::TScaledFont& scaled = font.Scaled();
  // Fonts that map their symbols into Unicode keep the single-byte codes of
  // symbol fonts at U+F020..U+F0FF.
  char32_t code = character;
  // The code as given wins; for example, 0xB7 becomes 0xF0B7 when the font has a glyph only there.
  if (!scaled.HasGlyph(code) && code < 0x100 && scaled.HasGlyph(0xF000 + code)) code += 0xF000;
  const std::int32_t width = font.CharWidth(code);
  const std::int32_t height = scaled.CellHeight();
  const auto coverage = platform::RenderGlyph(scaled.Face(), code, scaled.EmPixels(), width,
                                              height, scaled.CellAscent());
  if (!coverage) return {};
  const std::int32_t color = format[kCharColor];
  const std::uint32_t ink =
      color == kUndefined || color == kAutoColor ? 0 : static_cast<std::uint32_t>(color);
  const std::uint32_t inkRed = ink & 0xFF;
  const std::uint32_t inkGreen = (ink >> 8) & 0xFF;
  const std::uint32_t inkBlue = (ink >> 16) & 0xFF;
  TBitmap bitmap;
  if (!bitmap.Create(coverage->width, coverage->height, 24)) return {};
  // Mixes over white: alpha 0 gives 255, alpha 255 gives the ink value, and 127 makes the division
  // round to the nearest.
  const auto blend = [](std::uint32_t value, std::uint32_t alpha) {
    return static_cast<std::uint8_t>((255 * (255 - alpha) + value * alpha + 127) / 255);
  };
  for (std::int32_t y = 0; y < coverage->height; ++y) {
    std::uint8_t* row = bitmap.Row(y);
    for (std::int32_t x = 0; x < coverage->width; ++x) {
      const std::uint32_t alpha =
          coverage->alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(coverage->width) +
                          static_cast<std::size_t>(x)];
      // The row holds blue first, while the colour value holds red in its lowest byte.
      row[x * 3] = blend(inkBlue, alpha);
      row[x * 3 + 1] = blend(inkGreen, alpha);
      row[x * 3 + 2] = blend(inkRed, alpha);
    }
  }
  ReduceToPalette(bitmap);
  return SavePng(bitmap);
}

}  // namespace qm
