/*
 * Edits a TCaretRecord with a live preview. The form's record_ is the single source: a change in a
 * control makes RecordFromControls build a new record from all of them, and Refresh then writes
 * that record back to the controls and repaints. The refreshing_ flag keeps the signals of that
 * second step from starting the first again. The preview is painted from record_ and the blink
 * phase, using the caret picture shared with the documents. EditLiveCaretOptions joins the dialog
 * to the stored settings and the caret options in force.
 */
#include "dialogs/CaretOptionsDialog.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QStyleHints>

#include <cmath>
#include <functional>
#include <utility>

#include "core/settings/ConfigMan.h"
#include "layout/CaretAndScroll.h"
#include "program/DocDispatcher.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kCaretOptionsHelpTopic = 32000;
constexpr int kCaretPreviewMargin = 10;

// The preview box paints whatever the dialog gives it for its size.
class TCaretPreviewBox final : public QWidget {
 public:
  // The function is called anew at each paint, so an update() is enough to show a changed record
  // or blink phase.
  TCaretPreviewBox(std::function<QImage(QSize, qreal)> paint, QWidget* parent)
      : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The image carries the same pixel ratio as the widget, so it fills the box one device pixel
    // to one.
    painter.drawImage(QPoint(0, 0), paint_(size(), devicePixelRatioF()));
  }

 private:
  std::function<QImage(QSize, qreal)> paint_;
};

// The caret picture holds exclusive-or masks; 0 leaves a pixel alone.
void InvertInto(QImage& image, const TCaretImage& caret, int left, int top) {
  // Places are in device pixels, and what falls outside the image is skipped, so a caret may hang
  // over an edge. The masks lie row by row: in a picture 3 wide, x 1 of row 2 is entry 7.
  for (int y = 0; y < caret.height; ++y) {
    const int row = top + y;
    if (row < 0 || row >= image.height()) continue;
    // The cast needs a format of 32 bits a pixel, such as the RGB32 of CaretPreviewImage.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int x = 0; x < caret.width; ++x) {
      const int column = left + x;
      const std::uint32_t mask = caret.pixels[static_cast<std::size_t>(y * caret.width + x)];
      if (column < 0 || column >= image.width() || mask == 0) continue;
      // Only the three colour bytes are flipped; the top byte stays as it is.
      line[column] ^= mask & 0xFFFFFF;
    }
  }
}

// An entry's index is the thickness itself, with 0 for Auto. RecordFromControls and Refresh use
// the index directly, so nothing may be inserted or reordered here.
QComboBox* ThicknessBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->addItem(QStringLiteral("Auto"));
  for (int n = 1; n <= kMaxCaretWidth; ++n) box->addItem(QString::number(n));
  box->setMaxVisibleItems(kMaxCaretWidth + 1);
  return box;
}

TColorPalComboBox* CaretColorBox(QWidget* parent) {
  auto* box = new TColorPalComboBox(parent);
  box->Pal().showSpecial1 = false;
  return box;
}

// Refresh runs after every change, also one made in this very box, so a box that already shows the
// colour is left alone.
void SetSelectedColor(TColorPalComboBox& box, TColor color) {
  if (box.Value() != color) box.SetValue(color);
}

}  // namespace

// Qt gives the whole cycle, on and off, so half of it is one phase: 1060 ms gives 530. A system
// set not to blink reports zero or less and gets 500, so the preview blinks there too.
int CaretBlinkInterval() {
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  return flash > 0 ? flash / 2 : 500;
}

