// The entries of a border width list: each label right-aligned in a
// column as wide as the widest label, then a bar as thick as the width.
// The paragraph borders dialog and the table dialogs share it.
#pragma once

#include <QStyledItemDelegate>

class QComboBox;
class QPainter;

namespace qm {

// The bar's thickness in pixels for a width in twips: at least 1.
int BorderWidthPixels(int twips);

// Paints entry `index` of the offered widths into `rect` in `color`.
void PaintBorderWidthItem(QPainter& painter, const QFont& font, const QColor& color, int index,
                          const QRect& rect);

class TBorderWidthDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Fills a combo box with the offered widths, drawn by the painter.
void FillBorderWidthBox(QComboBox& box);

}  // namespace qm
