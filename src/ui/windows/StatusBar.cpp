// The main window's status bar.
#include "ui/windows/StatusBar.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QToolTip>

#include <algorithm>
#include <chrono>

#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "language/DocumentSpelling.h"
#include "program/DocDispatcher.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/PopupListHook.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/MenuBuilder.h"

namespace qm {
namespace {

// The progress display's start and end, for the checks of the real program.
Q_LOGGING_CATEGORY(lcStatusProgress, "quilmere.window", QtInfoMsg)

// The notification indicator's blinking: one step shows or hides it.
constexpr int kBlinkStepMs = 500;

constexpr int kPanelMargin = 4;
constexpr int kPanelGap = 4;
constexpr int kSliderTolerance = 3;
// Used for both painting and hit testing, so the thumb is 7 pixels wide in each.
constexpr int kThumbHalfWidth = 3;
// The timer only polls; zoomRepeat_ decides at each tick whether a zoom step is due.
constexpr int kRepeatTimerMs = 10;


TCommandValue NumberValue(std::int32_t number) {
  TCommandValue value;
  value.number = number;
  return value;
}

// Bit n of a mask stands for panel n.
bool Has(std::uint32_t mask, int panel) { return (mask >> panel & 1) != 0; }

QColor Darkened(QColor color) {
  return QColor(color.red() * 9 / 10, color.green() * 9 / 10, color.blue() * 9 / 10);
}

// A right click's menu by its definition name, built once per click.
void PopupStatusMenu(const char* name, QPoint global) {
  // The menu lives only for this call, so its address must not be kept beyond it.
  QMenu menu;
  BuildMenu(menu, name);
  HookBuiltMenu(menu, false);
  QMenu* menus[] = {&menu};
  PopupCommandMenu(global, menus);
}

}  // namespace

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("statusBar");
  setSizeGripEnabled(false);
  // Without tracking, Qt sends moves only while a button is held, and the hot panel would not
  // follow the mouse.
  setMouseTracking(true);
  setMinimumHeight(fontMetrics().height() + 2 * kPanelMargin);
  repeatTimer_.setInterval(kRepeatTimerMs);
  QObject::connect(&repeatTimer_, &QTimer::timeout, this, [this] { TickZoomRepeat(); });
  blinkTimer_.setInterval(kBlinkStepMs);
  QObject::connect(&blinkTimer_, &QTimer::timeout, this, [this] {
    // The off state is worked out before the count drops, and the last tick forces it to false, so
    // blinking ends with the indicator visible. Four steps give off, on, off, on; three give off,
    // on, on.
    blinkOff_ = !blinkOff_ && blinkSteps_ > 1;
    if (--blinkSteps_ <= 0) blinkTimer_.stop();
    Invalidate();
  });
  for (int panel = 0; panel < kStatusPanelCount; ++panel)
    widths_[panel] = DialogUnits(StatusPanelDefaultWidth(panel));
}

// The steady clock does not jump when the system time is set, so the repeat and double-click
// intervals measured from it hold. A clock set in clock_ takes its place.
std::int64_t TStatusBar::Now() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A unit is a quarter of the average character width: 15 units at 8 pixels a character are 30
// pixels. The floor of 1 keeps DialogUnits(15) at 3 or more, and HintAt divides by it.
int TStatusBar::DialogUnits(int units) const {
  return units * std::max(1, fontMetrics().averageCharWidth()) / 4;
}

// Counts requests, not paints: Qt merges several update() calls into one paint event.
void TStatusBar::Invalidate() {
  ++repaints_;
  update();
}

// ---- Panels ----

void TStatusBar::SetState(const TState& state) {
  state_ = state;
  // A new view type has texts of another length: panels 0 and 1 fit them anew.
  if (state.viewMode != lastViewMode_) {
    lastViewMode_ = state.viewMode;
    widths_[kPanelPage] = widths_[kPanelLine] = 0;
  }
  // The new texts are measured before Relayout, which needs the final widths to place panels and
  // to choose the ones to hide.
  const auto texts = StatusPanelTexts(state.facts);
  const QFontMetrics metrics = fontMetrics();
  bool changed = texts != texts_;
  for (int panel = kStatusPanelCount - 1; panel >= 0; --panel) {
    // A disabled panel is not measured. Its width catches up at the first SetState that has it
    // enabled.
    if (!Has(state.enabled, panel)) continue;
    const int wanted = metrics.horizontalAdvance(QString::fromStdString(texts[panel])) +
                       2 * kPanelMargin;
    // Apart from the reset above, widths only grow, so a text that gets shorter does not make its
    // neighbours jump. A text 40 pixels long wants 48 with its margins.
    if (!texts[panel].empty() && wanted > widths_[panel]) {
      widths_[panel] = wanted;
      changed = true;
    }
  }
  texts_ = texts;
  Relayout();
  if (changed) Invalidate();
}

