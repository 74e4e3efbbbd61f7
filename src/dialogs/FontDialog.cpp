/*
 * Runs the font dialog on a working record of character attributes, in which a slot may be
 * undefined. A control's handler passes its edit to Change, which stores it in the record, refills
 * the controls from the record and redraws the preview, so the controls never have to be
 * synchronised with each other directly. The preview lays out a private document and paints its
 * first line into an image. CheckRecord has to pass before Copy, Default or OK uses the result,
 * and the caller's format is written only after OK.
 */
#include "dialogs/FontDialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>
#include <memory>
#include <utility>

#include "canvas/Canvas.h"
#include "core/AttrAccess.h"
#include "core/Colors.h"
#include "core/FontManager.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/DocWindow.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "dialogs/TemplateDefaults.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "formats/Dispatch.h"
#include "layout/Boxes.h"
#include "layout/LineGeometry.h"
#include "layout/LinePainting.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandContext.h"
#include "ui/controls/ColorPalette.h"
#include "ui/dialogs/MessageBoxes.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// The page shown first: the one active at the last OK.
int gFontDialogPage = 0;
// Set through SetFontPreviewText before the dialog opens and cleared when it ends, so it serves a
// single run.
std::u16string gFontPreviewText;

constexpr int kFontPreviewWidth = 380;
constexpr int kFontPreviewHeight = 66;
// The preview's page: wide enough for any sample on one line.
constexpr std::int32_t kFontPreviewPageTwips = 31680;
// Superscript and subscript share one slot but need separate boxes. The negated slot number is the
// subscript box's key in effects_ and must never be used to index a format.
constexpr int kSubscriptKey = -kCharVerticalPosition;

QString FontQ(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

TColor FontSchemeColor(TSchemeSlot slot) { return ColorManager().CurrentPalette().Color(slot); }

// Returns the box's value in the box's own units, or nothing for a blank box, which the record's
// setters receive as "no value".
std::optional<std::int32_t> FontEditValue(const TValEdit& edit) {
  // A text that is not a number leaves the last valid value.
  if (edit.text().trimmed().isEmpty()) return std::nullopt;
  return edit.Value();
}

// Shows the value, or a blank box for none; a box being typed in keeps
// what the user typed.
void FontShowEditValue(TValEdit& edit, std::optional<std::int32_t> value, const QWidget* editing) {
  // Writing to this box would reformat the text under the user's cursor, for example after the
  // first digit of a longer number.
  if (&edit == editing) return;
  if (value) {
    edit.SetAuto(false);
    edit.SetValue(*value);
  } else {
    edit.SetAuto(true);
  }
}

// The underline style box draws each entry as its sample line.
class TUnderlineSampleDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette& palette = option.palette;
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    const QColor text = selected ? palette.highlightedText().color() : palette.text().color();
    DrawSample(*painter, option.rect, index.data(Qt::UserRole).toInt(), text);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The entries have no text to measure, so a minimum height leaves room for the drawn line.
    size.setHeight(std::max(size.height(), static_cast<int>(ScaleByUIFont(18))));
    return size;
  }

  // Static so that the closed box can draw the same sample without going through the delegate. The
  // painter's state is saved and restored because the pen changes here.
  static void DrawSample(QPainter& painter, const QRect& rect, int kind, const QColor& text) {
    const QRect inner = rect.adjusted(ScaleByUIFont(4), 1, -ScaleByUIFont(4), -1);
    painter.save();
    platform::TQtCanvas canvas(painter, inner);
    // TColor holds red in the lowest byte: pure red becomes 0x0000FF and pure blue 0xFF0000.
    const TColor color =
        static_cast<TColor>(text.red() | (text.green() << 8) | (text.blue() << 16));
    // QRect's right and bottom are the last pixels inside, while the canvas rectangle ends one
    // past them. With left 4 and width 10, right() is 13 and the edge passed is 14.
    DrawUnderlineSample(
        canvas, {inner.left(), inner.top(), inner.right() + 1, inner.bottom() + 1}, kind, false,
        color, [&painter, &text](TUiTextSample sample, const TBoxRect& r, bool centred) {
          painter.setPen(text);
          painter.drawText(
              QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
              Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft),
              QString::fromStdString(UiText(
                  sample == TUiTextSample::kNoUnderline ? kTxtNoneInParens : kTxtWordsOnly)));
        });
    painter.restore();
  }
};

// The closed style box shows the chosen sample too (nothing when mixed).
class TUnderlineStyleBox final : public QComboBox {
 public:
  explicit TUnderlineStyleBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new TUnderlineSampleDelegate(this));
    // The code travels as item data, so the rest of the form finds a style by its data and does
    // not depend on the order of the entries.
    for (const std::int32_t code : kUnderlineStyleOrder) addItem(QString(), code);
    setMaxVisibleItems(18);
  }

 protected:
  // The style draws the frame and the arrow with an empty text, then the sample goes into the edit
  // field. Index -1, which FillControls sets when no entry has the record's value, leaves the
  // field blank.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    const QRect edit =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0) {
      TUnderlineSampleDelegate::DrawSample(
          painter, edit, currentData().toInt(),
          palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    }
  }
};

