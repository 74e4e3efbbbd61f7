#include "dialogs/ListFormatDialogBoxes.h"

#include <QPainter>

namespace qm {

void TListPreviewBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inside = rect().adjusted(1, 1, -1, -1);
  if (paint) paint(painter, inside);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace qm