void TStatusBar::ClearTexts() {
  // Nothing to clear means no repaint. Otherwise the widths and state_ stay, and the next SetState
  // sees its texts differ from the empty ones and paints again.
  if (std::all_of(texts_.begin(), texts_.end(), [](const std::string& t) { return t.empty(); }))
    return;
  texts_ = {};
  Invalidate();
}

void TStatusBar::Relayout() {
  std::array<int, kStatusPanelCount> withGaps = widths_;
  // The gap belongs to the space a panel takes, not to its rectangle: it counts for hiding and
  // placing, while PanelRect returns the bare width. Panels after kPanelDraft stand without a gap.
  for (int panel = 0; panel <= kPanelDraft; ++panel) withGaps[panel] += kPanelGap;
  const std::uint32_t hidden =
      HiddenStatusPanels(withGaps, state_.enabled, state_.notApplicable, width());
  // Panels 0 to 13 from the left, 14 to 20 against the right edge.
  int x = 0;
  for (int panel = 0; panel <= kPanelWritingTarget; ++panel) {
    // Hidden and disabled panels get a left edge too but take no space; PanelRect keeps that edge
    // from being used.
    lefts_[panel] = x;
    if (Has(state_.enabled, panel) && !Has(hidden, panel)) x += withGaps[panel];
  }
  int right = width();
  // Walked from the last panel backwards, taking the width off before storing the edge: in a bar
  // 800 wide, a last panel of 24 starts at 776.
  for (int panel = kStatusPanelCount - 1; panel > kPanelWritingTarget; --panel) {
    if (Has(state_.enabled, panel) && !Has(hidden, panel)) right -= withGaps[panel];
    lefts_[panel] = right;
  }
  // Only a change of the hidden set asks for a repaint here; SetState asks for one itself when
  // texts or widths change.
  if (hidden != hidden_) {
    hidden_ = hidden;
    Invalidate();
  }
}

// An empty rectangle stands for a panel that is not on show, so painting skips it and no point
// hits it. This is the one test of visibility that the painting and mouse code rely on.
QRect TStatusBar::PanelRect(int panel) const {
  if (panel < 0 || panel >= kStatusPanelCount || !Has(state_.enabled, panel) || Has(hidden_, panel))
    return {};
  return QRect(lefts_[panel], 0, widths_[panel], height());
}

int TStatusBar::PanelAt(QPoint at) const {
  for (int panel = 0; panel < kStatusPanelCount; ++panel) {
    if (!PanelRect(panel).contains(at)) continue;
    // Without a document only the colour mode and notification panels answer the mouse; the others
    // act as empty space.
    if (!state_.facts.hasDocument && panel != kPanelColorMode && panel != kPanelNotifications)
      return kNoPanel;
    return panel;
  }
  return kNoPanel;
}

// A square button as wide as the bar is high is cut off at each end: a slider 150 wide in a bar 24
// high leaves a track of 102.
QRect TStatusBar::ZoomTrack() const {
  const QRect slider = PanelRect(kPanelZoomSlider);
  if (slider.isEmpty()) return {};
  const int button = slider.height();
  return slider.adjusted(button, 0, -button, 0);
}

// The buttons are tested first, then the thumb, which lies over the track; the track is what
// remains. The thumb's place uses the same formula as PaintPanels, so what is seen is what is hit.
TZoomPart TStatusBar::ZoomPartAt(QPoint at) const {
  const QRect slider = PanelRect(kPanelZoomSlider);
  if (!slider.contains(at)) return kZoomNone;
  const QRect track = ZoomTrack();
  if (at.x() < track.left()) return kZoomOutButton;
  if (at.x() > track.right()) return kZoomInButton;
  const int thumb = track.left() + SliderXOfZoom(state_.facts.zoom, track.width());
  if (std::abs(at.x() - thumb) <= kThumbHalfWidth) return kZoomThumb;
  return kZoomTrack;
}

