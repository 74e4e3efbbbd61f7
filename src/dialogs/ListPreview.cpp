// List previews: the layout arithmetic and the drawing.
#include "dialogs/ListPreview.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "canvas/Rects.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/Twips.h"
#include "core/Units.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/ListNumbering.h"
#include "document/NumberFormats.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "editing/FormattingWorkers.h"
#include "formats/text/PlainText.h"
#include "layout/PicturePainting.h"
#include "layout/SelectionFormats.h"
#include "platform/fonts/SymbolEncoding.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// Pixels at 96 dpi; ListPreviewMargin and ListPreviewLineThickness scale them to the screen.
constexpr std::int32_t kPreviewMarginPixels = 7;
constexpr std::int32_t kPreviewLineThicknessPixels = 2;
constexpr const char* kPreviewFontName = "Arial";
// Font sizes are in half-points, so 20 means 10 points.
constexpr std::int32_t kPreviewFontHalfPoints = 20;
// Previews never draw a level's text above 18 points.
constexpr std::int32_t kPreviewMaxHalfPoints = 36;
constexpr std::int32_t kLabelFontHalfPoints = 16;
constexpr std::int32_t kLabelGap = 5;
constexpr std::int32_t kLabelTrail = 3;
// Must equal kLabelGap plus kLabelTrail (5 + 3): measuring adds this sum, while drawing advances
// by the two parts.
constexpr std::int32_t kLabelWidthExtra = 8;
constexpr std::int32_t kTruncatedWidthExtra = 20;
// The largest side of a picture bullet in a full preview; a bullet-only preview limits it by a
// share of its own rectangle instead.
constexpr std::int32_t kPictureBox = 60;
constexpr std::int32_t kPictureHeightPercent = 85;
constexpr std::int32_t kBulletOnlyPicturePercent = 90;
constexpr std::int32_t kMinPicturePixels = 2;
constexpr TColor kSampleLineColor = 0xC0C0C0;
constexpr TColor kCurrentLineColor = 0x000000;
constexpr TColor kLabelColor = 0xC0C0C0;
constexpr std::int32_t kReadableStep = 32;
constexpr const char* kNoListText = "(No list)";
constexpr const char* kDefaultMarkText = "D";
constexpr const char* kDefaultMarkFont = "Times New Roman";
// Per kind (bulleted, numbered, outline): red, green, blue.
constexpr std::array<TColor, 3> kDefaultMarkColors = {0x0000FF, 0x008000, 0xFF0000};

// The on/off attributes a bullet does not take from its paragraph: a bold
// or underlined paragraph keeps a plain bullet.
constexpr int kBulletPlainSlots[] = {kCharBold,      kCharItalic,    kCharStrike,
                                     kCharDoubleStrike, kCharUnderline, kCharSmallCaps,
                                     kCharAllCaps,   kCharVerticalPosition, kCharSpacing,
                                     kCharKerning};

QColor QtColor(TColor color) { return platform::ToQColor(color); }

QString ToQ(const std::u16string& text) { return QString::fromStdU16String(text); }

// A half-point is 1/144 inch, so 24 half-points at 96 dpi make 16 pixels.
std::int32_t FontPixelHeight(std::int32_t halfPoints) {
  return MulDiv(halfPoints, kScreenDpi, 144);
}

QFont PlainFont(const char* name, std::int32_t halfPoints, bool bold = false) {
  QFont font(QString::fromLatin1(name));
  // Qt accepts only pixel sizes above zero, hence the lower bound.
  font.setPixelSize(std::max(1, FontPixelHeight(halfPoints)));
  font.setBold(bold);
  return font;
}

// Null when the format defines no font; LevelFont then falls back to the preview font and
// DrawnText leaves the text as it is.
const TRegFont* FontOf(const TFontFormat& format) {
  return IsDefined(format[kCharFont]) ? RegFontByRef(format[kCharFont]) : nullptr;
}

QFont LevelFont(const TFontFormat& format) {
  const TRegFont* reg = FontOf(format);
  QFont font(reg ? ToQ(reg->name) : QString::fromLatin1(kPreviewFontName));
  const std::int32_t size =
      IsDefined(format[kCharSize]) ? format[kCharSize] : kPreviewFontHalfPoints;
  font.setPixelSize(std::max(1, FontPixelHeight(std::min(size, kPreviewMaxHalfPoints))));
  // Compares with 1 because an undefined attribute is not zero and would otherwise count as bold.
  font.setBold(format[kCharBold] == 1);
  font.setItalic(format[kCharItalic] == 1);
  return font;
}