// Works in two passes: the captions are painted in logical pixels, which Qt scales by the ratio,
// then the carets are flipped into the raw device pixels, for which places and font heights are
// multiplied by the ratio by hand.
QImage CaretPreviewImage(const TCaretRecord& record, QSize size, qreal ratio, bool caretsShown) {
  QImage image(size * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(QColor(128, 128, 128));
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(14);
  const std::array<QString, 2> captions = {QStringLiteral("Standard text cursor"),
                                           QStringLiteral("'Overwrite' text cursor")};
  std::array<QPoint, 2> caretPlaces{};
  int ascent = 0, descent = 0;
  {
    // The painter lives only in this block, so that it has let go of the image before InvertInto
    // writes to its scan lines.
    QPainter painter(&image);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    ascent = metrics.ascent();
    descent = metrics.descent();
    const int half = size.height() / 2;
    for (std::size_t line = 0; line < captions.size(); ++line) {
      // Each caption is centred in its half. With a height of 90 and text 23 high, the tops are 11
      // and 56.
      const int top = static_cast<int>(line) * half + (half - metrics.height()) / 2;
      painter.drawText(kCaretPreviewMargin, top + ascent, captions[line]);
      // For the first caption this is "Standard text " with its blank, so the caret stands just
      // before "cursor".
      const QString upToLastBlank = captions[line].left(captions[line].lastIndexOf(u' ') + 1);
      caretPlaces[line] = {kCaretPreviewMargin + metrics.horizontalAdvance(upToLastBlank), top};
    }
  }
  if (!caretsShown) return image;
  // A copy, so trying out a record does not touch the options the documents' carets are drawn
  // with.
  TCaretOptions options = CaretOptions();
  ApplyCaretRecord(record, options);
  const TFontFormat format{};
  // The caret is drawn in device pixels: an ascent of 17 at a ratio of 1.5 becomes 26.
  const TCaretFont caretFont{static_cast<std::int32_t>(std::lround(ascent * ratio)),
                             static_cast<std::int32_t>(std::lround(descent * ratio)), false};
  for (std::size_t line = 0; line < captions.size(); ++line) {
    const std::uint32_t flags = kCaretShapeDraw | (line == 1 ? kCaretShapeOverwrite : 0u);
    // Each call draws into the one shared picture, so it must be transferred before the next caret
    // is drawn. The offsets say where the caret's origin lies within that picture.
    const TCaretMetrics metrics = DrawCaretShape(options, format, caretFont, flags, false);
    InvertInto(image, CaretImage(),
               static_cast<int>(std::lround(caretPlaces[line].x() * ratio)) - metrics.xOffset,
               static_cast<int>(std::lround(caretPlaces[line].y() * ratio)) - metrics.yOffset);
  }
  return image;
}

TCaretOptForm2::TCaretOptForm2(const TCaretRecord& record, QWidget* parent)
    : TStdDlgForm(parent),
      record_(record),
      insWidth_(ThicknessBox(this)),
      insColor_(CaretColorBox(this)),
      ovrWidth_(ThicknessBox(this)),
      ovrColor_(CaretColorBox(this)),
      indicator_(new QCheckBox(QStringLiteral("Text cursor &indicator"), this)),
      triangle_(new QRadioButton(QStringLiteral("trian&gle"), this)),
      circle_(new QRadioButton(QStringLiteral("circl&e"), this)),
      indSize_(new QSlider(Qt::Horizontal, this)),
      indColor_(CaretColorBox(this)),
      navigation_(new QCheckBox(
          QStringLiteral("&Briefly show a big cursor pointing to your navigation targets"), this)),
      preview_(new TCaretPreviewBox(
          [this](QSize size, qreal ratio) { return CaretPreviewImage(record_, size, ratio, blinkOn_); },
          this)),
      restore_(new QPushButton(QStringLiteral("Restore De&fault"), this)) {
  setWindowTitle(QStringLiteral("Text Cursor Options"));
  SetHelpTopic(kCaretOptionsHelpTopic);
  const auto s = [](int n) { return ScaleByUIFont(n); };
  insWidth_->setObjectName(QStringLiteral("InsCXCmbBx"));
  insColor_->setObjectName(QStringLiteral("InsColCmbBx"));
  ovrWidth_->setObjectName(QStringLiteral("OvrCXCmbBx"));
  ovrColor_->setObjectName(QStringLiteral("OvrColCmbBx"));
  indicator_->setObjectName(QStringLiteral("IndChkBx"));
  triangle_->setObjectName(QStringLiteral("Shape1Btn"));
  circle_->setObjectName(QStringLiteral("Shape2Btn"));
  indSize_->setObjectName(QStringLiteral("IndTrackBar"));
  indColor_->setObjectName(QStringLiteral("IndColCmbBx"));
  navigation_->setObjectName(QStringLiteral("NavXLChkBx"));
  preview_->setObjectName(QStringLiteral("PreviewBox"));
  restore_->setObjectName(QStringLiteral("RestoreBtn"));

  // Two caret groups side by side, each a thickness and a colour row.
  const auto caretGroup = [&](const QString& title, int left, const QString& thickness,
                              QComboBox* width, const QString& color, TColorPalComboBox* colorBox) {
    // The boxes were created on the form and move into the group here, so their places count from
    // the group's corner. The labels are their buddies, which makes the captions' shortcut keys
    // focus them.
    auto* group = new QGroupBox(title, this);
    group->setGeometry(s(8), s(8), s(200), s(84));
    group->move(left, s(8));
    auto* widthLabel = new QLabel(thickness, group);
    widthLabel->setBuddy(width);
    widthLabel->setGeometry(s(10), s(22), s(70), s(22));
    width->setParent(group);
    width->setGeometry(s(84), s(22), s(104), s(22));
    auto* colorLabel = new QLabel(color, group);
    colorLabel->setBuddy(colorBox);
    colorLabel->setGeometry(s(10), s(52), s(70), s(22));
    colorBox->setParent(group);
    colorBox->setGeometry(s(84), s(52), s(104), s(22));
  };
  caretGroup(QStringLiteral("Standard text cursor"), s(8), QStringLiteral("&Thickness:"), insWidth_,
             QStringLiteral("&Color:"), insColor_);
  caretGroup(QStringLiteral("'Overwrite' text cursor"), s(216), QStringLiteral("T&hickness:"),
             ovrWidth_, QStringLiteral("C&olor:"), ovrColor_);

  indicator_->setGeometry(s(12), s(102), s(200), s(20));
  auto* shapeLabel = new QLabel(QStringLiteral("Shape:"), this);
  shapeLabel->setGeometry(s(30), s(126), s(50), s(20));
  triangle_->setGeometry(s(84), s(126), s(80), s(20));
  circle_->setGeometry(s(168), s(126), s(80), s(20));
  auto* sizeLabel = new QLabel(QStringLiteral("&Size:"), this);
  sizeLabel->setBuddy(indSize_);
  sizeLabel->setGeometry(s(30), s(150), s(50), s(22));
  indSize_->setRange(kMinIndicatorSize, kMaxIndicatorSize);
  indSize_->setPageStep(1);
  indSize_->setTickPosition(QSlider::TicksBelow);
  indSize_->setGeometry(s(84), s(150), s(120), s(26));
  auto* indColorLabel = new QLabel(QStringLiteral("Colo&r:"), this);
  indColorLabel->setBuddy(indColor_);
  indColorLabel->setGeometry(s(224), s(150), s(50), s(22));
  indColor_->setGeometry(s(280), s(150), s(124), s(22));
  navigation_->setGeometry(s(12), s(184), s(400), s(20));
  preview_->setGeometry(s(8), s(212), s(408), s(90));

  const TDlgButtons& buttons = Buttons();
  const int bottom = s(312);
  restore_->setGeometry(s(8), bottom, s(110), buttons.buttonHeight);
  setFixedSize(s(424), bottom + buttons.buttonHeight + buttons.bottomMargin);

  // All the controls share one handler that rereads everything, so a new control needs only this
  // connection, a line in RecordFromControls and one in Refresh.
  const auto changed = [this] { RecordFromControls(); };
  connect(insWidth_, &QComboBox::currentIndexChanged, this, changed);
  connect(ovrWidth_, &QComboBox::currentIndexChanged, this, changed);
  for (TColorPalComboBox* box : {insColor_, ovrColor_, indColor_})
    box->onChange = [changed](TColorPalComboBox&) { changed(); };
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           indicator_, triangle_, circle_, navigation_})
    connect(button, &QAbstractButton::toggled, this, changed);
  connect(indSize_, &QSlider::valueChanged, this, changed);
  connect(restore_, &QPushButton::clicked, this, [this] {
    // The defaults go straight into the record; Refresh then carries them to the controls.
    record_ = TCaretRecord{};
    Refresh();
  });
  connect(&blink_, &QTimer::timeout, this, [this] { Blink(); });
  blink_.start(CaretBlinkInterval());
  // The signals are already connected, so this first filling relies on the refreshing_ guard as
  // well.
  Refresh();
}

