// The Go To window: a tool window over the main window that moves the
// active document's caret to a page, section, paragraph, line, bookmark,
// note or table, by number, by a step, or to the next or previous one.
#pragma once

#include <cstdint>

#include "dialogs/GoToTargets.h"
#include "ui/dialogs/Forms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qm {

class TGoToForm final : public TFloatingNonModalForm {
 public:
  explicit TGoToForm(QWidget* parent = nullptr);

  // Selects the kind (when the list offers it) and refreshes.
  void SetKind(TGoToKind kind);
  TGoToKind Kind() const;
  // Follows the active document: the kinds it offers, the current item,
  // the buttons' captions and states.
  void Refresh();
  void Go();
  void Previous();

  QLineEdit& NumberEdit() const { return *number_; }
  QPushButton& GoButton() const { return *go_; }
  QPushButton& PreviousButton() const { return *previous_; }
  QListWidget& KindList() const { return *kinds_; }
  QComboBox& NameBox() const { return *names_; }

 private:
  void MoveTo(int index);

  bool loading_ = false;
  TGoToTargets targets_;
  QListWidget* kinds_;
  QLabel* prompt_;
  QLineEdit* number_;
  QComboBox* names_;
  QLabel* sortLabel_;
  QRadioButton* byName_;
  QRadioButton* byPlace_;
  QPushButton* previous_;
  QPushButton* go_;
};

// Shows the window (made on first use) on the kind; -1 keeps its kind.
// Leaves header and footer editing first.
void ShowGoToWindow(std::int32_t kind);
// The window, when it was made.
TGoToForm* ExistingGoToWindow();

void InstallGoToWindow();

}  // namespace qm
