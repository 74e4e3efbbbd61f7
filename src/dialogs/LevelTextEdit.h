// The one-line editor of a list level's number text. Characters 0..8 of a
// level text stand for the numbers of levels 1..9; the editor shows each as
// the sample number it will produce on its level's colour, so the user moves
// over and deletes them like single characters and never sees their codes.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// At most this many characters in a level text.
inline constexpr int kMaxLevelTextLength = 255;

// Whether a level-text character stands for a level's number.
inline bool IsLevelPlaceholder(char16_t c) { return c <= 8; }

// The background (COLORREF, 0x00BBGGRR) on which the number of level 0..8
// is shown, in the editor and in the level drop-down.
std::uint32_t LevelPlaceholderColour(int level);

// How a placeholder is shown: its sample number and background (COLORREF).
struct TLevelPlaceholderLook {
  std::u16string text;
  std::uint32_t colour = 0xFFFFFF;
};

// The items, caret and scrolling of the editor, without a widget: widths come
// from whoever measures.
class TLevelTextItems {
 public:
  int Count() const { return static_cast<int>(chars_.size()); }
  char16_t At(int index) const { return chars_[static_cast<std::size_t>(index)]; }
  int Width(int index) const { return widths_[static_cast<std::size_t>(index)]; }
  std::u16string Text() const { return chars_; }
  int Caret() const { return caret_; }
  int FirstVisible() const { return first_; }

  void Clear();
  // One item per character, the caret clamped into the items.
  void SetText(std::u16string_view text, int caret);
  void SetCaret(int caret);
  // False when the editor is full.
  bool Insert(int index, char16_t c);
  void Erase(int index);
  void SetWidths(std::vector<int> widths) { widths_ = std::move(widths); }

  // How many items from `first` fit in `room` pixels: at least one when any
  // follow `first`.
  int FitCount(int first, int room) const;
  // The wished first visible item, moved so that the caret is in view.
  void Scroll(int wishedFirst, int room);
  // The caret at the item boundary nearest to x (pixels from where the
  // first visible item starts).
  int CaretAt(int x) const;
  // Pixels from the first visible item's start to the caret.
  int CaretOffset() const;

 private:
  std::u16string chars_;
  std::vector<int> widths_;
  int caret_ = 0;
  int first_ = 0;
};

class TLevelTextEdit final : public QWidget {
 public:
  explicit TLevelTextEdit(QWidget* parent = nullptr);

  // The placeholder's sample number and colour; called while measuring and
  // painting.
  std::function<TLevelPlaceholderLook(char16_t placeholder)> onPlaceholder;
  // After every edit the user makes.
  std::function<void()> onChange;
  // Refusals (full editor, nothing to delete); the system beep unless set.
  std::function<void()> onBeep;

  // Fills the editor and scrolls the caret into view.
  void SetText(std::u16string_view text, int caret);
  std::u16string Text() const { return items_.Text(); }
  TLevelTextItems& Items() { return items_; }
  const TLevelTextItems& Items() const { return items_; }
  // Re-measures every item, scrolls from the wished first item so that the
  // caret is visible and repaints; after the dialog edited the items.
  void Rescroll(int wishedFirst);
  void Rescroll() { Rescroll(items_.FirstVisible()); }
  // Where the caret is drawn, in the widget.
  QPoint CaretPoint() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  TLevelPlaceholderLook Look(char16_t c) const;
  int Room() const;
  void Beep();
  void TypeText(const QString& text);
  void Paste();
  void Edited();
  void RestartCaretBlink();

  TLevelTextItems items_;
  int blinkTimer_ = 0;
  bool caretShown_ = false;
};

}  // namespace qm
