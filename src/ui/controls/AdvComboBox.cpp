// The advanced combo box and its hint window.
#include "ui/controls/AdvComboBox.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "core/Colors.h"
#include "platform/gui/QtCanvas.h"
#include "ui/commands/CommandContext.h"

namespace qm {

// ---- TAdvComboBox ----

TAdvComboBox::TAdvComboBox(QWidget* parent) : QComboBox(parent) {
  setInsertPolicy(QComboBox::NoInsert);
  // Keys and the list report a choice through activated; a change of the
  // current index alone (the program filling or showing a value) is no choice.
  connect(this, &QComboBox::activated, this, [this](int) {
    if (onChange) onChange(*this);
  });
}

void TAdvComboBox::showPopup() {
  CommandContext().PlaySoundEvent(kDropSound);
  // The list is as wide as its widest item, never narrower than the box.
  QAbstractItemView* list = view();
  const int widest = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                     list->verticalScrollBar()->sizeHint().width();
  list->setMinimumWidth(std::max(widest, width()));
  droppedDown_ = true;
  QComboBox::showPopup();
  if (onDropDown) onDropDown(*this);
}

void TAdvComboBox::hidePopup() {
  const bool wasDropped = droppedDown_;
  droppedDown_ = false;
  QComboBox::hidePopup();
  if (wasDropped && onCloseUp) onCloseUp(*this);
}

// Qt's combo box chooses the item that the edit field's text names when the
// field finishes editing, on focus loss too: a size typed into a toolbar box
// would be applied when the user clicks into the document, and applied twice
// when Enter has run it and hands the focus back.
void TAdvComboBox::DetachEditFinish() {
  QLineEdit* edit = lineEdit();
  if (!edit || edit == detachedEdit_) return;
  disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
  detachedEdit_ = edit;
}

void TAdvComboBox::focusInEvent(QFocusEvent* event) {
  DetachEditFinish();
  QComboBox::focusInEvent(event);
}

void TAdvComboBox::keyPressEvent(QKeyEvent* event) {
  DetachEditFinish();
  if (onKeyPress && onKeyPress(*this, event->key())) {
    event->accept();
    return;
  }
  const bool upOrDown = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
  if (upOrDown && !droppedDown_) {
    showPopup();
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void TAdvComboBox::wheelEvent(QWheelEvent* event) {
  // Scrolling over a toolbar must not apply a zoom or a font on its way.
  event->ignore();
}

// ---- TComboBoxHint ----

namespace {


}  // namespace

TComboBoxHint::TComboBoxHint(TAdvComboBox& combo, TPaintHint paint, int height, int width)
    : QWidget(&combo, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      combo_(combo),
      paint_(std::move(paint)),
      hintWidth_(width),
      hintHeight_(height) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  combo.hint_ = this;
  // What the box's owner set for these events still runs, after the hint.
  combo.onDropDown = [this, before = std::move(combo.onDropDown)](TAdvComboBox& sender) {
    ShowHint();
    if (before) before(sender);
  };
  combo.onCloseUp = [this, before = std::move(combo.onCloseUp)](TAdvComboBox& sender) {
    HideHint();
    if (before) before(sender);
  };
  connect(&combo, &QComboBox::highlighted, this, [this](int index) { Highlighted(index); });
}

QPoint TComboBoxHint::HintPosition(const QRect& boxOnScreen, int listWidth, int hintWidth,
                                   const QRect& monitor) {
  int x = boxOnScreen.left() + listWidth;
  if (x + hintWidth > monitor.right() + 1 && boxOnScreen.center().x() > monitor.center().x()) {
    x = boxOnScreen.left() - hintWidth;
  }
  return QPoint(x, boxOnScreen.top() + boxOnScreen.height());
}

void TComboBoxHint::ShowHint() {
  QPalette colours = palette();
  colours.setColor(QPalette::Window,
                   platform::ToQColor(ColorManager().CurrentPalette().Color(kColorPageBackground)));
  setPalette(colours);
  setAutoFillBackground(true);
  resize(hintWidth_, hintHeight_);
  const QRect box(combo_.mapToGlobal(QPoint(0, 0)), combo_.size());
  const QWidget* list = combo_.view()->window();
  const int listWidth = list->isVisible() ? list->width() : combo_.width();
  QScreen* screen = combo_.screen() ? combo_.screen() : QGuiApplication::primaryScreen();
  move(HintPosition(box, listWidth, hintWidth_, screen->geometry()));
  // The list opens on the current item.
  hotIndex_ = combo_.currentIndex();
  show();
  raise();
  update();
}

void TComboBoxHint::HideHint() { hide(); }

void TComboBoxHint::Highlighted(int index) {
  if (index == hotIndex_) return;
  hotIndex_ = index;
  if (index == -1 || !isVisible()) return;
  ++repaintRequests_;
  update();
}

void TComboBoxHint::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A hint's frame; what it shows keeps inside it.
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (paint_) {
    paint_(*this, painter, hotIndex_);
    return;
  }
  painter.drawText(rect().adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignVCenter, toolTip());
}

}  // namespace qm