// Undefined and automatic colours take the panel's text colour; an explicit one is adjusted
// against the preview's background.
TColor LevelColor(const TFontFormat& format, TColor background) {
  const std::int32_t color = format[kCharColor];
  if (!IsDefined(color) || color == kAutoColor)
    return InterfaceColors().panelText;
  return ReadableColor(static_cast<TColor>(color), background, kReadableStep);
}

// A symbol font's codes as the Unicode characters they show, when they
// have one; such text is drawn in the preview font, which has the glyphs.
std::u16string DrawnText(const TFontFormat& format, std::u16string text, bool& mapped) {
  mapped = false;
  const TRegFont* font = FontOf(format);
  if (!font || !font->symbol) return text;
  const bool symbolEncoded = platform::IsSymbolEncodedFamily(Utf16ToUtf8(font->name));
  for (char16_t& c : text) {
    char32_t shown = SymbolBulletUnicode(font, c);
    // The general symbol table is asked only when the bullet mapping left the code unchanged and
    // the font's family is symbol-encoded.
    if (shown == c && symbolEncoded) shown = platform::SymbolCodeToUnicode(c);
    // A character beyond 0xFFFF needs two UTF-16 units and cannot replace one in place, so the
    // original code stays.
    if (shown == c || shown > 0xFFFF) continue;
    c = static_cast<char16_t>(shown);
    mapped = true;
  }
  return text;
}

// The format a level's text is shown in: its own, then what the paragraph
// (the base) defines.
TFontFormat ComposeLevelFormat(const TAutoList& list, int level, const TFontFormat& base) {
  TFontFormat format = list.Level(level).charFormat;
  const bool bullet = list.IsBulletLevel(level);
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    if (IsDefined(format[slot])) continue;
    // Only undefined slots get here, so bold set on the bullet level itself survives while bold
    // from the paragraph is dropped.
    const bool plain =
        bullet && std::find(std::begin(kBulletPlainSlots), std::end(kBulletPlainSlots), slot) !=
                      std::end(kBulletPlainSlots);
    format[slot] = plain ? 0 : base[slot];
  }
  return format;
}

// BaseFormats uses this to recognise levels that received no format from a paragraph or a style.
bool AllUndefined(const TFontFormat& format) {
  for (int slot = 0; slot < kCharSlotCount; ++slot)
    if (IsDefined(format[slot])) return false;
  return true;
}

std::int32_t ListRefOf(const TPar& par) { return GetAttr(par.format, kParList); }

// The first paragraph of the list (at the level, for a nine-level list).
std::int32_t FirstParOfList(TDoc& doc, const TAutoList& list, int level) {
  // Walks the paragraphs in order and resolves each one's formats before reading its list
  // attributes; the result is -1 when none matches.
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    TPar& par = doc.Par(p);
    par.ResolveFormats();
    if (ListRefOf(par) != static_cast<std::int32_t>(list.Ref())) continue;
    if (!list.IsSingleLevel() && GetAttr(par.format, kParListLevel) != level) continue;
    return p;
  }
  return -1;
}

