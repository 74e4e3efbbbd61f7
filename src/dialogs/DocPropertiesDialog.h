// The Document Properties dialog: the eight summary texts of a document.
#pragma once

#include <array>

#include "ui/dialogs/Forms.h"

class QLineEdit;
class QPlainTextEdit;

namespace qm {

struct TDocProps;

class TDocPropertiesForm final : public TStdDlgForm {
 public:
  static constexpr int kMaxLength = 2048;

  explicit TDocPropertiesForm(QWidget* parent = nullptr);
  void SetProps(const TDocProps& props);
  // Copies the eight texts into the record; the rest of it stays.
  void GetProps(TDocProps& props) const;

 private:
  std::array<QLineEdit*, 7> edits_{};
  QPlainTextEdit* comments_ = nullptr;
};

// True on OK, with the eight texts copied back; Cancel leaves the record.
bool ExecDocPropertiesDialog(TDocProps& props);

void InstallDocPropertiesDialog();

}  // namespace qm
