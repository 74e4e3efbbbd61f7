/*
 * Edits a list level's number text on one line, showing the placeholder codes as coloured sample
 * numbers. TLevelTextItems keeps the characters, their pixel widths, the caret and the first
 * visible item, and does the arithmetic without a widget. TLevelTextEdit turns keys, input
 * methods, the clipboard and the mouse into calls on it. A change to the characters leaves the
 * widths unmeasured, so Rescroll has to run before scrolling, painting or hit testing can be
 * right; user edits get there through Edited, which then calls onChange.
 */
#include "dialogs/LevelTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <array>

#include "platform/gui/QtCanvas.h"

namespace qm {

namespace {

// Pixels between the frame and the first item, and kept free at the right.
constexpr int kLevelTextInset = 3;

// Indexed by level 0..8 and written as 0x00BBGGRR, so 0x00FFFF is yellow, not cyan.
constexpr std::array<std::uint32_t, 9> kLevelColours = {
    0xC0C0C0, 0x00FFFF, 0x00FF00, 0xFF80FF, 0xFF99CC, 0xFFCC99, 0x00A6FF, 0x00CC99, 0x99CCFF};

QString LevelTextQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::uint32_t LevelPlaceholderColour(int level) {
  return kLevelColours[static_cast<std::size_t>(std::clamp(level, 0, 8))];
}

// ---- TLevelTextItems ----

void TLevelTextItems::Clear() {
  chars_.clear();
  widths_.clear();
  caret_ = 0;
  first_ = 0;
}

void TLevelTextItems::SetText(std::u16string_view text, int caret) {
  chars_.assign(text.substr(0, kMaxLevelTextLength));
  // Widths stay 0 until SetWidths brings measured ones, but the two arrays keep the same length,
  // which Width() depends on.
  widths_.assign(chars_.size(), 0);
  SetCaret(caret);
}

void TLevelTextItems::SetCaret(int caret) { caret_ = std::clamp(caret, 0, Count()); }

bool TLevelTextItems::Insert(int index, char16_t c) {
  if (Count() >= kMaxLevelTextLength) return false;
  index = std::clamp(index, 0, Count());
  chars_.insert(chars_.begin() + index, c);
  widths_.insert(widths_.begin() + index, 0);
  // A caret exactly at the index stays before the new character, so typing code moves it on by one
  // itself. Only a caret further right shifts with its text.
  if (caret_ > index) ++caret_;
  return true;
}

void TLevelTextItems::Erase(int index) {
  if (index < 0 || index >= Count()) return;
  chars_.erase(chars_.begin() + index);
  widths_.erase(widths_.begin() + index);
  // Backspace erases at caret - 1 and so pulls the caret left: from 3, erasing item 2 gives 2.
  // Delete erases at the caret, which then stays.
  if (caret_ > index) --caret_;
}

int TLevelTextItems::FitCount(int first, int room) const {
  int count = 0;
  int used = 0;
  for (int i = first; i < Count(); ++i) {
    used += Width(i);
    // The first item counts even when it is too wide; Scroll needs this to reach the caret. Widths
    // 10, 10, 10 in room 25 give 2, a single width of 40 gives 1.
    if (used > room && count > 0) break;
    ++count;
  }
  return count;
}

void TLevelTextItems::Scroll(int wishedFirst, int room) {
  if (Count() == 0) {
    first_ = 0;
    return;
  }
  // First back to the caret if it lies left of the view, then forward until it is at most one past
  // the last item that fits. Five items of width 10 in room 25 with the caret at 5 and a wish of 0
  // end at 3, as 3 + 2 reaches 5.
  first_ = std::clamp(wishedFirst, 0, Count() - 1);
  while (caret_ < first_) --first_;
  while (caret_ > first_ + FitCount(first_, room)) ++first_;
}

int TLevelTextItems::CaretAt(int x) const {
  int caret = first_;
  int left = 0;
  for (int i = first_; i < Count(); ++i) {
    // The middle of an item divides its two sides: in a first item 10 wide, x = 4 puts the caret
    // before it and x = 5 after it. An x beyond the text gives the end.
    if (left + Width(i) / 2 > x) break;
    left += Width(i);
    caret = i + 1;
  }
  return caret;
}

int TLevelTextItems::CaretOffset() const {
  int offset = 0;
  for (int i = first_; i < caret_ && i < Count(); ++i) offset += Width(i);
  return offset;
}

// ---- TLevelTextEdit ----

TLevelTextEdit::TLevelTextEdit(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setCursor(Qt::IBeamCursor);
}

void TLevelTextEdit::SetText(std::u16string_view text, int caret) {
  items_.SetText(text, caret);
  Rescroll(0);
}

TLevelPlaceholderLook TLevelTextEdit::Look(char16_t c) const {
  if (onPlaceholder) return onPlaceholder(c);
  // Code 0 shows as "1" and code 8 as "9".
  return {std::u16string(1, static_cast<char16_t>(u'1' + c)), LevelPlaceholderColour(c)};
}

int TLevelTextEdit::Room() const { return width() - 2 * kLevelTextInset; }

// Placeholders are measured by their sample number, the same text that paintEvent draws. The
// sample may change with the dialog's settings, so nothing is kept from the last measurement.
void TLevelTextEdit::Rescroll(int wishedFirst) {
  const QFontMetrics metrics(font());
  std::vector<int> widths;
  widths.reserve(static_cast<std::size_t>(items_.Count()));
  for (int i = 0; i < items_.Count(); ++i) {
    const char16_t c = items_.At(i);
    if (IsLevelPlaceholder(c)) {
      const std::u16string shown = Look(c).text;
      widths.push_back(shown.empty() ? 0 : metrics.horizontalAdvance(LevelTextQString(shown)));
    } else {
      widths.push_back(metrics.horizontalAdvance(QChar(c)));
    }
  }
  items_.SetWidths(std::move(widths));
  items_.Scroll(wishedFirst, Room());
  // This does nothing without the focus, so the repaint is asked for separately.
  RestartCaretBlink();
  update();
}

QPoint TLevelTextEdit::CaretPoint() const {
  const int textHeight = QFontMetrics(font()).height();
  return {kLevelTextInset + items_.CaretOffset(), (height() - textHeight) / 2};
}

void TLevelTextEdit::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor window = palette().color(QPalette::Base);
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
  frame.midLineWidth = 0;
  frame.state |= QStyle::State_Sunken;
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);

