// The Clip Library Options: where the library lives, and whether typing a
// clip's name offers the clip. A change takes effect at once; the dialog
// only closes.
#pragma once

#include "ui/dialogs/Forms.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qm {

class TOrganizeClipLibForm final : public TFormEx {
 public:
  explicit TOrganizeClipLibForm(QWidget* parent = nullptr);

  QLineEdit& Location() const { return *location_; }
  QPushButton& View() const { return *view_; }
  QCheckBox& ReplaceNames() const { return *replace_; }
  QPushButton& Close() const { return *close_; }

 private:
  QLineEdit* location_;
  QPushButton* view_;
  QCheckBox* replace_;
  QPushButton* close_;
};

// Shows the dialog; afterwards the Clip Library panel reads the library
// again at its next refresh.
void ExecClipLibraryOptionsDialog();

void InstallClipLibraryOptionsDialog();

}  // namespace qm
