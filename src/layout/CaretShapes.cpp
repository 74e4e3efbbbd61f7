// Caret pictures, page thumbnails and the fitting of column widths.
#include "layout/CaretShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/ProgramState.h"
#include "core/Twips.h"

namespace qm {
namespace {

// The defaults stand in until SetCaretSystemMetrics is called.
struct TCaretSystem {
  std::int32_t caretWidth = 2;
  std::int32_t screenDpi = 96;
  bool overwrite = false;
};

TCaretSystem& CaretSystem() { return ProgramState().Part<TCaretSystem>(); }

TCaretImage& Image() { return ProgramState().Part<TCaretImage>(); }

// Rounds up, and gives 0 for zero and negative values: CeilDiv(18, 4) is 21 / 4 = 5. The divisor
// must be above 0.
std::int32_t CeilDiv(std::int32_t value, std::int32_t divisor) {
  return value <= 0 ? 0 : (value + divisor - 1) / divisor;
}

// The exclusive-or mask that shows the colour on white paper; the default
// colour inverts what lies below.
std::uint32_t MaskOf(TColor color) {
  // White needs its own case: its complement would be 0, and an exclusive-or with 0 leaves the
  // paper as it was, so the caret would not show.
  if (color == 0xFFFFFF) return 0xFFFFFF;
  return ~PixelOfColor(color) & 0xFFFFFF;
}

// ---- The indicator: drawn large once, then resampled ---------------------------------------

constexpr int kIndicatorCanvas = 64;
// The canvas holds roles, not colours. Indicator puts in the key's colours while averaging and
// counts kInkNone as 0.
enum TInk : std::uint8_t { kInkNone = 0, kInkPen = 1, kInkFill = 2 };
using TInkGrid = std::array<std::uint8_t, kIndicatorCanvas * kIndicatorCanvas>;

// Sets a pen-by-pen square centred on the point: pen 3 at cy = 3 covers rows 2 to 4. Parts beyond
// the canvas are dropped, so callers may draw right up to its edge.
void Stamp(TInkGrid& grid, int cx, int cy, int pen) {
  for (int y = cy - pen / 2; y < cy - pen / 2 + pen; ++y) {
    for (int x = cx - pen / 2; x < cx - pen / 2 + pen; ++x) {
      if (x >= 0 && y >= 0 && x < kIndicatorCanvas && y < kIndicatorCanvas)
        grid[static_cast<std::size_t>(y * kIndicatorCanvas + x)] = kInkPen;
    }
  }
}

// A quadratic curve from p0 through the pull of p1 to p2, drawn with the pen.
void StrokeCurve(TInkGrid& grid, double x0, double y0, double x1, double y1, double x2, double y2,
                 int pen) {
  // With 512 steps the drop's arcs advance at most about 0.16 pixel at a time, so the stamps
  // overlap. A gap in the line would let FloodFill leak out of the shape.
  for (int step = 0; step <= 512; ++step) {
    const double t = step / 512.0;
    const double u = 1 - t;
    const double x = u * u * x0 + 2 * u * t * x1 + t * t * x2;
    const double y = u * u * y0 + 2 * u * t * y1 + t * t * y2;
    Stamp(grid, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), pen);
  }
}

// Fills the cells connected to the start by their sides and stops at ink of either kind. A cell
// can be queued several times, but the second visit finds it filled and skips it, which ends the
// loop. A stack of its own avoids deep recursion over the 4096 cells.
void FloodFill(TInkGrid& grid, int x, int y) {
  std::vector<std::pair<int, int>> todo{{x, y}};
  while (!todo.empty()) {
    const auto [px, py] = todo.back();
    todo.pop_back();
    if (px < 0 || py < 0 || px >= kIndicatorCanvas || py >= kIndicatorCanvas) continue;
    std::uint8_t& ink = grid[static_cast<std::size_t>(py * kIndicatorCanvas + px)];
    if (ink != kInkNone) continue;
    ink = kInkFill;
    todo.insert(todo.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
  }
}

TInkGrid DrawIndicatorLarge(bool circle) {
  TInkGrid grid{};
  if (circle) {
    // An ellipse inset 2 pixels with a 3-pixel pen, filled inside.
    for (int y = 0; y < kIndicatorCanvas; ++y) {
      for (int x = 0; x < kIndicatorCanvas; ++x) {
        // Measured from the pixel's centre to the canvas middle at (32, 32), which keeps the
        // circle symmetric: columns 31 and 32 both lie half a pixel from the middle.
        const double d = std::hypot(x + 0.5 - 32, y + 0.5 - 32);
        std::uint8_t& ink = grid[static_cast<std::size_t>(y * kIndicatorCanvas + x)];
        // Distances 27 to 30 give the ring and smaller ones the filling. Beyond 30 the cell stays
        // empty, so the corners let the paper through.
        if (d <= 30) ink = d >= 27 ? kInkPen : kInkFill;
      }
    }
    return grid;
  }
  // A drop pointing down: a bar along the top and two arcs meeting below.
  for (int x = 2; x < 62; ++x) Stamp(grid, x, 3, 3);
  // The arcs start at the two ends of the bar and meet at (32, 61). This closes the outline, which
  // the fill from (32, 24) depends on.
  StrokeCurve(grid, 2, 3, 6, 44, 32, 61, 3);
  StrokeCurve(grid, 61, 3, 57, 44, 32, 61, 3);
  FloodFill(grid, 32, 24);
  return grid;
}

// Indicator compares whole keys, so whatever influences the picture has to be a member here;
// otherwise the kept picture would be returned after a change.
struct TIndicatorKey {
  std::uint32_t pen = 0, fill = 0;
  bool circle = false;
  std::int32_t size = 0;
  friend bool operator==(const TIndicatorKey&, const TIndicatorKey&) = default;
};

// The indicator at its size, area-averaged from the large drawing; kept
// until its colours, shape or size change.
const std::vector<std::uint32_t>& Indicator(const TIndicatorKey& key) {
  // One picture is kept. The returned reference shows different pixels after a call with another
  // key, because the same vector is refilled. The test for an empty vector covers the first call,
  // when a default key would match cachedKey.
  static TIndicatorKey cachedKey;
  static std::vector<std::uint32_t> cached;
  if (key == cachedKey && !cached.empty()) return cached;
  const TInkGrid grid = DrawIndicatorLarge(key.circle);
  const std::int32_t a = key.size;
  cached.assign(static_cast<std::size_t>(a) * a, 0);
  for (std::int32_t j = 0; j < a; ++j) {
    for (std::int32_t i = 0; i < a; ++i) {
      // Each target pixel covers a block of canvas cells: at size 11, column 0 takes cells 0 to 4
      // and column 1 takes cells 5 to 10. The maximum keeps a block at least one cell wide when
      // the size exceeds 64, so the division by n below never divides by zero.
      const int x0 = i * kIndicatorCanvas / a,
                x1 = std::max(x0 + 1, (i + 1) * kIndicatorCanvas / a);
      const int y0 = j * kIndicatorCanvas / a,
                y1 = std::max(y0 + 1, (j + 1) * kIndicatorCanvas / a);
      std::array<std::uint32_t, 3> sum{};
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const std::uint8_t ink = grid[static_cast<std::size_t>(y * kIndicatorCanvas + x)];
          const std::uint32_t pixel = ink == kInkPen ? key.pen : ink == kInkFill ? key.fill : 0;
          // The three colour bytes are summed apart so that no carry runs from one into the next.
          // Empty cells add 0 yet count in n, which makes the mask weaker at the edges and lets
          // them fade into the paper.
          for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += (pixel >> (8 * c)) & 0xFF;
        }
      }
      const std::uint32_t n = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
      std::uint32_t pixel = 0;
      for (int c = 0; c < 3; ++c) pixel |= (sum[static_cast<std::size_t>(c)] / n) << (8 * c);
      cached[static_cast<std::size_t>(j * a + i)] = pixel;
    }
  }
  cachedKey = key;
  return cached;
}