std::string TStatusBar::HintAt(QPoint at) const {
  const int panel = PanelAt(at);
  if (panel == kNoPanel) return {};
  // A copy, because the facts that depend on the mouse hold for this one point only.
  THintFacts facts = state_.hints;
  facts.zoomPart = ZoomPartAt(at);
  const QRect track = ZoomTrack();
  facts.zoomAtMouse = ZoomAtSliderX(at.x() - track.left(), track.width(), kSliderTolerance);
  if (panel == kPanelIcons) {
    const std::vector<int> icons = ShownIcons();
    // Slots are counted from the panel's left edge in the spacing PaintIcons uses. At 30 pixels a
    // slot, a point 47 pixels in falls in slot 1. The point lies inside the panel, so the
    // difference is not negative.
    const auto slot = static_cast<std::size_t>((at.x() - PanelRect(panel).left()) / DialogUnits(15));
    facts.iconUnderMouse = slot < icons.size() ? icons[slot] : -1;
  }
  return StatusPanelHint(panel, facts);
}

// ---- Progress ----

void TStatusBar::SetProgressState(int mode, const std::string& caption) {
  // Mode 0 shows the panels, 1 the block display with its caption, 2 the caption alone. Setting
  // what is already shown costs no repaint.
  if (mode == progressMode_ && caption == caption_) return;
  progressMode_ = mode;
  caption_ = caption;
  Invalidate();
}

void TStatusBar::SetProgressRange(std::int64_t minimum, std::int64_t maximum) {
  minimum_ = minimum;
  // A maximum below the minimum is raised to it, since std::clamp needs its bounds in order: 5 to
  // 3 becomes 5 to 5.
  maximum_ = std::max(minimum, maximum);
  position_ = std::clamp(position_, minimum_, maximum_);
}

void TStatusBar::SetProgressPosition(std::int64_t position) {
  // Only a change in the number of filled blocks paints, so a long job can report many small steps
  // cheaply.
  const int before = FilledBlocks();
  position_ = std::clamp(position, minimum_, maximum_);
  // Painted at once: the work that steps the display holds the event loop.
  if (FilledBlocks() != before) {
    ++repaints_;
    repaint();
  }
}

void TStatusBar::ShowProgress(std::int64_t maximum, const std::string& caption) {
  // On an invisible bar nothing starts and progressShown_ is left as it was.
  if (!isVisible()) return;
  SetProgressRange(0, maximum);
  position_ = 0;
  SetProgressState(1, caption);
  // Painted directly, as in SetProgressPosition: the work that follows may not return to the event
  // loop for some time.
  ++repaints_;
  repaint();
  progressShown_ = true;
  qCDebug(lcStatusProgress).noquote()
      << "progress shown:" << QString::fromStdString(caption) << "up to" << maximum;
}

void TStatusBar::HideProgress(bool complete) {
  if (!isVisible()) return;
  // Logged before the position is moved to the end, so the message tells how far the work really
  // came.
  qCDebug(lcStatusProgress).noquote()
      << "progress hidden at" << position_ << "of" << maximum_ << (complete ? "complete" : "stopped");
  // Has to come before the mode goes back to 0: it paints at once, so the full row of blocks is
  // seen before the panels return.
  if (complete) SetProgressPosition(maximum_);
  SetProgressState(0, {});
  Invalidate();
  progressShown_ = false;
}

void TStatusBar::SuspendProgress() {
  if (!progressShown_) return;
  // Copied before HideProgress clears the caption. The minimum is not kept, as ResumeProgress
  // starts the range at 0, like ShowProgress.
  suspended_ = {position_, maximum_, caption_, true};
  HideProgress(false);
}

void TStatusBar::ResumeProgress() {
  if (!suspended_.active) return;
  // Cleared first, so that a second resume without another suspend does nothing.
  suspended_.active = false;
  SetProgressRange(0, suspended_.maximum);
  // Set after the range, whose clamping works on the position left from before.
  position_ = suspended_.position;
  SetProgressState(1, suspended_.caption);
  progressShown_ = true;
}

void TStatusBar::SaveProgressState() {
  // Pairs of save and restore may nest: only the outermost save records and only its restore puts
  // back. After two saves, the first restore just lowers the depth. Mode and caption are kept, not
  // range or position.
  if (saveDepth_++ == 0) {
    savedMode_ = progressMode_;
    savedCaption_ = caption_;
  }
}