// Fills the palette's first special entry, the one standing for "automatic" or "none": the value
// it yields, the colour shown beside it and its caption.
void SetupFontColorBox(TColorPalComboBox& box, TColor special, TColor swatch,
                       const std::string& caption) {
  TColorPal& pal = box.Pal();
  pal.specialValues[0] = special;
  pal.specialSwatches[0] = swatch;
  pal.specialCaptions[0] = caption;
  pal.showSpecial1 = true;
}

QLabel* FontPlaceLabel(QWidget* parent, const QString& text, QWidget* buddy, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  label->move(ScaleByUIFont(x), ScaleByUIFont(y));
  label->adjustSize();
  return label;
}

void FontPlace(QWidget* control, int x, int y, int width, int height = 0) {
  // A height of 0 takes the control's own size hint, which is already in pixels and so is not
  // scaled again.
  control->setGeometry(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(width),
                       height > 0 ? ScaleByUIFont(height) : control->sizeHint().height());
}

// The sample: the caller's text, else the active document's first selected
// range, trimmed; else the font's name; else "Preview".
std::u16string FontPreviewSample(const std::u16string& fontName) {
  if (!gFontPreviewText.empty()) return gFontPreviewText;
  if (TDoc* doc = CommandContext().ActiveDocument(); doc && HasSelection(*doc)) {
    // Only the first range is used, even when the selection has several.
    std::u16string text = FragmentText(*doc, doc->Selection.Range(0), 0);
    const auto first = text.find_first_not_of(u' ');
    const auto last = text.find_last_not_of(u' ');
    // "  ab " has first 2 and last 3, so substr(2, 2) gives "ab". A selection of spaces alone
    // becomes empty and falls through to the font's name.
    text = first == std::u16string::npos ? std::u16string() : text.substr(first, last - first + 1);
    if (!text.empty()) return text;
  }
  if (!fontName.empty()) return fontName;
  return u"Preview";
}

// The preview's own document, laid out only to draw the sample: a window
// of no size that ignores what a view asks of it.
std::unique_ptr<TDoc> NewFontPreviewDocument() {
  auto document = std::make_unique<TDoc>(false);
  document->InitNewDocument();
  TDocView& view = ViewOf(*document);
  view.SetWindow(MakeNoWindowFactory()->CreateWindow(*document));
  view.Zoom = 100;
  document->SetFlag(kFlagWindowNotReady, false);
  return document;
}

}  // namespace

// Replaces Qt's order for three-state boxes, which goes from unchecked to partially checked first.
// Here a click on a clear box checks it, the next one makes it undefined if the box allows that,
// and the next clears it.
void TFontCheckBox::nextCheckState() {
  switch (checkState()) {
    case Qt::Unchecked:
      setCheckState(Qt::Checked);
      break;
    case Qt::Checked:
      setCheckState(isTristate() ? Qt::PartiallyChecked : Qt::Unchecked);
      break;
    case Qt::PartiallyChecked:
      setCheckState(Qt::Unchecked);
      break;
  }
}

// The document lives as long as the widget, and each Draw rewrites its paragraph instead of making
// a new document.
TFontPreview::TFontPreview(QWidget* parent) : QWidget(parent), document_(NewFontPreviewDocument()) {
  setFixedSize(ScaleByUIFont(kFontPreviewWidth), ScaleByUIFont(kFontPreviewHeight));
}

TFontPreview::~TFontPreview() = default;

