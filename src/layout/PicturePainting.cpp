// Pictures on the canvas: the decoded bitmap stretched into the shape's
// rectangle (or its faded copy), SVG renderings at the rectangle's size with
// their error message, and the placeholder that stands for a picture that
// cannot be shown.
#include "layout/PicturePainting.h"

#include <algorithm>
#include <vector>

#include "canvas/Canvas.h"
#include "core/Colors.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/pictures/Svg.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Shapes.h"
#include "layout/RunFont.h"
#include "layout/ViewGeometry.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

constexpr std::int32_t kPlaceholderHalfPoints = 16;  // 8-point type

// The pieces of the text that fit the width, words kept whole (a word wider
// than the width stands alone).
std::vector<std::u16string> WrappedLines(std::u16string_view text, TSharedFont& font,
                                         std::int32_t width, bool wrap) {
  std::vector<std::u16string> lines;
  // Adds up the same CharWidth values that DrawCentredText advances by, so a line broken here has
  // the width it is drawn with.
  const auto measure = [&](std::u16string_view piece) {
    std::int32_t w = 0;
    for (char16_t c : piece) w += font.CharWidth(c);
    return w;
  };
  std::size_t start = 0;
  // `<=` lets an empty text give one empty line, and a text ending in a break a last empty one.
  // The loop still ends, since a piece reaching the end of the text sets `start` to size + 1.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view paragraph = text.substr(start, end - start);
    std::u16string line;
    std::size_t at = 0;
    // Without `wrap` this loop is skipped and the whole paragraph is taken below.
    while (wrap && at < paragraph.size()) {
      std::size_t space = paragraph.find(u' ', at);
      if (space == std::u16string_view::npos) space = paragraph.size();
      const std::u16string_view word = paragraph.substr(at, space - at);
      const std::u16string candidate =
          line.empty() ? std::u16string(word) : line + u' ' + std::u16string(word);
      // The first word of a line is taken without a check, so a word that is too wide neither
      // leaves an empty line before it nor stalls the loop. Later words move to a new line once
      // the joined text is too wide: with width 50, a 30 wide line plus a space of 5 and a word of
      // 20 measures 55, so the line is stored and the word starts the next.
      if (!line.empty() && measure(candidate) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      // Steps over the space itself. A second space in a row yields an empty word, which adds one
      // more space to a line already begun and nothing to an empty one.
      at = space + 1;
    }
    // Stores the line still being filled; the loop stores a line only when the next word does not
    // fit.
    lines.push_back(wrap ? line : std::u16string(paragraph));
    start = end + 1;
  }
  return lines;
}

void DrawPlaceholder(ICanvas& canvas, const TDoc& document, const TShape& shape,
                     const TBoxRect& rect, int flags) {
  if (!(flags & kPictureSelected)) {
    FrameRect(canvas, rect, ColorManager().DrawingPalette().Color(kColorPageBorder));
  }
  // A picture without a description is captioned with the general text for pictures from the UI
  // texts.
  const std::u16string caption = shape.props.description.empty()
                                     ? Utf8ToUtf16(UiText(kTxtToolbarPicture))
                                     : shape.props.description;
  DrawCentredText(canvas, document, rect, caption, true);
}

}  // namespace

