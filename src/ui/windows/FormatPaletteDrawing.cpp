/*
 * Draws a palette entry by laying out its name as a real paragraph and painting the resulting
 * line. The palette's own document serves as scratch space: it gets a dummy window and a wide page
 * once, and each call then replaces the content of its first paragraph, paginates and takes the
 * first line. DrawPaletteItem measures that line and, unless the rectangle is empty, paints the
 * background, the text and the frames in that order. Since the samples share one paragraph, a line
 * must be used before the next sample is laid out.
 */
#include "ui/windows/FormatPaletteDrawing.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <climits>
#include <memory>

#include "core/AttrAccess.h"
#include "core/Colors.h"
#include "core/Errors.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/DocWindow.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/StateFlags.h"
#include "layout/Boxes.h"
#include "layout/LineGeometry.h"
#include "layout/LinePainting.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "ui/commands/FormatPalette.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr int kPaletteRowHeight = 28;
// The sample: the entry's formats over the default font at 11 points, its
// size kept within 4 and 14 points so that every row shows a readable line.
constexpr std::int32_t kSampleHalfPoints = 22;
constexpr std::int32_t kSampleMinHalfPoints = 8;
constexpr std::int32_t kSampleMaxHalfPoints = 28;
constexpr std::int32_t kSampleTextMargin = 10;
// Wide enough that the longest name (255 characters at 14 points) stays on one line.
constexpr std::int32_t kSamplePageTwips = 40 * 1440;

constexpr TColor kBrushFrameColor = 0x0000FF;     // red
constexpr TColor kSelectedFrameColor = 0xFF0000;  // blue

void PrepareSampleDocument(TDoc& doc) {
  TDocView& view = ViewOf(doc);
  // The window doubles as the mark that the document is prepared, so the setup below runs once.
  if (view.Window()) return;
  // The document is laid out only to draw samples: a window of no size
  // that ignores what a view asks of it.
  view.SetWindow(MakeNoWindowFactory()->CreateWindow(doc));
  view.Zoom = 100;
  doc.SetFlag(kFlagWindowNotReady, false);
  for (const auto& section : doc.Sections) {
    TPageParams& page = section->pageSetup;
    page.pageWidth = kSamplePageTwips;
    page.leftMargin = page.rightMargin = 0;
    page.textWidth = kSamplePageTwips;
  }
}

// The formats the sample is drawn in.
TFontFormat SampleCharFormat(const TStyle& entry) {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  format[kCharSize] = kSampleHalfPoints;
  MergeCharFormat(format, entry.charFormat);
  const TRegFont* font = RegFontByRef(format[kCharFont]);
  // An entry whose font is unknown or not available is shown in the default font, with its other
  // formats kept.
  if (!font || !font->available) {
    TFontFormat fallback;
    SetDefaultCharFormatWithFont(fallback);
    format[kCharFont] = fallback[kCharFont];
  }
  // Comes after the merge, which may bring any size: 36 points, or 72 half-points, becomes 28, and
  // 3 points, or 6, becomes 8.
  format[kCharSize] = std::clamp(format[kCharSize], kSampleMinHalfPoints, kSampleMaxHalfPoints);
  return format;
}

TParFormat SampleParFormat(const TStyle& entry) {
  // Only borders and shading are taken from the entry; its other paragraph formats are left out. A
  // border set of 0 is skipped like an undefined one, while shading 0 is passed on.
  TParFormat format = DefaultParFormat();
  SetAttr(format, kParStyle, 0);
  const std::int32_t borders = GetAttr(entry.parFormat, kParBorderSet);
  if (IsDefined(borders) && borders != 0) SetAttr(format, kParBorderSet, borders);
  const std::int32_t shading = GetAttr(entry.parFormat, kParShading);
  if (IsDefined(shading) && shading >= 0) SetAttr(format, kParShading, shading);
  return format;
}