// Rebuilds the paragraph as plain text, sample, plain text, lays it out and paints its first line
// centred into image_. The record is only read: substitutions for the picture are made in a local
// copy.
void TFontPreview::Draw(const TFontFormat& record, const std::u16string& sample) {
  const qreal ratio = devicePixelRatioF();
  // The image is made in device pixels and then told its ratio, so drawing stays in widget
  // coordinates. At ratio 2 a widget of 380 by 66 gets an image of 760 by 132.
  image_ = QImage(size() * ratio, QImage::Format_RGB32);
  image_.setDevicePixelRatio(ratio);
  image_.fill(platform::ToQColor(FontSchemeColor(kColorPageBackground)));

  TDoc& doc = *document_;
  for (const auto& section : doc.Sections) {
    TPageParams& page = section->pageSetup;
    // At 1440 twips to the inch this is 22 inches of text width, with no margins to take from it.
    page.pageWidth = page.textWidth = kFontPreviewPageTwips;
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 0;
  }
  TFontFormat plain;
  SetDefaultCharFormatWithFont(plain);
  // Starts from the default format so that slots the record leaves undefined still have something
  // to draw with.
  TFontFormat shown = plain;
  MergeCharFormat(shown, record);
  // This value is the "(Any)" choice and not a colour that could be painted.
  if (shown[kCharHighlight] == kAnyHighlight) shown[kCharHighlight] = kAutoColor;
  const TRegFont* font = RegFontByRef(shown[kCharFont]);
  // A font that is unknown or not available is drawn in the default font. The record keeps its own
  // choice.
  if (!font || !font->available) shown[kCharFont] = plain[kCharFont];

  // Underscores and wide gaps on both sides show the sample's size and
  // position against plain text; no-break spaces keep it on one line.
  std::u16string side = u"_______\u00A0\u00A0\u00A0";
  std::u16string text = sample;
  std::replace(text.begin(), text.end(), u' ', u'\u00A0');
  // The paragraph is rewritten in place below, so the lines of the previous Draw are dropped
  // before their content goes.
  DiscardLayout(doc);
  TPar& par = doc.Par(0);
  par.content.clear();
  par.length = 0;
  par.flags = 0;
  // Tags come before the text they format. The closing plain piece therefore writes the default's
  // tags again, or it would go on in the sample's format.
  auto appendFormatted = [&par](const TFontFormat& format, const std::u16string& piece) {
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
      if (format[slot] != kUndefined) par.AppendTag(slot, format[slot]);
    }
    par.AppendText(piece);
  };
  appendFormatted(plain, side);
  appendFormatted(shown, text);
  // Mirrors the side text, so the gap again lies next to the sample and the underscores on the
  // outside.
  std::reverse(side.begin(), side.end());
  appendFormatted(plain, side);
  // The paragraph's content ends with its mark, so this comes after the last text and before the
  // layout.
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  par.format = DefaultParFormat();
  SetAttr(par.format, kParAlignment, 1);
  par.ResolveFormats();
  Paginate(doc, 0, 0);
  if (!par.lines.empty()) {
    TLine& line = *par.lines.front();
    QPainter painter(&image_);
    {
      const QRect area(0, 0, width(), height());
      // The inner block ends the canvas's life before painter.end(), as the canvas draws through
      // that painter.
      platform::TQtCanvas canvas(painter, area);
      const TBox* box = BoxOfLine(line);
      const std::int32_t boxOffset = box ? box->ViewMargins.left : 0;
      const std::int32_t textWidth = ZoomedX(line, line.charCount) - ZoomedX(line, 0);
      // Centres the text itself, taking off the box's left margin and the offset of the first
      // character. With width 380, text 200, margin 10 and offset 5, x is 90 - 10 - 5 = 75.
      const std::int32_t x = (width() - textWidth) / 2 - boxOffset - ZoomedX(line, 0);
      std::int32_t y = (height() - HeightPixels(line)) / 2;
      // A low underline must stay inside the picture.
      const std::int32_t underlineDepth = line.ascent * 96 * 14 / (1440 * 10);
      if (record[kCharUnderline] != kUndefined && record[kCharUnderline] > 0 &&
          underlineDepth > height()) {
        y = height() - underlineDepth;
      }
      PaintLine(line, canvas, x, kAllPasses, y);
    }
    painter.end();
  }
  // A second painter may open the image only after the first has ended. The border is drawn last
  // so that a large sample cannot cover it, and it appears even when the layout gave no line.
  QPainter frame(&image_);
  frame.setPen(platform::ToQColor(FontSchemeColor(kColorPageBorder)));
  // An outline drawn with a one-pixel pen covers one pixel more than the given size, hence the -1
  // to keep the right and bottom edges visible.
  frame.drawRect(0, 0, width() - 1, height() - 1);
  frame.end();
  update();
}

void TFontPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!image_.isNull()) painter.drawImage(0, 0, image_);
}

// The order matters: record_ is ready before the pages because their builders read it, the pages
// fill slotOf_ before the Clear menus are attached, and the first FillControls waits until the
// Paste button and every box exist.
TFontFormatForm::TFontFormatForm(const TFontFormat& format, std::uint32_t flags, QWidget* parent)
    : TStdDlgForm(parent), record_(format, flags), pages_(new QTabWidget(this)) {
  setWindowTitle(QStringLiteral("Font Format"));
  auto* fontPage = new QWidget;
  auto* spacingPage = new QWidget;
  pages_->addTab(fontPage, QStringLiteral("Font"));
  pages_->addTab(spacingPage, QStringLiteral("Character Spacing"));
  BuildFontPage(fontPage);
  BuildSpacingPage(spacingPage);
  FontPlace(pages_, 8, 8, 430, 300);

  auto* previewGroup = new QGroupBox(QStringLiteral("Preview"), this);
  FontPlace(previewGroup, 8, 314, 430, 94);
  preview_ = new TFontPreview(previewGroup);
  preview_->move((previewGroup->width() - preview_->width()) / 2, ScaleByUIFont(20));

  TDlgButtons& buttons = Buttons();
  buttons.buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetCancel;
  // Scaled before the form's size is set, since the button height and margin used there come from
  // this step. Place follows once the size is known.
  buttons.ScaleAndBuild();
  setFixedSize(ScaleByUIFont(446), previewGroup->geometry().bottom() + 1 +
                                       2 * buttons.bottomMargin + buttons.buttonHeight);
  buttons.Place();
  const int buttonTop = height() - buttons.bottomMargin - buttons.buttonHeight;
  copy_ = new QPushButton(QStringLiteral("Copy"), this);
  paste_ = new QPushButton(QStringLiteral("Paste"), this);
  default_ = new QPushButton(QStringLiteral("&Default..."), this);
  int left = ScaleByUIFont(8);
  for (QPushButton* button : {copy_, paste_, default_}) {
    button->setGeometry(left, buttonTop, ScaleByUIFont(70), buttons.buttonHeight);
    left += ScaleByUIFont(76);
  }
  connect(default_, &QPushButton::clicked, this, [this] { MakeDefault(); });
  connect(copy_, &QPushButton::clicked, this, [this] {
    if (!CheckRecord()) return;
    FormatBrush().charFormat = record_.Result();
    // Refilled so that Paste becomes available as soon as the brush holds something.
    FillControls();
  });
  // Paste names its button as the edited control, so no value box counts as being typed in and all
  // of them show the pasted values.
  connect(paste_, &QPushButton::clicked, this,
          [this] { Change(paste_, [this] { record_.Paste(FormatBrush().charFormat); }); });

  if (record_.UndefinedAllowed()) {
    // The effect boxes are not in slotOf_ and get no menu. They reach the undefined state through
    // their third check state instead.
    for (const auto& entry : slotOf_) AttachClearMenu(entry.first);
  }
  // Clamped so that the remembered index always names an existing tab.
  pages_->setCurrentIndex(std::clamp(gFontDialogPage, 0, pages_->count() - 1));
  FillControls();
  DrawPreview();
}

