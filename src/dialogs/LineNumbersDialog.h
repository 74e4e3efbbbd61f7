// The Line Numbers dialog over the line-numbering fields of a page setup,
// which may be mixed when the page setup describes several sections.
#pragma once

#include <cstdint>

#include "core/Formats.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QRadioButton;

namespace qm {

class TUpDownEdit;

struct TLineNumbering {
  std::int32_t countBy = 0;   // 0 off; mixed kUndefined
  std::int32_t distance = 0;  // twips from the text; 0 automatic
  std::int32_t start = 1;
  std::int8_t restart = 0;  // 0 each page, 1 each section, 2 continuous; mixed kUndefined8
};
TLineNumbering LineNumberingOf(const TPageParams& page);
void SetLineNumbering(TPageParams& page, const TLineNumbering& numbering);

class TLineNumForm final : public TStdDlgForm {
 public:
  explicit TLineNumForm(const TLineNumbering& numbering, QWidget* parent = nullptr);
  const TLineNumbering& Numbering() const { return numbering_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Changed(QObject* cause);
  void Refresh(QObject* cause);

  TLineNumbering numbering_;
  bool filling_ = false;
  QCheckBox* enable_;
  TUpDownEdit* start_;
  TUpDownEdit* distance_;
  TUpDownEdit* countBy_;
  QRadioButton* restarts_[3];
};

// True on OK with the numbering edited.
bool ExecLineNumbersDialog(TLineNumbering& numbering);

}  // namespace qm
