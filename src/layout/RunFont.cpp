/*
 * Picks the shared font, and if asked the kerning pairs, for a run's character format. The choice
 * lives in one TRunFont kept in the program state: SelectRunFont overwrites it and returns a
 * reference, and CurrentRunFont reads the same object. A result therefore holds only until the
 * next selection.
 */
#include "layout/RunFont.h"

#include "core/ProgramState.h"
#include "layout/LayoutUnits.h"

namespace qm {
namespace {

// Belongs with the font manager whose shared font it names.
TRunFont& Current() { return ProgramState().Part<TRunFont>(); }

std::int32_t HeightOf(const TDoc& document, const TFontFormat& format, std::int32_t percent,
                      int flags) {
  // An undefined size counts as 0. When zoomed, the percentage is applied to the size before
  // conversion; otherwise LayoutFontHeight receives it.
  const std::int32_t size = format[kCharSize] == kUndefined ? 0 : format[kCharSize];
  if (flags & kRunFontZoomed) {
    return FontSizeToLogHeight(document,
                               static_cast<std::int32_t>(std::int64_t{size} * percent / 100));
  }
  return LayoutFontHeight(document, size, percent);
}

}  // namespace

bool RunKerns(const TFontFormat& format) {
  const std::int32_t threshold = format[kCharKerning];
  // The threshold itself kerns: with 24, a size of 24 does and 23 does not.
  return threshold != kUndefined && threshold > 0 && format[kCharSize] != kUndefined &&
         format[kCharSize] >= threshold;
}

const TRunFont& SelectRunFont(const TDoc& document, const TFontFormat& format, int flags) {
  TFontManager& manager = FontManager();
  TRunFont& run = Current();
  std::int32_t percent = 100;
  if ((flags & kRunFontSmallCaps) && IsOn(format[kCharSmallCaps])) percent = kSmallCapsPercent;
  std::int32_t height = HeightOf(document, format, percent, flags);
  TSharedFont* font = &manager.GetSharedFont(format, height);
  // Taken before the raised font replaces this one, so raised or lowered text keeps the full-size
  // ascent and descent.
  run.ascent = font->Ascent();
  run.descent = font->Descent();
  const std::int32_t position = format[kCharVerticalPosition];
  if ((flags & kRunFontRaised) && (position == 1 || position == 2)) {
    // The reductions multiply, so raised small caps shrink by both.
    height = HeightOf(document, format, percent * kRaisedPercent / 100, flags);
    font = &manager.GetSharedFont(format, height);
  }
  run.font = font;
  run.kerning = nullptr;
  if ((flags & (kRunFontKerning | kRunFontKerningOnly)) && RunKerns(format)) {
    // Uses the final height, so the pairs match the font chosen above.
    run.kerning = &manager.GetKerningPairs(format, height);
  }
  run.generation = manager.Generation();
  return run;
}

const TRunFont& CurrentRunFont() { return Current(); }

}  // namespace qm