TFontFormatForm::~TFontFormatForm() = default;

// The template's whole main text takes the record; the dialog stays open.
void TFontFormatForm::MakeDefault() {
  if (!CheckRecord()) return;
  TFontFormat format = record_.Result();
  // An undefined language slot keeps the language out of what is applied to the template.
  format[kCharLanguage] = kUndefined;
  ApplyToTemplate(UiText(kTxtWantCurrentFontSettingsBecome), [&format](TDoc& document) {
    const TDocRange whole = WholeDocumentRange(document);
    // The range and the format are passed by address and belong to this call, so the command must
    // be done with them when it returns.
    PerformCommand(document, dcFormatFont, nullptr, PointerArg(&whole), PointerArg(&format));
  });
}

// Builds the font, size, colour and underline controls and the effect boxes. Each control outside
// the effects group is entered in slotOf_ with the slot it edits, which is what the Clear menu
// works from.
void TFontFormatForm::BuildFontPage(QWidget* page) {
  fontEdit_ = new QLineEdit(page);
  fontList_ = new QListWidget(page);
  FontPlaceLabel(page, QStringLiteral("&Font:"), fontEdit_, 8, 8);
  FontPlace(fontEdit_, 8, 24, 200);
  FontPlace(fontList_, 8, 48, 200, 120);
  for (const TRegFont* font : FontManager().GetFontNames()) {
    auto* item = new QListWidgetItem(FontQ(font->name), fontList_);
    item->setData(Qt::UserRole, font->ref);
  }
  // The box and the list edit the same slot, so clearing either one clears the font.
  slotOf_[fontEdit_] = slotOf_[fontList_] = kCharFont;
  // textEdited reports typing only. The setText in FillControls does not come back through here.
  connect(fontEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    Change(fontEdit_, [this, text] {
      record_.TypeFontName(text.toStdU16String());
      // Typing moves the list to the first name that starts with the text.
      const auto matches = fontList_->findItems(text, Qt::MatchStartsWith);
      if (!text.isEmpty() && !matches.isEmpty()) fontList_->setCurrentItem(matches.front());
    });
  });
  connect(fontList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    Change(fontList_, [this, item] {
      record_.PickFont(item->text().toStdU16String(), item->data(Qt::UserRole).toInt());
    });
  });
  fontEdit_->installEventFilter(this);
  connect(fontList_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { RunCheckInput(fontList_); });

  sizeEdit_ = new TValEdit(page);
  sizeList_ = new QListWidget(page);
  // One decimal makes the box count in tenths of a point, so the limits 10 and 10000 mean 1 to
  // 1000 points.
  sizeEdit_->SetSepDigits(1);
  sizeEdit_->minimum = 10;
  sizeEdit_->maximum = 10000;
  FontPlaceLabel(page, QStringLiteral("&Size:"), sizeEdit_, 216, 8);
  FontPlace(sizeEdit_, 216, 24, 70);
  FontPlace(sizeList_, 216, 48, 70, 120);
  for (const std::int32_t halfPoints : FormattingOptions().offeredFontSizes) {
    // Sizes are stored in half points: 24 shows as "12" and 21 as "10.5".
    const QString text =
        halfPoints % 2 == 0 ? QString::number(halfPoints / 2) : QString("%1.5").arg(halfPoints / 2);
    auto* item = new QListWidgetItem(text, sizeList_);
    item->setData(Qt::UserRole, halfPoints);
  }
  slotOf_[sizeEdit_] = slotOf_[sizeList_] = kCharSize;
  sizeEdit_->installEventFilter(this);
  // The value box reads its text before it reports the change.
  sizeEdit_->onValChange = [this] {
    Change(sizeEdit_, [this] { record_.SetSizeTenths(FontEditValue(*sizeEdit_)); });
  };
  connect(sizeList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The list's data is already in the record's half points, while the box goes through
    // SetSizeTenths: 10.5 points are 21 here and 105 there.
    Change(sizeList_,
           [this, item] { record_.format[kCharSize] = item->data(Qt::UserRole).toInt(); });
  });
  connect(sizeList_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { RunCheckInput(sizeList_); });

  const std::string automatic = UiText(kTxtAuto);
  colorBox_ = new TColorPalComboBox(page);
  SetupFontColorBox(*colorBox_, kPalAutomaticColor, FontSchemeColor(kColorAutoText), automatic);
  hiliteBox_ = new TColorPalComboBox(page);
  SetupFontColorBox(*hiliteBox_, kPalAutomaticColor, FontSchemeColor(kColorPageBackground),
                    UiText(kTxtNoneInParens));
  // Only callers that ask for it get the extra entry, which stands for any highlight rather than
  // one colour.
  if (record_.Flags() & kFontDialogAnyHighlight) {
    TColorPal& pal = hiliteBox_->Pal();
    pal.specialValues[1] = static_cast<TColor>(kAnyHighlight);
    pal.specialSwatches[1] = kPalCaptionOnly;
    pal.specialCaptions[1] = "(Any)";
    pal.showSpecial2 = true;
  }
  hiliteBox_->setEnabled((record_.Flags() & kFontDialogNoHighlight) == 0);
  ustyleBox_ = new TUnderlineStyleBox(page);
  ucolorBox_ = new TColorPalComboBox(page);
  SetupFontColorBox(*ucolorBox_, kPalAutomaticColor, FontSchemeColor(kColorAutoText), automatic);
  const struct {
    QWidget* box;
    const char* caption;
    int slot;
    int y;
  } boxes[] = {{colorBox_, "Font &color:", kCharColor, 8},
               {hiliteBox_, "&Highlight:", kCharHighlight, 50},
               {ustyleBox_, "&Underline:", kCharUnderline, 92},
               {ucolorBox_, "Underline c&olor:", kCharUnderlineColor, 134}};
  // The captions are 42 units apart, and each box sits 16 units below its caption.
  for (const auto& entry : boxes) {
    FontPlaceLabel(page, QString::fromUtf8(entry.caption), entry.box, 296, entry.y);
    FontPlace(entry.box, 296, entry.y + 16, 120);
    slotOf_[entry.box] = entry.slot;
  }
  for (TColorPalComboBox* box : {colorBox_, hiliteBox_, ucolorBox_}) {
    const int slot = slotOf_[box];
    box->onChange = [this, slot](TColorPalComboBox& sender) {
      Change(&sender, [this, slot, &sender] {
        record_.format[slot] = static_cast<std::int32_t>(sender.Value());
      });
    };
  }
  // activated fires only when the user picks an entry, so setting the index in FillControls does
  // not store anything.
  connect(ustyleBox_, &QComboBox::activated, this, [this](int index) {
    Change(ustyleBox_,
           [this, index] { record_.format[kCharUnderline] = ustyleBox_->itemData(index).toInt(); });
  });

  auto* effects = new QGroupBox(QStringLiteral("Effects"), page);
  FontPlace(effects, 8, 176, 408, 90);
  // Listed row by row for a grid of three columns. Entry 7, small caps, goes to column 7 % 3 = 1
  // and row 7 / 3 = 2, so its top is 18 + 2 * 17 = 52. Moving an entry moves its box.
  const struct {
    int key;
    const char* caption;
  } boxesOfEffects[] = {
      {kCharBold, "&Bold"},
      {kCharStrike, "Stri&kethrough"},
      {kCharShadow, "Shado&w"},
      {kCharItalic, "&Italic"},
      {kCharDoubleStrike, "Doub&le strikethrough"},
      {kCharOutline, "Ou&tline"},
      {kCharVerticalPosition, "Su&perscript"},
      {kCharSmallCaps, "S&mall caps"},
      {kCharEmboss, "&Emboss"},
      {kSubscriptKey, "Subsc&ript"},
      {kCharAllCaps, "&All caps"},
      {kCharEngrave, "En&grave"},
  };
  for (std::size_t i = 0; i < std::size(boxesOfEffects); ++i) {
    const int key = boxesOfEffects[i].key;
    auto* box = new TFontCheckBox(QString::fromUtf8(boxesOfEffects[i].caption), effects);
    // The middle column holds the longest captions.
    constexpr int kColumnLeft[] = {10, 130, 292};
    constexpr int kColumnWidth[] = {116, 158, 110};
    FontPlace(box, kColumnLeft[i % 3], 18 + static_cast<int>(i / 3) * 17, kColumnWidth[i % 3]);
    // Maps the subscript key back to the real slot before the format is indexed.
    const int slot = key == kSubscriptKey ? kCharVerticalPosition : key;
    // A slot that is undefined at the start needs the third state to be shown, even where the
    // caller does not allow undefined values in general.
    box->setTristate(record_.UndefinedAllowed() || record_.format[slot] == kUndefined);
    effects_[key] = box;
    connect(box, &QCheckBox::clicked, this, [this, box, key] {
      Change(box, [this, box, key] {
        const Qt::CheckState state = box->checkState();
        const std::int32_t value =
            state == Qt::PartiallyChecked ? kUndefined : (state == Qt::Checked ? 1 : 0);
        // Both position boxes write the one shared slot, and the flag tells the record which of
        // them was clicked. The refill that follows brings the other box into line.
        if (key == kCharVerticalPosition || key == kSubscriptKey) {
          record_.SetVerticalPosition(key == kSubscriptKey, value);
        } else {
          record_.SetSwitch(key, value);
        }
      });
    });
  }
}

