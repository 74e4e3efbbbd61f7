// The toolbar boxes' entries, values and previews.
#include "ui/toolbars/ToolbarBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>
#include <array>
#include <string>

#include "core/AttrAccess.h"
#include "core/ColorModes.h"
#include "core/Colors.h"
#include "core/FontManager.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/Twips.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/FormattingWorkers.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/dialogs/ValueText.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {

namespace {

// What an item of a box carries: a percentage, level or size, and for the
// zoom's named entries the fit kind.
constexpr int kItemNumberRole = Qt::UserRole;
// AddItem stores 0 here for an entry that is a plain number, so a kind other than 0 marks a fit
// entry. Style and font items are added without either role.
constexpr int kItemKindRole = Qt::UserRole + 1;

// The array's size feeds ZoomBoxEntryCount, so entries can be added here without touching the
// count.
constexpr std::array<std::int32_t, 9> kZoomPercentages = {500, 250, 200, 150, 100, 75, 50, 25, 10};
struct TZoomKindEntry {
  std::int32_t kind;
  const char* caption;
};
// Unlike the percentages, the number of these entries is written out in ZoomBoxEntryCount, and
// FillZoomBox picks kind 2 by its value. A change here has to be carried to both.
constexpr std::array<TZoomKindEntry, 4> kZoomKinds = {
    {{1, "Page Width"}, {2, "Text Width"}, {3, "Whole Pages"}, {4, "Two Pages"}}};
constexpr const char* kBodyTextCaption = "Body text";
// Levels are stored from zero, so "Level 1" is 0 and "Level 9" is 8; body text takes the next
// number.
constexpr std::int32_t kBodyTextLevel = 9;

// The least size of a font sample; a larger size in the current format raises it.
constexpr int kBaseSamplePoints = 16;
// The cap on a size sample's drawn size. Its caption still names the real size.
constexpr int kMostSamplePoints = 72;
constexpr int kSampleCharacters = 128;
constexpr int kHintPadding = 20;
constexpr int kStyleSampleMargin = 10;
constexpr int kWarningPoints = 14;
constexpr std::int32_t kReadableStep = 32;


// fromUtf16 copies the characters, so the view need not outlive the call.
QString BoxQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Points at 96 pixels an inch.
int PointsToPixels(double points) { return std::max(1, static_cast<int>(points * 96 / 72 + 0.5)); }

// A whole integer text with an optional sign; none for anything else or a
// value past 32 bits.
std::optional<std::int64_t> WholeInteger(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  // Catches both the empty text (0 == 0) and a lone sign (1 == 1).
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Testing after each digit keeps the sum small: at most 2147483647 goes into the next
    // multiplication by ten, which 64 bits hold, however long the text is.
    if (value > INT32_MAX) return std::nullopt;
  }
  return negative ? -value : value;
}

// The empty value is what tells a caller to show the warning instead of running the command.
TBoxEntry Refused(std::string warning) { return {std::nullopt, std::move(warning)}; }

// The limits are texts for the message only. The comparison is made by the caller, in its own
// unit, so the two must be changed together.
TBoxEntry OutOfRange(const char* least, const char* most) {
  return Refused(FormatUiText(kTxtNumberMustBetween, least, most));
}

TBoxEntry Accepted(std::int32_t number) {
  TCommandValue value;
  value.number = number;
  return {value, {}};
}

// The background that sample colours are made readable against.
TColor WindowColour() { return ColorManager().CurrentPalette().Color(kColorPageBackground); }

TColor WarningTextColour() { return InterfaceColors().warningText; }

// An index out of range or an item without data gives 0, because an invalid QVariant converts to
// 0.
std::int32_t ItemNumber(const QComboBox& box, int index) {
  return box.itemData(index, kItemNumberRole).toInt();
}

// addItem appends, so the item just added is the last one and takes both roles.
void AddItem(QComboBox& box, const QString& text, std::int32_t number, std::int32_t kind = 0) {
  box.addItem(text);
  box.setItemData(box.count() - 1, number, kItemNumberRole);
  box.setItemData(box.count() - 1, kind, kItemKindRole);
}

