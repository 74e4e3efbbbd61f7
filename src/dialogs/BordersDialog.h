// The paragraph borders and shading dialog: a width and a colour, applied
// by clicking the borders of a two-paragraph preview, presets, a menu that
// copies borders between openings, the shading colour; and the small
// border spacing dialog.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

#include "dialogs/BorderRecord.h"
#include "ui/dialogs/Forms.h"

class QComboBox;
class QMenu;
class QPushButton;
class QToolButton;

namespace qm {

class TColorPalComboBox;
class TDoc;
class TUpDownEdit;

// Milliseconds of a steady clock; tests put their own in.
using TBorderClock = std::function<std::int64_t()>;

// The preview the user clicks: two paragraphs, their borders and shading.
class TBorderPreview final : public QWidget {
 public:
  TBorderPreview(TBorderRecord& record, QWidget* parent);

  TBorderClock clock;
  std::int32_t shading = kAutoColor;
  // A click or paste changed the borders, or a long press picked a width
  // and colour.
  std::function<void()> onChanged;
  std::function<void()> onPicked;

  int Hovered() const { return hovered_; }
  void SetHovered(int side);
  const std::array<TZone, 5>& Zones() const { return zones_; }
  // The picture at the widget's device pixel ratio, the hovered zone tinted.
  QImage Picture();
  // The right-click menu as it would open for the hovered border.
  QMenu* MakeMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceZones();

  TBorderRecord& record_;
  std::array<TZone, 5> zones_{};
  int hovered_ = -1;
  std::int64_t pressedAt_ = 0;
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