// The base formats of the levels: the paragraphs' marks the preview stands
// for, then the labelling styles' formats over them.
std::array<TFontFormat, kListLevelCount> BaseFormats(const TListPreviewRequest& request,
                                                     const TAutoList& list) {
  std::array<TFontFormat, kListLevelCount> bases;
  const TGenerateListPreviewOptions* options = request.options;
  TDoc* doc = request.document;
  const int count = list.UsedLevelCount();
  for (int level = 0; level < count; ++level) {
    TFontFormat& base = bases[static_cast<std::size_t>(level)];
    // Stays in force when there is no document, when a style list is given, or when the requested
    // list has no paragraph at this level.
    base = DefaultCharFormat();
    if (!doc) continue;
    if (!options || !options->styles) {
      if (options && options->list) {
        const std::int32_t p = FirstParOfList(*doc, *options->list, level);
        if (p >= 0) base = ParCharFormatAt(*doc, p, kToTheEnd);
      } else {
        // Starting undefined, a level that the selection gives nothing stays recognisable for the
        // sharing step at the end.
        base = AllUndefinedCharFormat();
        for (std::int32_t r = 0; r < doc->Selection.Count(); ++r) {
          const TDocRange range = doc->Selection.Range(r);
          for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
            TPar& par = doc->Par(p);
            par.ResolveFormats();
            const std::int32_t ref = ListRefOf(par);
            // Membership in any list counts, not just in the previewed one; for a nine-level list
            // the paragraph's level must match too.
            const bool listed = IsDefined(ref) && ref > 0 &&
                                (list.IsSingleLevel() ||
                                 GetAttr(par.format, kParListLevel) == level);
            // The range's last paragraph is the fallback. In paragraphs 3 to 6 with only 5 listed,
            // 5 supplies the format; with none listed, 6 does.
            if (!listed && p != range.end.paragraph) continue;
            base = ParCharFormatAt(*doc, p, kToTheEnd);
            // Leaves only the paragraph loop, so with several ranges the last one decides.
            break;
          }
        }
      }
    }
    if (!options || options->hideLabels) continue;
    for (const auto& [name, labelLevel] : options->styleLabels) {
      if (labelLevel != level) continue;
      const TStyleList& styles = options->styles ? *options->styles : doc->Styles;
      int index = styles.FindStyle(name);
      // A label whose name is not in the style list stands for the style at styleIndex; if that is
      // out of range as well, the label adds no format.
      if (index < 0 || (options->styles && index == options->styleIndex))
        index = options->styleIndex;
      if (index < 0 || index >= styles.Count()) continue;
      TFontFormat styleFormat = AllUndefinedCharFormat();
      ResolveStyleFormat(styles[index], &styleFormat, nullptr, 0);
      MergeCharFormat(base, styleFormat);
    }
  }
  // A level of a nine-level list that no paragraph shows looks like the
  // first level that one does.
  if (count == kListLevelCount) {
    const auto defined =
        std::find_if(bases.begin(), bases.end(), [](const TFontFormat& f) { return !AllUndefined(f); });
    if (defined != bases.end()) {
      const TFontFormat shared = *defined;
      for (TFontFormat& base : bases)
        if (AllUndefined(base)) base = shared;
    }
  }
  return bases;
}

std::u16string LevelLabels(const TListPreviewRequest& request, const TAutoList& list, int level) {
  const TGenerateListPreviewOptions* options = request.options;
  if (!options || options->hideLabels) return {};
  // A single-level list keeps its labels under level 0, so whichever row is asked for gets the
  // same ones.
  const int wanted = list.IsSingleLevel() ? 0 : level;
  std::u16string labels;
  for (const auto& [name, labelLevel] : options->styleLabels) {
    if (labelLevel != wanted) continue;
    if (!labels.empty()) labels += u", ";
    labels += name;
  }
  return labels;
}

// An undefined indent counts as 0 rather than being converted as a number.
std::int32_t TwipsToScreen(std::int32_t twips) {
  return TwipsToPixels(IsDefined(twips) ? twips : 0, kScreenDpi);
}

// The number's and the continuation line's left, a fifth of the real indents.
struct TLevelPlace {
  std::int32_t numberPos = 0;
  std::int32_t textPos = 0;
};

// Each indent is divided before the sum. At 96 dpi, 720 and -360 twips are 48 and -24 pixels,
// giving a text position of 9 and a number position of 9 - 4 = 5.
TLevelPlace PlaceOf(const TListLevel& level) {
  const std::int32_t left = TwipsToScreen(GetAttr(level.parFormat, kParLeftIndent));
  const std::int32_t first = TwipsToScreen(GetAttr(level.parFormat, kParFirstIndent));
  return {left / 5 + first / 5, left / 5};
}

// What one row needs for measuring and drawing. A set shape means the picture replaces the text,
// and `picture` is then its size in pixels.
struct TLevelLook {
  TFontFormat format;
  QFont font;
  TColor color = 0;
  std::u16string text;      // as drawn
  QSize picture;            // empty without a picture bullet
  const TShape* shape = nullptr;
};