// Half-points in points, with at most two decimals and no trailing zeros.
QString SizeText(std::int32_t halfPoints) {
  // Half-points times 50 are hundredths of a point, which matches the two separator digits: 21
  // half-points become 1050 and show as 10.5.
  TValueFormat format;
  format.sepDigits = 2;
  return QString::fromStdString(FormatValueText(halfPoints * 50, format));
}

void ShowText(QComboBox& box, const QString& text) {
  // MatchFixedString ignores case, so a text that differs from an entry only in case still selects
  // that entry. No match gives -1, which deselects.
  const int found = box.findText(text, Qt::MatchFixedString);
  box.setCurrentIndex(found);
  if (!box.isEditable()) return;
  // This must follow setCurrentIndex, which replaces the edit text with the entry's own or empties
  // it. Done in this order, a value that is not in the list is still shown.
  box.setEditText(text);
  box.lineEdit()->setCursorPosition(0);  // a long name shows its start
}

bool FormatBrushOn() { return MouseMode() == kMouseModeFormatBrush; }

// Styles with a nonzero characterStyle are left out, so a position in the box is not an index into
// Styles. Code that needs the style looks it up by its caption.
std::vector<QString> StyleCaptions(const TDoc& document) {
  std::vector<QString> captions;
  for (int i = 0; i < document.Styles.Count(); ++i) {
    const TStyle& style = document.Styles[i];
    if (style.characterStyle == 0) captions.push_back(BoxQString(style.displayName));
  }
  return captions;
}

void FillStyleBox(QComboBox& box, const TDoc& document) {
  const std::vector<QString> captions = StyleCaptions(document);
  // RefreshToolbarBox comes through here on each refresh of the style box, so the list is rebuilt
  // only when a caption or the count differs. Equal counts also keep captions[i] in range in the
  // loop.
  bool same = static_cast<int>(captions.size()) == box.count();
  for (int i = 0; same && i < box.count(); ++i) same = box.itemText(i) == captions[i];
  if (same) return;
  // clear() drops the shown text too, so it is kept and put back. ShowText searches again because
  // the entry may have moved.
  const QString shown = box.currentText();
  box.clear();
  for (const QString& caption : captions) box.addItem(caption);
  ShowText(box, shown);
}

// Entries are appended without clearing, so a second call on the same box would double them. The
// font and size fills work the same way.
void FillOutlineLevelBox(QComboBox& box) {
  AddItem(box, kBodyTextCaption, kBodyTextLevel);
  for (std::int32_t level = 1; level <= 9; ++level) {
    AddItem(box, QString::fromStdString(FormatUiText(kTxtLevelN, level)), level - 1);
  }
}

// The name is all an item carries: AcceptToolbarBox runs the command with the text, and FontSample
// finds the font by it.
void FillFontBox(QComboBox& box) {
  for (const TRegFont* font : FontManager().GetFontNames()) box.addItem(BoxQString(font->name));
}

void FillFontSizeBox(QComboBox& box) {
  for (const std::int32_t size : FormattingOptions().offeredFontSizes) {
    // The text is in points while the number stays in half-points, the unit the size command and
    // SizeSample use: 24 shows as 12.
    AddItem(box, SizeText(size), size);
  }
}

// Besides moving the keyboard, this lets the box be refreshed again, since RefreshToolbarBox skips
// a box with the focus. Without an active document or its window nothing happens.
void ReturnFocusToDocument() {
  TDoc* document = CommandContext().ActiveDocument();
  if (!document) return;
  if (TDocForm* form = DocFormOf(*document)) form->setFocus();
}

void Warn(const std::string& text) {
  UserInterface().MessageBox(text, TMsgKind::kWarning, kBtnOK);
}

// ---- Previews ----

QFont FontOfFormat(const TFontFormat& format, double points) {
  QFont font;
  // A font reference that is not registered leaves QFont's default family.
  if (const TRegFont* registered = RegFontByRef(format[kCharFont])) {
    font.setFamily(BoxQString(registered->name));
  }
  // A pixel size ties the sample to 96 pixels an inch whatever the screen reports: 12 points give
  // 16 pixels.
  font.setPixelSize(PointsToPixels(points));
  // Only the value 1 turns an attribute on, so one that is undefined in a mixed selection draws as
  // off.
  font.setBold(format[kCharBold] == 1);
  font.setItalic(format[kCharItalic] == 1);
  font.setUnderline(format[kCharUnderline] == 1);
  return font;
}