void FillImage(TCaretImage& image, std::int32_t left, std::int32_t top, std::int32_t width,
               std::int32_t height, std::uint32_t pixel) {
  // Clipping to the picture lets callers pass rectangles that stick out. Pixels are replaced
  // rather than combined, so overlapping fills do not cancel each other.
  const std::int32_t x1 = std::min(left + width, image.width);
  const std::int32_t y1 = std::min(top + height, image.height);
  for (std::int32_t y = std::max(top, 0); y < y1; ++y) {
    for (std::int32_t x = std::max(left, 0); x < x1; ++x)
      image.pixels[static_cast<std::size_t>(y * image.width + x)] = pixel;
  }
}

// The indicator with its left edge at x, from row `top` down or, mirrored,
// upwards from row `top`.
void PlaceIndicator(TCaretImage& image, const std::vector<std::uint32_t>& indicator, std::int32_t a,
                    std::int32_t left, std::int32_t top, bool mirrored) {
  for (std::int32_t j = 0; j < a; ++j) {
    // Both directions occupy rows top to top + a - 1; mirroring just reverses them. With a = 11
    // and top = 50, row 0 of the drawing lands on row 60, so the lower drop points up at the text.
    const std::int32_t y = mirrored ? top + a - 1 - j : top + j;
    if (y < 0 || y >= image.height) continue;
    for (std::int32_t i = 0; i < a; ++i) {
      const std::int32_t x = left + i;
      const std::uint32_t pixel = indicator[static_cast<std::size_t>(j * a + i)];
      // Empty indicator pixels are skipped so that they do not erase the caret line drawn before.
      if (x < 0 || x >= image.width || pixel == 0) continue;
      image.pixels[static_cast<std::size_t>(y * image.width + x)] = pixel;
    }
  }
}

