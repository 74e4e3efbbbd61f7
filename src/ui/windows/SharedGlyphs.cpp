// The shared glyph strip built from its pixel art, glyphs cut from it, and
// the picture-layout glyphs drawn large with a cat for the picture and then
// resampled to their size.
#include "ui/windows/SharedGlyphs.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

#include "core/ProgramState.h"
#include "platform/gui/QtCanvas.h"
#include "resources/SharedGlyphs.h"

namespace qm {

namespace {

// The widths decide every glyph's place in the strip, so a change here also changes the 115 in
// SharedGlyphRect, which is 23 × (21 - 16).
constexpr int kNarrowGlyphs = 23;
constexpr int kNarrowWidth = 16;
constexpr int kWideWidth = 21;


// Draws all glyphs side by side into one image. The strip starts out filled with the first palette
// colour, so whatever the art leaves undrawn keeps the colour that GetGlyphBitmap later replaces.
QImage BuildStrip() {
  const auto art = SharedGlyphArt();
  const int count = static_cast<int>(art.size());
  const QRect last = SharedGlyphRect(count - 1);
  // QRect::right() is the last column inside the rectangle, so the width needs one more.
  QImage strip(last.right() + 1, kSharedGlyphHeight, QImage::Format_RGB32);
  const auto palette = SharedGlyphPalette();
  strip.fill(qRgb(palette[0].red, palette[0].green, palette[0].blue));
  for (int index = 0; index < count; ++index) {
    const QRect place = SharedGlyphRect(index);
    for (int y = 0; y < kSharedGlyphHeight; ++y) {
      const std::string_view row =
          art[static_cast<std::size_t>(index)].rows[static_cast<std::size_t>(y)];
      // A row shorter than its glyph leaves the rest in the background colour, and a longer one is
      // cut so that it cannot run into the next glyph.
      for (int x = 0; x < std::min<int>(place.width(), static_cast<int>(row.size())); ++x) {
        const auto entry = std::find_if(palette.begin(), palette.end(), [&](const auto& colour) {
          return colour.key == row[static_cast<std::size_t>(x)];
        });
        // A character without a palette entry counts as background.
        if (entry == palette.end()) continue;
        strip.setPixel(place.x() + x, y, qRgb(entry->red, entry->green, entry->blue));
      }
    }
  }
  return strip;
}

// ---- Layout glyphs ----

struct TGlyphColors {
  TColor page, picture, textLine, frame;
  // CreateCategoryGlyphs compares colours with this to notice a changed palette.
  friend bool operator==(const TGlyphColors&, const TGlyphColors&) = default;
};

// The page and its text as the document shows them: text lines halfway
// between the text and the page, the picture in the text colour.
TGlyphColors CurrentGlyphColors() {
  const TColorPalette& palette = ColorManager().DrawingPalette();
  const TColor page = palette.Color(kColorPageBackground);
  const TColor text = palette.Color(kColorAutoText);
  // The 32-bit sum leaves room for two full channels; black text on a white page gives (255 + 0) /
  // 2 = 127.
  const auto mix = [](std::uint32_t a, std::uint32_t b) { return (a + b) / 2; };
  const TColor line = MakeRgb(mix(RedOf(page), RedOf(text)), mix(GreenOf(page), GreenOf(text)),
                              mix(BlueOf(page), BlueOf(text)));
  return {page, text, line, palette.Color(kColorPageBorder)};
}

// The cached images, valid only while `drawn` is set, and then matching `scale` and `colors`.
struct TCategoryGlyphs {
  int scale = 1;
  bool drawn = false;
  TGlyphColors colors{};
  std::array<QImage, kWrappingGlyphCount> wrapping;
  std::array<QImage, kPositionGlyphCount> position;
};

TCategoryGlyphs& Glyphs() { return ProgramState().Part<TCategoryGlyphs>(); }

void PaintCat(QPainter& painter, int x, int y, const TGlyphColors& colors) {
  // With the winding rule, overlapping parts that turn the same way stay solid; the default
  // odd-even rule would leave holes where they overlap.
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const auto part : CatSilhouette()) {
    QPolygonF polygon;
    for (const TGlyphPoint& point : part) polygon << QPointF(x + point.x, y + point.y);
    path.addPolygon(polygon);
    path.closeSubpath();
  }
  painter.fillPath(path, platform::ToQColor(colors.picture));
}

void TextLine(QPainter& painter, int line, int x0, int x1, const TGlyphColors& colors) {
  const int top = 25 + 37 * line;
  painter.fillRect(QRect(x0, top, x1 - x0, 15), platform::ToQColor(colors.textLine));
}

// Lines 2 to 7 stand beside the picture; how much of them shows tells the
// wrapping style.
void WrappingLines(QPainter& painter, int style, const TGlyphColors& colors) {
  static constexpr int kLeftEnd[] = {80, 80, 90, 93, 130, 140};
  static constexpr int kRightStart[] = {310, 315, 310, 302, 297, 285};
  for (int line = 0; line < 10; ++line) {
    // Lines above and below the picture run the full width, and styles 5 and 6 keep all ten lines
    // because their picture shares the space with the text.
    if (line < 2 || line > 7 || style == 5 || style == 6) {
      TextLine(painter, line, 20, 380, colors);
      continue;
    }
    switch (style) {
      case 0:
        // The picture stands in the text here, so only the last line beside it goes on to its
        // right.
        if (line == 7) TextLine(painter, line, 224, 380, colors);
        break;
      case 1:
        TextLine(painter, line, 20, 76, colors);
        TextLine(painter, line, 324, 380, colors);
        break;
      case 2:
      case 3:
        TextLine(painter, line, 20, kLeftEnd[line - 2], colors);
        TextLine(painter, line, kRightStart[line - 2], 380, colors);
        if (style == 3) {
          if (line == 2) TextLine(painter, line, 175, 260, colors);
          if (line == 3) TextLine(painter, line, 170, 270, colors);
          if (line == 6) TextLine(painter, line, 193, 225, colors);
          if (line == 7) TextLine(painter, line, 190, 235, colors);
        }
        break;
      default:
        break;
    }
  }
}

QImage DrawWrappingGlyph(int style, const TGlyphColors& colors, int scale) {
  constexpr int kDesign = 400;
  QImage image(kDesign, kDesign, QImage::Format_RGB32);
  image.fill(platform::ToQColor(colors.page));
  {
    // The inner block ends the painter before the image is read for scaling.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int catX = style == 0 ? 25 : (kDesign - kCatSize) / 2;
    const int catY = (kDesign - kCatSize) / 2;
    // What is painted last lies on top: in style 5 the text covers the cat, in the others the cat
    // covers any text it meets.
    if (style == 5) PaintCat(painter, catX, catY, colors);
    WrappingLines(painter, style, colors);
    if (style != 5) PaintCat(painter, catX, catY, colors);
  }
  const int size = kWrappingGlyphSize * scale;
  return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage DrawPositionGlyph(int index, const TGlyphColors& colors, int scale) {
  constexpr int kWidth = 600;
  constexpr int kHeight = 800;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(platform::ToQColor(colors.page));
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int line = 0; line < 12; ++line) {
      // Twelve lines from x 80 to 520; the first starts at 75 and the last at 75 + 57 × 11 = 702.
      painter.fillRect(QRect(80, 75 + 57 * line, 440, 20), platform::ToQColor(colors.textLine));
    }
    // Indices run down each column first: index 5 is column 1, row 2, which is the middle column
    // at the bottom.
    const int column = index / 3;
    const int row = index % 3;
    const int left = column == 0 ? 80 : column == 1 ? 80 + (440 - kCatSize) / 2 : 520 - kCatSize;
    const int top = row == 0 ? 75 : row == 1 ? (kHeight - kCatSize) / 2 : 725 - kCatSize;
    const int margin = kCatSize / 4;
    // Clears the text under the cat and a quarter of its size around it, so it has to come after
    // the lines and before the cat.
    painter.fillRect(
        QRect(left - margin, top - margin, kCatSize + 2 * margin, kCatSize + 2 * margin),
        platform::ToQColor(colors.page));
    PaintCat(painter, left, top, colors);
  }
  QImage glyph = image.scaled(kPositionGlyphWidth * scale, kPositionGlyphHeight * scale,
                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // The frame is drawn after the scaling, which would otherwise blur it and thin it out. drawRect
  // with a one-pixel pen reaches one pixel past the given width and height, hence the - 1.
  QPainter painter(&glyph);
  painter.setPen(platform::ToQColor(colors.frame));
  painter.drawRect(0, 0, glyph.width() - 1, glyph.height() - 1);
  return glyph;
}

}  // namespace

