/*
 * Lets the user pick the interface colour of the active colour mode and draws the red highlight
 * frame. Swatches, radio buttons and track bars all end in Changed, which stores the colour in the
 * mode at once and marks a rebuild as pending. The timer's Tick, or hiding the palette, then leads
 * to Apply, which rebuilds the toolbars and tells the owner. The mode is the one source of the
 * colour: Refresh sets the controls from it, with updating_ muting the signals this causes. The
 * combo box paints the same colour and opens the form that holds the palette.
 */
#include "dialogs/GuiColorPalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "core/ColorModes.h"
#include "platform/gui/QtCanvas.h"
#include "ui/commands/ViewCommands.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// Form units of the palette; the spacing and the swatch size make the seven
// swatches of a row exactly as wide as the track bars' bevel.
constexpr int kPaletteSize = 232;
constexpr int kSpacing = 8;
constexpr int kSwatch = 20;
constexpr int kBevelLeft = 80;
constexpr int kBevelWidth = 140;
constexpr int kPreviewSize = 56;

// Read anew on each use, so the palette, its boxes and the combo box cannot show different
// colours.
TColor GuiColor() { return CurrentColorMode().color; }

// The palette changes the active mode's colour directly; the caller restores
// the modes when its dialog is cancelled.
void SetGuiColor(TColor color) {
  TColorModeSettings& modes = ColorModeSettings();
  // A reference, so that the assignment changes the stored mode and not a copy. activeIndex must
  // be a valid index into modes.
  TColorMode& mode = modes.modes[static_cast<std::size_t>(modes.activeIndex)];
  mode.color = color;
  ActivateColorMode(mode);
}

// Component 0 is red and 1 is green; any other number is taken as blue.
std::uint32_t ComponentOf(TColor color, int component) {
  return component == 0 ? RedOf(color) : component == 1 ? GreenOf(color) : BlueOf(color);
}

// Replaces one component and keeps the other two: (80, 80, 80) with component 1 set to 40 gives
// (80, 40, 80).
TColor WithComponent(TColor color, int component, int value) {
  const auto v = static_cast<std::uint32_t>(value);
  return MakeRgb(component == 0 ? v : RedOf(color), component == 1 ? v : GreenOf(color),
                 component == 2 ? v : BlueOf(color));
}

QRect Units(int x, int y, int w, int h) {
  return {ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(w), ScaleByUIFont(h)};
}

// One-pixel frames nested inwards from the rectangle's edge.
void DrawFrames(QPainter& painter, QRect rect, const QColor& colour, int count) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::NoBrush);
  // Each frame takes two pixels off the width and the height, and the loop ends when nothing is
  // left: a 6 by 6 box with a count of 4 gets three frames, of size 6, 4 and 2.
  for (int i = 0; i < count && rect.width() > 0 && rect.height() > 0; ++i) {
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), colour);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), colour);
    rect.adjust(1, 1, -1, -1);
  }
}

// A light grey on dark colours and a darker one on light colours, so that the frame stands out
// from the fill.
QColor FrameGrey(TColor color) {
  return IsDarkColor(color) ? QColor(240, 240, 240) : QColor(160, 160, 160);
}

}  // namespace

const std::array<TColor, kGuiSwatchCount>& LightGuiSwatches() {
  // Every component lies within 160 to 255, the range Refresh gives the track bars for a light
  // colour, so the bars can show each swatch exactly.
  static const std::array<TColor, kGuiSwatchCount> swatches = {
      MakeRgb(255, 255, 255), MakeRgb(208, 208, 255), MakeRgb(208, 255, 208),
      MakeRgb(255, 255, 160), MakeRgb(255, 208, 208), MakeRgb(176, 255, 255),
      MakeRgb(192, 192, 192)};
  return swatches;
}

const std::array<TColor, kGuiSwatchCount>& DarkGuiSwatches() {
  // Every component lies within 32 to 80, the track bars' range for a dark colour. A swatch
  // outside it would be shown at the end of the bar.
  static const std::array<TColor, kGuiSwatchCount> swatches = {
      MakeRgb(80, 80, 80), MakeRgb(72, 48, 72), MakeRgb(48, 72, 48), MakeRgb(64, 32, 32),
      MakeRgb(32, 64, 32), MakeRgb(32, 32, 64), MakeRgb(32, 32, 32)};
  return swatches;
}

