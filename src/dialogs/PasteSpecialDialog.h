// The Paste Special dialog: the formats the clipboard holds, followed live
// while the dialog is open, one of which the paste is to read.
#pragma once

#include <string>

#include "ui/dialogs/Forms.h"

class QListWidget;

namespace qm {

class TPasteSpecialForm final : public TStdDlgForm {
 public:
  explicit TPasteSpecialForm(QWidget* parent = nullptr);

  QListWidget& Formats() const { return *list_; }
  // The format of the selected item; empty when none is selected.
  std::string ChosenFormat() const;

  // Lists the clipboard's formats again, keeping the remembered choice
  // selected when it is still there.
  void Refill();

 protected:
  void CheckInput(QObject* sender) override;

 private:
  QListWidget* list_;
};

// On OK the chosen format is written out and remembered for the next time
// (until the program ends); false when cancelled.
bool ExecPasteSpecialDialog(std::string& format);

void InstallPasteSpecialDialog();

}  // namespace qm
