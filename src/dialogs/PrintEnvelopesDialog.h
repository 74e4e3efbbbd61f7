// The envelope print dialog: the "PRINTENVDLG" template with the printer,
// printing to a file and the copies. The printer chosen last is offered
// again while the program runs.
#pragma once

#include <QComboBox>
#include <QLabel>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/print/PrintChoice.h"
#include "output/print/Printers.h"
#include "ui/dialogs/DialogBuilder.h"

namespace qm {

class TPrintEnvelopesDialog {
 public:
  explicit TPrintEnvelopesDialog(QWidget* parent = nullptr);
  ~TPrintEnvelopesDialog();

  TTemplateDialog& Window() { return *window_; }
  template <class T>
  T& Control(std::int32_t id) const {
    return *qobject_cast<T*>(window_->Control(id));
  }
  // The PDF file to print to; none when cancelled. Tests replace it.
  std::function<std::optional<std::string>()> askOutputFile;

  // Runs the dialog modally; none when cancelled.
  std::optional<TPrintChoice> Execute();
  // OK: the copies checked, then the choice; the dialog stays open when
  // they fail.
  void PressOK();
  const std::optional<TPrintChoice>& Choice() const { return choice_; }

 private:
  bool ToFile() const;

  std::unique_ptr<TTemplateDialog> window_;
  std::vector<TPrinterInfo> printers_;
  std::optional<TPrintChoice> choice_;
};

// Forgets the printer the envelopes were printed on last.
void ForgetEnvelopePrinter();

}  // namespace qm
