// Rectangle arithmetic, painting metrics, the drawing helpers built on the
// canvas, and the shared service bitmap.
#include "canvas/Canvas.h"
#include "core/ProgramState.h"

#include <algorithm>
#include <array>
#include <cmath>


namespace qm {
namespace {

// Only the first `length` entries of `on` are read; the rest pad the array. WalkPattern wraps its
// step at `length`, so that must stay between 1 and 8.
struct TLinePattern {
  int length;
  std::array<bool, 8> on;
};

// Patterned lines, one step of the pixel scale each, from the line's first pixel.
constexpr std::array<TLinePattern, 5> kLinePatterns = {{
    {2, {true, false}},
    {3, {true, false, false}},
    {5, {true, false, false, false, false}},
    {8, {true, false, false, true, false, false, false, false}},
    {8, {true, true, false, true, true, false, false, false}},
}};

// Distance between the starts of two dots: one painted pixel, then four blank ones, whatever the
// scale.
constexpr std::int32_t kDotSpacing = 5;

// The C++ remainder takes the sign of the dividend, so a negative one is moved up by the divisor:
// -1 with divisor 6 gives 5. The divisor must be positive. The 64-bit value lets callers add a
// phase without overflow.
std::int32_t PositiveMod(std::int64_t value, std::int32_t divisor) {
  const auto mod = static_cast<std::int32_t>(value % divisor);
  return mod < 0 ? mod + divisor : mod;
}

const TLinePattern& PatternOf(int style) {
  return kLinePatterns[static_cast<std::size_t>(std::clamp(style, 0, 4))];
}

// Calls `on(from, to)` for each run of "on" steps between a and b (inclusive).
template <typename OnRun>
void WalkPattern(std::int32_t a, std::int32_t b, int style, std::int32_t scale, OnRun on) {
  // The pattern starts afresh at `a`, and the last step is cut at `b`. With style 0, scale 2 and a
  // line from 0 to 6, the runs are 0 to 1, 4 to 5, with steps 2 and 6 off.
  const TLinePattern& pattern = PatternOf(style);
  scale = std::max(scale, 1);
  int step = 0;
  for (std::int32_t x = a; x <= b; x += scale) {
    if (pattern.on[static_cast<std::size_t>(step)]) on(x, std::min(b, x + scale - 1));
    step = (step + 1) % pattern.length;
  }
}

// Kept as one part of the program state, so the bitmap never outlives the factory's entry there.
struct TInstalledBitmapFactory {
  TBitmapFactory factory;
  // Scratch space of the factory: it goes with the factory, and every user
  // draws it afresh.
  std::unique_ptr<ICanvas> sharedBitmap;
};

std::unique_ptr<ICanvas>& SharedBitmap() {
  return ProgramState().Part<TInstalledBitmapFactory>().sharedBitmap;
}

TBitmapFactory& Factory() { return ProgramState().Part<TInstalledBitmapFactory>().factory; }

}  // namespace

// `saved_` takes the outer clip before the body changes it. Intersecting with it means a nested
// scope can only narrow the area, never paint outside the enclosing one.
TClipScope::TClipScope(ICanvas& canvas, const TBoxRect& rect)
    : canvas_(canvas), saved_(canvas.ClipRect()) {
  canvas.SetClipRect(IntersectRects(saved_, rect));
}

// Right and bottom are exclusive, so equal edges already mean empty. Inverted rectangles count as
// empty too, which IntersectRects relies on.
bool IsRectEmpty(const TBoxRect& rect) {
  return rect.right <= rect.left || rect.bottom <= rect.top;
}

// Rectangles that lie apart give an inverted result rather than a zero one: 0 to 10 against 20 to
// 30 gives left 20, right 10. Test it with IsRectEmpty before using its width or height.
TBoxRect IntersectRects(const TBoxRect& a, const TBoxRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Sharing an edge is not meeting: 0 to 10 and 10 to 20 intersect in a rectangle of no width.
bool RectsMeet(const TBoxRect& a, const TBoxRect& b) {
  return !IsRectEmpty(IntersectRects(a, b)) && !IsRectEmpty(a) && !IsRectEmpty(b);
}

// An empty side is ignored, so that a zero rectangle does not stretch the union to the origin.
// When both are empty the result is `b`.
TBoxRect UnionRects(const TBoxRect& a, const TBoxRect& b) {
  if (IsRectEmpty(a)) return b;
  if (IsRectEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

TBoxRect OffsetRect(const TBoxRect& rect, std::int32_t dx, std::int32_t dy) {
  return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// Negative amounts shrink. Shrinking by more than half the size inverts the rectangle, which then
// counts as empty.
TBoxRect InflateRect(const TBoxRect& rect, std::int32_t dx, std::int32_t dy) {
  return {rect.left - dx, rect.top - dy, rect.right + dx, rect.bottom + dy};
}

TPaintMetrics& PaintMetrics() { return ProgramState().Part<TPaintMetrics>(); }

// The factor is a whole number, rounded down and at least 1: 144 dpi still gives 1, 192 gives 2.
void ScalePaintMetrics(std::int32_t screenDpi) {
  const std::int32_t factor = std::max(screenDpi / 96, 1);
  // Scaling starts from a fresh object, not from the current metrics, so repeated calls do not
  // multiply on top of each other.
  TPaintMetrics scaled;
  for (std::int32_t* value :
       {&scaled.pixelScale, &scaled.smallGap, &scaled.tableHandle, &scaled.borderMarker,
        &scaled.headingMarker, &scaled.shapeHandle, &scaled.pageFrame, &scaled.misspellAmplitude,
        &scaled.misspellPeriod, &scaled.minimumWave}) {
    *value *= factor;
  }
  PaintMetrics() = scaled;
}

// All four edges lie inside the rectangle: with right at 10, the last column painted is 9.
void FrameRect(ICanvas& canvas, const TBoxRect& r, TColor color) {
  if (IsRectEmpty(r)) return;
  canvas.FillRect({r.left, r.top, r.right, r.top + 1}, color);
  canvas.FillRect({r.left, r.top, r.left + 1, r.bottom}, color);
  canvas.FillRect({r.right - 1, r.top, r.right, r.bottom}, color);
  canvas.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, color);
}

// Each ring lies one pixel further in. Once the rings have used up the rectangle, FrameRect gets
// an empty one and draws nothing, so too great a thickness just fills it.
void FrameBorder(ICanvas& canvas, const TBoxRect& rect, TColor color, std::int32_t thickness) {
  for (std::int32_t k = 0; k < thickness; ++k) FrameRect(canvas, InflateRect(rect, -k, -k), color);
}

void DrawPatternHLine(ICanvas& canvas, std::int32_t x1, std::int32_t x2, int style, TColor color,
                      std::int32_t y, std::int32_t scale) {
  const TBoxRect clip = canvas.ClipRect();
  if (x1 >= clip.right || x2 < clip.left) return;
  // Only the far end is cut to the clip, which spares needless steps. The start stays where it is,
  // because the pattern is counted from it and would shift as the view scrolls.
  x2 = std::min(x2, clip.right - 1);
  scale = std::max(scale, 1);
  WalkPattern(x1, x2, style, scale, [&](std::int32_t from, std::int32_t to) {
    canvas.FillRect({from, y, to + 1, y + scale}, color);
  });
}

// The vertical twin of DrawPatternHLine: `y2` is inclusive, and `scale` sets both the step length
// and the line's width.
void DrawPatternVLine(ICanvas& canvas, std::int32_t x, std::int32_t y1, std::int32_t y2, int style,
                      TColor color, std::int32_t scale) {
  const TBoxRect clip = canvas.ClipRect();
  if (y1 >= clip.bottom || y2 < clip.top) return;
  y2 = std::min(y2, clip.bottom - 1);
  scale = std::max(scale, 1);
  WalkPattern(y1, y2, style, scale, [&](std::int32_t from, std::int32_t to) {
    canvas.FillRect({x, from, x + scale, to + 1}, color);
  });
}

void DrawDottedHLine(ICanvas& canvas, std::int32_t x1, std::int32_t x2, TColor color,
                     std::int32_t y, std::int32_t scale) {
  // Scale thickens the line but does not lengthen the dots: from 0 to 12 they stand at 0, 5 and
  // 10.
  for (std::int32_t x = x1; x <= x2; x += kDotSpacing) {
    canvas.FillRect({x, y, x + 1, y + std::max(scale, 1)}, color);
  }
}

void DrawDottedVLine(ICanvas& canvas, std::int32_t x, std::int32_t y1, std::int32_t y2,
                     TColor color, std::int32_t scale) {
  for (std::int32_t y = y1; y <= y2; y += kDotSpacing) {
    canvas.FillRect({x, y, x + std::max(scale, 1), y + 1}, color);
  }
}

void DrawWavyLine(ICanvas& canvas, std::int32_t x1, std::int32_t x2, TColor color,
                  std::int32_t penWidth, std::int32_t amplitude, std::int32_t period,
                  std::int32_t phase, std::int32_t baseY) {
  if (x2 < x1) return;
  // The loop below advances by half a period, so a period under 2 would never move on.
  period = std::max(period, 2);
  const std::int32_t w = std::max(penWidth, 1);
  const std::int32_t a = amplitude;
  // Only the height is limited here. The zig-zag starts and ends on whole periods and may run past
  // `x1` and `x2`, so a caller that needs clean ends must set the clip first.
  const TClipScope clip(canvas, {canvas.ClipRect().left, baseY - 2 * a - w - 1,
                                 canvas.ClipRect().right, baseY + 2 * a + w + 2});
  const bool thick = w >= 3 && period >= 3 && a >= 3;
  // Vertices are tied to multiples of the period, shifted by the phase, not to `x1`, so adjoining
  // pieces with the same phase line up. With period 6 and phase 0, a line from 10 to 20 runs from
  // 6 to 24.
  const std::int32_t last = x2 + period - PositiveMod(std::int64_t{x2} + phase, period);
  std::vector<TBoxPoint> points;
  for (std::int32_t x = x1 - PositiveMod(std::int64_t{x1} + phase, period); x <= last;
       x += period / 2) {
    const bool low = PositiveMod(std::int64_t{x} + phase, period) == 0;
    const std::int32_t y = low ? baseY + a : baseY - a;
    if (!thick) {
      points.push_back({x, y});
      continue;
    }
    // Thick zig-zags keep their height: each vertex becomes two points
    // pulled half a pen width towards the base line.
    const std::int32_t towardsBase = low ? -(w / 2) : w / 2;
    // With a pen of 4, a low vertex at x becomes x - 1 and x + 3, both 2 pixels higher, which
    // gives a flat tip.
    points.push_back({x - (w / 2 - 1), y + towardsBase});
    points.push_back({x + (w - 1), y + towardsBase});
  }
  if (points.size() >= 2) canvas.DrawPolyline(points, color, w, TPenStyle::kSolid);
}

// Writes straight into the pixel rows, so only the bitmap's bounds are checked, not the clip. A
// canvas without pixel rows is left unchanged.
void SetPixel(ICanvas& canvas, std::int32_t x, std::int32_t y, TColor color) {
  const TPixelRows* rows = canvas.Pixels();
  if (!rows || x < 0 || y < 0 || x >= rows->width || y >= rows->height) return;
  rows->Row(y)[x] = PixelOfColor(color);
}

void DrawEtchedHLine(ICanvas& canvas, std::int32_t x1, std::int32_t x2, std::int32_t y,
                     TColor shadow, TColor highlight) {
  canvas.FillRect({x1, y, x2, y + 1}, shadow);
  canvas.FillRect({x1, y + 1, x2, y + 2}, highlight);
}

// Unlike FrameRect, the right and bottom edges are painted at `r.right` and `r.bottom` themselves,
// so a rectangle from 0 to 10 covers pixels 0 to 10.
void DrawBevelFrame(ICanvas& canvas, const TBoxRect& r, TColor topLeft, TColor bottomRight) {
  // The edges run through the corner points themselves: the top-left pair
  // from the bottom-left to the top-right corner (that one left out), the
  // other pair from the top-right corner on, the bottom-left one left out.
  canvas.FillRect({r.left, r.top, r.left + 1, r.bottom + 1}, topLeft);
  canvas.FillRect({r.left, r.top, r.right, r.top + 1}, topLeft);
  canvas.FillRect({r.right, r.top, r.right + 1, r.bottom + 1}, bottomRight);
  canvas.FillRect({r.left + 1, r.bottom, r.right + 1, r.bottom + 1}, bottomRight);
}

namespace {

// A piece of a repeated dash pattern: `length` pixels at `offset` in every period.
struct TDashPiece {
  std::int32_t offset, length;
};

// Dashes are centred vertically and cut at the right edge. The period must be positive or the loop
// would not end. With period 14 and pieces of 8 at 0 and 2 at 10, a width of 20 paints 0 to 8, 10
// to 12 and 14 to 20.
void DrawDashes(ICanvas& canvas, const TBoxRect& rect, std::int32_t period,
                std::initializer_list<TDashPiece> pieces, std::int32_t thickness, TColor color) {
  const std::int32_t top = (rect.top + rect.bottom - thickness) / 2;
  for (std::int32_t start = rect.left; start < rect.right; start += period) {
    for (const TDashPiece& piece : pieces) {
      const std::int32_t from = start + piece.offset;
      const std::int32_t to = std::min(from + piece.length, rect.right);
      if (from < to) canvas.FillRect({from, top, to, top + thickness}, color);
    }
  }
}

// These kinds share their dash layout with a lighter kind and differ only in double thickness. The
// heavy wave, 27, picks its pen width in its own case.
bool IsHeavyDashKind(int kind) {
  return kind == 20 || kind == 23 || kind == 25 || kind == 26 || kind == 55;
}

}  // namespace

void DrawUnderlineSample(ICanvas& canvas, const TBoxRect& rect, int kind, bool centred,
                         TColor color, const TSampleTextDrawer& drawText) {
  const std::int32_t p = std::max(PaintMetrics().pixelScale, 1);
  // Twice the centre, halved only after the thickness is subtracted: for 0 to 20 and thickness 2
  // the top is 9, so rows 9 and 10 are filled.
  const std::int32_t middle = rect.top + rect.bottom;
  const auto solid = [&](std::int32_t top, std::int32_t thickness) {
    canvas.FillRect({rect.left, top, rect.right, top + thickness}, color);
  };
  const std::int32_t dash = IsHeavyDashKind(kind) ? 2 * p : p;
  // Cuts off the waves, which run past both ends of the sample.
  const TClipScope clip(canvas, rect);
  switch (kind) {
    case 0:
      if (drawText) drawText(TUiTextSample::kNoUnderline, rect, centred);
      break;
    case 2:
      if (drawText) drawText(TUiTextSample::kWordsOnly, rect, centred);
      break;
    case 1:
      solid((middle - p) / 2, p);
      break;
    case 6:
      solid((middle - 2 * p) / 2, 2 * p);
      break;
    case 3:
      solid((middle - 3 * p) / 2, p);
      // The cap of 30 keeps the shift within a 32-bit integer.
      solid((middle - 3 * p) / 2 + (1 << std::min(p, 30)), p);
      break;
    case 4:
    case 20:
      DrawDashes(canvas, rect, 4 * p, {{0, 2 * p}}, dash, color);
      break;
    case 7:
    case 23:
      DrawDashes(canvas, rect, 12 * p, {{0, 8 * p}}, dash, color);
      break;
    case 39:
    case 55:
      DrawDashes(canvas, rect, 20 * p, {{0, 12 * p}}, dash, color);
      break;
    case 9:
    case 25:
      DrawDashes(canvas, rect, 14 * p, {{0, 8 * p}, {10 * p, 2 * p}}, dash, color);
      break;
    case 10:
    case 26:
      DrawDashes(canvas, rect, 18 * p, {{0, 8 * p}, {10 * p, 2 * p}, {14 * p, 2 * p}}, dash, color);
      break;
    case 11:
    case 27:
      DrawWavyLine(canvas, rect.left, rect.right, color, kind == 27 ? 2 * p : p, p, 6 * p,
                   rect.left, (middle - p) / 2);
      break;
    case 43: {
      const std::int32_t base = (middle - p) / 2 - 2;
      DrawWavyLine(canvas, rect.left, rect.right, color, p, p, 6 * p, rect.left, base);
      DrawWavyLine(canvas, rect.left, rect.right, color, p, p, 6 * p, rect.left, base + 4 * p);
      break;
    }
    default:
      break;
  }
}

// On false the rectangle may be only partly cut: when no width is left, top and bottom are still
// the old ones. Use it only after true.
bool IntersectRectInPlace(TBoxRect& rect, const TBoxRect& limit) {
  rect.left = std::max(rect.left, limit.left);
  rect.right = std::min(rect.right, limit.right);
  if (rect.left >= rect.right) return false;
  rect.top = std::max(rect.top, limit.top);
  rect.bottom = std::min(rect.bottom, limit.bottom);
  return rect.top < rect.bottom;
}

bool IsPointNearSegment(std::int32_t x, std::int32_t y, TBoxPoint start, std::int32_t distance,
                        TBoxPoint end) {
  const float dx = static_cast<float>(end.x - start.x);
  const float dy = static_cast<float>(end.y - start.y);
  const float squaredLength = dx * dx + dy * dy;
  // A segment of no length would divide by zero; -1 makes its start the nearest point.
  const float t =
      squaredLength == 0.0f
          ? -1.0f
          : (static_cast<float>(x - start.x) * dx + static_cast<float>(y - start.y) * dy) /
                squaredLength;
  float nearX = static_cast<float>(start.x), nearY = static_cast<float>(start.y);
  if (t > 1.0f) {
    nearX = static_cast<float>(end.x);
    nearY = static_cast<float>(end.y);
  } else if (t >= 0.0f) {
    nearX += t * dx;
    nearY += t * dy;
  }
  return std::hypot(static_cast<float>(x) - nearX, static_cast<float>(y) - nearY) <=
         static_cast<float>(distance);
}

void SetBitmapFactory(TBitmapFactory factory) {
  // The old bitmap goes first, while the factory that made it is still installed, and the next
  // request uses the new one.
  SharedBitmap().reset();
  Factory() = std::move(factory);
}

bool HasBitmapFactory() { return static_cast<bool>(Factory()); }

// Returns a borrowed pointer, or null without a factory or when it makes nothing. A later call
// that needs more room destroys the bitmap, so do not keep the pointer across calls. The bitmap
// may be larger than asked and hold earlier drawing.
ICanvas* ServiceBitmap(std::int32_t width, std::int32_t height) {
  auto& bitmap = SharedBitmap();
  if (!Factory()) return nullptr;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (!bitmap || bitmap->Extent().right < width || bitmap->Extent().bottom < height) {
    // Neither side ever shrinks, so alternating requests do not rebuild it each time: 100 by 50
    // asked for 60 by 80 becomes 100 by 80.
    const std::int32_t w = bitmap ? std::max(width, bitmap->Extent().right) : width;
    const std::int32_t h = bitmap ? std::max(height, bitmap->Extent().bottom) : height;
    // Freed before the new one is made, so the two never take up memory together.
    bitmap.reset();
    bitmap = Factory()(w, h);
  }
  // The previous user may have left a narrower clip behind.
  if (bitmap) bitmap->SetClipRect(bitmap->Extent());
  return bitmap.get();
}

// Runs at exit too, possibly after the program state has gone: it frees the
// bitmap only when there is one, never making a factory to do so.
void ReleaseServiceBitmap() {
  if (auto* installed = ProgramState().Find<TInstalledBitmapFactory>()) {
    installed->sharedBitmap.reset();
  }
}

}  // namespace qm
