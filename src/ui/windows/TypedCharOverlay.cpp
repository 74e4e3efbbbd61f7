#include "ui/windows/TypedCharOverlay.h"

#include <QPaintEvent>
#include <QPainter>

#include <utility>

#include "layout/TypedCharFrame.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"

namespace qm {

TTypedCharOverlay::TTypedCharOverlay(QWidget* parent) : QWidget(parent) {
  // It covers its place whole, and clicks go to the text under it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void TTypedCharOverlay::SetBackground(QImage background, const QRect& place) {
  background_ = std::move(background);
  place_ = place;
}

bool TTypedCharOverlay::ShowFrame(const TDoc& document, const TTypingAnimation& animation,
                                  const TFontFormat& format, QPoint textOrigin) {
  if (background_.isNull()) return false;
  frame_ = background_.copy();
  {
    QPainter painter(&frame_);
    // The frame is drawn in the animation's own pixels, its rectangle's top
    // left at (0, 0); the background may be a clipped part of it.
    painter.translate(animation.Rect.left - place_.left(), animation.Rect.top - place_.top());
    platform::TQtCanvas canvas(painter, QRect(0, 0, animation.Rect.right - animation.Rect.left,
                                    animation.Rect.bottom - animation.Rect.top));
    DrawTypedCharFrame(document, canvas, animation, format);
  }
  const QRect shown = place_.translated(textOrigin);
  if (geometry() != shown) setGeometry(shown);
  if (isHidden()) {
    raise();
    show();
  }
  update();
  return true;
}

void TTypedCharOverlay::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRegion(event->region());
  painter.drawImage(0, 0, frame_);
}

}  // namespace qm