// The level selects the format and the row selects the number shown; they differ in a single-level
// list, whose rows all use level 0. Capitals are applied before symbol codes are mapped, so the
// mapping sees the final characters.
TLevelLook LookOf(const TListPreviewRequest& request, const TAutoList& list, int level,
                  const TFontFormat& base, int row, const QRect& rect) {
  TLevelLook look;
  look.format = ComposeLevelFormat(list, level, base);
  look.font = LevelFont(look.format);
  look.color = LevelColor(look.format, request.background);
  // Without a document no number can be formed, so the level text is used directly.
  std::u16string text = request.document ? ListLevelNumberText(*request.document, list, row)
                                         : list.Level(level).levelText;
  if (look.format[kCharSmallCaps] == 1 || look.format[kCharAllCaps] == 1)
    text = ToQ(text).toUpper().toStdU16String();
  bool mapped = false;
  look.text = DrawnText(look.format, text, mapped);
  // The mapped characters are ordinary Unicode, which the symbol font's own encoding would not
  // show correctly.
  if (mapped) look.font.setFamily(QString::fromLatin1(kPreviewFontName));
  if (const TShape* shape = list.Level(level).pictureBullet) {
    const QSize box = (request.flags & kPreviewBulletOnly)
                          ? QSize(PercentOf(rect.width(), kBulletOnlyPicturePercent),
                                  PercentOf(rect.height(), kBulletOnlyPicturePercent))
                          : QSize(kPictureBox, kPictureBox);
    const std::int32_t size = IsDefined(look.format[kCharSize]) ? look.format[kCharSize]
                                                                 : kPreviewFontHalfPoints;
    const auto [width, height] = shape->DisplayedSize();
    look.picture = PictureBulletPreviewSize(FontPixelHeight(size), width, height, box);
    // A picture without usable dimensions leaves the shape null, and the level's text is drawn
    // instead.
    if (!look.picture.isEmpty()) look.shape = shape;
  }
  return look;
}

// Used both for the needed width and for the start of the sample line, so the two agree.
std::int32_t BulletWidth(const TLevelLook& look) {
  if (look.shape) return look.picture.width();
  return QFontMetrics(look.font).horizontalAdvance(ToQ(look.text));
}

