// The background of an owner-drawn list item, as the list itself would fill
// it: the highlight colour while selected, the base colour otherwise.
#pragma once

#include <QColor>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace qm {

// Fills the item's rectangle and sets the pen to the colour its text takes.
inline void PaintItemBackground(QPainter& painter, const QStyleOptionViewItem& option) {
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const QPalette& colours = option.palette;
  painter.fillRect(option.rect, selected ? colours.highlight() : colours.base());
  painter.setPen(selected ? colours.highlightedText().color() : colours.text().color());
}

}  // namespace qm