const QImage& SharedGlyphStrip() {
  static const QImage strip = BuildStrip();
  return strip;
}

int SharedGlyphCount() { return static_cast<int>(SharedGlyphArt().size()); }

QRect SharedGlyphRect(int index) {
  if (index < kNarrowGlyphs) return {kNarrowWidth * index, 0, kNarrowWidth, kSharedGlyphHeight};
  // The first wide glyph, index 23, starts at 21 × 23 - 115 = 368, just where the 23 narrow ones
  // end.
  return {kWideWidth * index - 115, 0, kWideWidth, kSharedGlyphHeight};
}

QImage GetGlyphBitmap(int index, TColor background, int dpi) {
  if (index < 0 || index >= SharedGlyphCount()) return {};
  QImage glyph = SharedGlyphStrip().copy(SharedGlyphRect(index));
  const auto olive = SharedGlyphPalette()[0];
  const QRgb transparent = qRgb(olive.red, olive.green, olive.blue);
  const QRgb fill = platform::ToQColor(background).rgb();
  // The background goes in before any scaling: smooth resampling would blend olive into the edges,
  // and those pixels would no longer match exactly.
  for (int y = 0; y < glyph.height(); ++y) {
    for (int x = 0; x < glyph.width(); ++x) {
      if (glyph.pixel(x, y) == transparent) glyph.setPixel(x, y, fill);
    }
  }
  // A DPI of zero or less counts as 96. At 144 DPI a 16-pixel glyph becomes 16 × 144 / 96 = 24
  // pixels wide.
  if (dpi == 96 || dpi <= 0) return glyph;
  return glyph.scaled(glyph.width() * dpi / 96, kSharedGlyphHeight * dpi / 96,
                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void SetCategoryGlyphScale(int scale) {
  TCategoryGlyphs& glyphs = Glyphs();
  scale = std::max(scale, 1);
  if (scale == glyphs.scale) return;
  // The old images have the wrong size; the next call of a getter draws new ones at the new scale.
  FreeCategoryGlyphs();
  glyphs.scale = scale;
}

void CreateCategoryGlyphs() {
  TCategoryGlyphs& glyphs = Glyphs();
  const TGlyphColors colors = CurrentGlyphColors();
  if (glyphs.drawn && glyphs.colors == colors) return;
  // This also clears `drawn`, which is set again only after the last image, so a drawing that
  // throws halfway does not pass for a complete set.
  FreeCategoryGlyphs();
  glyphs.colors = colors;
  for (int style = 0; style < kWrappingGlyphCount; ++style) {
    glyphs.wrapping[static_cast<std::size_t>(style)] =
        DrawWrappingGlyph(style, colors, glyphs.scale);
  }
  for (int index = 0; index < kPositionGlyphCount; ++index) {
    glyphs.position[static_cast<std::size_t>(index)] =
        DrawPositionGlyph(index, colors, glyphs.scale);
  }
  glyphs.drawn = true;
}

void FreeCategoryGlyphs() {
  TCategoryGlyphs& glyphs = Glyphs();
  // The arrays stay and only their images become null, so references handed out earlier remain
  // valid; the scale and colours are kept too.
  glyphs.wrapping.fill(QImage());
  glyphs.position.fill(QImage());
  glyphs.drawn = false;
}

const std::array<QImage, kWrappingGlyphCount>& WrappingGlyphs() {
  // Checking at every call makes a palette change show without a separate notice. The reference is
  // to the cache itself, whose images change with the next redraw.
  CreateCategoryGlyphs();
  return Glyphs().wrapping;
}

const std::array<QImage, kPositionGlyphCount>& PositionGlyphs() {
  CreateCategoryGlyphs();
  return Glyphs().position;
}

}  // namespace qm