// One swatch (or, without a click, the preview box of the current colour).
class TColPaintBox : public QWidget {
 public:
  TColPaintBox(TGUIColorPal& palette, TColor color, bool preview)
      : QWidget(&palette), palette_(palette), color_(color), preview_(preview) {
    // paintEvent fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
    if (!preview) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const TColor gui = GuiColor();
    // The preview box follows the mode's colour and ignores color_, which is passed as 0 for it.
    const TColor shown = preview_ ? gui : color_;
    painter.fillRect(rect(), platform::ToQColor(AdjustColorForDarkMode(shown)));
    // The order sets the priority: the swatch of the current colour keeps its thick frame while
    // the mouse is over it. The comparison uses the stored colours, before the dark mode
    // adjustment.
    if (preview_) {
      DrawFrames(painter, rect(), FrameGrey(gui), 1);
    } else if (color_ == gui) {
      DrawFrames(painter, rect(), QColor(255, 0, 0), 4);
    } else if (hover_) {
      DrawFrames(painter, rect(), QColor(255, 0, 0), 1);
    } else {
      DrawFrames(painter, rect(), FrameGrey(color_), 1);
    }
  }
  void enterEvent(QEnterEvent*) override { SetHover(true); }
  void leaveEvent(QEvent*) override { SetHover(false); }
  void mousePressEvent(QMouseEvent* event) override {
    if (!preview_ && event->button() == Qt::LeftButton) palette_.ChooseSwatch(color_);
  }

 private:
  void SetHover(bool hover) {
    if (preview_ || hover_ == hover) return;
    hover_ = hover;
    update();
  }

  TGUIColorPal& palette_;
  TColor color_;
  bool preview_;
  bool hover_ = false;
};

TGUIColorPal::TGUIColorPal(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("GUIColorPal"));
  resize(ScaleByUIFont(kPaletteSize), ScaleByUIFont(kPaletteSize));
  // Made first, so that the controls created after it lie above it.
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setGeometry(rect());

  const int swatchTop = kSpacing;
  const int swatchBottom = kPaletteSize - kSpacing - kSwatch;
  light_ = new QRadioButton(QStringLiteral("Light"), this);
  light_->setObjectName(QStringLiteral("LightRadio"));
  light_->setGeometry(Units(kSpacing, swatchTop, 64, kSwatch));
  dark_ = new QRadioButton(QStringLiteral("Dark"), this);
  dark_->setObjectName(QStringLiteral("DarkRadio"));
  dark_->setGeometry(Units(kSpacing, swatchBottom, 64, kSwatch));
  // Switching toggles both buttons, and only the one that goes on counts. Refresh triggers this
  // too, but Changed returns at once while updating_ is set.
  connect(light_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) ChooseLight();
  });
  connect(dark_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) ChooseDark();
  });

  // In form units this gives 232 - 32 - 40 = 160, and a top of (232 - 160) / 2 = 36, which is one
  // spacing below the upper swatches that end at 28.
  const int bevelHeight = kPaletteSize - 4 * kSpacing - 2 * kSwatch;
  const int bevelTop = (kPaletteSize - bevelHeight) / 2;
  auto* bevel = new QFrame(this);
  bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  bevel->setGeometry(Units(kBevelLeft, bevelTop, kBevelWidth, bevelHeight));
  static const char* const kNames[] = {"R", "G", "B"};
  // 140 / 3 is 46 in whole units, so the three columns take 138 and leave 2 units free at the
  // right.
  const int column = kBevelWidth / 3;
  for (int i = 0; i < 3; ++i) {
    const int left = kBevelLeft + i * column;
    auto* label = new QLabel(QString::fromLatin1(kNames[i]), this);
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(Units(left, bevelTop + 4, column, 18));
    auto* track = new QSlider(Qt::Vertical, this);
    track->setObjectName(QStringLiteral("Track%1").arg(kNames[i]));
    track->setTickPosition(QSlider::TicksBothSides);
    track->setGeometry(Units(left + (column - 28) / 2, bevelTop + 24, 28, bevelHeight - 30));
    connect(track, &QSlider::valueChanged, this, [this, i](int value) { MoveTrack(i, value); });
    tracks_[static_cast<std::size_t>(i)] = track;
  }

  // Seven swatches of 20 units fill the 140 of the bevel, so the row starts at 80, flush with the
  // bevel's left edge.
  const int rowLeft = kBevelLeft + kBevelWidth - kGuiSwatchCount * kSwatch;
  for (int i = 0; i < kGuiSwatchCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    lightBoxes_[at] = new TColPaintBox(*this, LightGuiSwatches()[at], false);
    lightBoxes_[at]->setGeometry(Units(rowLeft + i * kSwatch, swatchTop, kSwatch, kSwatch));
    darkBoxes_[at] = new TColPaintBox(*this, DarkGuiSwatches()[at], false);
    darkBoxes_[at]->setGeometry(Units(rowLeft + i * kSwatch, swatchBottom, kSwatch, kSwatch));
  }
  preview_ = new TColPaintBox(*this, 0, true);
  preview_->setObjectName(QStringLiteral("PreviewBox"));
  // Centred in the space left of the bevel: 8 + (80 - 16 - 56) / 2 = 12 units from the left, with
  // 12 units free on the other side.
  preview_->setGeometry(Units(kSpacing + (kBevelLeft - 2 * kSpacing - kPreviewSize) / 2,
                              (kPaletteSize - kPreviewSize) / 2, kPreviewSize, kPreviewSize));

  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  // Comes last, as it sets every control made above.
  Refresh();
}