void TStatusBar::RestoreProgressState() {
  // A restore without a save is ignored; otherwise the depth would go negative and the next save
  // would record nothing.
  if (saveDepth_ == 0) return;
  if (--saveDepth_ == 0) SetProgressState(savedMode_, savedCaption_);
}

// ---- Painting ----

void TStatusBar::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Darkened(palette().color(QPalette::Window)));
  // Any progress mode takes the whole bar; the panels are not drawn beneath it.
  if (progressMode_ != 0) {
    PaintProgress(painter);
    return;
  }
  PaintPanels(painter);
}

void TStatusBar::PaintProgress(QPainter& painter) {
  int x = kPanelMargin;
  const int blockHeight = height() - 2 * kPanelMargin;
  if (progressMode_ == 1) {
    // In a bar 24 high the inside is 16 and a block 10 wide. The box is then 20 * 11 + 3 = 223
    // wide, and the twentieth block ends just short of the right border.
    const int block = std::max(4, blockHeight * 2 / 3);
    const QRect box(x, kPanelMargin, 20 * (block + 1) + 3, blockHeight);
    painter.setPen(palette().color(QPalette::Mid));
    // drawRect with a pen reaches one pixel beyond the rectangle's width and height, hence the
    // smaller one.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const int filled = FilledBlocks();
    for (int i = 0; i < filled; ++i)
      painter.fillRect(box.left() + 2 + i * (block + 1), box.top() + 2, block, box.height() - 4,
                       palette().color(QPalette::Highlight));
    x = box.right() + 2 * kPanelMargin;
  }
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(caption_));
}

void TStatusBar::PaintPanels(QPainter& painter) {
  const QColor text = palette().color(QPalette::WindowText);
  const QColor highlight = palette().color(QPalette::Highlight);
  const QColor line = palette().color(QPalette::Mid);
  for (int panel = 0; panel < kStatusPanelCount; ++panel) {
    const QRect r = PanelRect(panel);
    if (r.isEmpty()) continue;
    // The pressed colour shows only while the mouse is over the panel, so dragging off it shows
    // that letting go will do nothing. The slider is left out because its thumb lights up instead.
    if (panel == hotPanel_ && StatusPanelClickable(panel, state_.saveEnabled) &&
        panel != kPanelZoomSlider)
      painter.fillRect(r, palette().color(panel == pressedPanel_ ? QPalette::Mid : QPalette::Light));
    if (panel == kPanelIcons || panel == kPanelSpelling || panel == kPanelColorMode ||
        panel == kPanelNotifications) {
      PaintIcons(painter, panel, r);
      continue;
    }
    if (panel >= kPanelDraft && panel <= kPanelPrintLayout) {
      // The view mode each button stands for, in panel order: the first lights in mode 1, the
      // second in mode 2 and the print layout button in mode 0.
      static constexpr std::array<std::uint8_t, 3> kModes = {1, 2, 0};
      const QRect page(r.center().x() - 5, r.top() + kPanelMargin, 10, r.height() - 2 * kPanelMargin);
      if (state_.facts.hasDocument && state_.viewMode == kModes[panel - kPanelDraft])
        painter.fillRect(r.adjusted(1, 1, -1, -1), palette().color(QPalette::Midlight));
      painter.setPen(text);
      painter.drawRect(page);
      // The lines divide the page evenly: three on a page 16 high stand at 4, 8 and 12.
      const int lines = panel == kPanelPrintLayout ? 3 : 4;
      for (int i = 1; i <= lines; ++i)
        painter.drawLine(page.left() + 2, page.top() + i * page.height() / (lines + 1),
                         page.right() - 2, page.top() + i * page.height() / (lines + 1));
      continue;
    }
    if (panel == kPanelZoomSlider) {
      const QRect track = ZoomTrack();
      const int mid = r.center().y();
      painter.setPen(text);
      painter.drawText(QRect(r.left(), r.top(), r.height(), r.height()), Qt::AlignCenter, "-");
      painter.drawText(QRect(track.right() + 1, r.top(), r.height(), r.height()), Qt::AlignCenter,
                       "+");
      painter.setPen(line);
      painter.drawLine(track.left(), mid, track.right(), mid);
      painter.drawLine(track.center().x(), mid - 3, track.center().x(), mid + 3);
      const int thumb = track.left() + SliderXOfZoom(state_.facts.zoom, track.width());
      painter.fillRect(thumb - kThumbHalfWidth, mid - 5, 2 * kThumbHalfWidth + 1, 11,
                       hotZoomPart_ == kZoomThumb ? highlight : text);
      continue;
    }
    if (panel == kPanelWritingTarget && state_.facts.targetAmount > 0) {
      // The check for a positive amount guards the division, and the clamp stops the bar at the
      // panel's edge when the target is passed. 300 of 400 fills 60 pixels of a panel 80 wide. It
      // is filled before the text, which stays readable on top.
      const double fraction = std::clamp(
          static_cast<double>(state_.facts.targetProgress) / state_.facts.targetAmount, 0.0, 1.0);
      painter.fillRect(QRect(r.left(), r.top() + 2, static_cast<int>(r.width() * fraction),
                             r.height() - 4),
                       QColor(0x90, 0xD0, 0x90));
    }
    const bool marked = panel == kPanelModified ||
                        (panel == kPanelOverwrite && state_.facts.overwrite);
    const bool countsSelection = panel >= kPanelCharsNoSpaces && panel <= kPanelWords &&
                                 state_.hints.hasSelection;
    // The highlight wins over the paler colour the count panels take while there is a selection.
    painter.setPen(marked ? highlight : countsSelection ? line : text);
    painter.drawText(r.adjusted(kPanelMargin, 0, -kPanelMargin, 0),
                     Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(texts_[panel]));
  }
}