// Only the size of the area is used, so it must begin at the origin, as the callers' areas do. The
// ascent is added because Qt places text by its baseline.
void DrawCentred(QPainter& painter, const QRect& area, const QString& text) {
  const QFontMetrics metrics(painter.font());
  const int x = (area.width() - metrics.horizontalAdvance(text)) / 2;
  const int y = (area.height() - metrics.height()) / 2;
  painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

void DrawPicture(QPainter& painter, const QSize& size, const TDoc* doc, const TShape& shape,
                 const QRect& at) {
  if (!doc) return;
  platform::TQtCanvas canvas(painter, QRect(QPoint(0, 0), size));
  // Drawing may load the picture, so its state is noted first and restored afterwards.
  const bool wasUnloaded = shape.graphic.Unloaded();
  // QRect's right and bottom are the last pixels inside, hence the +1 for the box's outer edges.
  DrawShapePicture(canvas, *doc, shape, TBoxRect{at.left(), at.top(), at.right() + 1, at.bottom() + 1},
                   kPictureSelected);
  // Pictures of previews stay unloaded between paints.
  if (wasUnloaded) const_cast<TShape&>(shape).graphic.SetUnloaded(true);
}

void DrawDefaultMark(QPainter& painter, const QSize& size, int kind, TColor background) {
  // Small previews, under 120 pixels high, get a 7-point mark and larger ones an 8-point mark.
  painter.setFont(PlainFont(kDefaultMarkFont, size.height() < 120 ? 14 : 16, true));
  painter.setPen(QtColor(ReadableColor(kDefaultMarkColors[static_cast<std::size_t>(kind)], background,
                                  kReadableStep)));
  const QFontMetrics metrics(painter.font());
  const QString mark = QString::fromLatin1(kDefaultMarkText);
  painter.drawText(QPoint(size.width() - 3 - metrics.horizontalAdvance(mark), 1 + metrics.ascent()),
                   mark);
}

// Works in two passes: the first measures every used level, LayOutListPreview then decides which
// rows appear and how far apart, and the second draws those rows. The base formats are computed
// once and serve both.
void DrawLevels(const TListPreviewRequest& request, const TAutoList& list, QPainter& painter,
                const QSize& size) {
  const QRect rect(QPoint(0, 0), size);
  const int count = list.UsedLevelCount();
  const auto bases = BaseFormats(request, list);
  const std::int32_t m = ListPreviewMargin();
  const bool bulletOnly = (request.flags & kPreviewBulletOnly) != 0;

  // Becomes the tallest text or picture of all used levels, not only the visible ones, so the rows
  // keep their spacing whichever level is current.
  std::int32_t lineHeight = QFontMetrics(PlainFont(kPreviewFontName, kPreviewFontHalfPoints)).height();
  TListPreviewGeometry geometry;
  geometry.width = size.width();
  geometry.height = size.height();
  geometry.margin = m;
  geometry.singleLevel = list.IsSingleLevel();
  geometry.currentLevel = request.currentLevel;
  geometry.levelsShown = request.levelsShown;
  const QFont labelFont = PlainFont(kPreviewFontName, kLabelFontHalfPoints);
  for (int level = 0; level < count; ++level) {
    const TLevelLook look = LookOf(request, list, level, bases[static_cast<std::size_t>(level)],
                                   level, rect);
    lineHeight = std::max(lineHeight, QFontMetrics(look.font).height());
    if (look.shape) lineHeight = std::max(lineHeight, look.picture.height());
    // Measured without the margins, which LayOutListPreview adds on both sides.
    std::int32_t width = PlaceOf(list.Level(level)).numberPos + BulletWidth(look);
    const std::u16string labels = LevelLabels(request, list, level);
    if (!labels.empty())
      width += QFontMetrics(labelFont).horizontalAdvance(ToQ(labels)) + kLabelWidthExtra;
    geometry.levelWidths[static_cast<std::size_t>(level)] = width;
  }
  geometry.lineHeight = lineHeight;
  const TListPreviewLayout layout = LayOutListPreview(geometry);
  if (request.metrics) *request.metrics = layout.metrics;

  const std::int32_t thickness = ListPreviewLineThickness();
  // Keeps a request for more than nine rows within the nine levels.
  const std::int32_t last = std::min(kListLevelCount - 1, layout.first + layout.shown - 1);
  for (int j = layout.first; j <= last; ++j) {
    const int level = list.IsSingleLevel() ? 0 : j;
    // Built again for the row, because a single-level list shows a different number in each row
    // although its format is the same.
    const TLevelLook look = LookOf(request, list, level, bases[static_cast<std::size_t>(level)], j, rect);
    const TLevelPlace place = PlaceOf(list.Level(level));
    // A level takes two lines, the number's and the continuation's. With margin 7 and pitch 20,
    // the third visible row starts at 7 + 2 * 20 * 2 = 87.
    const std::int32_t y = m + 2 * layout.pitch * (j - layout.first);
    painter.setFont(look.font);
    painter.setPen(QtColor(look.color));
    const QFontMetrics metrics(look.font);
    if (look.shape) {
      QRect at(QPoint(0, 0), look.picture);
      if (bulletOnly) {
        at.moveTo((size.width() - at.width()) / 2, (size.height() - at.height()) / 2);
      } else {
        // Not negative, since the line height already covers the picture; an odd remainder puts
        // the extra pixel above.
        const std::int32_t spare = lineHeight - at.height();
        at.moveTo(m + place.numberPos, y + layout.above + (spare + 1) / 2);
      }
      DrawPicture(painter, size, request.document, *look.shape, at);
    } else if (bulletOnly) {
      DrawCentred(painter, rect, ToQ(look.text));
    } else {
      painter.drawText(QPoint(m + place.numberPos,
                              y + layout.above + (lineHeight - metrics.height()) / 2 + metrics.ascent()),
                       ToQ(look.text));
    }
    // A bullet-only preview has no sample lines or labels.
    if (bulletOnly) continue;

    const bool current = !list.IsSingleLevel() && j == request.currentLevel;
    const QColor lineColor = QtColor(current ? kCurrentLineColor : kSampleLineColor);
    // Centres the sample line in its text line: with 3 above, height 16, 2 below and thickness 2,
    // it lies (21 - 2) / 2 = 9 pixels under y.
    const std::int32_t lineY = y + (layout.above + lineHeight + layout.below - thickness) / 2;
    // A level followed by nothing has its line start right at the number; otherwise a margin's
    // width separates them.
    std::int32_t x1 = m + place.numberPos + BulletWidth(look) +
                      (list.Level(level).followChar == kFollowNothing ? 0 : m);
    const std::int32_t right = size.width() - m;
    const std::u16string labels = LevelLabels(request, list, j);
    if (!labels.empty()) {
      painter.setFont(labelFont);
      painter.setPen(QtColor(ReadableColor(kLabelColor, request.background, kReadableStep)));
      const QFontMetrics labelMetrics(labelFont);
      const std::int32_t labelWidth = labelMetrics.horizontalAdvance(ToQ(labels));
      painter.drawText(QPoint(x1 + kLabelGap, lineY + thickness / 2 - labelMetrics.height() / 2 +
                                                   labelMetrics.ascent()),
                       ToQ(labels));
      // The sample line continues after the label instead of running through it.
      x1 += kLabelGap + labelWidth + kLabelTrail;
    }
    // A wide number or label can reach past the right margin, which would make the rectangle's
    // width negative.
    if (x1 < right) painter.fillRect(QRect(x1, lineY, right - x1, thickness), lineColor);
    const std::int32_t textX = m + place.textPos;
    if (textX < right)
      painter.fillRect(QRect(textX, lineY + layout.pitch, right - textX, thickness), lineColor);
  }
  if (request.flags & kPreviewDefaultMark) DrawDefaultMark(painter, size, list.Kind(), request.background);
}

}  // namespace

