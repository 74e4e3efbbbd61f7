// The Plain Text Files settings: whether "Save As" asks for the encoding of
// plain text each time, or always uses one encoding and line end.
#pragma once

#include "ui/dialogs/Forms.h"

class QComboBox;
class QListWidget;
class QRadioButton;
class QWidget;

namespace qm {

struct TLoadSaveOptions;

class TTxtSettingsForm final : public TStdDlgForm {
 public:
  explicit TTxtSettingsForm(const TLoadSaveOptions& options, QWidget* parent = nullptr);

  QRadioButton& Ask() const { return *ask_; }
  QRadioButton& Fixed() const { return *fixed_; }
  QListWidget& Encodings() const { return *list_; }
  QComboBox& LineEnds() const { return *lineEnds_; }
  QWidget& Panel() const { return *panel_; }

  // The choice written into the options: asking keeps their line end.
  void Store(TLoadSaveOptions& options) const;

 private:
  QRadioButton* ask_;
  QRadioButton* fixed_;
  QWidget* panel_;
  QListWidget* list_;
  QComboBox* lineEnds_;
};

// Runs the dialog on the options (the Options dialog's working copy); on
// OK they take the choice and the result is true.
bool ExecPlainTextSettingsDialog(TLoadSaveOptions& options);

}  // namespace qm