// The order here is the order on the bar, shared by PaintIcons and HintAt. An icon added here
// needs its own picture too, as PaintIcons draws every number but 0 as the padlock.
std::vector<int> TStatusBar::ShownIcons() const {
  std::vector<int> icons;
  if (state_.safeCopy) icons.push_back(0);
  if (state_.encrypted) icons.push_back(2);
  return icons;
}

// Small drawn pictures: the icons stand 15 dialog units apart.
void TStatusBar::PaintIcons(QPainter& painter, int panel, QRect r) {
  const QColor text = palette().color(QPalette::WindowText);
  const int side = std::max(8, r.height() - 2 * kPanelMargin - 2);
  const auto box = [&](int left) { return QRect(left, r.center().y() - side / 2, side, side); };
  // Font, pen, brush and smoothing are changed below; without the restore at the end they would
  // carry over to the panels painted next.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (panel == kPanelIcons) {
    int left = r.left() + kPanelMargin;
    for (const int icon : ShownIcons()) {
      const QRect b = box(left);
      painter.setPen(text);
      if (icon == 0) {  // a sheet with a folded corner
        painter.drawRect(b.adjusted(1, 0, -2, -1));
        painter.drawLine(b.left() + 3, b.center().y(), b.right() - 4, b.center().y());
      } else {  // a padlock
        // Qt counts arc angles in sixteenths of a degree, so this is the upper half circle, the
        // shackle. The filled rectangle below it is the body.
        painter.drawArc(b.adjusted(3, 0, -3, -b.height() / 2), 0, 180 * 16);
        painter.fillRect(b.adjusted(1, b.height() / 3, -1, 0), text);
      }
      left += DialogUnits(15);
    }
  } else if (panel == kPanelSpelling && state_.facts.hasDocument && !state_.hints.printPreview) {
    const QRect b = box(r.center().x() - side / 2);
    QFont small = font();
    small.setPixelSize(std::max(6, side / 2));
    painter.setFont(small);
    // With checking as you type off, the letters are pale and struck through, whatever the scan
    // found. Otherwise the scan's state picks the mark: red wave, question mark, green tick or a
    // plain line. Any other state shows the letters alone.
    const bool on = state_.hints.spellcheckAsYouType;
    painter.setPen(on ? text : palette().color(QPalette::Mid));
    painter.drawText(b.adjusted(0, 0, 0, -side / 3), Qt::AlignCenter, "ABC");
    const int y = b.bottom() - side / 6;
    if (!on) {
      painter.drawLine(b.topLeft(), b.bottomRight());
    } else if (state_.hints.spellingState == kScanFoundMisspellings) {
      painter.setPen(QPen(QColor(0xD0, 0x20, 0x20), 1.5));
      // Each turn draws one tooth of the wave, 4 pixels wide: up 2, then down 2.
      for (int x = b.left(); x < b.right(); x += 4) {
        painter.drawLine(x, y, x + 2, y - 2);
        painter.drawLine(x + 2, y - 2, x + 4, y);
      }
    } else if (state_.hints.spellingState == kScanFoundOtherLanguages) {
      painter.drawText(b.adjusted(0, side / 2, 0, 0), Qt::AlignCenter, "?");
    } else if (state_.hints.spellingState == kScanFoundNothing) {
      painter.setPen(QPen(QColor(0x20, 0x90, 0x20), 1.5));
      painter.drawLine(b.left() + side / 4, y - 2, b.center().x(), y + 1);
      painter.drawLine(b.center().x(), y + 1, b.right() - side / 4, y - 5);
    } else if (state_.hints.spellingState == kScanning) {
      painter.drawLine(b.left() + 2, y, b.right() - 2, y);
    }
  } else if (panel == kPanelNotifications && !blinkOff_) {
    // A speech balloon, filled while a notification is new.
    const QRect b = box(r.center().x() - side / 2);
    // The lower quarter of the square is left for the balloon's tail. In the off step of the
    // blinking no branch applies, and the panel stays blank.
    const QRect balloon = b.adjusted(1, 1, -1, -side / 4);
    painter.setPen(text);
    painter.setBrush(state_.notificationsUnseen ? QBrush(QColor(0xE0, 0x60, 0x10)) : Qt::NoBrush);
    painter.drawRoundedRect(balloon, side / 5.0, side / 5.0);
    painter.drawLine(balloon.left() + side / 4, balloon.bottom(), balloon.left() + side / 5,
                     b.bottom());
    painter.drawLine(balloon.left() + side / 5, b.bottom(), balloon.left() + side / 2,
                     balloon.bottom());
  } else if (panel == kPanelColorMode) {
    const QRect b = box(r.center().x() - side / 2);
    painter.setPen(text);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(b.adjusted(1, 1, -1, -1));
    painter.setBrush(text);
    // From the top, 180 degrees counter-clockwise: the left half is filled.
    painter.drawPie(b.adjusted(1, 1, -1, -1), 90 * 16, 180 * 16);
  }
  painter.restore();
}

