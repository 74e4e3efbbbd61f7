// The Writing Target dialog: the amount of text the user means to add to the
// document, in characters or words.
#pragma once

#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;

namespace qm {

class TDoc;
class TUpDownEdit;

class TTargetForm final : public TStdDlgForm {
 public:
  explicit TTargetForm(const TDoc& document, QWidget* parent = nullptr);

  QCheckBox& ChkBx() const { return *check_; }
  TUpDownEdit& Edt() const { return *amount_; }
  QComboBox& CmbBx() const { return *unit_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void ChkBxClick();

  QCheckBox* check_;
  TUpDownEdit* amount_;
  QComboBox* unit_;
};

// Shows the dialog for the document; true when OK set or cleared its target.
bool ExecWritingTargetDialog(TDoc& document, QWidget* parent = nullptr);

}  // namespace qm