// Multiplies before dividing, so 144 dpi gives 7 * 144 / 96 = 10; dividing first would lose the
// scale.
std::int32_t ListPreviewMargin() { return kPreviewMarginPixels * kScreenDpi / 96; }
std::int32_t ListPreviewLineThickness() { return kPreviewLineThicknessPixels * kScreenDpi / 96; }

// Pure arithmetic without painting: chooses the number of visible levels, spreads the spare
// height, picks the first level and reports the size of a full preview. For example, height 200,
// margin 7 and line height 16 fit 186 / 32 = 5 levels.
TListPreviewLayout LayOutListPreview(const TListPreviewGeometry& g) {
  TListPreviewLayout layout;
  const std::int32_t m = g.margin;
  // At least 1, because the level count is found by dividing by it.
  const std::int32_t L = std::max<std::int32_t>(1, g.lineHeight);
  const bool automatic = g.levelsShown == kPreviewAutoLevels;
  std::int32_t n = automatic ? (g.height - 2 * m) / (2 * L) : g.levelsShown;
  if (automatic) {
    // Judged before the clamp: when fewer than two levels fit, two are still laid out but the
    // preview counts as cut off.
    layout.tooSmall = n <= 1;
    n = std::clamp(n, 2, kListLevelCount);
  }
  // A requested count of zero or less becomes 1, which also protects the division below.
  n = std::max(n, 1);
  layout.shown = n;
  // The spare height per line, with two lines to each level: (200 - 14 - 160) / 10 = 2 in the
  // example above.
  const std::int32_t e = std::max(0, (g.height - 2 * m - 2 * L * n) / (2 * n));
  // An odd share leaves the larger half above, so 5 splits into 3 and 2; a single pixel goes
  // entirely above.
  layout.above = e > 1 ? e - e / 2 : e;
  layout.below = e > 1 ? e / 2 : 0;
  layout.pitch = L + layout.above + layout.below;
  const std::int32_t current = g.currentLevel;
  if (g.singleLevel || current == kPreviewNoLevel || current <= 0) {
    layout.first = 0;
  } else if (layout.tooSmall) {
    // With so little room the current level itself goes to the top, where it is sure to be laid
    // out first.
    layout.first = std::min(current, kListLevelCount - 1);
  } else {
    // Puts the current level near the middle without running past the last one: with five rows,
    // current level 4 starts at 2, and level 7 starts at 4 rather than 5.
    layout.first = std::min(kListLevelCount - n, std::max(0, current - n / 2));
  }
  // More than nine requested rows would make the start negative.
  layout.first = std::max(0, layout.first);

  TListPreviewMetrics& metrics = layout.metrics;
  metrics.neededWidth = g.width;
  const int count = g.singleLevel ? 1 : kListLevelCount;
  for (int level = 0; level < count; ++level)
    metrics.neededWidth =
        std::max(metrics.neededWidth, 2 * m + g.levelWidths[static_cast<std::size_t>(level)]);
  // The full height counts all nine levels, or at least two rows for a single-level list.
  const std::int32_t k = g.singleLevel ? std::max(2, n) : kListLevelCount;
  metrics.neededHeight = std::max(g.height, 2 * layout.pitch * k + 2 * m);
  // How far down the first visible level lies in the full preview: pitch 18 and first level 2 give
  // 72.
  metrics.offset = 2 * layout.pitch * layout.first;
  metrics.truncated = g.width < metrics.neededWidth || layout.tooSmall ||
                      (!g.singleLevel && n < kListLevelCount);
  // Added only after the decision, so the extra width cannot itself make a preview count as cut
  // off.
  if (metrics.truncated) metrics.neededWidth += kTruncatedWidthExtra;
  return layout;
}

