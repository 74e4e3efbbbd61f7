/*
 * Draws one frame of a typed character's animation, the character in a given format on the
 * baseline of its own size, if it fits the animation's rectangle, and tells whether a repaint area
 * meets an animation already showing.
 */
#include "layout/TypedCharFrame.h"

#include <algorithm>
#include <cstdint>

#include "canvas/Canvas.h"
#include "core/FontManager.h"
#include "core/Formats.h"
#include "core/text/Unicode.h"
#include "document/DocWindow.h"
#include "layout/RunFont.h"
#include "layout/ViewGeometry.h"
#include "platform/fonts/FontFace.h"

namespace qm {

namespace {

constexpr int kFrameFontFlags = kRunFontZoomed | kRunFontRaised;

struct TFrameFont {
  TSharedFont* font = nullptr;
  std::int32_t ascent = 0, descent = 0;
};

// Without a font the result is null with zero metrics, so callers test the font before measuring.
TFrameFont FrameFont(const TDoc& document, const TFontFormat& format) {
  const TRunFont& run = SelectRunFont(document, format, kFrameFontFlags);
  if (!run.font) return {};
  return {run.font, run.font->Ascent(), run.font->Descent()};
}

}  // namespace

bool DrawTypedCharFrame(const TDoc& document, ICanvas& canvas, const TTypingAnimation& animation,
                        const TFontFormat& format) {
  const char16_t code = animation.Code;
  // A surrogate half is no character by itself, so it has no glyph to look up.
  if (code < 32 || IsHighSurrogate(code) || IsLowSurrogate(code)) return false;
  // The character's own size sets the baseline the enlarged one stands on.
  const TFrameFont own = FrameFont(document, InternedCharFormat(animation.Format));
  const TFrameFont big = FrameFont(document, format);
  if (!own.font || !big.font) return false;
  const std::int32_t width = big.font->CharWidth(code);
  const std::int32_t height = big.ascent + big.descent;
  // Own ascent 12, big ascent 20 and OriginY 10 give top 2, and baseline 2 + 20 equals 10 + 12.
  // The lower bound keeps Rect.top + top from going negative, which moves the baseline down.
  const std::int32_t top = std::max(animation.OriginY + own.ascent - big.ascent, -animation.Rect.top);
  const std::int32_t rectWidth = animation.Rect.right - animation.Rect.left;
  const std::int32_t rectHeight = animation.Rect.bottom - animation.Rect.top;
  // Origin and top count from the rectangle's corner, hence the comparison with its size; touching
  // the edge still fits.
  if (animation.OriginX + width > rectWidth || top + height > rectHeight) return false;
  TGlyphRun run;
  run.font = big.font;
  run.color = animation.Color;
  run.baseline = top + big.ascent;
  run.glyphs.push_back(big.font->Scaled().Face().GlyphIndex(code));
  run.x.push_back(animation.OriginX);
  run.chars.push_back(code);
  canvas.DrawGlyphs(run);
  return true;
}

// A state equal to kAnimationFirstFrame still yields false.
bool PaintMeetsTypingAnimation(const TTypingAnimation& animation, const TBoxRect& area) {
  // Frames show from the first one drawn on.
  if (animation.State <= kAnimationFirstFrame) return false;
  const TPixelRect& rect = animation.Rect;
  return RectsMeet({rect.left, rect.top, rect.right, rect.bottom}, area);
}

}  // namespace qm
