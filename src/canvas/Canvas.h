// The canvas that layout paints through: fills, inverted rectangles, glyph
// runs at laid-out positions, polylines, bitmaps, clipping and, on
// off-screen bitmaps, direct access to 32-bit pixel rows; with the drawing
// helpers built on it (frames, dotted and patterned lines, zig-zags) and the
// process-wide pixel metrics of painting. The platform implements the
// canvas over its toolkit; nothing here knows one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "canvas/Rects.h"
#include "core/Colors.h"

namespace qm {

class TSharedFont;
class TBitmap;

// A pixel of a 32-bit bitmap: 0xFF in the top byte, then red, green, blue
// (blue at the lowest address).
constexpr std::uint32_t PixelOfColor(TColor color) {
  return 0xFF000000u | (RedOf(color) << 16) | (GreenOf(color) << 8) | BlueOf(color);
}
constexpr TColor ColorOfPixel(std::uint32_t pixel) {
  return MakeRgb((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// The rows of an off-screen bitmap, row 0 at the top.
struct TPixelRows {
  std::uint32_t* bits = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::ptrdiff_t stride = 0;  // pixels from one row to the next

  std::uint32_t* Row(std::int32_t y) const { return bits + stride * y; }
};

// Glyphs of one font in one colour on one baseline, each at its own x.
struct TGlyphRun {
  TSharedFont* font = nullptr;
  TColor color = 0;
  std::int32_t baseline = 0;
  std::vector<std::uint32_t> glyphs;  // glyph indices of the font's face
  std::vector<std::int32_t> x;        // the left of each glyph's advance, device pixels
  std::vector<char32_t> chars;        // the character each glyph shows
};

enum class TPenStyle : std::uint8_t { kSolid, kDotted };

// The texts that underline samples show instead of a line.
enum class TUiTextSample : std::uint8_t { kNoUnderline, kWordsOnly };

class ICanvas {
 public:
  virtual ~ICanvas() = default;

  // The device's drawable area, (0, 0) at its top left.
  virtual TBoxRect Extent() const = 0;
  // All drawing stays inside the clip rectangle.
  virtual TBoxRect ClipRect() const = 0;
  // Replaces the clip rectangle; it is kept within the extent.
  virtual void SetClipRect(const TBoxRect& rect) = 0;

  virtual void FillRect(const TBoxRect& rect, TColor color) = 0;
  virtual void InvertRect(const TBoxRect& rect) = 0;
  virtual void DrawGlyphs(const TGlyphRun& run) = 0;
  virtual void DrawPolyline(std::span<const TBoxPoint> points, TColor color, std::int32_t width,
                            TPenStyle style) = 0;
  // The bitmap scaled into the rectangle (copied pixel for pixel when the
  // sizes agree).
  virtual void DrawBitmap(const TBoxRect& rect, const TBitmap& bitmap) = 0;
  // Copies the rectangle of a bitmap canvas to the same place on this one.
  virtual void CopyFrom(ICanvas& source, const TBoxRect& rect) = 0;
  // Devices that store a JPEG file's bytes as they are (PDF pages) draw it
  // into the rectangle and return true; the others return false and are
  // given the decoded bitmap instead.
  virtual bool AcceptsJpeg() const { return false; }
  virtual bool DrawJpeg(const TBoxRect& /*rect*/, std::span<const std::uint8_t> /*jpeg*/) {
    return false;
  }

  // The pixel rows of an off-screen bitmap, with earlier drawing finished;
  // none for windows, printers and PDF pages.
  virtual const TPixelRows* Pixels() = 0;
};

// Restores the canvas's clip rectangle when it ends.
class TClipScope {
 public:
  // Narrows the clip to the rectangle for the scope.
  TClipScope(ICanvas& canvas, const TBoxRect& rect);
  explicit TClipScope(ICanvas& canvas) : canvas_(canvas), saved_(canvas.ClipRect()) {}
  ~TClipScope() { canvas_.SetClipRect(saved_); }
  // The clip rectangle the scope restores.
  const TBoxRect& Saved() const { return saved_; }
  TClipScope(const TClipScope&) = delete;
  TClipScope& operator=(const TClipScope&) = delete;

 private:
  ICanvas& canvas_;
  TBoxRect saved_;
};

// ---- Rectangles -------------------------------------------------------------------

bool IsRectEmpty(const TBoxRect& rect);
// The common part; an empty rectangle (right <= left or bottom <= top) when none.
TBoxRect IntersectRects(const TBoxRect& a, const TBoxRect& b);
bool RectsMeet(const TBoxRect& a, const TBoxRect& b);
TBoxRect UnionRects(const TBoxRect& a, const TBoxRect& b);
TBoxRect OffsetRect(const TBoxRect& rect, std::int32_t dx, std::int32_t dy);
TBoxRect InflateRect(const TBoxRect& rect, std::int32_t dx, std::int32_t dy);

// ---- Metrics ------------------------------------------------------------------------

// Screen-pixel sizes of painting, given at 96 pixels per inch and scaled
// with the screen's resolution at start-up.
struct TPaintMetrics {
  std::int32_t pixelScale = 1;         // thin lines, the unit of dash patterns
  std::int32_t smallGap = 2;           // around text boundaries and shape highlights
  std::int32_t tableHandle = 15;       // the table's move handle
  std::int32_t borderMarker = 20;      // the border-drag marker
  std::int32_t headingMarker = 9;      // the collapsible-heading square
  std::int32_t shapeHandle = 7;        // sizing handles and wrap-polygon points
  std::int32_t pageFrame = 1;          // the frame around pages
  std::int32_t misspellAmplitude = 2;  // the misspelling zig-zag
  std::int32_t misspellPeriod = 4;
  std::int32_t minimumWave = 4;  // the shortest wavelength of wavy underlines
};
TPaintMetrics& PaintMetrics();
// Scales the metrics from 96 pixels per inch to the screen's resolution.
void ScalePaintMetrics(std::int32_t screenDpi);

// ---- Drawing helpers --------------------------------------------------------------

// One-pixel frame inside the rectangle.
void FrameRect(ICanvas& canvas, const TBoxRect& rect, TColor color);
// `thickness` nested frames, the k-th inset by k.
void FrameBorder(ICanvas& canvas, const TBoxRect& rect, TColor color, std::int32_t thickness);

// The five line-style patterns of patterned lines: steps of `scale` pixels,
// from the line's first pixel, over rows y..y+scale-1 (columns for VLine).
void DrawPatternHLine(ICanvas& canvas, std::int32_t x1, std::int32_t x2, int style, TColor color,
                      std::int32_t y, std::int32_t scale);
void DrawPatternVLine(ICanvas& canvas, std::int32_t x, std::int32_t y1, std::int32_t y2, int style,
                      TColor color, std::int32_t scale);
// A dot (1 pixel by `scale`) every 5 pixels from the first while at most the last.
void DrawDottedHLine(ICanvas& canvas, std::int32_t x1, std::int32_t x2, TColor color,
                     std::int32_t y, std::int32_t scale);
void DrawDottedVLine(ICanvas& canvas, std::int32_t x, std::int32_t y1, std::int32_t y2,
                     TColor color, std::int32_t scale);
// A zig-zag between x1 and x2 around the base line: vertices every half
// period, phased so that a vertex lies at base + amplitude where
// (x + phase) is a multiple of the period; clipped to a band around it.
void DrawWavyLine(ICanvas& canvas, std::int32_t x1, std::int32_t x2, TColor color,
                  std::int32_t penWidth, std::int32_t amplitude, std::int32_t period,
                  std::int32_t phase, std::int32_t baseY);

// Sets one pixel of an off-screen bitmap, whatever the clip rectangle says;
// a pixel outside the bitmap, or a canvas without pixel rows, is left alone.
void SetPixel(ICanvas& canvas, std::int32_t x, std::int32_t y, TColor color);
// A line in the shadow colour at y and one in the highlight colour below it.
void DrawEtchedHLine(ICanvas& canvas, std::int32_t x1, std::int32_t x2, std::int32_t y,
                     TColor shadow, TColor highlight);
// The left and top edges in one colour, the right and bottom edges in the
// other, on the rectangle's right and bottom coordinates themselves.
void DrawBevelFrame(ICanvas& canvas, const TBoxRect& rect, TColor topLeft, TColor bottomRight);

// The sample of an underline kind (Word's underline numbers) in the
// rectangle of a list item: a line, dots, dashes or waves in the colour,
// vertically centred. Kinds 0 ("(None)") and 2 ("Words only") are texts the
// caller draws through `drawText`; kinds without a sample draw nothing.
// Thicknesses and dash lengths follow the pixel scale of the paint metrics.
using TSampleTextDrawer =
    std::function<void(TUiTextSample text, const TBoxRect& rect, bool centred)>;
void DrawUnderlineSample(ICanvas& canvas, const TBoxRect& rect, int kind, bool centred,
                         TColor color, const TSampleTextDrawer& drawText);

// ---- Geometry ---------------------------------------------------------------------

// Clips the rectangle to the limit and tells whether anything is left. The
// sides are clipped first: when nothing is left of them the top and bottom
// stay as they were.
bool IntersectRectInPlace(TBoxRect& rect, const TBoxRect& limit);
// Whether the point lies within the distance of the segment from start to end.
bool IsPointNearSegment(std::int32_t x, std::int32_t y, TBoxPoint start, std::int32_t distance,
                        TBoxPoint end);

// Makes the service bitmap: the off-screen canvas of at least this size
// that the view is painted into before it reaches the window. The platform
// installs the factory; without one the view cannot be painted off-screen.
using TBitmapFactory =
    std::function<std::unique_ptr<ICanvas>(std::int32_t width, std::int32_t height)>;
void SetBitmapFactory(TBitmapFactory factory);
bool HasBitmapFactory();
// The shared bitmap, grown to the size when smaller (its contents are then
// undefined); none without a factory. The clip rectangle is reset.
ICanvas* ServiceBitmap(std::int32_t width, std::int32_t height);
// Frees the shared bitmap (memory trimming, tests).
void ReleaseServiceBitmap();

}  // namespace qm