// ---- Thumbnails ---------------------------------------------------------------------------

constexpr TColor kPaperColor = 0xFFFFFF;
constexpr TColor kTextLineColor = 0xA0A0A0;
constexpr TColor kMarkColor = 0x404040;
constexpr TColor kFrameColor = 0x000000;
constexpr TColor kShadowColor = 0x808080;
constexpr std::int32_t kFacingGap = 10;
constexpr std::int32_t kPreviewBorder = 4;
constexpr std::int32_t kLinePitch = 3;

// An undefined margin must not reach the pixel conversion as if it were a length, and a page size
// above 0 keeps the scale above 0 for the division in Px.
bool PageSetupComplete(const TPageParams& page) {
  for (const std::int32_t value : {page.pageWidth, page.pageHeight, page.leftMargin,
                                   page.rightMargin, page.topMargin, page.bottomMargin}) {
    if (value == kUndefined) return false;
  }
  return page.pageWidth > 0 && page.pageHeight > 0 && page.mirrorMargins != kUndefined8;
}

// Text lines one pitch apart across [left, right), every sixth a
// paragraph's last line, shorter.
void TextLines(ICanvas& canvas, std::int32_t left, std::int32_t right, std::int32_t top,
               std::int32_t bottom) {
  if (right <= left) return;
  int n = 0;
  for (std::int32_t y = top; y < bottom; y += kLinePitch, ++n) {
    // The sixth line of each group ends 6 pixels early but stays at least 1 pixel wide: in a
    // column 4 pixels wide it is 1 pixel long.
    const std::int32_t end = n % 6 == 5 ? std::max(left + 1, right - 6) : right;
    canvas.FillRect({left, y, end, y + 1}, kTextLineColor);
  }
}

struct TPagePlace {
  TBoxRect rect;        // the paper
  double scale = 1;     // twips per pixel
  bool second = false;  // the right page of a facing pair
};

// Rounds to the nearest pixel: at 20 twips per pixel, 1440 twips give 72. The scale must not be 0.
std::int32_t Px(std::int32_t twips, double scale) {
  return static_cast<std::int32_t>(std::lround(twips / scale));
}

