// The bases of the program's forms: a help topic with context help and
// input checks before a dialog closes (TFormEx), the standard dialog with
// its button row whose Cancel path every close takes (TStdDlgForm), the
// stay-on-top popup that goes away when it loses the focus, and the
// floating tool window placed once above the bottom of the main window.
#pragma once

#include <QDialog>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/dialogs/DlgButtons.h"

namespace qm {

// Modal results of forms; the others are the message-box answers.
inline constexpr int kModalNone = 0;
inline constexpr int kModalOK = 1;
inline constexpr int kModalCancel = 2;

// Opens a help topic; installed by the program's help. Empty: F1 and the
// title bar's help do nothing.
void SetHelpTopicHandler(std::function<void(std::uint32_t topic)> handler);
// Opens the topic through the installed handler (nothing without one, as a
// form's F1 does); for windows that are no TFormEx.
void OpenHelpTopic(std::uint32_t topic);

class TFormEx : public QDialog {
 public:
  explicit TFormEx(QWidget* parent = nullptr);

  // A nonzero topic also puts the help button on the title bar.
  void SetHelpTopic(std::uint32_t topic);
  std::uint32_t HelpTopic() const { return helpTopic_; }

  // Asks every value box of the form, in creation order, to check its
  // text (an Auto state passes); false at the first that refuses, which has
  // then reported the problem and taken the focus.
  virtual bool ValidateEdits();

 protected:
  bool event(QEvent* event) override;

 private:
  std::uint32_t helpTopic_ = 0;
};

// A modal dialog with a row of dialog buttons. A button sets the modal
// result, then CheckInput runs; a result still nonzero afterwards closes the
// dialog with it. Esc and the title bar's close button take the Cancel
// button's path, so CheckInput can keep the dialog open.
class TStdDlgForm : public TFormEx {
 public:
  explicit TStdDlgForm(QWidget* parent = nullptr);

  TDlgButtons& Buttons() { return *buttons_; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }

  // Runs CheckInput for the sender and closes the dialog when the modal
  // result is then nonzero. Other events that accept the dialog (a double
  // click on a list) call it with themselves as sender.
  void RunCheckInput(QObject* sender);

 protected:
  // The base sets the modal result to OK when the sender is not a dialog
  // button. Dialogs validate here when the result is OK and set it back
  // to 0 to stay open; a dialog with Apply handles it here too.
  virtual void CheckInput(QObject* sender);

  void reject() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<TDlgButtons> buttons_;
  int modalResult_ = kModalNone;
};

// A window that stays above the others and frees itself as soon as another
// window becomes active; whoever keeps a pointer to it must watch it go.
class TPopupStayOnTopForm : public QWidget {
 public:
  explicit TPopupStayOnTopForm(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;
};

// Places a floating window the first time it is shown: centred above the
// bottom of the main window, lifted by `liftRows` status-bar heights.
// Installed by the main window; empty: centred on the parent or the screen.
void SetFloatingPlacement(std::function<QPoint(QWidget& window, std::uint8_t liftRows)> place);

class TFloatingNonModalForm : public TFormEx {
 public:
  explicit TFloatingNonModalForm(QWidget* parent = nullptr, std::uint8_t liftRows = 0);

  // Places the window on its first showing; later showings keep wherever
  // the user moved it. Does nothing while it is visible.
  void ShowFloating(bool show);
  bool Placed() const { return placed_; }

 private:
  std::uint8_t liftRows_;
  bool placed_ = false;
};

// Shows a new form of the class modally, frees it, and tells whether it
// closed with OK.
template <typename TForm>
bool ShowModalFormOK() {
  TForm form;
  return form.exec() == kModalOK;
}

}  // namespace qm