  const QFontMetrics metrics(font());
  const int textHeight = metrics.height();
  const int top = (height() - textHeight) / 2;
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  int x = kLevelTextInset;
  for (int i = items_.FirstVisible(); i < items_.Count(); ++i) {
    const int w = items_.Width(i);
    // An item that would cross the right inset isn't drawn in part.
    if (x + w > width() - kLevelTextInset) break;
    const char16_t c = items_.At(i);
    const QRect cell(x, top, w, textHeight);
    if (IsLevelPlaceholder(c)) {
      const TLevelPlaceholderLook look = Look(c);
      painter.fillRect(cell, platform::ToQColor(look.colour));
      painter.setPen(Qt::black);
      painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, LevelTextQString(look.text));
      painter.setPen(palette().color(QPalette::Text));
    } else {
      painter.fillRect(cell, window);
      painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, QString(QChar(c)));
    }
    x += w;
  }
  if (hasFocus() && caretShown_) {
    const QPoint at = CaretPoint();
    painter.fillRect(QRect(at.x(), at.y(), 1, textHeight), palette().color(QPalette::Text));
  }
}

void TLevelTextEdit::Beep() {
  if (onBeep) {
    onBeep();
  } else {
    QApplication::beep();
  }
}

void TLevelTextEdit::Edited() {
  // Measuring comes first, so a handler of onChange finds widths and scrolling up to date.
  Rescroll();
  if (onChange) onChange();
}

void TLevelTextEdit::TypeText(const QString& text) {
  bool typed = false;
  for (const QChar c : text) {
    // Codes below 32 are skipped because 0..8 would turn into placeholders. When the editor fills
    // up midway, the characters that fitted stay and are reported once.
    if (c.unicode() < 32) continue;
    if (!items_.Insert(items_.Caret(), c.unicode())) {
      Beep();
      break;
    }
    items_.SetCaret(items_.Caret() + 1);
    typed = true;
  }
  if (typed) Edited();
}

