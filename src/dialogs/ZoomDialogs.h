// The Zoom dialog, whose every choice shows on the document at once and
// whose Cancel gives the document its zoom back, and the Default Zoom
// dialog: the zoom documents are opened with.
#pragma once

#include <array>
#include <cstdint>

#include "ui/dialogs/Forms.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace qm {

class TDoc;
class TUpDownEdit;

// The zoom buttons: the percentages 200, 100 and 75, then the fit kinds
// page width, text width, whole pages and two pages.
inline constexpr int kZoomButtonCount = 7;
inline constexpr int kFirstFitButton = 3;

class TZoomForm final : public TStdDlgForm {
 public:
  explicit TZoomForm(TDoc& document, QWidget* parent = nullptr);

  TUpDownEdit& Edt() const { return *edit_; }
  QRadioButton& Button(int index) const { return *buttons_[static_cast<std::size_t>(index)]; }
  QPushButton& DefaultBtn() const { return *default_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Apply(std::int32_t percent, std::uint8_t kind);
  void Refresh();

  TDoc& document_;
  TUpDownEdit* edit_;
  std::array<QRadioButton*, kZoomButtonCount> buttons_{};
  QPushButton* default_;
  bool refreshing_ = false;
};

class TDefZoomForm final : public TStdDlgForm {
 public:
  explicit TDefZoomForm(std::int32_t defaultZoom, QWidget* parent = nullptr);

  std::int32_t Value() const { return value_; }
  QCheckBox& ChkBx() const { return *check_; }
  TUpDownEdit& Edt() const { return *edit_; }
  QRadioButton& Button(int index) const { return *buttons_[static_cast<std::size_t>(index)]; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Refresh();

  std::int32_t value_;
  QCheckBox* check_;
  TUpDownEdit* edit_;
  std::array<QRadioButton*, kZoomButtonCount> buttons_{};
  bool refreshing_ = false;
};

// The Zoom dialog on the document (the command target); Cancel puts its
// zoom back.
void ExecZoomDialog(TDoc& document);
// True on OK, with the default zoom replaced.
bool ExecDefaultZoomDialog(std::int32_t& defaultZoom);

void InstallZoomDialogs();

}  // namespace qm