void DrawEnvelope(ICanvas& canvas, const TBoxRect& paper, const TEnvelopeMarks& marks) {
  const std::int32_t w = paper.Width(), h = paper.Height();
  auto at = [&](std::int32_t hundredths, std::int32_t size) {
    // 10000 stands for the whole side, so 4000 on a paper 200 pixels wide gives 80. The product is
    // formed in 64 bits to keep it from overflowing.
    return static_cast<std::int32_t>(std::int64_t{hundredths} * size / 10000);
  };
  if (!marks.omitReturnAddress) {
    const std::int32_t x = paper.left + at(marks.returnX, w), y = paper.top + at(marks.returnY, h);
    // Steps 0, 2 and 4 give three lines at y, y + 7 and y + 14.
    for (int line = 0; line < 5; line += 2) {
      canvas.FillRect({x, y + 7 * line / 2, x + w / 5, y + 7 * line / 2 + 1}, kTextLineColor);
    }
  }
  const std::int32_t x = paper.left + at(marks.addressX, w), y = paper.top + at(marks.addressY, h);
  for (int line = 0; line < 4; ++line) {
    canvas.FillRect({x, y + 3 * line, x + w / 3, y + 3 * line + 1}, kTextLineColor);
  }
  // The square in the upper right corner has an eighth of the mean of width and height as its
  // side: a paper of 200 by 100 gives a side of 18 and an inset of 7.
  const std::int32_t side = (w + h) / 16;
  const std::int32_t inset = (w + h) / 2 / 20;
  FrameRect(canvas,
            {paper.right - inset - side, paper.top + inset, paper.right - inset,
             paper.top + inset + side},
            kMarkColor);
}

void DrawPage(ICanvas& canvas, const TPagePlace& place, const TPagePreview& preview) {
  const TBoxRect& paper = place.rect;
  canvas.FillRect(paper, kPaperColor);
  if (preview.flags & kPreviewEnvelope) {
    DrawEnvelope(canvas, paper, preview.envelope);
  } else {
    const TPageParams& page = preview.page;
    std::int32_t leftMargin = page.leftMargin, rightMargin = page.rightMargin;
    // The margins trade places on the right page of a pair, so the inner margins face each other
    // across the gap.
    if (place.second) std::swap(leftMargin, rightMargin);
    const std::int32_t left = paper.left + Px(leftMargin, place.scale);
    const std::int32_t right = paper.right - Px(rightMargin, place.scale);
    const std::int32_t top = paper.top + Px(page.topMargin, place.scale);
    const std::int32_t bottom = paper.bottom - Px(page.bottomMargin, place.scale);
    const std::int32_t height = bottom - top;
    std::int32_t bodyTop = top, bodyBottom = bottom;
    // With a text height of 100, layout 1 puts header lines in 0..18 and the body in 24..100.
    // Layouts 2 to 4 end the body at 76 and start the footer lines at 78.
    if (preview.headerFooterLayout == 1) {
      TextLines(canvas, left, right, top, top + height / 5 - 2);
      bodyTop = top + height / 5 + 4;
      bodyBottom = bodyTop + height * 4 / 5 - 4;
    } else if (preview.headerFooterLayout >= 2 && preview.headerFooterLayout <= 4) {
      TextLines(canvas, left, right, top, top + height / 5 - 2);
      bodyTop = top + height / 5 + 4;
      bodyBottom = bodyTop + height * 3 / 5 - 8;
      TextLines(canvas, left, right, top + height * 4 / 5 - 2, bottom);
    }
    bodyBottom = std::min(bodyBottom, bottom);
    const TSectFormat* columns = preview.columns;
    if (columns && columns->columnCount > 1) {
      const int count = std::min(columns->columnCount, kMaxColumns);
      for (int c = 0; c < count; ++c) {
        // Column extents come in twips measured from the left margin, so they are scaled before
        // the margin's pixel position is added.
        const TColumn column = GetColumnExtent(*columns, page, c);
        const std::int32_t x = left + Px(column.left, place.scale);
        TextLines(canvas, x, x + Px(column.width, place.scale), bodyTop, bodyBottom);
        // The line stands in the middle of the space after a column; the last column has no
        // neighbour and gets none.
        if (columns->separatorLine && c + 1 < count) {
          const std::int32_t gapMiddle = x + Px(column.width + column.spaceAfter / 2, place.scale);
          canvas.FillRect({gapMiddle, bodyTop, gapMiddle + 1, bodyBottom}, kTextLineColor);
        }
      }
    } else {
      TextLines(canvas, left, right, bodyTop, bodyBottom);
    }
    if (preview.pageNumber) {
      std::int32_t alignment = preview.pageNumber->alignment;
      // Inside is right on the left-hand page and left on the right-hand one.
      if (alignment == 3) alignment = place.second ? 0 : 2;
      if (alignment == 4) alignment = place.second ? 2 : 0;
      // The mark is 2 pixels wide, hence the shifts by 2 and 1. Values other than left and right,
      // after inside and outside are resolved, are centred.
      const std::int32_t x = alignment == 0   ? left
                             : alignment == 2 ? right - 2
                                              : (left + right) / 2 - 1;
      // The 3-pixel mark is centred in its margin: with the paper's top at 10 and the text at 30,
      // it covers rows 19 to 21.
      const std::int32_t y =
          preview.pageNumber->top ? (paper.top + top) / 2 - 1 : (bottom + paper.bottom) / 2 - 1;
      canvas.FillRect({x, y, x + 2, y + 3}, kMarkColor);
    }
  }
  // Drawn one pixel outside the paper, with the shadow one pixel further right and down, so the
  // page's content is not covered.
  if (preview.flags & kPreviewFrame) {
    FrameRect(canvas, InflateRect(paper, 1, 1), kFrameColor);
    canvas.FillRect({paper.left + 1, paper.bottom + 1, paper.right + 2, paper.bottom + 2},
                    kShadowColor);
    canvas.FillRect({paper.right + 1, paper.top + 1, paper.right + 2, paper.bottom + 2},
                    kShadowColor);
  }
}

}  // namespace

