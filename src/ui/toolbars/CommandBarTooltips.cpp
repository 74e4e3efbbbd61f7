// Tracking of the item under the mouse, the two tooltips and their places.
#include "ui/toolbars/CommandBarTooltips.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <utility>

#include "ui/commands/CommandManager.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/CommandHintWindow.h"
#include "ui/windows/MainWindow.h"

namespace qm {

// Runs the delayed advanced tooltip and the immediate brief one for command bars.
// StartHintTracking notes the item and the tick in the bar's tracking record, TickHintTracking
// compares that tick with the mode's delay and shows the window, and CancelHintTracking clears the
// record and hides it. Calls for an extension bar are redirected to its owner, so both share one
// record. A single window serves the bars, and its ShownFor tells which bar holds it; while a bar
// holds it, that bar's brief tooltips are refused.
Q_LOGGING_CATEGORY(lcBarTips, "quilmere.window", QtInfoMsg)

namespace {

// The hint sits this far beside its button, and keeps this far from the
// monitor's right edge.
constexpr int kBriefTipOffset = 5;
constexpr int kBriefTipEdge = 2;
constexpr int kExtHintBorder = 1;

struct TTooltipState {
  TTooltipEnvironment environment;
  QPointer<TCommandBarExtHintWindow> window;
};

TTooltipState& TipState() {
  // Built on first use. The helpers below look up the environment on every call, so a replaced
  // member takes effect at once and an empty one falls back to Qt or the main window.
  static TTooltipState state;
  return state;
}

bool TipApplicationActive() {
  const auto& ask = TipState().environment.applicationActive;
  return ask ? ask() : QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool TipMouseCaptured() {
  const auto& ask = TipState().environment.mouseCaptured;
  return ask ? ask() : QWidget::mouseGrabber() != nullptr;
}

bool TipMenuOrDropDownActive() {
  const auto& ask = TipState().environment.menuOrDropDownActive;
  return ask ? ask() : QApplication::activePopupWidget() != nullptr;
}

QPoint TipCursor() {
  const auto& ask = TipState().environment.cursor;
  return ask ? ask() : QCursor::pos();
}

QWidget* TipOwner() {
  const auto& ask = TipState().environment.owner;
  return ask ? ask() : MainWindow();
}

// An extension bar's tracking is its owner's.
ICommandBarTips& TrackingBar(ICommandBarTips& bar) {
  // Only one step is followed: an owner's own OwnerBar is not asked.
  ICommandBarTips* owner = bar.OwnerBar();
  return owner ? *owner : bar;
}

TCommandBarExtHintWindow& ExtHintWindow() {
  QPointer<TCommandBarExtHintWindow>& window = TipState().window;
  // The QPointer turns null when Qt destroys the window along with its owner, so the next hint
  // builds a new one instead of using a dangling pointer.
  if (!window) window = new TCommandBarExtHintWindow(TipOwner());
  return *window;
}

void ShowAdvancedTooltip(ICommandBarTips& bar) {
  QToolTip::hideText();
  TCommandBarExtHintWindow& window = ExtHintWindow();
  // Must run before ShownFor is overwritten, because CancelHintTracking hides the window only for
  // the bar that ShownFor names.
  if (window.ShownFor && window.ShownFor != &bar) CancelHintTracking(*window.ShownFor);
  window.ShownFor = &bar;
  // Laying out the hint also resizes the window, so this has to precede the move, which places the
  // window by its size.
  GetHotKeyManager().hintHelpContext = window.ShowHintOf(bar.HintTracking().HintCommand);
  window.move(AdvancedTooltipPosition(bar.TooltipPlacement(TipCursor()), window.size()));
  window.show();
}

}  // namespace

std::optional<TTicks> AdvancedTooltipDelay(int tooltipMode) {
  switch (tooltipMode) {
    case kAdvancedTooltips:
      return kAdvancedTipDelay;
    case kBriefThenAdvancedTooltips:
      return kBriefThenAdvancedTipDelay;
    default:
      return std::nullopt;
  }
}

QPoint AdvancedTooltipPosition(const TTooltipPlacement& place, QSize size) {
  const int w = size.width();
  const int h = size.height();
  const int x0 = place.bar.x();
  const int y0 = place.bar.y();
  const int workBottom = place.workArea.y() + place.workArea.height();
  if (place.sideBandBar) {
    const int x = place.bandAtRight ? x0 - kTooltipGap - w : x0 + place.bar.width() + kTooltipGap;
    // The cursor's height is used unless the tooltip would pass the work area: with its bottom at
    // 1040, a height of 200 and the cursor at 900, y becomes 840.
    if (!place.belowCaptionOrExtension) return {x, std::min(place.cursor.y(), workBottom - h)};
    const int below = place.anchorBottom + kTooltipGap;
    return {x, below + h > workBottom ? place.extensionTop - h - kTooltipGap : below};
  }
  const int monitorRight = place.monitor.x() + place.monitor.width();
  int x = place.atCursorX ? place.cursor.x()
                          : x0 + kTooltipGap + std::max(place.bar.width(), place.captionWidth);
  // Flips to the left of the bar. With the monitor ending at 1920, a bar at x 1700 of width 100
  // and w 300, x starts as 1804, would end at 2104, and becomes 1396.
  if (x + w > monitorRight) x = x0 - kTooltipGap - w;
  // Comes after the flip, so a tooltip too wide for the room on the left starts at the monitor's
  // left edge.
  x = std::max(x, place.monitor.x());
  int y = place.sideHint ? y0 : y0 + place.bar.height() + kTooltipGap;
  y += place.droppedExtensionHeight;
  // The flip measures from the bar's top, which drops the extension height added above.
  if (y + h > workBottom) y = y0 - kTooltipGap - h;
  return {x, y};
}

QPoint BriefTooltipBeside(QRect button, QSize size, QRect monitor) {
  const int right = button.x() + button.width() + kBriefTipOffset;
  // With the monitor ending at 1920, a button at x 1880 of width 24 and a tooltip 100 wide, the
  // right place is 1909 and would end at 2009, past 1918, so the tooltip goes to 1775.
  if (right + size.width() <= monitor.x() + monitor.width() - kBriefTipEdge)
    return {right, button.y()};
  return {button.x() - kBriefTipOffset - size.width(), button.y()};
}

QString BriefTooltipText(std::int32_t command, int tooltipMode) {
  const std::uint32_t flags = tooltipMode == kBriefTooltips ? std::uint32_t{kCaptionWithHotKey} : 0u;
  return QString::fromStdString(GetCommandManager().GetCaption(command, flags));
}

void SetTooltipEnvironment(TTooltipEnvironment environment) {
  TipState().environment = std::move(environment);
}

void StartHintTracking(ICommandBarTips& itemBar, const void* item, std::int32_t command) {
  ICommandBarTips& bar = TrackingBar(itemBar);
  // A refused start leaves the record as it was.
  if (!AdvancedTooltipDelay(bar.TooltipMode()) || TipMouseCaptured()) return;
  if (command == kToolbarSeparator && !bar.Customizing()) return;
  THintTracking& tracking = bar.HintTracking();
  tracking.HintControl = item;
  tracking.HintCommand = command;
  // 0 means "not tracking": a clock that starts at 0 still starts tracking.
  tracking.HintStart = std::max<TTicks>(ProgramTicks(), 1);
}

void CancelHintTracking(ICommandBarTips& itemBar) {
  ICommandBarTips& bar = TrackingBar(itemBar);
  // Zero alone marks the end of tracking; the item and command stay in the record. This happens
  // even when the window is hidden or belongs to another bar.
  bar.HintTracking().HintStart = 0;
  TCommandBarExtHintWindow* window = TipState().window;
  if (!window || window->ShownFor != &bar) return;
  window->hide();
  window->ShownFor = nullptr;
  // Reached only for the bar that held the window, so another bar's cancel cannot wipe the help
  // topic of the hint on screen.
  GetHotKeyManager().hintHelpContext = 0;
}

bool ExtHintShown(ICommandBarTips& itemBar) {
  const TCommandBarExtHintWindow* window = TipState().window;
  return window && window->ShownFor == &TrackingBar(itemBar);
}

void TickHintTracking(ICommandBarTips& itemBar) {
  ICommandBarTips& bar = TrackingBar(itemBar);
  const THintTracking& tracking = bar.HintTracking();
  const std::optional<TTicks> delay = AdvancedTooltipDelay(bar.TooltipMode());
  const TTicks now = ProgramTicks();
  // A clock reading below the start counts as not due, and the subtraction is then not reached. A
  // start at 1000 with the 3000 delay falls due at 4000.
  const bool due = tracking.HintStart > 0 && delay && now >= tracking.HintStart &&
                   now - tracking.HintStart >= *delay;
  // An inactive program or a captured mouse only postpones the hint: the start is kept and the
  // next tick tries again. The start also stays set while the hint shows, so ExtHintShown is what
  // prevents showing it again each tick.
  if (due && TipApplicationActive() && !ExtHintShown(bar) && !TipMouseCaptured()) {
    if (TipMenuOrDropDownActive()) {
      // An open menu ends the tracking, so the hint does not pop up when the menu closes; it takes
      // a new StartHintTracking.
      CancelHintTracking(bar);
      return;
    }
    ShowAdvancedTooltip(bar);
    return;
  }
  // Acts only on a visible hint. Leaving the item during the delay is not noticed here, so the bar
  // has to cancel on mouse leave.
  if (ExtHintShown(bar) && !bar.CursorOverItem(tracking.HintControl)) CancelHintTracking(bar);
}

bool ShowBriefTooltip(ICommandBarTips& itemBar, const void* item, std::int32_t command,
                      QWidget* widget) {
  ICommandBarTips& bar = TrackingBar(itemBar);
  if (ExtHintShown(bar) || bar.TooltipMode() == kAdvancedTooltips) {
    QToolTip::hideText();
    return false;
  }
  const QString text = BriefTooltipText(command, bar.TooltipMode());
  // Asks the bar that holds the item, not the owner, since the key is meaningful to that bar.
  const std::optional<QRect> button = itemBar.BriefTooltipButton(item);
  if (!button) {
    QToolTip::showText(TipCursor(), text, widget);
    return true;
  }
  const QRect monitor = bar.TooltipPlacement(TipCursor()).monitor;
  // The text has to be shown first, so that Qt's label exists and has its size for the loop below.
  QToolTip::showText(button->topLeft(), text, widget);
  // Qt puts its tooltip below and right of the point it is given; it goes
  // beside the button instead, once its size is known.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // The label is found by the object name Qt gives it. If none matches, the tooltip simply stays
    // where Qt put it.
    if (top->objectName() != QLatin1String("qtooltip_label") || !top->isVisible()) continue;
    top->move(BriefTooltipBeside(*button, top->size(), monitor));
  }
  return true;
}

// ---- The advanced tooltip window ----

TCommandBarExtHintWindow::TCommandBarExtHintWindow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      body_(new TCommandHintWindow(this)) {
  // The body is a window of its own when it stands alone; here it is a child
  // inside the border.
  body_->setWindowFlags(Qt::Widget);
  body_->move(kExtHintBorder, kExtHintBorder);
  // Showing the hint must not take activation from the window the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
}

std::int32_t TCommandBarExtHintWindow::ShowHintOf(std::int32_t command) {
  const std::int32_t topic = body_->ShowCommandHint(command);
  // Changing window flags hides a widget, so the body is shown explicitly.
  body_->show();
  // The guard spares fetching the hint a second time when debug output is off.
  if (lcBarTips().isDebugEnabled()) {
    qCDebug(lcBarTips).noquote()
        << "advanced tooltip:" << QString::fromStdString(GetCommandManager().GetCommandHint(command).text);
  }
  resize(body_->width() + 2 * kExtHintBorder, body_->height() + 2 * kExtHintBorder);
  return topic;
}

void TCommandBarExtHintWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  // A one-pixel pen draws the right and bottom lines at x + width and y + height, so the rectangle
  // is shrunk by one to keep them inside the window.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TCommandBarExtHintWindow* ExistingExtHintWindow() { return TipState().window; }

// Deleting null does nothing, and the QPointer clears itself, so a later hint can create the
// window anew.
void DestroyExtHintWindow() { delete TipState().window.data(); }

}  // namespace qm
