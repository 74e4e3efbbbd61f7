// "Text Cursor Options": thickness and colour of the standard and the
// overwrite caret, the indicator marks at the caret's ends and the big
// cursor at navigation targets, with a blinking preview.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include "layout/CaretRecord.h"
#include "ui/controls/ColorPalette.h"
#include "ui/dialogs/Forms.h"

namespace qm {

// Half of the system's caret flash cycle, 500 ms when the system gives none.
int CaretBlinkInterval();

// The preview: both carets drawn after their caption's last blank while the
// blink phase is on.
QImage CaretPreviewImage(const TCaretRecord& record, QSize size, qreal ratio, bool caretsShown);

class TCaretOptForm2 final : public TStdDlgForm {
 public:
  explicit TCaretOptForm2(const TCaretRecord& record, QWidget* parent = nullptr);

  const TCaretRecord& Record() const { return record_; }

  QComboBox& InsertWidthBox() { return *insWidth_; }
  QComboBox& OverwriteWidthBox() { return *ovrWidth_; }
  TColorPalComboBox& InsertColorBox() { return *insColor_; }
  TColorPalComboBox& OverwriteColorBox() { return *ovrColor_; }
  TColorPalComboBox& IndicatorColorBox() { return *indColor_; }
  QCheckBox& IndicatorBox() { return *indicator_; }
  QRadioButton& TriangleButton() { return *triangle_; }
  QRadioButton& CircleButton() { return *circle_; }
  QSlider& IndicatorSizeBar() { return *indSize_; }
  QCheckBox& NavigationBox() { return *navigation_; }
  QPushButton& RestoreButton() { return *restore_; }
  QWidget& Preview() { return *preview_; }
  bool BlinkPhase() const { return blinkOn_; }
  // One tick of the blink timer.
  void Blink();

 private:
  void RecordFromControls();
  void Refresh();

  TCaretRecord record_;
  bool refreshing_ = false;
  bool blinkOn_ = true;
  QComboBox* insWidth_;
  TColorPalComboBox* insColor_;
  QComboBox* ovrWidth_;
  TColorPalComboBox* ovrColor_;
  QCheckBox* indicator_;
  QRadioButton* triangle_;
  QRadioButton* circle_;
  QSlider* indSize_;
  TColorPalComboBox* indColor_;
  QCheckBox* navigation_;
  QWidget* preview_;
  QPushButton* restore_;
  QTimer blink_;
};

// Runs the dialog on a copy; true with the record replaced on OK.
bool ExecCaretOptionsDialog(TCaretRecord& record);

// The live caret settings through the dialog; on OK the document windows'
// carets take the new shape at once.
bool EditLiveCaretOptions();

}  // namespace qm
