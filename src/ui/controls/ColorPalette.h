// The one colour palette behind every colour choice: a grid of the user's
// colours with up to two special entries on top, the current colour on a row
// of its own when the palette lacks it, and the buttons that open the colour
// dialog and the Customize Colors dialog; the borderless drop-down that holds
// a grid, and the combo box that shows the chosen colour and drops the grid.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Colors.h"

class QPushButton;

namespace qm {

// No colour (a selection of mixed colours).
inline constexpr TColor kPalUndefinedColor = 0x80000000u;
// The automatic colour, entry 0 of the user's palette.
inline constexpr TColor kPalAutomaticColor = kAutoColorValue;
// A special entry drawn as its caption alone, without a swatch.
inline constexpr TColor kPalCaptionOnly = 0xFE000000u;

// The user's palette, process-wide and kept in the settings: entry 0 is
// always the automatic colour and never shown.
std::vector<TColor>& UserColorPalette();
// The colour last chosen through "More Colors...", kept in the settings.
TColor LastCustomColor();
void SetLastCustomColor(TColor color);

// Where everything of a palette grid goes, for a cell size c.
struct TColorPalLayout {
  QSize size;
  std::vector<QRect> specials;
  // The palette's colours, then the custom colour when it is shown.
  std::vector<QRect> colors;
  QRect more, customize;
  // Empty unless the custom row is shown.
  QRect separator, label, add;
};
// `colorCount` counts the palette's colours without the custom one; the
// label is "Custom color:" measured in the grid's font.
TColorPalLayout LayoutColorPal(int cell, int specialCount, int colorCount, bool showCustom,
                               QSize label);

class TColorPalComboBox;
class TPalSpeedButton;

class TColorPal : public QWidget {
 public:
  explicit TColorPal(QWidget* parent = nullptr);
  ~TColorPal() override;

  std::array<TColor, 2> specialValues{kPalAutomaticColor, kPalAutomaticColor};
  std::array<TColor, 2> specialSwatches{kPalAutomaticColor, kPalAutomaticColor};
  std::array<std::string, 2> specialCaptions;
  bool showSpecial1 = true;
  bool showSpecial2 = false;
  TColor value = kPalUndefinedColor;
  // The command the palette serves: highlight and font colour add hot keys
  // to the hints.
  std::int32_t command = 0;
  TColorPalComboBox* ownerCombo = nullptr;

  std::function<void(TColorPal& sender)> onResize;
  std::function<void(TColorPal& sender)> onSelect;
  std::function<void(TColorPal& sender)> onCloseUp;
  std::function<void(TColorPal& sender)> onPaletteChanged;

  // Rebuilds the buttons and the size from the user's palette and `value`;
  // set `value`, the specials and `command` first.
  void BuildColorPalette();
  // Each button shows down exactly when its colour equals `value`.
  void MarkSelectedColor();
  void MoreColorsClick();
  void CustomizeClick();
  // Appends the custom colour (the last grid button's) to the user's palette.
  void AddCustomColor();

  bool ShowsCustom() const { return showCustom_; }
  const std::vector<TPalSpeedButton*>& SpecialButtons() const { return specialButtons_; }
  const std::vector<TPalSpeedButton*>& ColorButtons() const { return colorButtons_; }
  QPushButton* MoreButton() const { return moreButton_; }
  QPushButton* CustomizeButton() const { return customizeButton_; }
  TPalSpeedButton* AddButton() const { return addButton_; }
  QLabel* CustomLabel() const { return customLabel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ButtonClicked(TColor color);
  std::string HintOf(TColor color, bool special) const;

  std::vector<TPalSpeedButton*> specialButtons_;
  std::vector<TPalSpeedButton*> colorButtons_;
  QWidget* separator_;
  QLabel* customLabel_;
  TPalSpeedButton* addButton_;
  QPushButton* moreButton_;
  QPushButton* customizeButton_;
  bool showCustom_ = false;
};

// A speed button of the grid: a special entry, a colour or the add button.
class TPalSpeedButton : public QAbstractButton {
 public:
  enum TKind { kSpecial, kColor, kAdd };
  TPalSpeedButton(TKind buttonKind, QWidget* parent);

  TKind kind;
  TColor color = 0;
  TColor swatch = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hot_ = false;
};

// The borderless drop-down that holds a grid and takes its size.
class TColorPalForm : public QWidget {
 public:
  explicit TColorPalForm(QWidget* owner = nullptr);

  QWidget* comboOwner;
  TColorPal* Pal() const { return pal_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TColorPal* pal_;
};

// A combo box that shows the chosen colour and drops a palette grid instead
// of a list.
class TColorPalComboBox : public QComboBox {
 public:
  explicit TColorPalComboBox(QWidget* parent = nullptr);
  ~TColorPalComboBox() override;

  TColorPal& Pal() const { return *form_->Pal(); }
  TColorPalForm& DropForm() const { return *form_; }
  TColor Value() const { return Pal().value; }
  void SetValue(TColor color);

  // A colour was chosen.
  std::function<void(TColorPalComboBox& sender)> onChange;

  void showPopup() override;
  void hidePopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void GiveFocusBack();

  TColorPalForm* form_;
};

}  // namespace qm