// ---- The mouse ----

void TStatusBar::enterEvent(QEnterEvent* event) {
  mouseInside_ = true;
  Invalidate();
  QStatusBar::enterEvent(event);
}

void TStatusBar::leaveEvent(QEvent* event) {
  mouseInside_ = false;
  // No further move arrives once the mouse is outside, so without this the last panel would stay
  // lit.
  hotPanel_ = kNoPanel;
  hotZoomPart_ = kZoomNone;
  Invalidate();
  QStatusBar::leaveEvent(event);
}

bool TStatusBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const std::string hint = HintAt(help->pos());
    // Hides a tip that may still be showing for the panel the mouse came from.
    if (hint.empty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), QString::fromStdString(hint), this);
    }
    return true;
  }
  // The width decides which panels are hidden and where the right-hand group stands, so the places
  // are renewed with every resize.
  if (event->type() == QEvent::Resize) Relayout();
  return QStatusBar::event(event);
}

void TStatusBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int panel = PanelAt(at);
  const TZoomPart part = ZoomPartAt(at);
  // A move within the same part repaints nothing.
  if (panel != hotPanel_ || part != hotZoomPart_) {
    hotPanel_ = panel;
    hotZoomPart_ = part;
    Invalidate();
  }
  // A dragged thumb zooms as it goes.
  if (zoomRepeat_.Pressed() == kZoomThumb) {
    const QRect track = ZoomTrack();
    const std::int32_t zoom = ZoomAtSliderX(at.x() - track.left(), track.width(), kSliderTolerance);
    // Moves that give the same zoom send no command. The new zoom is stored before the command
    // runs, so the thumb follows the mouse without waiting for the next SetState, and a state set
    // during the command is not overwritten.
    if (zoom != state_.facts.zoom) {
      state_.facts.zoom = zoom;
      ExecuteValueCommand(kCmdStatusZoomValue, NumberValue(zoom));
      Invalidate();
    }
  }
}