// Spacing and position each pair a kind box with an amount box on one slot. Either may be changed,
// and the refill derives the other from the record.
void TFontFormatForm::BuildSpacingPage(QWidget* page) {
  scaleEdit_ = new TUpDownEdit(page);
  scaleEdit_->minimum = 1;
  scaleEdit_->maximum = 600;
  scaleEdit_->increment = 10;
  scaleEdit_->SetSepDigits(0);
  scaleEdit_->SetTailString("%");
  FontPlaceLabel(page, QStringLiteral("&Scale:"), scaleEdit_, 8, 14);
  FontPlace(scaleEdit_, 110, 10, 80);
  slotOf_[scaleEdit_] = kCharScale;

  spacingKind_ = new QComboBox(page);
  spacingKind_->addItems(
      {QStringLiteral("Normal"), QStringLiteral("Expanded"), QStringLiteral("Compressed")});
  spacingEdit_ = new TUpDownEdit(page);
  // Two decimals mean hundredths of a point: the limits are 1000 points either way, and one step
  // is 0.1 point.
  spacingEdit_->SetSepDigits(2);
  spacingEdit_->minimum = -100000;
  spacingEdit_->maximum = 100000;
  spacingEdit_->increment = 10;
  spacingEdit_->SetTailString(" pt");
  FontPlaceLabel(page, QStringLiteral("Spa&cing:"), spacingKind_, 8, 48);
  FontPlace(spacingKind_, 110, 44, 110);
  FontPlaceLabel(page, QStringLiteral("&By:"), spacingEdit_, 232, 48);
  FontPlace(spacingEdit_, 262, 44, 90);
  slotOf_[spacingKind_] = slotOf_[spacingEdit_] = kCharSpacing;

  offsetKind_ = new QComboBox(page);
  offsetKind_->addItems(
      {QStringLiteral("Normal"), QStringLiteral("Upper"), QStringLiteral("Lower")});
  offsetEdit_ = new TUpDownEdit(page);
  offsetEdit_->minimum = -1000;
  offsetEdit_->maximum = 1000;
  offsetEdit_->increment = 1;
  // No decimals, so this box counts whole points, unlike the spacing box above.
  offsetEdit_->SetSepDigits(0);
  offsetEdit_->SetTailString(" pt");
  FontPlaceLabel(page, QStringLiteral("&Position:"), offsetKind_, 8, 82);
  FontPlace(offsetKind_, 110, 78, 110);
  FontPlaceLabel(page, QStringLiteral("B&y:"), offsetEdit_, 232, 82);
  FontPlace(offsetEdit_, 262, 78, 90);
  slotOf_[offsetKind_] = slotOf_[offsetEdit_] = kCharVerticalOffset;

  kerning_ = new TFontCheckBox(QStringLiteral("&Kerning for fonts:"), page);
  kerning_->setTristate(record_.UndefinedAllowed() || record_.format[kCharKerning] == kUndefined);
  kernEdit_ = new TUpDownEdit(page);
  kernEdit_->SetSepDigits(1);
  // In tenths again: from 1 to 1000 points, with a step of one point.
  kernEdit_->minimum = 10;
  kernEdit_->maximum = 10000;
  kernEdit_->increment = 10;
  FontPlace(kerning_, 8, 114, 140);
  FontPlace(kernEdit_, 150, 112, 70);
  auto* points = new QLabel(QStringLiteral("Points and above"), page);
  points->move(ScaleByUIFont(244), ScaleByUIFont(116));
  points->adjustSize();
  slotOf_[kerning_] = slotOf_[kernEdit_] = kCharKerning;

  // Typing and stepping both store through the same handler. It captures the edit and the store
  // function by value because the callbacks outlive this method.
  auto onEdit = [this](TUpDownEdit* edit, std::function<void(std::optional<std::int32_t>)> store) {
    auto changed = [this, edit, store] {
      Change(edit, [edit, store] { store(FontEditValue(*edit)); });
    };
    edit->onValChange = changed;
    edit->onAfterStep = changed;
  };
  onEdit(scaleEdit_, [this](auto v) { record_.SetScale(v); });
  onEdit(spacingEdit_, [this](auto v) { record_.SetSpacingHundredths(v); });
  onEdit(offsetEdit_, [this](auto v) { record_.SetOffsetPoints(v); });
  onEdit(kernEdit_, [this](auto v) { record_.SetKerningTenths(v); });
  // Must follow the order of the entries in both kind boxes, since the chosen index picks the
  // element. kindIndex in FillControls is the reverse mapping.
  const TSignKind kinds[] = {TSignKind::kNormal, TSignKind::kPositive, TSignKind::kNegative};
  connect(spacingKind_, &QComboBox::activated, this, [this, kinds](int index) {
    Change(spacingKind_, [this, kinds, index] { record_.SetSpacingKind(kinds[index]); });
  });
  connect(offsetKind_, &QComboBox::activated, this, [this, kinds](int index) {
    Change(offsetKind_, [this, kinds, index] { record_.SetOffsetKind(kinds[index]); });
  });
  connect(kerning_, &QCheckBox::clicked, this, [this] {
    Change(kerning_, [this] {
      const Qt::CheckState state = kerning_->checkState();
      record_.SetKerning(state == Qt::PartiallyChecked ? kUndefined
                                                       : (state == Qt::Checked ? 1 : 0));
    });
  });
}

