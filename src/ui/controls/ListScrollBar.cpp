/*
 * Wraps a scroll bar widget for an owner that scrolls a list. Set loads range, page, steps and
 * position together without reporting back; a change the bar reports at any other time goes to the
 * owner's onChange with the new position.
 */
#include "ui/controls/ListScrollBar.h"

#include <QApplication>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ui/controls/ThemedScrollBar.h"

namespace qm {

TListScrollBar::TListScrollBar(QWidget* parent, bool vertical)
    : bar_(new TScrollBarEx(vertical, parent)) {
  bar_->hide();
  bar_->onChange = [this](TScrollBarEx& bar) {
    if (!setting_ && onChange) onChange(bar.Position());
  };
}

// The bar is a child of its parent widget, which deletes it later; it must
// not report to this object any more.
TListScrollBar::~TListScrollBar() { bar_->onChange = nullptr; }

void TListScrollBar::Set(int min, int max, int page, int position, int smallChange,
                         int largeChange) {
  // Mutes onChange until all values are in, so the owner never hears of a half-loaded bar.
  setting_ = true;
  bar_->SetRange(min, max);
  bar_->SetPageSize(std::max(page, 1));
  bar_->SetSmallChange(std::max(smallChange, 1));
  bar_->SetLargeChange(largeChange);
  bar_->SetPosition(position);
  bar_->Recalc();
  bar_->update();
  setting_ = false;
}

int TListScrollBar::Position() const { return bar_->Position(); }
int TListScrollBar::Page() const { return bar_->PageSize(); }
int TListScrollBar::Max() const { return bar_->Max(); }
int TListScrollBar::LargeChange() const { return bar_->LargeChange(); }
void TListScrollBar::SetBounds(const QRect& bounds) { bar_->setGeometry(bounds); }
QRect TListScrollBar::Bounds() const { return bar_->geometry(); }

void TListScrollBar::SetShown(bool shown) {
  if (shown) {
    bar_->raise();
    bar_->show();
  } else {
    bar_->hide();
  }
}

// Reads the bar's own hidden flag, so the answer holds even while the parent is not on screen yet,
// when isVisible would be false.
bool TListScrollBar::Shown() const { return !bar_->isHidden(); }

// A notch turns the bar by the desktop's wheel lines of small steps.
void TListScrollBar::ForwardWheel(QWheelEvent* event) {
  if (!Shown()) return;
  const QPoint angle = event->angleDelta();
  // Qt reports 120 units for one notch of a common wheel.
  const double notches = (bar_->Vertical() ? angle.y() : angle.x()) / 120.0;
  const double lines = notches * QApplication::wheelScrollLines() * bar_->SmallChange();
  // Turning up gives a positive angle and must lower the position: 120 units with 3 wheel lines
  // and a small change of 2 move it back by 6.
  bar_->SetPosition(bar_->Position() - static_cast<int>(std::lround(lines)));
  event->accept();
}

QWidget* TListScrollBar::Widget() const { return bar_; }

int TListScrollBar::Thickness() {
  return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

}  // namespace qm