// A sample's colour: the format's own colour made readable on the window,
// or the default text colour for black, automatic and undefined.
QColor SampleColour(const TFontFormat& format) {
  const std::int32_t colour = format[kCharColor];
  if (colour > 0) {
    return platform::ToQColor(ReadableColor(static_cast<TColor>(colour), WindowColour(), kReadableStep));
  }
  return platform::ToQColor(ColorManager().CurrentPalette().Color(kColorAutoText));
}

// The text of the first selected range, within its first paragraph.
std::u16string SelectedSample(TDoc& document) {
  if (!HasSelection(document)) return {};
  const TDocRange& range = document.Selection.Range(0);
  const TPar& par = document.Par(range.start.paragraph);
  // A range that runs on into a later paragraph is cut at the end of its first one.
  const std::int32_t end =
      range.end.paragraph == range.start.paragraph ? range.end.offset : par.length;
  std::u16string text;
  for (std::int32_t i = range.start.offset; i < end && i < par.length; ++i) {
    const char16_t c = par.CharAt(i);
    // Control characters below the space are dropped, since the sample is painted as a single
    // line.
    if (c >= 0x20) text += c;
  }
  return text;
}

std::optional<TBoxPreview> StyleSample(const QComboBox& box, TDoc& document, int index) {
  // The lookup goes by caption because the box lists only part of the styles. A caption that is no
  // longer in the document gives no preview.
  const int found = document.Styles.FindStyle(box.itemText(index).toStdU16String());
  if (found < 0) return std::nullopt;
  const TStyle& style = document.Styles[found];
  TFontFormat chars;
  TParFormat pars;
  // Resolving fills both formats, but only the character format is used for the sample.
  ResolveStyleFormat(style, &chars, &pars, 0);
  TBoxPreview preview;
  preview.kind = TBoxPreview::kStyleLine;
  preview.text = QString::fromStdString(FormatCaptionWithHotKey(
      Utf16ToUtf8(style.displayName), static_cast<THotKey>(style.hotKey)));
  // Sizes are half-points, so 28 draws at 14 points; a style without a positive size is drawn at
  // 12.
  preview.font = FontOfFormat(chars, chars[kCharSize] > 0 ? chars[kCharSize] / 2.0 : 12);
  preview.colour = SampleColour(chars);
  return preview;
}

// The comparison is exact, case included, unlike the one in ShowText. The result points at the
// font manager's own entry, and null means that the name is not listed.
const TRegFont* ListedFont(const QString& name) {
  const std::u16string wanted = name.toStdU16String();
  for (const TRegFont* font : FontManager().GetFontNames()) {
    if (font->name == wanted) return font;
  }
  return nullptr;
}

const QScreen& BoxScreen(const QWidget& box) {
  return box.screen() ? *box.screen() : *QGuiApplication::primaryScreen();
}

