/*
 * Draws the rows of a border width list and sets up a combo box to use them. FillBorderWidthBox
 * adds the offered widths in table order and installs the delegate, which paints the background
 * and hands the row number to PaintBorderWidthItem. That number is used directly as an index into
 * the table, so the box must keep the same order.
 */
#include "dialogs/BorderWidthPainter.h"

#include <QComboBox>
#include <QListView>
#include <QPainter>

#include <algorithm>

#include "dialogs/BorderRecord.h"
#include "core/Twips.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr int kBorderItemHeight = 28;
// Equals the number of offered widths, so the open list needs no scrolling.
constexpr int kBorderItemsShown = 9;

}  // namespace

// The lower bound keeps a width that converts to 0 pixels visible.
int BorderWidthPixels(int twips) { return std::max(1, TwipsToPixels(twips, kScreenDpi)); }

void PaintBorderWidthItem(QPainter& painter, const QFont& font, const QColor& color, int index,
                          const QRect& rect) {
  if (index < 0 || index >= static_cast<int>(kOfferedBorderWidths.size())) return;
  const QFontMetrics metrics(font);
  // The labels end 5 pixels before the column's end.
  int column = 0;
  // The column is measured over all labels, not just this one, so the bars start at the same x in
  // every row.
  for (const TOfferedBorderWidth& width : kOfferedBorderWidths)
    column = std::max(column, metrics.horizontalAdvance(QString::fromUtf8(width.label)) + 5);
  const TOfferedBorderWidth& entry = kOfferedBorderWidths[static_cast<std::size_t>(index)];
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  const QRect labelBox(rect.left(), rect.top(), column, rect.height());
  painter.drawText(labelBox.adjusted(0, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromUtf8(entry.label));
  const int thickness = BorderWidthPixels(entry.twips);
  const int left = rect.left() + column + 15;
  const int right = rect.right() - 10;
  // A rectangle too narrow for the bar gets the label alone.
  if (right > left) {
    painter.fillRect(QRect(left, rect.top() + (rect.height() - thickness) / 2, right - left,
                           thickness),
                     color);
  }
  // Puts back the caller's font and pen, as the same painter may go on to draw other rows.
  painter.restore();
}

void TBorderWidthDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight
                                                               : QPalette::Base));
  PaintBorderWidthItem(*painter, option.font,
                       option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text),
                       index.row(), option.rect);
}

QSize TBorderWidthDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setHeight(ScaleByUIFont(kBorderItemHeight));
  return size;
}

void FillBorderWidthBox(QComboBox& box) {
  box.clear();
  for (const TOfferedBorderWidth& width : kOfferedBorderWidths)
    box.addItem(QString::fromUtf8(width.label), width.twips);
  // The box is made the delegate's parent because setItemDelegate does not take ownership.
  box.setItemDelegate(new TBorderWidthDelegate(&box));
  box.setMaxVisibleItems(kBorderItemsShown);
}

}  // namespace qm
