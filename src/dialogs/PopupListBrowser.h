// The popup list browser: a borderless popup over a list of strings, moved
// through by the keyboard, the mouse, the wheel and six navigation buttons,
// searched by typing an item's beginning, closed by picking one. It
// remembers its place in the list between showings.
#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/PopupListState.h"

namespace qm {

class TBrowseStrListForm final : public QWidget {
 public:
  TBrowseStrListForm(std::vector<std::u16string> items, std::optional<TPopupPoint> at,
                     std::function<void(int index)> chosen, QWidget* mainWindow);
  ~TBrowseStrListForm() override;

  const TPopupListState& State() const { return state_; }
  // The popup open now; null when none is.
  static TBrowseStrListForm* Open();
  // Runs a timer tick of a held button (the timer calls it too).
  void RepeatTick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Choose();
  void Pressed(QPoint point);
  bool MouseOnPressedButton() const;

  TPopupListState state_;
  std::function<void(int index)> chosen_;
  QTimer repeat_;
  bool mouseDown_ = false;
  bool caretShown_ = false;
};

// Shows the popup for a non-empty list and returns at once.
void ShowStringListPopup(std::vector<std::u16string> items, std::optional<TPopupPoint> at,
                         std::function<void(int index)> chosen);
// Forgets the place remembered between showings.
void ForgetStringListPopupPlace();

void InstallStringListPopup();

}  // namespace qm
