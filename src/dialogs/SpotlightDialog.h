// The Spotlight Settings dialog: how the Spotlight mode lights the line or
// paragraph being worked on and dims or blurs the rest, with a live preview
// of a small sample painted with the settings.
#pragma once

#include <QImage>
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <string>

#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QWidget;

namespace qm {

class TUpDownEdit;

// The sample of the preview painted in Spotlight mode with the flags and
// the minimum height, `caretText` standing where the caret blinks.
QImage SpotlightPreviewImage(std::int32_t flags, std::int32_t minimumHeight, QSize size,
                             const std::u16string& caretText);

class TSpotlightForm final : public TStdDlgForm {
 public:
  TSpotlightForm(std::int32_t flags, std::int32_t minimumHeight, QWidget* parent = nullptr);

  std::int32_t Flags() const { return flags_; }
  std::int32_t MinimumHeight() const { return height_; }
  const std::u16string& BlinkText() const { return blink_; }
  const QImage& Preview() const { return preview_; }

  QRadioButton& LineBtn() const { return *line_; }
  QRadioButton& ParBtn() const { return *paragraph_; }
  QCheckBox& BlurBox() const { return *blur_; }
  QCheckBox& DimBox() const { return *dim_; }
  QComboBox& DimBox2() const { return *dimLevel_; }
  QCheckBox& CenterBox() const { return *centre_; }
  QCheckBox& HBox() const { return *heightBox_; }
  TUpDownEdit& HEdit() const { return *heightEdit_; }
  QCheckBox& CursorBox() const { return *cursor_; }
  // One tick of the caret's blink.
  void Blink();

 protected:
  void CheckInput(QObject* sender) override;
  void changeEvent(QEvent* event) override;

 private:
  void ControlsChanged(QObject* sender);
  void Refresh();
  void PaintPreview();

  std::int32_t flags_;
  std::int32_t height_;
  std::u16string blink_ = u"|";
  QImage preview_;
  QWidget* previewBox_;
  QRadioButton* line_;
  QRadioButton* paragraph_;
  QCheckBox* blur_;
  QCheckBox* dim_;
  QComboBox* dimLevel_;
  QCheckBox* centre_;
  QCheckBox* heightBox_;
  TUpDownEdit* heightEdit_;
  QCheckBox* cursor_;
  QTimer blinkTimer_;
  bool refreshing_ = false;
};

// Runs the dialog; true on OK with both values replaced. Either way the
// flags no longer ask for the settings before the first use.
bool ExecSpotlightDialog(std::int32_t& flags, std::int32_t& minimumHeight);

void InstallSpotlightDialog();

}  // namespace qm