// The entry's name (and key) as the only paragraph of the palette document,
// laid out; its first line.
TLine& LayOutSample(TFormatPalette& palette, int index, bool withHotKey) {
  TDoc& doc = palette.Document();
  PrepareSampleDocument(doc);
  const TStyle& entry = palette.Entry(index);
  std::u16string text = entry.name;
  if (withHotKey)
    text = Utf8ToUtf16(FormatCaptionWithHotKey(Utf16ToUtf8(text), palette.EntryHotKey(index)));
  const TFontFormat chars = SampleCharFormat(entry);
  // The old lines go before the content they were laid out from is replaced.
  DiscardLayout(doc);
  TPar& par = doc.Par(0);
  par.content.clear();
  par.length = 0;
  par.flags = 0;
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    // Formats go in ahead of the text they apply to, and the paragraph mark closes the content;
    // undefined slots get no tag.
    if (chars[slot] != kUndefined) par.AppendTag(slot, chars[slot]);
  }
  par.AppendText(text);
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  par.format = SampleParFormat(entry);
  par.ResolveFormats();
  Paginate(doc, 0, 0);
  Check(!par.lines.empty(), "a Format Palette sample without a line");
  // The line belongs to the palette document and holds only until the next call discards the
  // layout.
  return *par.lines.front();
}

std::int32_t LineTextWidth(const TLine& line) {
  return ZoomedX(line, line.charCount) - ZoomedX(line, 0);
}

void FrameRect(QPainter& painter, const QRect& rect, int inset, TColor color) {
  // The extra -1 makes up for the pen: in a rectangle of 100 x 28, inset 1 covers the pixels 1 to
  // 98 across and 1 to 26 down. A rectangle too small for its inset draws nothing.
  const QRect frame = rect.adjusted(inset, inset, -inset - 1, -inset - 1);
  if (frame.width() < 0 || frame.height() < 0) return;
  painter.setPen(platform::ToQColor(color));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(frame);
}

}  // namespace

int PaletteItemHeight() { return ScaleByUIFont(kPaletteRowHeight); }

int DrawPaletteItem(int index, QPainter& painter, const QRect& rect, int frameInset,
                    bool withHotKey, bool selected) {
  TFormatPalette* palette = ProgramFormatPalette();
  Check(palette != nullptr, "the Format Palette drawn without the program's palette");
  TLine& line = LayOutSample(*palette, index, withHotKey);
  const int width = LineTextWidth(line) + kSampleTextMargin;
  if (rect.isEmpty()) return width;

  const TColor window = ColorManager().CurrentPalette().Color(kColorPageBackground);
  const TColor frame = ColorManager().CurrentPalette().Color(kColorPageBorder);
  painter.save();
  painter.fillRect(rect.adjusted(2, 2, -2, -2), platform::ToQColor(window));
  // The canvas leaves its clip on the painter: the frames come after it.
  painter.save();
  {
    platform::TQtCanvas canvas(painter, rect);
    canvas.SetClipRect({rect.left() + 3, rect.top(), rect.right() + 1 - 3, rect.bottom() + 1});
    const TBox* box = BoxOfLine(line);
    const std::int32_t boxOffset = box ? box->ViewMargins.left : 0;
    // The box's left margin and the line's own start are taken off, so that the text keeps the
    // same indent with or without borders.
    const std::int32_t x = rect.left() + kSampleTextMargin - boxOffset - ZoomedX(line, 0);
    // A line taller than the row gets a negative offset and loses as much above as below: 34
    // pixels in a row of 28 start at -3.
    const std::int32_t y = rect.top() + (rect.height() - HeightPixels(line)) / 2;
    PaintLine(line, canvas, x, kAllPasses, y);
  }
  painter.restore();
  FrameRect(painter, rect, 1, frame);
  if (palette->IsBrushFormat(index)) {
    // Three nested one-pixel frames make one band three pixels wide.
    for (int inset : {2, 1, 0}) FrameRect(painter, rect, inset, kBrushFrameColor);
  }
  if (selected) {
    FrameRect(painter, rect, frameInset, kSelectedFrameColor);
  } else {
    // Wipes the outermost ring, which the background fill leaves out; on the brush's entry this
    // leaves the two inner red rings.
    FrameRect(painter, rect, 0, window);
  }
  painter.restore();
  return width;
}

}  // namespace qm