std::optional<TBoxPreview> FontSample(const QComboBox& box, TDoc* document, int index) {
  // With no item highlighted, the text in the box is previewed instead.
  const QString name = index >= 0 ? box.itemText(index) : box.currentText();
  const TRegFont* entry = ListedFont(name);
  TBoxPreview preview;
  preview.kind = TBoxPreview::kFontSample;
  // A name that is not listed gives the warning text, while a listed font that is not available
  // gives no preview at all.
  if (!entry) {
    preview.text = QString::fromStdString(FormatUiText(kTxtFontUnavailableShort, name.toStdString()));
    preview.font = QApplication::font();
    preview.font.setPixelSize(PointsToPixels(kWarningPoints));
    preview.font.setBold(true);
    preview.colour = platform::ToQColor(ReadableColor(WarningTextColour(), WindowColour(), kReadableStep));
    return preview;
  }
  if (!entry->available) return std::nullopt;
  // Starting from the current format keeps its bold, italic, underline and colour in the sample;
  // only the font is replaced below.
  TFontFormat format = document ? CurrentFontFormat(*document) : AllUndefinedCharFormat();
  double points = kBaseSamplePoints;
  // A 10-point selection is still sampled at 16 points, and a 24-point one at 24.
  if (format[kCharSize] > 0) points = std::max(points, format[kCharSize] / 2.0);
  format[kCharFont] = entry->ref;
  preview.font = FontOfFormat(format, points);
  preview.colour = SampleColour(format);
  std::u16string sample = ToolbarBoxSampleText();
  // The order of choice is the dialog's text, then the selected text, then the font's own name.
  if (sample.empty() && document) sample = SelectedSample(*document);
  if (sample.empty()) {
    std::string caption = Utf16ToUtf8(entry->name);
    // A symbol font shows its plain name; other fonts add the hot key assigned to them, if one is
    // found.
    if (!entry->symbol) {
      int line = 0;
      caption = FormatCaptionWithHotKey(
          caption, GetHotKeyManager().FindComplexCommand(kHotKeyFont, caption, line));
    }
    preview.text = QString::fromStdString(caption);
  } else {
    preview.text = BoxQString(sample);
  }
  // Cutting by count first bounds the text that has to be measured and elided.
  preview.text.truncate(kSampleCharacters);
  // Half of what the box leaves of the screen's width: on a screen of 1920 with a box of 200 it is
  // (1920 - 200 - 10) / 2 = 855 pixels. A negative result is raised to 0 below.
  const int room = (BoxScreen(box).geometry().width() - box.width() - 10) / 2;
  preview.text = QFontMetrics(preview.font).elidedText(preview.text, Qt::ElideRight, std::max(room, 0));
  return preview;
}

std::optional<TBoxPreview> SizeSample(const QComboBox& box, TDoc* document, int index) {
  // The index is a real item here, because ToolbarBoxPreview lets a negative one through for the
  // font box only.
  const std::int32_t halfPoints = ItemNumber(box, index);
  TFontFormat format = document ? CurrentFontFormat(*document) : AllUndefinedCharFormat();
  // A selection in several fonts has no single font, so the default one is used.
  if (format[kCharFont] == kUndefined) {
    TFontFormat defaults;
    SetDefaultCharFormatWithFont(defaults);
    format[kCharFont] = defaults[kCharFont];
  }
  TBoxPreview preview;
  preview.kind = TBoxPreview::kSizeSample;
  // An entry of 200 half-points is 100 points and is drawn at 72.
  preview.font = FontOfFormat(format, std::min(halfPoints / 2.0, double{kMostSamplePoints}));
  preview.colour = SampleColour(format);
  int line = 0;
  preview.text = QString::fromStdString(FormatCaptionWithHotKey(
      SizeText(halfPoints).toStdString(),
      GetHotKeyManager().FindComplexCommand(kHotKeyFontSize, std::to_string(halfPoints), line)));
  return preview;
}

// The hint grows to hold its sample; a font sample's hint also gets lower,
// down to the sample's height, but never above a third of the screen.
QSize PreviewHintSize(const TComboBoxHint& hint, const TBoxPreview& preview) {
  const QFontMetrics metrics(preview.font);
  // The current width is the lower bound, so a hint never gets narrower from one item to the next.
  const int width = std::max(hint.width(), metrics.horizontalAdvance(preview.text) + kHintPadding);
  switch (preview.kind) {
    case TBoxPreview::kStyleLine:
      return {width, std::max(hint.height(), metrics.height() + kHintPadding)};
    // The hint's present height is one of the three bounds, so a font hint's height can only stay
    // or shrink here.
    case TBoxPreview::kFontSample:
      return {width, std::min({metrics.height() + kHintPadding, hint.height(),
                               BoxScreen(hint.Combo()).geometry().height() / 3})};
    case TBoxPreview::kSizeSample:
      // The height was matched to the dropped list in AttachToolbarBox and stays.
      return {width, hint.height()};
  }
  return hint.size();
}

}  // namespace