// Takes a key of effects_, so subscript is reached by the negated slot. A key without a box makes
// at() throw.
TFontCheckBox& TFontFormatForm::Effect(int slot) { return *effects_.at(slot); }

// The one way for a user's edit into the record. Calls that arrive while FillControls is writing
// to the controls are dropped, or showing a value would store it again. editing_ stays set
// afterwards, so later refills go on sparing that box until another control is used.
void TFontFormatForm::Change(QWidget* control, const std::function<void()>& action) {
  if (filling_) return;
  editing_ = control;
  action();
  FillControls();
  DrawPreview();
}

// Puts the whole record into the controls. The flag keeps value callbacks set off on the way from
// reaching the record through Change.
void TFontFormatForm::FillControls() {
  filling_ = true;
  const TFontFormat& format = record_.format;
  if (editing_ != fontEdit_ && fontEdit_->text() != FontQ(record_.fontName)) {
    fontEdit_->setText(FontQ(record_.fontName));
  }
  // MatchFixedString compares the whole name without regard to case, so "arial" selects "Arial".
  const auto fonts = fontList_->findItems(FontQ(record_.fontName), Qt::MatchFixedString);
  if (!fonts.isEmpty() && !record_.fontName.empty()) {
    // While the user types, a partial name matches no entry in full. The row that typing moved to
    // is then kept instead of being deselected.
    fontList_->setCurrentItem(fonts.front());
  } else if (editing_ != fontEdit_) {
    fontList_->setCurrentRow(-1);
  }

  FontShowEditValue(*sizeEdit_, record_.SizeTenths(), editing_);
  // Deselected first, so that a size the list does not offer leaves no row marked.
  sizeList_->setCurrentRow(-1);
  for (int i = 0; i < sizeList_->count(); ++i) {
    if (sizeList_->item(i)->data(Qt::UserRole).toInt() == format[kCharSize]) {
      sizeList_->setCurrentRow(i);
    }
  }

  colorBox_->SetValue(static_cast<TColor>(format[kCharColor]));
  hiliteBox_->SetValue(static_cast<TColor>(format[kCharHighlight]));
  const bool autoText = format[kCharColor] == kAutoColor || format[kCharColor] == kUndefined;
  // The underline's automatic entry shows the text's colour: with red text its swatch is red.
  // Automatic or undefined text falls back to the scheme's text colour.
  ucolorBox_->Pal().specialSwatches[0] =
      autoText ? FontSchemeColor(kColorAutoText) : static_cast<TColor>(format[kCharColor]);
  ucolorBox_->SetValue(static_cast<TColor>(format[kCharUnderlineColor]));
  ucolorBox_->setEnabled(record_.UnderlineColorEnabled());
  // findData gives -1 for a value without an entry, which leaves the box blank.
  ustyleBox_->setCurrentIndex(ustyleBox_->findData(format[kCharUnderline]));

  for (const auto& [key, box] : effects_) {
    const std::int32_t state = key == kCharVerticalPosition ? record_.PositionState(false)
                               : key == kSubscriptKey       ? record_.PositionState(true)
                                                            : record_.CheckState(key);
    // A box that has had to show an undefined value keeps its third state while the dialog is
    // open, since nothing here switches it off.
    if (state == kUndefined) box->setTristate(true);
    box->setCheckState(state == kUndefined ? Qt::PartiallyChecked
                                           : (state == 1 ? Qt::Checked : Qt::Unchecked));
  }

  FontShowEditValue(*scaleEdit_,
                    format[kCharScale] == kUndefined
                        ? std::nullopt
                        : std::optional<std::int32_t>(format[kCharScale]),
                    editing_);
  auto kindIndex = [](std::optional<TSignKind> kind) {
    // No kind means the slot has no single value, and index -1 shows an empty box for it.
    if (!kind) return -1;
    return *kind == TSignKind::kNormal ? 0 : (*kind == TSignKind::kPositive ? 1 : 2);
  };
  spacingKind_->setCurrentIndex(kindIndex(record_.SpacingKind()));
  FontShowEditValue(*spacingEdit_, record_.SpacingHundredths(), editing_);
  offsetKind_->setCurrentIndex(kindIndex(record_.OffsetKind()));
  FontShowEditValue(*offsetEdit_, record_.OffsetPoints(), editing_);
  const std::int32_t kerning = record_.KerningState();
  if (kerning == kUndefined) kerning_->setTristate(true);
  kerning_->setCheckState(kerning == kUndefined ? Qt::PartiallyChecked
                                                : (kerning == 1 ? Qt::Checked : Qt::Unchecked));
  FontShowEditValue(*kernEdit_, record_.KerningTenths(), editing_);

  const TFontFormat& brush = FormatBrush().charFormat;
  // A brush with no slot set has nothing to paste.
  paste_->setEnabled(std::any_of(brush.slots.begin(), brush.slots.end(),
                                 [](std::int32_t slot) { return slot != kUndefined; }));
  filling_ = false;
}