void TStatusBar::mousePressEvent(QMouseEvent* event) {
  if (StringListPopupFlags().statusBarIgnoresClicks) return;
  const QPoint at = event->position().toPoint();
  const int panel = PanelAt(at);
  if (event->button() == Qt::RightButton) {
    // Acts on the press and with no panel under the mouse too, which gives the general menu.
    // pressedPanel_ is untouched, so the release runs nothing.
    ShowPanelMenu(panel, event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton || panel == kNoPanel) return;
  if (panel == kPanelZoomSlider) {
    const TZoomPart part = ZoomPartAt(at);
    // A press on the bare track is passed on as no part: it neither repeats nor drags, and the
    // release does the jump. The thumb is passed on so that mouseMoveEvent can recognise a drag.
    zoomRepeat_.Press(part == kZoomTrack ? kZoomNone : part, Now());
    pressedPanel_ = panel;
    if (part == kZoomInButton || part == kZoomOutButton) repeatTimer_.start();
    Invalidate();
    return;
  }
  // The writing target and notification panels act through services handed in from outside. Until
  // one is present its panel takes no press.
  const bool clickable =
      StatusPanelClickable(panel, state_.saveEnabled) &&
      !(panel == kPanelWritingTarget && !services_.writingTarget.Present()) &&
      !(panel == kPanelNotifications && !services_.notifications.Present());
  if (!clickable) return;
  pressedPanel_ = panel;
  Invalidate();
}

// The indicator shows at once and the first tick hides it. Zero steps stops blinking under way and
// leaves the indicator visible.
void TStatusBar::BlinkNotifications(int steps) {
  blinkSteps_ = steps;
  blinkOff_ = false;
  if (steps > 0) {
    blinkTimer_.start();
  } else {
    blinkTimer_.stop();
  }
  Invalidate();
}

void TStatusBar::TickZoomRepeat() {
  // Empty until a step is due. The current zoom goes in each time, so successive steps build on
  // each other.
  if (const auto zoom = zoomRepeat_.Tick(Now(), state_.facts.zoom)) {
    state_.facts.zoom = *zoom;
    ExecuteValueCommand(kCmdStatusZoomValue, NumberValue(*zoom));
    Invalidate();
  }
}

void TStatusBar::mouseReleaseEvent(QMouseEvent* event) {
  if (StringListPopupFlags().statusBarIgnoresClicks) {
    pressedPanel_ = kNoPanel;
    return;
  }
  const QPoint at = event->position().toPoint();
  // The press is taken out of the members and ended before any command runs, since a command may
  // open a menu or dialog with its own event loop. Part and repeat mark are read before Release
  // ends the press.
  const int pressed = std::exchange(pressedPanel_, kNoPanel);
  const TZoomPart part = zoomRepeat_.Pressed();
  const bool repeated = zoomRepeat_.Repeated();
  zoomRepeat_.Release();
  repeatTimer_.stop();
  Invalidate();
  // A click counts only if it ends on the panel where it began; sliding off before letting go
  // cancels it.
  if (pressed == kNoPanel || PanelAt(at) != pressed || event->button() != Qt::LeftButton) return;
  if (pressed == kPanelZoomSlider) {
    // A button held long enough has already zoomed through the timer, and the release must not add
    // a step.
    if (repeated) return;
    const TZoomPart now = ZoomPartAt(at);
    // Pressing one button and letting go over the other does nothing.
    if ((now == kZoomInButton || now == kZoomOutButton) && now == part) {
      ExecuteValueCommand(kCmdStatusZoomValue,
                          NumberValue(ZoomStep(now, state_.facts.zoom)));
    } else if (now == kZoomTrack) {
      const QRect track = ZoomTrack();
      ExecuteValueCommand(kCmdStatusZoomValue,
                          NumberValue(ZoomAtSliderX(at.x() - track.left(), track.width(),
                                                    kSliderTolerance)));
    } else if (now == kZoomThumb) {
      // A double click is told by the time between two releases on the thumb. Each release stores
      // its time, so a quick third click counts as a double click again.
      const std::int64_t time = Now();
      if (time - lastThumbClickMs_ <= QApplication::styleHints()->mouseDoubleClickInterval())
        ExecuteCommand(kCmdStatusZoomDialog);
      lastThumbClickMs_ = time;
    }
    return;
  }
  RunPanel(pressed, at, event->modifiers());
}

void TStatusBar::RunPanel(int panel, QPoint at, Qt::KeyboardModifiers modifiers) {
  switch (panel) {
    case kPanelSpelling:
      // With checking off there is nothing to run, so a left click opens the same menu as a right
      // click.
      if (!state_.hints.spellcheckAsYouType) {
        ShowPanelMenu(panel, mapToGlobal(at));
      } else if (!state_.hints.printPreview) {
        services_.runSpellcheck.Call();
      }
      return;
    case kPanelWritingTarget:
      services_.writingTarget.Call();
      return;
    case kPanelLanguage:
      // The language would go to text that cannot change: say so instead.
      if (TDoc* target = CommandTargetDoc(); target && target->WarnIfReadOnly()) return;
      break;
    case kPanelColorMode:
      // Opened at the panel's corner, not at the mouse, so it appears in the same place wherever
      // the panel is clicked.
      PopupStatusMenu("COLORMODE", mapToGlobal(PanelRect(panel).topLeft()));
      return;
    case kPanelNotifications:
      services_.notifications.Call();
      return;
    default:
      break;
  }
  const QRect r = PanelRect(panel);
  TPanelClickFacts facts;
  facts.pageView = state_.facts.pageView;
  // The centre pixel counts as right: in a panel spanning 0 to 99 the right half starts at 49.
  facts.rightHalf = at.x() >= r.center().x();
  facts.sectionCount = state_.facts.sectionCount;
  facts.selectedDocuments = state_.hints.selectedDocuments;
  facts.hasSelection = state_.hints.hasSelection;
  facts.shift = (modifiers & Qt::ShiftModifier) != 0;
  const TPanelAction action = StatusPanelAction(panel, facts);
  // Command 0 means that a click on this panel has nothing to do under these facts.
  if (action.command == 0) return;
  // A go-to mode is sent as the command's number and takes precedence over running for every
  // document.
  if (action.goToMode) {
    ExecuteValueCommand(action.command, NumberValue(*action.goToMode));
  } else if (action.everyDocument) {
    // From the last opened to the first, each the command target in turn.
    const auto& documents = DocDispatcher().Documents();
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
      // Lives for one turn of the loop, so each document is the target for its own command only.
      // The list is walked by reference, so a command run this way must not open or close
      // documents.
      const TCommandTargetScope target(it->get());
      ExecuteCommand(action.command);
    }
  } else {
    ExecuteCommand(action.command);
  }
}

