// The language a document gives to all new text (none: new text takes no
// particular language), for the document commands apply to, and the offer
// to make it the default template's.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <cstdint>

#include "ui/dialogs/Forms.h"

namespace qm {

class TDoc;

class TDefLangForm final : public TStdDlgForm {
 public:
  explicit TDefLangForm(TDoc& document, QWidget* parent = nullptr);

  QCheckBox& Associate() { return *associate_; }
  QComboBox& Languages() { return *languages_; }
  QPushButton& DefaultButton() { return *default_; }
  // The selected language while the box is ticked, else 0.
  std::int32_t Chosen() const;

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void MakeDefault();

  TDoc& document_;
  QCheckBox* associate_;
  QComboBox* languages_;
  QPushButton* default_;
};

// Runs the dialog on the command target; OK applies the choice there as one
// undoable step.
void ExecDefaultLanguageDialog();

// Installs it as the Default Language command's dialog.
void InstallDefaultLanguageDialog();

}  // namespace qm