void TFontFormatForm::DrawPreview() {
  preview_->Draw(record_.format, FontPreviewSample(record_.fontName));
}

// The custom policy replaces the control's own context menu, so text boxes offer Clear in place of
// the usual editing entries.
void TFontFormatForm::AttachClearMenu(QWidget* control) {
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(control, &QWidget::customContextMenuRequested, this, [this, control](const QPoint& at) {
    QMenu menu;
    QAction* clear = menu.addAction(QStringLiteral("&Clear"));
    // exec returns null when the menu is dismissed, which never equals the action.
    if (menu.exec(control->mapToGlobal(at)) == clear) ClearControl(control);
  });
}

void TFontFormatForm::ClearControl(QWidget* control) {
  const auto found = slotOf_.find(control);
  if (found == slotOf_.end() || !record_.UndefinedAllowed()) return;
  // No box counts as being typed in from here on. Otherwise the refill would skip the very box
  // being cleared and its old text would remain.
  editing_ = nullptr;
  record_.Clear(found->second);
  FillControls();
  DrawPreview();
}

namespace {
// Lets the font manager's name check put the focus in the box or report a missing name without
// knowing about the form.
class TFontNameBox final : public IFontNameField {
 public:
  explicit TFontNameBox(QLineEdit& edit) : edit_(edit) {}
  void Focus() override { edit_.setFocus(); }
  // The qualifier is needed because the member of the same name hides the free function.
  void ShowValueRequired() override { qm::ShowValueRequired(&edit_); }

