// The hot-key box: a field that takes the key pressed in it as a hot-key
// code, one stroke or, after a prefix key such as Ctrl+K, two, and shows it
// as menus do.
#pragma once

#include <QWidget>

#include <functional>

#include "resources/HotKeyTable.h"

namespace qm {

class THotKeyBox final : public QWidget {
 public:
  explicit THotKeyBox(QWidget* parent = nullptr);

  // The complete key; 0 while empty or while a prefix waits for its second
  // stroke, since a prefix alone is no key to give out.
  THotKey Key() const { return pendingPrefix_ ? 0 : key_; }
  // Sets the key without calling onChange.
  void SetKey(THotKey key);
  void Clear() { SetKey(0); }
  // Whether a prefix key waits for a second stroke (off: a prefix is a key
  // of its own).
  bool allowTwoStrokes = true;
  // The key changed through typing.
  std::function<void()> onChange;
  // What the box shows: the key's text, and while a prefix waits for its
  // second stroke that text followed by ", ".
  QString Text() const;

  // A stroke in the box's terms: the shift state and the virtual key.
  // Shift, Ctrl and Alt alone change nothing. Returns whether it was taken.
  bool TakeStroke(std::uint32_t shift, int virtualKey);

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Plain Tab, Esc and Enter keep their work in the dialog.
  static bool PassesThrough(const QKeyEvent& event);

  THotKey key_ = 0;
  bool pendingPrefix_ = false;
};

}  // namespace qm
