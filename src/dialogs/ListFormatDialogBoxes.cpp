/*
 * Converts a widget's window colour for previews and frames owner-painted boxes; the owner's
 * callback paints first, so the one-pixel frame covers strokes that stray onto the edge.
 */
#include "dialogs/ListFormatDialogBoxes.h"

#include <QPainter>

namespace qm {

TColor PanelColourOf(const QWidget& widget) {
  const QColor panel = widget.palette().color(QPalette::Window);
  return MakeRgb(static_cast<std::uint32_t>(panel.red()), static_cast<std::uint32_t>(panel.green()),
                 static_cast<std::uint32_t>(panel.blue()));
}

void TListPreviewBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inside = rect().adjusted(1, 1, -1, -1);
  if (paint) paint(painter, inside);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace qm