void TCaretOptForm2::Blink() {
  blinkOn_ = !blinkOn_;
  preview_->update();
}

void TCaretOptForm2::RecordFromControls() {
  // Refresh sets the controls one by one, and each may signal at once. Without this check, after
  // Restore Default the first box to change would build a record from the others' old values and
  // undo the reset.
  if (refreshing_) return;
  TCaretRecord record;
  std::uint32_t flags = 0;
  if (indicator_->isChecked()) flags |= kCaretIndicator;
  if (navigation_->isChecked()) flags |= kCaretNavigationFlash;
  // The two shape buttons exclude each other, so reading the circle settles both. Shape, size and
  // colour are kept even with the indicator off, and are there again when it is turned back on.
  if (circle_->isChecked()) flags |= kCaretIndicatorCircle;
  record.flags = static_cast<std::uint8_t>(flags);
  record.insertWidth = insWidth_->currentIndex();
  record.insertColor = StoredCaretColor(insColor_->Value());
  record.overwriteWidth = ovrWidth_->currentIndex();
  record.overwriteColor = StoredCaretColor(ovrColor_->Value());
  record.indicatorSize = indSize_->value();
  record.indicatorColor = indColor_->Value();
  // Showing the record back also lets a colour box display what StoredCaretColor made of its
  // choice.
  record_ = record;
  Refresh();
}

