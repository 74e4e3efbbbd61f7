/*
 * Keeps a list widget and a separate scroll bar in step. The base's own bar is hidden but still
 * holds the top row, so both directions pass through its value: the user's moves reach it through
 * SetTopIndex, and its changes, like those of rows and size, lead to UpdateScrollBar. The second
 * list class paints its items through the first and then fills what is left below them.
 */
#include "ui/controls/ThemedListBox.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>

namespace qm {

namespace {

// Gives every row the list box's item height.
class TListBoxExRows : public QStyledItemDelegate {
 public:
  TListBoxExRows(const TListBoxEx& list) : QStyledItemDelegate(nullptr), list_(list) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), list_.ItemHeight());
  }

 private:
  const TListBoxEx& list_;
};

QColor ListBoxQColor(TColor color) {
  return QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                static_cast<int>(BlueOf(color)));
}

}  // namespace

TListBoxEx::TListBoxEx(QWidget* parent)
    : QListWidget(parent), scrollBar_(std::make_unique<TListScrollBar>(this, true)) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Scrolling by item makes the hidden bar's value a row index; TopIndex, SetTopIndex and
  // RoomBelowItems depend on that.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setUniformItemSizes(true);
  auto* rows = new TListBoxExRows(*this);
  // A view does not own its delegate, so the parent is what deletes it along with the list.
  rows->setParent(this);
  setItemDelegate(rows);
  scrollBar_->onChange = [this](int position) { SetTopIndex(position); };
  const auto changed = [this] { UpdateScrollBar(); };
  connect(model(), &QAbstractItemModel::rowsInserted, this, changed);
  connect(model(), &QAbstractItemModel::rowsRemoved, this, changed);
  connect(model(), &QAbstractItemModel::modelReset, this, changed);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, changed);
}

// The base's destruction still reports removed rows; the bar is gone by then.
TListBoxEx::~TListBoxEx() {
  // Disconnecting by receiver also removes the lambdas, since each was connected with this as its
  // context.
  disconnect(model(), nullptr, this, nullptr);
  disconnect(verticalScrollBar(), nullptr, this, nullptr);
}

void TListBoxEx::SetItemHeight(int height) {
  // At least 1, because the height is a divisor in UpdateScrollBar and ListNeedsScrollBar.
  itemHeight_ = std::max(height, 1);
  doItemsLayout();
  UpdateScrollBar();
}

int TListBoxEx::TopIndex() const { return verticalScrollBar()->value(); }

void TListBoxEx::SetTopIndex(int index) { verticalScrollBar()->setValue(index); }

bool ListNeedsScrollBar(const TListBoxEx& list) {
  // A viewport of 100 with items of 16 holds 6 whole rows: 6 items need no bar, 7 do.
  return list.viewport()->height() / list.ItemHeight() < list.count();
}

void TListBoxEx::UpdateScrollBar() {
  const int rows = viewport()->height() / itemHeight_;
  if (!isVisible() || !ListNeedsScrollBar(*this)) {
    scrollBar_->SetShown(false);
    return;
  }
  // With 25 items and 10 rows the last position is 24 - 10 + 1 = 15, which shows rows 15 to 24. A
  // large step keeps one row in view.
  scrollBar_->Set(0, count() - 1, rows, TopIndex(), 1, rows - 1);
  // Inside the list's right frame, as high as the client area.
  const int frame = frameWidth();
  const int thickness = TListScrollBar::Thickness();
  scrollBar_->SetBounds(QRect(width() - frame - thickness, frame, thickness,
                              viewport()->height()));
  scrollBar_->SetShown(true);
}

void TListBoxEx::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  // UpdateScrollBar hides the bar while the list is invisible, so the first paint after showing
  // brings it back.
  UpdateScrollBar();
}

void TListBoxEx::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  UpdateScrollBar();
}

void TListBoxEx::wheelEvent(QWheelEvent* event) { scrollBar_->ForwardWheel(event); }

void TListBoxEx::hideEvent(QHideEvent* event) {
  QListWidget::hideEvent(event);
  scrollBar_->SetShown(false);
}

QRect TNonFlickListBox::RoomBelowItems() const {
  // Ten items of height 16 with row 8 on top cover 32 pixels; in a client area 100 high the room
  // is the 68 below them.
  const int shown = std::max(0, count() - TopIndex()) * ItemHeight();
  const QRect client = viewport()->rect();
  if (shown >= client.height()) return QRect();
  return QRect(0, shown, client.width(), client.height() - shown);
}

void TNonFlickListBox::paintEvent(QPaintEvent* event) {
  // The items paint first; the room below them takes the list's colour.
  QColor fill;
  if (backgroundColor == kSystemWindowColor) {
    fill = palette().color(QPalette::Base);
  } else if (backgroundColor == kAutoColorValue) {
    fill = ListBoxQColor(ColorManager().DrawingPalette().Color(kColorPageBackground));
  } else {
    fill = ListBoxQColor(backgroundColor);
  }
  TListBoxEx::paintEvent(event);
  // Opened only after the base has painted, as a widget takes one active painter at a time.
  QPainter painter(viewport());
  painter.fillRect(RoomBelowItems(), fill);
}

}  // namespace qm
