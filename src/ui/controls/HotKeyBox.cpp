// The hot-key box.
#include "ui/controls/HotKeyBox.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "platform/gui/KeyCodes.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

using namespace platform;

THotKeyBox::THotKeyBox(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // With input methods off, strokes arrive as plain key events and are not absorbed into a
  // composition.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setCursor(Qt::IBeamCursor);
}

void THotKeyBox::SetKey(THotKey key) {
  key_ = key;
  // A half-typed two-stroke key is dropped, so the next stroke starts a new key.
  pendingPrefix_ = false;
  update();
}

QString THotKeyBox::Text() const {
  QString text = QString::fromStdString(HotKeyToText(key_));
  if (pendingPrefix_) text += QStringLiteral(", ");
  return text;
}

bool THotKeyBox::TakeStroke(std::uint32_t shift, int virtualKey) {
  if (virtualKey <= 0 || virtualKey > 0xFF) return false;
  // Pressing Ctrl on the way to Ctrl+K sends a key event of its own, which would otherwise
  // overwrite the key already shown.
  if (virtualKey == kVkShift || virtualKey == kVkControl || virtualKey == kVkMenu) return false;
  if (pendingPrefix_) {
    // The second stroke carries no modifiers of its own.
    key_ = (key_ & 0xFFFF) | static_cast<THotKey>(virtualKey) << 16;
    // The first stroke stays in the low 16 bits and the second goes above them: a second stroke of
    // 0x43 adds 0x00430000.
    pendingPrefix_ = false;
  } else {
    key_ = MakeHotKey(shift & 7, static_cast<std::uint32_t>(virtualKey));
    // The stroke is stored first and then tested as a prefix. A stroke that is no prefix completes
    // the key at once.
    pendingPrefix_ = allowTwoStrokes && GetHotKeyManager().IsPrefixKey(key_);
  }
  update();
  // This also runs after a prefix alone, when Key() still returns 0.
  if (onChange) onChange();
  return true;
}

bool THotKeyBox::PassesThrough(const QKeyEvent& event) {
  // Other flags are masked out, so Enter on the keypad, which carries the keypad modifier, counts
  // as plain Enter.
  const Qt::KeyboardModifiers modifiers =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return modifiers == Qt::NoModifier;
    default:
      return false;
  }
}

bool THotKeyBox::event(QEvent* event) {
  // Keys that are menu or dialog shortcuts elsewhere belong to the box
  // while it has the focus; so does Tab with Ctrl.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!PassesThrough(*key)) {
      if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the stroke as a key press instead of running the
        // shortcut.
        event->accept();
        return true;
      }
      // The handler is called directly because QWidget::event may use Tab strokes to move the
      // focus before keyPressEvent sees them.
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

void THotKeyBox::keyPressEvent(QKeyEvent* event) {
  if (PassesThrough(*event)) {
    // The base class ignores the event, so it travels on to the dialog.
    QWidget::keyPressEvent(event);
    return;
  }
  // Qt gives keypad digits the same key code as the main row; the modifier flag tells them apart.
  const int vk = VirtualKeyOfQtKey(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
  TakeStroke(ShiftStateOfQtModifiers(static_cast<std::uint32_t>(event->modifiers().toInt())), vk);
  // Strokes that TakeStroke refuses are accepted too, so they do not reach the parent.
  event->accept();
}

void THotKeyBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
  frame.midLineWidth = 0;
  frame.state |= QStyle::State_Sunken;
  // Disabled, the box takes the button face, as the lists beside it do.
  if (!isEnabled()) frame.palette.setBrush(QPalette::Base, palette().brush(QPalette::Button));
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
  const QRect inside =
      style()->subElementRect(QStyle::SE_LineEditContents, &frame, this).adjusted(2, 0, -2, 0);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  const QString text = Text();
  painter.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter, text);
  if (hasFocus()) {
    // The caret after the text shows where the next stroke goes.
    const int x = inside.left() + fontMetrics().horizontalAdvance(text) + 1;
    const int h = fontMetrics().height();
    const int y = inside.center().y() - h / 2;
    painter.drawLine(x, y, x, y + h - 1);
  }
}

void THotKeyBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The caret is painted only with the focus, so gaining or losing it needs a repaint.
  update();
}

void THotKeyBox::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

QSize THotKeyBox::sizeHint() const {
  return QSize(ScaleByUIFont(131), fontMetrics().height() + ScaleByUIFont(8));
}

}  // namespace qm
