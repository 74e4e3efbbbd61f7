// The paragraph borders and shading dialog: a width and a colour, applied
// by clicking the borders of a two-paragraph preview, presets, a menu that
// copies borders between openings, the shading colour; and the small
// border spacing dialog.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/BorderRecord.h"
#include "dialogs/BorderSample.h"
#include "ui/dialogs/Forms.h"

class QComboBox;
class QPushButton;
class QToolButton;

namespace qm {

class TColorPalComboBox;
class TDoc;
class TUpDownEdit;

// The preview the user clicks: two paragraphs, their borders and shading.
class TBorderPreview final : public TBorderSample {
 public:
  TBorderPreview(TBorderRecord& record, QWidget* parent);

  std::int32_t shading = kAutoColor;

 protected:
  std::vector<TZone> HotZones() const override;
  void PaintContent(QPainter& painter) override;
  std::string Hint(int side) const override;
  bool Click(int side, std::int64_t heldMs) override;
  bool CanCopy(int side) const override { return record_.CanCopyBorder(side); }
  void Copy(int side) override { record_.CopyBorder(side); }
  void CopyAll() override { record_.CopyAllBorders(); }
  bool CanPaste(int side) const override { return record_.CanPasteBorder(side); }
  void Paste(int side) override { record_.PasteBorder(side); }
  bool CanPasteAll() const override { return record_.CanPasteAllBorders(); }
  void PasteAll() override { record_.PasteAllBorders(); }

 private:
  TBorderRecord& record_;
};

class TBorderForm final : public TStdDlgForm {
 public:
  TBorderForm(TBorderRecord& record, std::int32_t shading, QWidget* parent = nullptr);

  TBorderPreview& Preview() const { return *preview_; }
  QComboBox& WidthBox() const { return *widthBox_; }
  TColorPalComboBox& ColorBox() const { return *colorBox_; }
  TColorPalComboBox& ShadingBox() const { return *shadingBox_; }
  QPushButton& SpacingButton() const { return *spacingButton_; }
  QToolButton& PresetButton(TBorderPreset preset) const {
    return *presets_[static_cast<std::size_t>(preset)];
  }
  // The shading chosen, kUndefined when none is.
  std::int32_t Shading() const;

 private:
  void ShowChosenWidthAndColor();
  void Changed();
  void EditSpacing();

  TBorderRecord& record_;
  QComboBox* widthBox_;
  TColorPalComboBox* colorBox_;
  TBorderPreview* preview_;
  std::array<QToolButton*, 4> presets_{};
  QPushButton* spacingButton_;
  TColorPalComboBox* shadingBox_;
};

class TBorderSpaceForm final : public TStdDlgForm {
 public:
  TBorderSpaceForm(const std::array<std::int32_t, 4>& spacings, QWidget* parent = nullptr);
  TUpDownEdit& Box(int side) const { return *boxes_[static_cast<std::size_t>(side)]; }
  // Twips, rounded from the boxes' hundredths of points.
  std::array<std::int32_t, 4> Spacings() const;

 protected:
  void CheckInput(QObject* sender) override;

 private:
  std::array<TUpDownEdit*, 4> boxes_{};
};

// The border set (index into the shared table, kUndefined for mixed) and
// shading of paragraphs; flags 1: undefined values may stay. True on OK
// unless both stay undefined.
bool ExecBorderDialog(std::int32_t& index, std::int32_t& shading, std::uint8_t flags);
// Left, top, right, bottom spacings in twips.
bool ExecBorderSpacingDialog(std::array<std::int32_t, 4>& spacings);

// One visit on the target's paragraphs (or the Format Brush's format) over
// a dialog such as ExecBorderDialog: one undo step, none on Cancel.
using TBorderDialogRun =
    std::function<bool(std::int32_t& index, std::int32_t& shading, std::uint8_t flags)>;
void VisitBordersAndShading(TDoc& doc, const TBorderDialogRun& dialog);

void InstallBordersDialogs();

}  // namespace qm
