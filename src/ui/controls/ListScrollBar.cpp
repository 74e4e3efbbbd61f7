#include "ui/controls/ListScrollBar.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace qm {

TListScrollBar::TListScrollBar(QWidget* parent, bool vertical)
    : bar_(new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent)) {
  bar_->hide();
  QObject::connect(bar_, &QScrollBar::valueChanged, [this](int value) {
    if (!setting_ && onChange) onChange(value);
  });
}

// The bar is a child of its parent widget, which deletes it later; it must
// not report to this object any more.
TListScrollBar::~TListScrollBar() { QObject::disconnect(bar_, nullptr, nullptr, nullptr); }

void TListScrollBar::Set(int min, int max, int page, int position, int smallChange,
                         int largeChange) {
  setting_ = true;
  max_ = max;
  largeChange_ = largeChange;
  const int page1 = std::max(page, 1);
  bar_->setRange(min, std::max(min, max - page1 + 1));
  bar_->setPageStep(page1);
  bar_->setSingleStep(std::max(smallChange, 1));
  bar_->setValue(position);
  setting_ = false;
}

int TListScrollBar::Position() const { return bar_->value(); }
int TListScrollBar::Page() const { return bar_->pageStep(); }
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

bool TListScrollBar::Shown() const { return !bar_->isHidden(); }

void TListScrollBar::ForwardWheel(QWheelEvent* event) {
  if (Shown()) QApplication::sendEvent(bar_, event);
}

QWidget* TListScrollBar::Widget() const { return bar_; }

int TListScrollBar::Thickness() {
  return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

}  // namespace qm