void DrawCentredText(ICanvas& canvas, const TDoc& document, const TBoxRect& rect,
                     std::u16string_view text, bool wrap) {
  TFontFormat format{};
  SetDefaultCharFormatWithFont(format);
  format[kCharSize] = kPlaceholderHalfPoints;
  // The result refers to state that the next SelectRunFont call overwrites, so the font is taken
  // from it straight away.
  const TRunFont& run = SelectRunFont(document, format, kRunFontZoomed);
  if (!run.font) return;
  TSharedFont& font = *run.font;
  const std::vector<std::u16string> lines = WrappedLines(text, font, rect.right - rect.left, wrap);
  const std::int32_t lineHeight = font.Ascent() + font.Descent();
  // Centres the block of lines: three lines of 12 in a rectangle 100 high start (100 - 36) / 2 =
  // 32 below its top. A block that is too tall gets a negative offset and sticks out above and
  // below.
  const std::int32_t top =
      rect.top +
      (rect.bottom - rect.top - lineHeight * static_cast<std::int32_t>(lines.size())) / 2;
  // Needed because too many lines, or a word wider than the rectangle, are placed partly outside
  // it.
  TClipScope clip(canvas, rect);
  const TColor color = ColorManager().DrawingPalette().Color(kColorAutoText);
  const platform::IFontFace& face = font.Scaled().Face();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::int32_t width = 0;
    for (char16_t c : lines[k]) width += font.CharWidth(c);
    TGlyphRun glyphs;
    glyphs.font = &font;
    glyphs.color = color;
    glyphs.baseline = top + lineHeight * static_cast<std::int32_t>(k) + font.Ascent();
    // Each line is centred by its own width; a line that is too wide starts left of the rectangle.
    std::int32_t x = rect.left + (rect.right - rect.left - width) / 2;
    for (char16_t c : lines[k]) {
      glyphs.glyphs.push_back(face.GlyphIndex(c));
      glyphs.x.push_back(x);
      glyphs.chars.push_back(c);
      x += font.CharWidth(c);
    }
    // An empty line still takes up its height through `k` but draws nothing.
    if (!glyphs.glyphs.empty()) canvas.DrawGlyphs(glyphs);
  }
}

void DrawShapePicture(ICanvas& canvas, const TDoc& document, const TShape& shape,
                      const TBoxRect& rect, int flags) {
  // An empty rectangle ends the call before anything is decoded or noted as drawn.
  if (IsRectEmpty(rect)) return;
  const TDocGraphic& graphic = shape.graphic;
  // Checked before a bitmap is asked for, so showing placeholders decodes no picture here and
  // skips NoteDrawn.
  if (ViewOptions().picturePlaceholders) {
    DrawPlaceholder(canvas, document, shape, rect, flags);
    return;
  }
  const std::int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  const TBitmap* bitmap = nullptr;
  // Comes before the SVG and metafile cases: a faded picture of any kind takes this path, and one
  // without a faded bitmap ends as a placeholder rather than with the SVG error text.
  if (flags & kPictureFaded) {
    bitmap = graphic.FadedBitmap(width, height);
  } else if (TSvgImage* svg = graphic.Svg()) {
    // An invalid SVG gets its message on white, broken only at line breaks, and counts as drawn
    // although the function returns early.
    if (!svg->Valid()) {
      canvas.FillRect(rect, 0xFFFFFF);
      DrawCentredText(canvas, document, rect, Utf8ToUtf16(UiText(kTxtSvgErrorDisplaying)), false);
      graphic.NoteDrawn();
      return;
    }
    bitmap = svg->RenderPng(width, height);
  } else if (graphic.Kind() == kGraphicMetafile) {
    bitmap = graphic.MetafileBitmap(width, height);
  } else {
    bitmap = graphic.Graphic();
  }
  // A picture that cannot be decoded (or a metafile that cannot be drawn)
  // shows as a placeholder; its bytes are kept and saved as they came.
  if (!bitmap) {
    // Has to precede the JPEG branch, so that a JPEG without a bitmap gets the placeholder and its
    // bytes are not handed to the canvas.
    DrawPlaceholder(canvas, document, shape, rect, flags);
  } else if (graphic.Kind() == kGraphicJpeg && !(flags & kPictureFaded) && canvas.AcceptsJpeg()) {
    // Hands over the JPEG's own bytes where the canvas takes them, and falls back to the decoded
    // bitmap when there are none or DrawJpeg fails. A faded picture is kept out, since the stored
    // bytes hold the unfaded one.
    const auto bytes = graphic.Bytes();
    if (!bytes || !canvas.DrawJpeg(rect, *bytes)) canvas.DrawBitmap(rect, *bitmap);
  } else {
    canvas.DrawBitmap(rect, *bitmap);
  }
  graphic.NoteDrawn();
}

}  // namespace qm