std::optional<TBoxPreview> ToolbarBoxPreview(const TCommandBarComboBox& box, int index) {
  const bool fontText = box.Command() == kBoxFont && !box.currentText().isEmpty();
  // A negative index passes only for a font box with text; the style and size branches below rely
  // on that.
  if (index < 0 && !fontText) return std::nullopt;
  TDoc* document = CommandTargetDoc();
  switch (box.Command()) {
    case kBoxStyle:
      if (!document) return std::nullopt;
      return StyleSample(box, *document, index);
    case kBoxFont:
      return FontSample(box, document, index);
    case kBoxFontSize:
      return SizeSample(box, document, index);
    default:
      return std::nullopt;
  }
}

void PaintToolbarBoxHint(TComboBoxHint& hint, QPainter& painter, int index) {
  CommandContext().UpdateUiNow();
  // The cast holds because AttachToolbarBox creates these hints on command bar boxes.
  const std::optional<TBoxPreview> preview =
      ToolbarBoxPreview(static_cast<const TCommandBarComboBox&>(hint.Combo()), index);
  if (!preview || preview->text.isEmpty()) return;
  const QSize size = PreviewHintSize(hint, *preview);
  if (size != hint.size()) hint.resize(size);
  // One pixel on each side stays outside the clip, so the sample cannot paint over the hint's
  // edge.
  const QRect inner = QRect(QPoint(0, 0), size).adjusted(1, 1, -1, -1);
  painter.setClipRect(inner);
  painter.setFont(preview->font);
  painter.setPen(preview->colour);
  if (preview->kind == TBoxPreview::kStyleLine) {
    painter.drawText(inner.adjusted(kStyleSampleMargin, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, preview->text);
  } else {
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, preview->text);
  }
}

// ---- Typed values ----

TBoxEntry ReadZoomText(std::u16string_view text) {
  std::string kept;
  for (const char16_t c : text) {
    // Blanks and percent signs are dropped wherever they stand, so "1 50 %" reads as 150.
    if (c == u' ' || c == u'%') continue;
    // A character outside ASCII becomes a question mark, which WholeInteger then refuses.
    kept += c < 0x80 ? static_cast<char>(c) : '?';
  }
  const std::optional<std::int64_t> percent = WholeInteger(kept);
  // Zero is reported as an invalid number, while -5 gets as far as the range check and its
  // message.
  if (!percent || *percent == 0) return Refused(UiText(kTxtSpecifiedNumberInvalid));
  if (*percent < kMinZoom || *percent > kMaxZoom) return OutOfRange("10", "500");
  return Accepted(static_cast<std::int32_t>(*percent));
}

TBoxEntry ReadFontSizeText(std::u16string_view text) {
  // The text is read in tenths of a point, so "10.5" gives 105.
  const std::optional<std::int64_t> tenths =
      WholeInteger(DecimalTextToScaled(Utf16ToUtf8(text), 1));
  if (!tenths || *tenths == 0) return Refused(UiText(kTxtSpecifiedNumberInvalid));
  // Five tenths make one half-point, rounded to the nearest: 105 gives 21, and 103 gives 20.6 and
  // so 21, which is 10.5 points.
  const std::int64_t halfPoints = MulDiv(*tenths, std::int64_t{1}, std::int64_t{5});
  // The comparison is in half-points and the message in points.
  if (halfPoints < kMinFontSize || halfPoints > kMaxFontSize) return OutOfRange("1", "1000");
  return Accepted(static_cast<std::int32_t>(halfPoints));
}

// ---- Entries and shown values ----

int ZoomBoxEntryCount(std::uint8_t viewMode) {
  // The totals are 13, 10 and 9 for view modes 0, 1 and the rest. They must equal what FillZoomBox
  // adds, or RefreshToolbarBox would refill the box each time.
  const int named = viewMode == 0 ? 4 : viewMode == 1 ? 1 : 0;
  return static_cast<int>(kZoomPercentages.size()) + named;
}

void FillZoomBox(TCommandBarComboBox& box, std::uint8_t viewMode) {
  box.clear();
  for (const std::int32_t percent : kZoomPercentages) {
    AddItem(box, QString("%1%").arg(percent), percent);
  }
  for (const TZoomKindEntry& entry : kZoomKinds) {
    // A fit entry carries the number 0 and is told apart by its kind.
    if (viewMode == 0 || (viewMode == 1 && entry.kind == 2)) AddItem(box, entry.caption, 0, entry.kind);
  }
}

