/*
 * Shows the pending notifications as one hypertext box whose text comes from the notification
 * center. Rebuild fetches the markup, lays it out, sizes the window and places it by the
 * indicator. A clicked link goes to the center's ClickLink, whose answer decides between
 * rebuilding the window and closing it. A close that no link caused is reported to the center,
 * which then counts everything pending as seen.
 */
#include "ui/windows/NotificationWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

#include "core/Colors.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "ui/controls/HyperBox.h"
#include "ui/windows/Notifications.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

constexpr int kBoxWidth = 280;
constexpr int kControlGap = 4;

// A QPointer turns null when the form is destroyed, so the form may delete itself on closing
// without leaving a dangling pointer here.
QPointer<TNotificationForm>& OpenForm() {
  static QPointer<TNotificationForm> form;
  return form;
}

TColor ColorOf(const QColor& color) {
  return MakeRgb(static_cast<std::uint32_t>(color.red()), static_cast<std::uint32_t>(color.green()),
                 static_cast<std::uint32_t>(color.blue()));
}

}  // namespace

TNotificationForm::TNotificationForm(QRect indicator)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), indicator_(indicator) {
  setObjectName(QStringLiteral("NotificationForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  box_ = new THyperBox(this);
  const QPalette tips = QToolTip::palette();
  box_->backgroundColor = ColorOf(tips.color(QPalette::ToolTipBase));
  box_->textColor = ColorOf(tips.color(QPalette::ToolTipText));
  box_->border = false;
  box_->handCursor = true;
  box_->onLinkClick = [this](const THyperBoxHLink& link, QPoint, bool) {
    TNotificationCenter& center = Notifications();
    if (center.ClickLink(link.id, static_cast<std::uint32_t>(link.subId), link.text)) {
      Rebuild();
      return;
    }
    // Must be set before close(), because closeEvent reads it during that call; otherwise the
    // click would also count as closing the window unanswered.
    closedByLink_ = true;
    close();
    center.Services().refresh.Call();
  };
  box_->onLinkHintOf = [](std::u16string& hint, const THyperBoxHLink& link) {
    hint = TNotificationCenter::LinkHint(link.id, link.text);
  };
  Rebuild();
}

TNotificationForm::~TNotificationForm() = default;

void TNotificationForm::Rebuild() {
  const int border = 2 * ScaleByUIFont(kControlGap);
  const int width = ScaleByUIFont(kBoxWidth);
  box_->SetText(Notifications().WindowMarkup());
  box_->setGeometry(border, border, width, 100);
  // The first layout at the final width only yields the number of lines, from which the height
  // follows; the second one works with the real height.
  box_->Layout(width, &topLine_);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int most = screen ? screen->availableGeometry().height() * 2 / 3 : 600;
  const int textHeight = box_->TopMargin() * 2 +
                         static_cast<int>(box_->Lines().size()) * box_->LineHeight();
  // Long lists stop at two thirds of the available screen height: with 1080 available, the box
  // gets at most 720.
  const int height = std::min(textHeight, most);
  box_->setGeometry(border, border, width, height);
  box_->Layout(width, &topLine_);
  setFixedSize(width + 2 * border, height + 2 * border);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QToolTip::palette().color(QPalette::ToolTipBase));
  setPalette(colours);
  setAutoFillBackground(true);
  Place();
  update();
}

void TNotificationForm::Place() {
  // QRect::right() is left + width - 1, hence the + 1. An indicator ending at pixel 1019 and a
  // window 300 wide give x = 720, so both end at 1019.
  QPoint at(indicator_.right() + 1 - width(), indicator_.top() - height());
  if (const QScreen* screen = QGuiApplication::screenAt(indicator_.center())) {
    const QRect area = screen->availableGeometry();
    // The inner max keeps the upper bound from falling below the lower one when the window is
    // larger than the screen, which std::clamp does not allow.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
  }
  move(at);
}

void TNotificationForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TNotificationForm::closeEvent(QCloseEvent* event) {
  if (!closedByLink_) Notifications().WindowClosedUnanswered();
  QWidget::closeEvent(event);
}

void ShowNotifications(QRect indicator) {
  TNotificationCenter& center = Notifications();
  if (center.Pending().empty()) return;
  center.Services().stopBlinking.Call();
  if (TNotificationForm* open = OpenForm()) open->close();
  auto* form = new TNotificationForm(indicator);
  OpenForm() = form;
  form->show();
}

TNotificationForm* OpenNotificationForm() { return OpenForm().data(); }

}  // namespace qm
