// The proportional font scaling dialog: one percentage by which every font
// size of the selection is multiplied.
#pragma once

#include <cstdint>

#include "ui/dialogs/Forms.h"

namespace qm {

class TUpDownEdit;

class TScaleFontForm final : public TStdDlgForm {
 public:
  explicit TScaleFontForm(QWidget* parent = nullptr);
  TUpDownEdit& Box() const { return *box_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  TUpDownEdit* box_;
};

// The percentage last chosen (the settings' until the first choice).
std::int32_t RememberedFontScale();

// True on OK with a percentage other than 100, which scaling needs.
bool ExecScaleFontDialog(std::int32_t& percent);

void InstallScaleFontDialog();

}  // namespace qm