void FillToolbarBox(TCommandBarComboBox& box, TDoc* document) {
  switch (box.Command()) {
    case kBoxStyle:
      // Without a document the list stays empty until RefreshToolbarBox is called with one.
      if (document) FillStyleBox(box, *document);
      return;
    case kBoxOutlineLevel:
      return FillOutlineLevelBox(box);
    case kBoxFont:
      return FillFontBox(box);
    case kBoxFontSize:
      return FillFontSizeBox(box);
    default:
      return;
  }
}

void RefreshToolbarBox(TCommandBarComboBox& box, TDoc* document) {
  if (box.DroppedDown() || box.hasFocus()) return;
  // Selected shapes blank the outline level, font and size boxes; the zoom and style boxes do not
  // look at this.
  const bool blank = !document || !document->SelectedShapes.empty();
  switch (box.Command()) {
    case kBoxZoom: {
      const std::uint8_t mode = document ? document->ViewMode : 0;
      // The count alone tells which view mode the box was filled for, since each of the three
      // fillings has a different length.
      if (box.count() != ZoomBoxEntryCount(mode)) FillZoomBox(box, mode);
      ShowText(box, document ? QString("%1%").arg(ViewOf(*document).Zoom) : QString());
      return;
    }
    case kBoxStyle: {
      if (!document) return ShowText(box, {});
      FillStyleBox(box, *document);
      QString shown;
      const std::int32_t style = GetAttr(ParFormatOfFragment(*document, document->Selection), kParStyle);
      // Anything that is not a valid style index, such as the result for mixed paragraphs, leaves
      // the box empty.
      if (style >= 0 && style < document->Styles.Count()) {
        shown = BoxQString(document->Styles[style].displayName);
      }
      // The Format Brush's style takes precedence, provided this document has a style of that
      // name.
      if (FormatBrushOn() && document->Styles.FindStyle(FormatBrush().styleCaption) >= 0) {
        shown = BoxQString(FormatBrush().styleCaption);
      }
      return ShowText(box, shown);
    }
    case kBoxOutlineLevel: {
      int shown = -1;
      if (!blank) {
        const std::int32_t level =
            GetAttr(ParFormatOfFragment(*document, document->Selection), kParOutlineLevel);
        // A level that no item carries gives -1, which shows no entry.
        shown = box.findData(level, kItemNumberRole);
      }
      box.setCurrentIndex(shown);
      return;
    }
    case kBoxFont:
    case kBoxFontSize: {
      QString shown;
      if (!blank) {
        const TFontFormat format = CurrentFontFormat(*document);
        if (box.Command() == kBoxFont) {
          if (const TRegFont* font = RegFontByRef(format[kCharFont])) shown = BoxQString(font->name);
        } else if (format[kCharSize] != kUndefined) {
          shown = SizeText(format[kCharSize]);
        }
      }
      return ShowText(box, shown);
    }
    default:
      return;
  }
}

// ---- Handlers ----

void AttachToolbarBox(TCommandBarComboBox& box, bool previews, int buttonSize) {
  // The casts in both handlers hold because they are installed on command bar boxes only.
  box.onChange = [](TAdvComboBox& sender) {
    AcceptToolbarBox(static_cast<TCommandBarComboBox&>(sender));
  };
  box.onKeyPress = [](TAdvComboBox& sender, int key) {
    return ToolbarBoxKeyPress(static_cast<TCommandBarComboBox&>(sender), key);
  };
  if (!previews) return;
  switch (box.Command()) {
    case kBoxStyle:
      new TComboBoxHint(box, PaintToolbarBoxHint, 30, 200);
      return;
    case kBoxFont:
      new TComboBoxHint(box, PaintToolbarBoxHint, 50, 230);
      return;
    case kBoxFontSize: {
      // The size hint is made as tall as the dropped list: 12 visible rows of 20 pixels give 242
      // with the 2 extra pixels.
      const int items = std::min(static_cast<int>(FormattingOptions().offeredFontSizes.size()),
                                 buttonSize);
      // The row height is measured on the first item, so the box should be filled before it is
      // attached; an empty one falls back on the font's height.
      const int itemHeight =
          box.count() > 0 ? box.view()->sizeHintForRow(0) : box.fontMetrics().height();
      new TComboBoxHint(box, PaintToolbarBoxHint, items * itemHeight + 2, 120);
      return;
    }
    default:
      return;
  }
}