void TCaretOptForm2::Refresh() {
  refreshing_ = true;
  insWidth_->setCurrentIndex(record_.insertWidth);
  ovrWidth_->setCurrentIndex(record_.overwriteWidth);
  SetSelectedColor(*insColor_, record_.insertColor);
  SetSelectedColor(*ovrColor_, record_.overwriteColor);
  SetSelectedColor(*indColor_, record_.indicatorColor);
  const bool indicatorOn = (record_.flags & kCaretIndicator) != 0;
  indicator_->setChecked(indicatorOn);
  // Qt refuses to uncheck the checked button of an exclusive pair. For a circle the first line may
  // therefore do nothing, and checking the circle in the next one releases the triangle.
  triangle_->setChecked((record_.flags & kCaretIndicatorCircle) == 0);
  circle_->setChecked((record_.flags & kCaretIndicatorCircle) != 0);
  for (QWidget* control : std::initializer_list<QWidget*>{triangle_, circle_, indSize_, indColor_})
    control->setEnabled(indicatorOn);
  indSize_->setValue(record_.indicatorSize);
  navigation_->setChecked((record_.flags & kCaretNavigationFlash) != 0);
  preview_->update();
  // The button is live only while there is something to restore.
  restore_->setEnabled(record_ != TCaretRecord{});
  refreshing_ = false;
}

bool ExecCaretOptionsDialog(TCaretRecord& record) {
  TCaretOptForm2 form(record, QApplication::activeWindow());
  if (form.exec() != kModalOK) return false;
  record = form.Record();
  return true;
}

bool EditLiveCaretOptions() {
  TEditOptions& editing = GetConfigMan().Options().editing;
  TCaretRecord record = ReadCaretRecord(editing);
  if (!ExecCaretOptionsDialog(record)) return false;
  // The settings and the caret options in force are separate, so both are written. The caret must
  // be redrawn after them, or it would still take the old shape.
  WriteCaretRecord(record, editing);
  ApplyCaretRecord(record, CaretOptions());
  // The preview drew into the shared caret picture: the active document
  // draws its caret anew in the new shape.
  if (TDoc* document = ActiveDocument()) SetCaret(*document, document->Caret, 0);
  return true;
}

}  // namespace qm