TGUIColorPal::~TGUIColorPal() = default;

// A change still waiting is applied when the palette's window goes, so that
// closing right after dragging a track bar keeps the colour.
void TGUIColorPal::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ApplyPendingNow();
}

std::int64_t TGUIColorPal::Now() const {
  // A clock set from outside is used as it is, so it should not return 0 for a track bar's move:
  // Tick would then apply the change without waiting.
  if (clock) return clock();
  static QElapsedTimer started = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
  }();
  // Never 0, which stands for "no track bar moved".
  return started.elapsed() + 1;
}

bool TGUIColorPal::DarkChosen() const { return dark_->isChecked(); }

void TGUIColorPal::Refresh() {
  // Setting the buttons and track bars below sends their signals, which would otherwise come back
  // through Changed as choices of the user.
  updating_ = true;
  const TColor gui = GuiColor();
  // Selects the group the colour belongs to; the colour is also remembered as the last one of that
  // group, to which "Light" or "Dark" returns.
  const bool dark = IsDarkColor(gui);
  (dark ? lastDark_ : lastLight_) = gui;
  (dark ? dark_ : light_)->setChecked(true);
  for (TColPaintBox* box : lightBoxes_) box->update();
  for (int i = 0; i < 3; ++i) {
    QSlider& track = Track(i);
    // The range must be set before the value, because a slider limits its value to the range: a
    // blue of 160 would become 80 while the dark range still applied.
    track.setRange(dark ? 32 : 160, dark ? 80 : 255);
    track.setTickInterval(dark ? 3 : 6);
    track.setValue(static_cast<int>(ComponentOf(gui, i)));
  }
  for (TColPaintBox* box : darkBoxes_) box->update();
  preview_->update();
  updating_ = false;
}

void TGUIColorPal::ChooseLight() { Changed(lastLight_, false); }
void TGUIColorPal::ChooseDark() { Changed(lastDark_, false); }
void TGUIColorPal::ChooseSwatch(TColor color) { Changed(color, false); }

void TGUIColorPal::MoveTrack(int component, int value) {
  Changed(WithComponent(GuiColor(), component, value), true);
}

void TGUIColorPal::Changed(TColor color, bool fromTrack) {
  if (updating_) return;
  // A swatch or radio button stores 0, which also ends the wait of an earlier track bar move, so
  // the next tick applies the change.
  trackChangeMs_ = fromTrack ? Now() : 0;
  if (color == GuiColor()) {
    // A radio button checked by hand still shows the colour's own group.
    Refresh();
    return;
  }
  // The colour must be stored before Refresh, which reads it back from the mode.
  SetGuiColor(color);
  Refresh();
  pending_ = true;
  // A running timer is left alone: the rest time is measured from trackChangeMs_, not from the
  // timer's start.
  if (!timer_.isActive()) timer_.start();
}