void AcceptToolbarBox(TCommandBarComboBox& box) {
  const std::u16string text = box.currentText().toStdU16String();
  TCommandValue value;
  switch (box.Command()) {
    case kBoxZoom: {
      // A chosen list entry wins over the text. "Page Width" therefore runs with number 0 and kind
      // 1 and is never parsed.
      const int item = box.SelectedItem();
      if (item >= 0) {
        value.number = ItemNumber(box, item);
        value.kind = box.itemData(item, kItemKindRole).toInt();
      } else {
        const TBoxEntry entry = ReadZoomText(text);
        // A refused text returns here, past the focus change at the end, so that the user can
        // correct it in the box.
        if (!entry.value) return Warn(entry.warning);
        value = *entry.value;
      }
      ExecuteValueCommand(kBoxZoom, value);
      break;
    }
    case kBoxStyle:
    case kBoxFont:
      // Names are passed on as typed, without a check against the list.
      value.text = text;
      ExecuteValueCommand(box.Command(), value);
      break;
    case kBoxOutlineLevel: {
      const int item = box.SelectedItem();
      // With no entry selected no command runs, but the focus still goes back to the document.
      if (item < 0) break;
      value.number = ItemNumber(box, item);
      ExecuteValueCommand(kBoxOutlineLevel, value);
      break;
    }
    case kBoxFontSize: {
      // While the Format Brush is on, an emptied box is a value of its own: the size is set to
      // undefined.
      if (text.empty() && FormatBrushOn()) {
        value.number = kUndefined;
        ExecuteValueCommand(kBoxFontSize, value);
        break;
      }
      TDoc* document = CommandTargetDoc();
      // A mixed selection shows no size; leaving it blank keeps the sizes.
      if (text.empty() && (!document || CurrentFontFormat(*document)[kCharSize] == kUndefined)) {
        return;
      }
      const TBoxEntry entry = ReadFontSizeText(text);
      if (!entry.value) return Warn(entry.warning);
      ExecuteValueCommand(kBoxFontSize, *entry.value);
      break;
    }
    default:
      return;
  }
  // The focus goes back before the update is requested, because RefreshToolbarBox passes over a
  // box that has it.
  ReturnFocusToDocument();
  CommandContext().RequestUiUpdate();
}

bool ToolbarBoxKeyPress(TCommandBarComboBox& box, int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter goes through the installed handler, the same path as a choice from the list, and is
      // consumed even when none is set.
      if (box.onChange) box.onChange(box);
      return true;
    case Qt::Key_Escape:
      // The typed text is not reset here; the next refresh overwrites it once the focus is gone.
      ReturnFocusToDocument();
      return true;
    default:
      return false;
  }
}

void DropDownToolbarBox(TCommandBarComboBox& box) {
  box.update();
  box.setFocus();
  box.showPopup();
}

// ---- Previews ----

TFontFormat CurrentFontFormat(TDoc& document) {
  // The order matters: the brush hides the selection, and Range(0) is read only after HasSelection
  // has confirmed that there is one.
  if (FormatBrushOn()) return FormatBrush().charFormat;
  if (HasSelection(document)) return CharFormatOfRange(document, document.Selection.Range(0));
  return ViewOf(document).TypingFormat;
}

namespace {
// A type of its own gives the text its own slot in ProgramState, which is asked for by type.
struct TToolbarBoxSample {
  std::u16string text;
};
}  // namespace

// The reference is writable: whoever sets the text must empty it again, or later font samples keep
// showing it.
std::u16string& ToolbarBoxSampleText() { return ProgramState().Part<TToolbarBoxSample>().text; }

}  // namespace qm
