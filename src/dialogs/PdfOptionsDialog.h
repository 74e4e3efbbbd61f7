// The "Save as PDF" options dialog: the document information the PDF
// carries, PDF/A, outlines, a password typed twice, and whether the file
// opens once written. The three check boxes are remembered.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "ui/dialogs/Forms.h"
#include "ui/windows/WebPageCommand.h"

namespace qm {

class TDoc;

class TPdfOptionsForm final : public TStdDlgForm {
 public:
  // With a document its information fills the edits; without one (a batch
  // run) the information and "open" are disabled.
  explicit TPdfOptionsForm(const TDoc* document, QWidget* parent = nullptr);

  // The choice of the confirmed dialog.
  TPdfExportChoice Choice() const;
  // The flags the confirmed dialog leaves remembered.
  std::int32_t Flags() const;

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void UpdateControls();
  // The first fault of the password typed, told and focused; false then.
  bool PasswordAccepted();

  QGroupBox* properties_;
  QLineEdit* title_;
  QLineEdit* subject_;
  QLineEdit* author_;
  QLineEdit* keywords_;
  QCheckBox* pdfA_;
  QCheckBox* outlines_;
  QCheckBox* encrypt_;
  QLineEdit* password_;
  QToolButton* showPassword_;
  QLabel* retypeLabel_;
  QLineEdit* retype_;
  QCheckBox* open_;
  bool updating_ = false;
};

// The dialog's entry: true on OK with the choice filled in and its flags
// remembered; Cancel changes nothing.
bool RunPdfExportDialog(TDoc* document, TPdfExportChoice& choice);

void InstallExportDialogs();

}  // namespace qm