void TLevelTextEdit::Paste() {
  const QString pasted = QGuiApplication::clipboard()->text().left(kMaxLevelTextLength);
  bool inserted = false;
  for (const QChar c : pasted) {
    // Unlike typing, pasting stops at the first control character, so "ab", a tab and "cd" insert
    // just "ab". A full editor ends it without a beep.
    if (c.unicode() < 32 || !items_.Insert(items_.Caret(), c.unicode())) break;
    items_.SetCaret(items_.Caret() + 1);
    inserted = true;
  }
  if (inserted) Edited();
}

void TLevelTextEdit::keyPressEvent(QKeyEvent* event) {
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  switch (event->key()) {
    case Qt::Key_Left:
      items_.SetCaret(items_.Caret() - 1);
      Rescroll();
      return;
    case Qt::Key_Right:
      items_.SetCaret(items_.Caret() + 1);
      Rescroll();
      return;
    case Qt::Key_Home:
      items_.SetCaret(0);
      Rescroll();
      return;
    case Qt::Key_End:
      items_.SetCaret(items_.Count());
      Rescroll();
      return;
    case Qt::Key_Backspace:
      if (items_.Caret() == 0) {
        Beep();
      } else {
        items_.Erase(items_.Caret() - 1);
        Edited();
      }
      return;
    case Qt::Key_Delete:
      if (items_.Caret() >= items_.Count()) {
        Beep();
      } else {
        items_.Erase(items_.Caret());
        Edited();
      }
      return;
    case Qt::Key_Insert:
      if (shift && !ctrl) {
        Paste();
        return;
      }
      break;
    case Qt::Key_V:
      if (ctrl && !shift) {
        Paste();
        return;
      }
      break;
    default:
      break;
  }
  const QString text = event->text();
  // Control characters and Ctrl combinations fall through to QWidget, which ignores them, so that
  // keys such as Enter and Escape reach the dialog.
  if (!ctrl && !text.isEmpty() && text.front().unicode() >= 32) {
    TypeText(text);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TLevelTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is inserted; text still being composed isn't shown here.
  if (!event->commitString().isEmpty()) TypeText(event->commitString());
  event->accept();
}

QVariant TLevelTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImCursorRectangle) {
    // The input method uses this rectangle to place its window at the caret.
    return QRect(CaretPoint(), QSize(1, QFontMetrics(font()).height()));
  }
  if (query == Qt::ImEnabled) return true;
  return QWidget::inputMethodQuery(query);
}

void TLevelTextEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  // CaretAt counts from the first visible item, which is drawn one inset in from the left edge.
  items_.SetCaret(items_.CaretAt(static_cast<int>(event->position().x()) - kLevelTextInset));
  RestartCaretBlink();
  update();
}

void TLevelTextEdit::focusInEvent(QFocusEvent* event) {
  RestartCaretBlink();
  QWidget::focusInEvent(event);
}

void TLevelTextEdit::focusOutEvent(QFocusEvent* event) {
  if (blinkTimer_ != 0) killTimer(blinkTimer_);
  // Zero means no timer, so a later restart doesn't kill the same id again.
  blinkTimer_ = 0;
  caretShown_ = false;
  update();
  QWidget::focusOutEvent(event);
}

void TLevelTextEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Rescroll();
}

void TLevelTextEdit::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The stored widths belong to the old font and have to be measured again.
  if (event->type() == QEvent::FontChange) Rescroll();
}

void TLevelTextEdit::RestartCaretBlink() {
  if (!hasFocus()) return;
  caretShown_ = true;
  if (blinkTimer_ != 0) killTimer(blinkTimer_);
  const int flash = QApplication::cursorFlashTime();
  // The flash time covers a whole cycle of on and off, so 1000 ms toggles every 500. Zero turns
  // blinking off, and the caret then stays lit.
  blinkTimer_ = flash > 0 ? startTimer(flash / 2) : 0;
  update();
}

void TLevelTextEdit::timerEvent(QTimerEvent* event) {
  if (event->timerId() != blinkTimer_) {
    QWidget::timerEvent(event);
    return;
  }
  caretShown_ = !caretShown_;
  update();
}

}  // namespace qm
