// A list box with a check mark in front of every item.
#include "ui/controls/CheckListBox.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include <algorithm>

#include "core/TextLocalization.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

// Draws the item's check mark in the strip left of the text, and the item
// itself in what is left.
class TCheckItemDelegate : public QStyledItemDelegate {
 public:
  // The list is both the Qt parent, which deletes the delegate, and the source of check states and
  // sizes, so the reference stays valid as long as the delegate lives.
  explicit TCheckItemDelegate(TCheckListBox& list) : QStyledItemDelegate(&list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const int state = list_.GetChecked(index.row());
    QStyleOptionButton check;
    // Centres the mark in the strip: with a 13 pixel mark the strip is 15 wide, so the mark starts
    // (15 - 13) / 2 = 1 pixel in.
    check.rect = QRect(option.rect.left() + (list_.CheckAreaWidth() - list_.CheckWidth()) / 2,
                       option.rect.top() + (option.rect.height() - list_.CheckHeight()) / 2,
                       list_.CheckWidth(), list_.CheckHeight());
    // A grey check also counts as on; only the missing enabled state below sets it apart from a
    // normal one.
    check.state = state == kUnchecked ? QStyle::State_Off : QStyle::State_On;
    check.palette = option.palette;
    if (state != kCheckedGrey && list_.isEnabled()) {
      check.state |= QStyle::State_Enabled;
    } else {
      // A grey check is drawn as an inactive one.
      check.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    // The base class paints only right of the strip, so the strip needs its own background. It
    // uses the base colour, which keeps the selection highlight off the mark.
    painter->fillRect(QRect(option.rect.topLeft(), QSize(list_.CheckAreaWidth(), option.rect.height())),
                      option.palette.base());
    list_.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, &list_);
    QStyleOptionViewItem text = option;
    text.rect.setLeft(option.rect.left() + list_.CheckAreaWidth());
    QStyledItemDelegate::paint(painter, text, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The row is at least two pixels taller than the mark, which leaves one pixel free above and
    // below.
    return QSize(size.width() + list_.CheckAreaWidth(),
                 std::max(size.height(), list_.CheckHeight() + 2));
  }

 private:
  TCheckListBox& list_;
};

}  // namespace

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
  checkWidth_ = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
  checkHeight_ = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
  setUniformItemSizes(true);
  setItemDelegate(new TCheckItemDelegate(*this));
}

std::int32_t TCheckListBox::GetChecked(int index) const {
  // states_ is indexed by row and may be shorter than the list, because rows get a slot only when
  // a state is written. The negative test must come before the cast to an unsigned type.
  if (index < 0 || static_cast<std::size_t>(index) >= states_.size()) return kUnchecked;
  return states_[static_cast<std::size_t>(index)];
}

bool TCheckListBox::ItemDisabled(int index) const {
  return std::find(disabled_.begin(), disabled_.end(), index) != disabled_.end();
}

void TCheckListBox::SetItemDisabled(int index, bool disabled) {
  // Leaving when nothing changes keeps a row in disabled_ at most once, and means the erase below
  // always finds its entry.
  if (disabled == ItemDisabled(index)) return;
  if (disabled) {
    disabled_.push_back(index);
  } else {
    disabled_.erase(std::find(disabled_.begin(), disabled_.end(), index));
  }
  SyncSelectAll();
}

void TCheckListBox::RepaintCheck(int index) {
  const QRect item = visualRect(model()->index(index, 0));
  if (item.isEmpty()) return;
  viewport()->repaint(QRect(item.topLeft(), QSize(CheckAreaWidth(), item.height())));
}

void TCheckListBox::SetChecked(int index, std::int32_t state) {
  if (index < 0 || ItemDisabled(index)) return;
  // Grows the vector just far enough: writing row 5 when two states are stored makes six, with
  // rows 2 to 4 unchecked.
  if (static_cast<std::size_t>(index) >= states_.size())
    states_.resize(static_cast<std::size_t>(index) + 1, kUnchecked);
  if (states_[static_cast<std::size_t>(index)] != state) {
    states_[static_cast<std::size_t>(index)] = state;
    RepaintCheck(index);
  }
  SyncSelectAll();
}

void TCheckListBox::ToggleChecked(int index) {
  if (ItemDisabled(index)) return;
  SetChecked(index, GetChecked(index) != kUnchecked ? kUnchecked : kChecked);
  if (onClickCheck) onClickCheck(*this);
}

void TCheckListBox::AddSelectAllBox() {
  // The box is a sibling of the list, so a parent is required; a second call changes nothing.
  if (selectAll_ || !parentWidget()) return;
  selectAll_ = new QCheckBox(QString::fromStdString(UiText(kTxtSelectAll)), parentWidget());
  QWidget::setTabOrder(this, selectAll_);
  // clicked comes from the user and not from setChecked(), so SyncSelectAll() can set the box
  // without starting SelectAllClick().
  QObject::connect(selectAll_, &QCheckBox::clicked, this, [this] { SelectAllClick(); });
  PlaceSelectAllBox();
  selectAll_->show();
  selectAllShortcut_ = true;
  syncSelectAll_ = true;
  SyncSelectAll();
}