QSize PictureBulletPreviewSize(std::int32_t fontPixelHeight, std::int32_t pictureWidthTwips,
                               std::int32_t pictureHeightTwips, QSize box) {
  // A picture without a height has no proportions to scale by.
  if (pictureWidthTwips <= 0 || pictureHeightTwips <= 0) return {};
  // The height follows the font and the width keeps the proportions. A 40-pixel font gives height
  // 34, so a 1440 by 720 picture is 68 by 34; a 60 by 60 box then reduces it to 60 by 30.
  double height = PercentOf(fontPixelHeight, kPictureHeightPercent);
  double width = height * pictureWidthTwips / pictureHeightTwips;
  const double ratio = std::max(width / std::max(1, box.width()), height / std::max(1, box.height()));
  // The larger overshoot scales both sides; a picture that already fits is never enlarged.
  if (ratio > 1) {
    width /= ratio;
    height /= ratio;
  }
  // Keeps extremely flat or narrow pictures visible, at the cost of their exact proportions.
  return {std::max<int>(kMinPicturePixels, static_cast<int>(std::lround(width))),
          std::max<int>(kMinPicturePixels, static_cast<int>(std::lround(height)))};
}

// The button and anchor are turned into screen coordinates, while the item rectangle carries the
// full preview's size, with the scroll offset as its top.
TListPreviewHit CutOffPreviewHit(const QWidget& control, const QRect& area, QPoint button,
                                 const TListPreviewMetrics& metrics, int index) {
  TListPreviewHit hit;
  hit.buttonAt = control.mapToGlobal(button);
  hit.anchor = control.mapToGlobal(area.topLeft());
  hit.index = index;
  hit.item = QRect(0, metrics.offset, metrics.neededWidth, metrics.neededHeight);
  return hit;
}

std::u16string StyleLabelName(const TStyle& style) {
  return style.displayName.empty() ? style.name : style.displayName;
}

// Collects the styles whose paragraph format refers to this list, in style order. A style without
// a level counts as level 0, as does any style of a single-level list; other levels are held
// within 0 to 8.
std::vector<std::pair<std::u16string, int>> StyleLabelsOf(const TStyleList& styles,
                                                          const TAutoList& list) {
  std::vector<std::pair<std::u16string, int>> labels;
  for (int s = 0; s < styles.Count(); ++s) {
    const TStyle& style = styles[s];
    if (GetAttr(style.parFormat, kParList) != static_cast<std::int32_t>(list.Ref())) continue;
    const std::int32_t level = GetAttr(style.parFormat, kParListLevel);
    labels.emplace_back(StyleLabelName(style),
                        list.IsSingleLevel() || !IsDefined(level) ? 0 : std::clamp(level, 0, 8));
  }
  return labels;
}

void DrawListPreview(const TListPreviewRequest& request, QPainter& painter, const QRect& rect) {
  // Reset before the early return, so an empty rectangle or a preview without levels leaves no
  // values from an earlier paint.
  if (request.metrics) *request.metrics = {};
  if (rect.width() <= 0 || rect.height() <= 0) return;
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Drawing goes to an image first, which clips long text to the rectangle and gives the helpers
  // an origin at 0, 0. At ratio 1.5 a 200 by 100 preview gets 300 by 150 pixels but keeps its
  // logical coordinates.
  QImage image(rect.size() * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(QtColor(request.background));
  {
    // The inner scope ends this painter before the image is drawn below.
    QPainter into(&image);
    into.setRenderHint(QPainter::TextAntialiasing);
    // Mixed takes precedence, even when a list is given as well.
    if (request.mixed || !request.list) {
      into.setFont(PlainFont(kPreviewFontName, kPreviewFontHalfPoints));
      into.setPen(QtColor(InterfaceColors().panelText));
      const QString text = request.mixed ? QString::fromStdString(UiText(kTxtNoneInParens))
                                         : QString::fromLatin1(kNoListText);
      DrawCentred(into, QRect(QPoint(0, 0), rect.size()), text);
    } else {
      DrawLevels(request, *request.list, into, rect.size());
    }
  }
  painter.drawImage(rect.topLeft(), image);
}

}  // namespace qm