bool TGUIColorPal::Tick() {
  if (!pending_) {
    timer_.stop();
    return false;
  }
  // Each further move renews trackChangeMs_ and so puts off the rebuild. After a move at 1000 ms,
  // a tick at 1200 still waits and one at 1201 applies.
  if (trackChangeMs_ != 0 && Now() - trackChangeMs_ <= kGuiTrackRestMs) return false;
  Apply();
  return true;
}

void TGUIColorPal::ApplyPendingNow() {
  if (pending_) Apply();
}

void TGUIColorPal::Apply() {
  // Cleared before the rebuild and the callback, so that a call of ApplyPendingNow from within
  // them does not apply the change twice.
  pending_ = false;
  timer_.stop();
  RebuildToolbars();
  if (onChange) onChange();
  if (QWidget* owner = parentWidget()) {
    // The palette can have another kind of parent; only the drop-down form is repainted here.
    if (auto* form = dynamic_cast<TGUIColorPalForm*>(owner)) form->update();
  }
}

// ---- The drop-down window ----

TGUIColorPalForm::TGUIColorPalForm(TGUIColorPalComboBox& combo)
    : QWidget(&combo, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      combo_(combo),
      palette_(new TGUIColorPal(this)) {
  setObjectName(QStringLiteral("GUIColorPalForm"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::NoDropShadowWindowHint, false);
  // The palette has set its own size in its constructor, and the form takes that over.
  resize(palette_->size());
  palette_->onChange = [this] { combo_.update(); };
}

void TGUIColorPalForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TGUIColorPalForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The combo box draws its focus frame while the form is visible, so it has to be repainted when
  // the form goes. The palette is hidden along with the form and applies a pending change then.
  combo_.update();
}

// ---- The combo box ----

TGUIColorPalComboBox::TGUIColorPalComboBox(QWidget* parent)
    : QComboBox(parent), form_(new TGUIColorPalForm(*this)) {
  setObjectName(QStringLiteral("GUIColorPalComboBox"));
}

// The form is a child, so Qt frees it with the box; a pending colour is
// applied by the palette's own destructor.
TGUIColorPalComboBox::~TGUIColorPalComboBox() = default;

// Replaces the list of the base class, whose showPopup is not called, by the palette form.
void TGUIColorPalComboBox::showPopup() {
  // The mode may have been changed elsewhere while the form was closed.
  form_->Palette().Refresh();
  const QPoint below = mapToGlobal(QPoint(0, height()));
  QRect place(below, form_->size());
  const QScreen* shown = screen();
  // If the form would pass the lower edge of the usable screen area, its bottom is moved to the
  // pixel just above the box.
  if (shown && place.bottom() > shown->availableGeometry().bottom())
    place.moveBottom(mapToGlobal(QPoint(0, 0)).y() - 1);
  form_->move(place.topLeft());
  form_->show();
  form_->raise();
  update();
}

void TGUIColorPalComboBox::hidePopup() {
  form_->hide();
  QComboBox::hidePopup();
}

void TGUIColorPalComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                             QStyle::SC_ComboBoxEditField, this);
  painter.fillRect(edit, palette().base());
  const QRect sample = edit.adjusted(2, 2, -2, -2);
  painter.fillRect(sample, platform::ToQColor(AdjustColorForDarkMode(GuiColor())));
  painter.setPen(palette().color(QPalette::Dark));
  // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
  // hence the -1.
  painter.drawRect(sample.adjusted(0, 0, -1, -1));
  if (hasFocus() || form_->isVisible()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = edit;
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

// ---- The highlight frame ----

std::uint8_t& ControlHighlightFlags() {
  // Holds a combination of TControlHighlight bits shared by all callers, who set it through the
  // reference; 1 and 8 together make 9, and 0 means no frame.
  static std::uint8_t flags = 0;
  return flags;
}

void DrawControlHighlight(const QWidget& control, const QWidget& container, QPainter& painter) {
  // Going through global coordinates gives the right offset even when the control is not a direct
  // child of the container.
  const QPoint offset = control.mapToGlobal(QPoint(0, 0)) - container.mapToGlobal(QPoint(0, 0));
  DrawFrames(painter, QRect(offset, control.size()), QColor(255, 0, 0), 2);
}

}  // namespace qm