TCaretOptions& CaretOptions() { return ProgramState().Part<TCaretOptions>(); }

void SetCaretSystemMetrics(std::int32_t caretWidth, std::int32_t screenDpi) {
  CaretSystem().caretWidth = caretWidth < 1 ? 2 : caretWidth;
  // A dpi of 0 or less reads as 96, since zero would shrink the indicator to nothing.
  CaretSystem().screenDpi = screenDpi > 0 ? screenDpi : 96;
}

const TCaretImage& CaretImage() { return Image(); }

// This just stores the switch. DrawCaretShape does not consult it and goes by kCaretShapeOverwrite
// in its flags.
void SetOverwriteCaretShape(bool overwrite) { CaretSystem().overwrite = overwrite; }
bool OverwriteCaretShape() { return CaretSystem().overwrite; }

// Works out the metrics first and draws second, so a call without the draw flag gives the same
// size and offsets and leaves the last picture alone.
TCaretMetrics DrawCaretShape(const TCaretOptions& options, const TFontFormat& format,
                             const TCaretFont& font, std::uint32_t flags, bool flashingTarget) {
  const bool overwrite = flags & kCaretShapeOverwrite;
  const std::int32_t chosenWidth = overwrite ? options.overwriteWidth : options.insertWidth;
  const std::int32_t w = chosenWidth > 0 ? chosenWidth : CaretSystem().caretWidth;
  const std::uint32_t caretInk = MaskOf(overwrite ? options.overwriteColor : options.insertColor);

  std::int32_t a = 0;
  const bool navigation = (options.flags & kCaretNavigationFlash) && flashingTarget;
  if ((options.flags & kCaretIndicator) || navigation) {
    const std::int32_t size = navigation ? 9 : options.indicatorSize;
    // The navigation caret uses size 9 whatever the user chose: 2 * 9 + 5 = 23 pixels at 96 dpi.
    a = MulDivRoundHalfUp(std::int64_t{2 * size + 5} * CaretSystem().screenDpi, 96);
    // Indicator and line need the same parity for the line to sit exactly in the middle: 23 with a
    // line of 2 becomes 24, leaving 11 on either side.
    if ((a - w) % 2 != 0) ++a;
  }

  std::int32_t h = font.ascent + font.descent;
  // Small caps raise the height by a quarter, 16 to 20. The minimum of 1 below keeps a font
  // without height from giving an empty picture.
  if (format[kCharSmallCaps] == 1) h = h * 100 / 80;
  h = std::max(h, 1);

  const bool slanted = font.italic && options.italicCursors;
  // The lean is one pixel for each 4 rows, rounded up. Ascent 14 and descent 4 give h = 18 and 5
  // steps, so a line of 2 makes a picture 6 wide with an xOffset of 2.
  const std::int32_t slant = slanted ? CeilDiv(h, 4) : 0;
  TCaretMetrics metrics{w + (slanted ? slant - 1 : 0), h,
                        slanted ? CeilDiv(font.descent, 4) + 1 : 0, 0};
  std::int32_t lineShift = 0;
  if (a > 0) {
    if (slanted) {
      // The marks stand over the two ends of a leaning line, so the picture needs room beside
      // both. With a = 24 the width of 6 grows to 32, and the line starts at 12.
      metrics.width += a + 2;
      lineShift = CeilDiv(a, 2);
      metrics.xOffset += lineShift;
    } else if (w < a) {
      metrics.width = a;
      lineShift = (a - w) / 2;
      metrics.xOffset = lineShift;
    }
    // Each mark shares one row with the line, so no gap shows. For h = 18 and a = 24 the text
    // starts at row 23 and the picture is 64 high.
    metrics.yOffset = a - 1;
    metrics.height += 2 * a - 2;
  }
  if (!(flags & kCaretShapeDraw)) return metrics;

  TCaretImage& image = Image();
  image.width = metrics.width;
  image.height = metrics.height;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  const std::int32_t textTop = metrics.yOffset;
  if (slanted) {
    // A staircase of blocks 4 pixels high, each one pixel right of the one
    // below, none above the top indicator.
    for (std::int32_t n = 0; n < slant; ++n) {
      // The last step can be shorter: with h = 18, step 4 has its bottom 2 rows below the text top
      // and is cut to those 2 rows.
      const std::int32_t bottom = textTop + h - 4 * n;
      const std::int32_t top = std::max(bottom - 4, textTop);
      FillImage(image, lineShift + n, top, w, bottom - top, caretInk);
    }
  } else {
    FillImage(image, lineShift, textTop, w, h, caretInk);
  }
  if (a > 0) {
    const TIndicatorKey key{caretInk, MaskOf(options.indicatorColor),
                            (options.flags & kCaretIndicatorCircle) != 0, a};
    const std::vector<std::uint32_t>& indicator = Indicator(key);
    // The top of a leaning line lies slant - 1 pixels right of its foot, so the upper mark is
    // moved by as much.
    const std::int32_t topCentre = lineShift + (slanted ? slant - 1 : 0) + w / 2;
    const std::int32_t bottomCentre = lineShift + w / 2;
    PlaceIndicator(image, indicator, a, topCentre - a / 2, 0, false);
    PlaceIndicator(image, indicator, a, bottomCentre - a / 2, image.height - a, true);
  }
  return metrics;
}

