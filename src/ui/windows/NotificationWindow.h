// The window of pending notifications: a borderless box in the colours of
// tool tips that stands right-aligned above the status bar's indicator and
// closes when another window is used or Esc is pressed.
#pragma once

#include <QRect>
#include <QWidget>

namespace qm {

class THyperBox;

class TNotificationForm final : public QWidget {
 public:
  // Placed above the indicator (global coordinates), on the screen.
  explicit TNotificationForm(QRect indicator);
  ~TNotificationForm() override;

  // Builds the text anew and fits the window to it.
  void Rebuild();
  THyperBox& Box() { return *box_; }

 protected:
  void keyPressEvent(class QKeyEvent* event) override;
  void closeEvent(class QCloseEvent* event) override;

 private:
  void Place();

  THyperBox* box_ = nullptr;
  QRect indicator_;
  bool closedByLink_ = false;
  int topLine_ = 0;
};

// Opens the window above the indicator when notifications are pending;
// nothing otherwise. The open window, if any.
void ShowNotifications(QRect indicator);
TNotificationForm* OpenNotificationForm();

}  // namespace qm