 private:
  QLineEdit& edit_;
};
}  // namespace

// Checks the name first, then the number boxes, and returns false at the first failure. The font
// reference is worked on in a copy, so a rejected name leaves the record's font slot as it was.
bool TFontFormatForm::CheckRecord() {
  TFontNameBox field(*fontEdit_);
  TFontRef reference = record_.format[kCharFont];
  if (!FontManager().CheckFontName(reference, record_.fontName, &field)) return false;
  record_.format[kCharFont] = reference;
  return ValidateEdits();
}

// The base looks the boxes up by their class, which a plain line edit (the
// font name) would pass for: the form names its own number boxes instead.
bool TFontFormatForm::ValidateEdits() {
  // The casts give the mixed box types one common pointer type for the list. Blank boxes are
  // accepted as automatic, which is how undefined values are shown.
  for (TValEdit* edit :
       {sizeEdit_, static_cast<TValEdit*>(scaleEdit_), static_cast<TValEdit*>(spacingEdit_),
        static_cast<TValEdit*>(offsetEdit_), static_cast<TValEdit*>(kernEdit_)}) {
    if (!edit->ValidateAllowAuto()) return false;
  }
  return true;
}

// Lets the arrow and page keys move through the list while the focus stays in the font or size
// box. Other keys and other objects go to the base class.
bool TFontFormatForm::eventFilter(QObject* watched, QEvent* event) {
  const bool fontBox = watched == fontEdit_;
  if ((!fontBox && watched != sizeEdit_) || event->type() != QEvent::KeyPress) {
    return TStdDlgForm::eventFilter(watched, event);
  }
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp &&
      key != Qt::Key_PageDown) {
    return TStdDlgForm::eventFilter(watched, event);
  }
  QListWidget* list = fontBox ? fontList_ : sizeList_;
  QApplication::sendEvent(list, event);
  QListWidgetItem* item = list->currentItem();
  // An empty list has no item to take over, but the key is still used up.
  if (!item) return true;
  // The list's item goes into the box as if it had been clicked.
  Change(list, [this, fontBox, item] {
    if (fontBox) {
      record_.PickFont(item->text().toStdU16String(), item->data(Qt::UserRole).toInt());
    } else {
      record_.format[kCharSize] = item->data(Qt::UserRole).toInt();
    }
  });
  // The event has already gone to the list, so the box must not handle it as well.
  return true;
}

void TFontFormatForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // Runs after the base has set the result. Resetting it to none when the check fails keeps the
  // dialog open for a correction.
  if (ModalResult() == kModalOK && !CheckRecord()) SetModalResult(kModalNone);
}

void SetFontPreviewText(std::u16string text) { gFontPreviewText = std::move(text); }

// Writes to the caller's format and remembers the page only on OK, so Cancel leaves both as they
// were.
bool ExecFontFormatDialog(TFontFormat& format, std::uint32_t flags, std::int32_t helpTopic) {
  bool ok = false;
  {
    TFontFormatForm form(format, flags, QApplication::activeWindow());
    form.SetHelpTopic(static_cast<std::uint32_t>(helpTopic));
    if (form.exec() == kModalOK) {
      format = form.Record().Result();
      gFontDialogPage = form.ActivePage();
      ok = true;
    }
  }
  // Cleared after Cancel too, or the next caller would see this caller's sample. The inner block
  // has destroyed the form by then.
  gFontPreviewText.clear();
  return ok;
}

void InstallFontDialogs() {
  // Starts from the installed set and replaces one entry, so the other character dialogs stay
  // registered.
  TCharacterDialogs dialogs = CharacterDialogs();
  dialogs.fontFormat = ExecFontFormatDialog;
  SetCharacterDialogs(std::move(dialogs));
}

}  // namespace qm