void DrawPagePreview(ICanvas& canvas, const TBoxRect& rect, const TPagePreview& preview) {
  TClipScope clip(canvas, rect);
  canvas.FillRect(rect, preview.background);
  const TPageParams& page = preview.page;
  if (!PageSetupComplete(page)) return;
  const bool facing = page.mirrorMargins != 0 && !preview.columns;
  const std::int32_t availableWidth =
      rect.Width() - 2 * kPreviewBorder - (facing ? kFacingGap / 2 : 0);
  const std::int32_t availableHeight = rect.Height() - 2 * kPreviewBorder;
  if (availableWidth <= 0 || availableHeight <= 0) return;
  // The larger ratio wins, so the page fits both ways. A page of 12240 by 15840 twips in 92 by 112
  // free pixels takes its scale of about 141.4 from the height and becomes 87 by 112.
  const double scale = std::max(double(page.pageWidth) * (facing ? 2 : 1) / availableWidth,
                                double(page.pageHeight) / availableHeight);
  const std::int32_t width = Px(page.pageWidth, scale), height = Px(page.pageHeight, scale);
  const std::int32_t total = facing ? 2 * width + kFacingGap : width;
  const std::int32_t left = rect.left + (rect.Width() - total) / 2;
  const std::int32_t top = rect.top + (rect.Height() - height) / 2;
  DrawPage(canvas, {{left, top, left + width, top + height}, scale, false}, preview);
  if (facing) {
    const std::int32_t second = left + width + kFacingGap;
    DrawPage(canvas, {{second, top, second + width, top + height}, scale, true}, preview);
  }
}

}  // namespace qm