void TStatusBar::ShowPanelMenu(int panel, QPoint global) {
  switch (panel) {
    case kPanelPage:
    case kPanelLine:
      // The document's bookmarks to go to, unless a header or footer is edited.
      if (state_.hints.hasBookmarks && !state_.hints.headerFooterEdited) {
        // The list popup is preferred when installed; the plain menu below is the fallback. With
        // no target document either, control goes on to the general menu.
        if (StringListPopupInstalled()) {
          ShowBookmarksPopup(TPopupScreenPoint{global.x(), global.y()});
          return;
        }
        if (TDoc* target = CommandTargetDoc()) {
          QMenu list;
          int index = 0;
          for (const TField* bookmark : Bookmarks(*target, BookmarksSortedByName())) {
            QAction* item = list.addAction(QString::fromStdU16String(bookmark->text));
            // The item carries its place in the list, not the bookmark itself, so GoToBookmarkItem
            // has to count the bookmarks in the same order as this loop.
            item->setData(index++);
          }
          // Null when the menu is dismissed; the general menu does not open in its place.
          if (const QAction* chosen = list.exec(global)) GoToBookmarkItem(chosen->data().toInt());
          return;
        }
      }
      PopupStatusMenu("STATBAR", global);
      return;
    case kPanelSpelling:
      if (!state_.hints.printPreview) PopupStatusMenu("STATBAR_SPLCHCK", global);
      return;
    case kPanelWritingTime:
    case kPanelWritingSpeed:
      PopupStatusMenu("STATBAR_WRITINGDATA", global);
      return;
    default:
      PopupStatusMenu("STATBAR", global);
      return;
  }
}

void ShowStatusCaption(const std::string& text) {
  TMainWindow* window = MainWindow();
  TStatusBar* bar = window ? window->StatusBarWidget() : nullptr;
  // A running progress display keeps the bar: the caption is dropped, not shown later.
  if (bar == nullptr || bar->ProgressMode() == 1) return;
  // An empty text brings the panels back.
  bar->SetProgressState(text.empty() ? 0 : 2, text);
}

// Cut in the middle, so the start of the path and the file name stay. The limit is half the bar
// but at least 100 pixels: 600 for a bar 1200 wide, 100 for one of 150. Without a bar there is no
// font to measure with, and the path comes back whole.
std::u16string ShortenPathForStatus(std::u16string_view path) {
  TMainWindow* window = MainWindow();
  const TStatusBar* bar = window ? window->StatusBarWidget() : nullptr;
  const QString full = QString::fromStdU16String(std::u16string(path));
  if (bar == nullptr) return std::u16string(path);
  return bar->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(100, bar->width() / 2))
      .toStdU16String();
}

}  // namespace qm
