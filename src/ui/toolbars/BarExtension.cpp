// The extension form and the category caption window.
#include "ui/toolbars/BarExtension.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {

// Works out where a dropped extension and its category caption stand on the screen, and implements
// the two frameless windows that show them. ExtensionFormRect and CaptionRect are plain arithmetic
// on screen coordinates; Place feeds the second with the extension's rectangle, the measured
// caption and the monitor under it. The form only borrows the owner bar's inner bar: it takes it
// as a child on construction and again in ShowAt if another parent has it, and lets go of it
// before it is destroyed.
QRect ExtensionFormRect(TBarPlacement placement, const QRect& bar, QSize size, const QRect& monitor,
                        bool namesOn, int onePixel) {
  QPoint at;
  switch (placement) {
    case TBarPlacement::kLeft:
      // QRect::right() is the last column inside the bar, so +1 is the first one outside. A bar at
      // x 0 with width 30 gives 30 - 1 = 29: the form covers the bar's last column.
      at = {bar.right() + 1 - onePixel, bar.top()};
      break;
    case TBarPlacement::kRight:
      at = {bar.left() - size.width() + onePixel, bar.top()};
      break;
    default:
      at = {bar.left(), bar.bottom() + 1};
      break;
  }
  if (placement == TBarPlacement::kLeft || placement == TBarPlacement::kRight) {
    // With a monitor 1080 high, a form of 200 and names on, the top may be at most 1080 - 200 - 60
    // = 820.
    const int lowest = monitor.bottom() + 1 - size.height() - (namesOn ? 60 : 30);
    at.setY(std::min(at.y(), lowest));
  }
  return {at, size};
}

QRect CaptionRect(const QRect& form, QSize text, const QRect& monitor, int margin) {
  const int width = std::max(text.width() + 2 * margin, form.width());
  QRect r(form.left(), form.bottom() + 1, width, text.height() + 2 * margin);
  const int monitorRight = monitor.right() + 1;
  // moveRight keeps the width, while setLeft below moves one edge and so narrows the caption. At
  // 2000 wide on a monitor of 1920, the left edge goes to -80 and is then cut to 0, which leaves
  // 1920.
  if (r.right() + 1 > monitorRight) r.moveRight(monitorRight - 1);
  if (r.left() < monitor.left()) r.setLeft(monitor.left());
  return r;
}

// ---- TExtCommandBarForm ----

TExtCommandBarForm::TExtCommandBarForm(TCommandBar& owner)
    : QWidget(owner.window(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      owner_(&owner) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  if (TCommandBar* inner = InnerBar()) {
    inner->setParent(this);
    inner->move(0, 0);
    inner->show();
  }
}

// Qt deletes children with their parent, but the owner bar holds the inner bar in a unique_ptr, so
// it must be detached first. InnerBar() reads the owner bar, which therefore has to be alive here.
TExtCommandBarForm::~TExtCommandBarForm() {
  // The inner bar belongs to its owner bar.
  if (TCommandBar* inner = InnerBar(); inner && inner->parent() == this) inner->setParent(nullptr);
}

void TExtCommandBarForm::ShowAt(const QRect& rect) {
  if (TCommandBar* inner = InnerBar()) {
    // setParent hides a widget, hence the show() that follows.
    if (inner->parent() != this) inner->setParent(this);
    inner->move(0, 0);
    inner->show();
  }
  setGeometry(rect);
  show();
}

bool TExtCommandBarForm::event(QEvent* event) {
  // Activated anyway: the focus goes back to the owner bar.
  if (event->type() == QEvent::WindowActivate) {
    owner_->setFocus();
    return true;
  }
  return QWidget::event(event);
}

// ---- TCommandBarCatHintWindow ----

TCommandBarCatHintWindow::TCommandBarCatHintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
}

QSize TCommandBarCatHintWindow::TextSize() const {
  // The box is far larger than a usual caption, so lines wrap only at their own breaks or past
  // 4000 pixels.
  const QRect bounds = QFontMetrics(font()).boundingRect(QRect(0, 0, 4000, 4000),
                                                         Qt::TextWordWrap, caption);
  return bounds.size();
}

void TCommandBarCatHintWindow::Place(const QRect& form) {
  QScreen* screen = QGuiApplication::screenAt(form.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect monitor = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
  captionRect = CaptionRect(form, TextSize(), monitor, Scaled(4));
  setGeometry(captionRect);
}

void TCommandBarCatHintWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(240, 240, 240));
  painter.setPen(Qt::gray);
  const int r = width() - 1, b = height() - 1;
  painter.drawLine(0, 0, 0, b);
  painter.drawLine(r, 0, r, b);
  painter.drawLine(0, b, r, b);
  // The top edge stays open where the caption continues the extension's frame; it is closed for a
  // bar that is not at the top and has no extension items above the caption.
  const bool side = bar && bar->placement != TBarPlacement::kTop;
  if (side && (!bar->ExtensionBar() || bar->ExtensionBar()->Items().empty()))
    painter.drawLine(0, 0, r, 0);
  painter.setPen(Qt::black);
  painter.drawText(rect().adjusted(0, Scaled(4), 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   caption);
}

void TCommandBarCatHintWindow::mousePressEvent(QMouseEvent*) {
  if (bar) bar->update();
}

}  // namespace qm