void TCheckListBox::PlaceSelectAllBox() {
  if (!selectAll_) return;
  selectAll_->adjustSize();
  // Both widgets share the parent's coordinates. bottom() is the list's last pixel row: for top 10
  // and height 100 it is 109, so the box lands at 112, two pixels clear of the list.
  selectAll_->move(geometry().left() + 3, geometry().bottom() + 1 + 2);
}

void TCheckListBox::SyncSelectAll() {
  if (!selectAll_ || !syncSelectAll_) return;
  // An item counts once, checked or disabled: a disabled item that is also
  // checked must not stand in for an unchecked one.
  int settled = 0;
  for (int i = 0; i < count(); ++i) {
    if (GetChecked(i) == kChecked || ItemDisabled(i)) ++settled;
  }
  syncSelectAll_ = false;
  // A grey item does not count as settled. An empty list gives 0 == 0 and shows the box checked.
  selectAll_->setChecked(settled == count());
  syncSelectAll_ = true;
}

void TCheckListBox::SelectAllClick() {
  if (!syncSelectAll_) return;
  // The wanted state is read once, before the loop, because each SetChecked() on an enabled item
  // runs SyncSelectAll(), which can flip the box while items are still being set.
  const std::int32_t state = selectAll_->isChecked() ? kChecked : kUnchecked;
  for (int i = 0; i < count(); ++i) SetChecked(i, state);
  if (onClickCheck) onClickCheck(*this);
  // With no items the loop never syncs, so this call puts the box back to checked.
  SyncSelectAll();
}

void TCheckListBox::selectAll() {
  // Row 0 decides for the whole list and is read before the loop changes it: a checked or grey
  // first item clears the rest, an unchecked one checks them.
  const std::int32_t state = GetChecked(0) != kUnchecked ? kUnchecked : kChecked;
  for (int i = 0; i < count(); ++i) SetChecked(i, state);
  if (onClickCheck) onClickCheck(*this);
}

void TCheckListBox::keyPressEvent(QKeyEvent* event) {
  if (selectAllShortcut_ && event->matches(QKeySequence::SelectAll)) {
    selectAll();
    event->accept();
    // The base class must not handle the key as well: a second selectAll() would undo the first.
    return;
  }
  QListWidget::keyPressEvent(event);
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
      currentRow() >= 0)
    ToggleChecked(currentRow());
}

void TCheckListBox::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const QModelIndex index = indexAt(point);
  // Read before the base class runs, since the press moves the current row. With row 2 current,
  // Shift and a click on row 5 cover rows 2 to 5.
  const int anchor = currentRow();
  QListWidget::mousePressEvent(event);
  if (!index.isValid() || event->button() != Qt::LeftButton) return;
  const Qt::KeyboardModifiers keys = event->modifiers();
  const bool shift = keys.testFlag(Qt::ShiftModifier);
  const bool ctrl = keys.testFlag(Qt::ControlModifier);
  const bool onText = point.x() >= visualRect(index).left() + CheckAreaWidth();
  if (onText && !shift && !ctrl) return;

  const int clicked = index.row();
  const int first = shift && anchor >= 0 ? std::min(anchor, clicked) : clicked;
  const int last = shift && anchor >= 0 ? std::max(anchor, clicked) : clicked;
  // One row goes through ToggleChecked(), which repaints, syncs and notifies by itself.
  if (first == last) {
    ToggleChecked(clicked);
    return;
  }
  for (int i = first; i <= last; ++i) {
    // A range passes over disabled items: their state stays as it is.
    if (ItemDisabled(i)) continue;
    if (static_cast<std::size_t>(i) >= states_.size())
      states_.resize(static_cast<std::size_t>(i) + 1, kUnchecked);
    std::int32_t& state = states_[static_cast<std::size_t>(i)];
    // Ctrl inverts each row, and a grey one becomes checked here, while ToggleChecked() would
    // clear it. Shift alone checks the whole range.
    state = ctrl ? (state == kChecked ? kUnchecked : kChecked) : kChecked;
  }
  // The loop writes states_ directly, so the repaint, the sync and the callback happen once for
  // the whole range.
  viewport()->update();
  SyncSelectAll();
  if (onClickCheck) onClickCheck(*this);
}

void TCheckListBox::moveEvent(QMoveEvent* event) {
  QListWidget::moveEvent(event);
  // The box does not move with the list by itself; it is placed after the base class has handled
  // the event.
  PlaceSelectAllBox();
}

void TCheckListBox::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  PlaceSelectAllBox();
}

}  // namespace qm
