// The Horizontal Line dialog: the line's width (a share of the column or a
// length), height, colour and alignment; whether new lines are made without
// it; and the look new lines take.
#pragma once

#include <cstdint>

#include "dialogs/HorizLineRecord.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace qm {

class TColorPalComboBox;
class TUpDownEdit;

class THRForm final : public TStdDlgForm {
 public:
  THRForm(const TShapeProps& props, std::int32_t availableWidth, QWidget* parent = nullptr);

  const THorizLineRecord& Record() const { return record_; }
  // "&Default...": after both boxes are checked, asks and stores the look.
  void StoreAsDefault();

 protected:
  void CheckInput(QObject* sender) override;

 private:
  // Shows the record; the box being edited keeps its text.
  void Fill(const QWidget* editing = nullptr);
  bool ValidateBoxes();

  THorizLineRecord record_;
  bool filling_ = false;
  TUpDownEdit* width_;
  QComboBox* widthUnit_;
  TUpDownEdit* height_;
  TColorPalComboBox* color_;
  QRadioButton* left_;
  QRadioButton* center_;
  QRadioButton* right_;
  QCheckBox* omit_;
  QPushButton* default_;
};

// The dialog on a line's properties; true on OK with the properties
// changed and carrying the fixed ones of every horizontal line.
bool ExecHorizontalLineDialog(TShapeProps& props, std::int32_t availableWidth);

void InstallHorizontalLineDialog();

}  // namespace qm
