// The controls with which the user picks the interface colour of the active
// colour mode: the palette (a light and a dark row of swatches, "Light" and
// "Dark", and red, green and blue track bars), the borderless drop-down that
// holds it, and the combo box that shows the colour and opens it. Also the
// red highlight frame with which parts of the main window point themselves
// out.
#pragma once

#include <QComboBox>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

#include "core/Colors.h"

class QPainter;
class QRadioButton;
class QSlider;

namespace qm {

inline constexpr int kGuiSwatchCount = 7;
const std::array<TColor, kGuiSwatchCount>& LightGuiSwatches();
const std::array<TColor, kGuiSwatchCount>& DarkGuiSwatches();

// A dragged track bar applies its colour only once it has rested this long.
inline constexpr std::int64_t kGuiTrackRestMs = 200;

class TColPaintBox;

class TGUIColorPal : public QWidget {
 public:
  explicit TGUIColorPal(QWidget* parent = nullptr);
  ~TGUIColorPal() override;

  // Sets every control from the active colour mode's interface colour (after
  // the mode was changed from outside).
  void Refresh();

  // Fired after a change of the colour was applied (the toolbars rebuilt).
  std::function<void()> onChange;
  // Milliseconds of a steady clock; the real one unless a test sets another.
  std::function<std::int64_t()> clock;

  // The choices a user makes; each changes the active mode's colour at once
  // and leaves the rebuild to the timer.
  void ChooseLight();
  void ChooseDark();
  void ChooseSwatch(TColor color);
  // Component 0 red, 1 green, 2 blue.
  void MoveTrack(int component, int value);

  // One tick of the timer: applies a pending change once no track bar moved
  // for kGuiTrackRestMs. True when it applied one.
  bool Tick();
  // Applies a pending change at once (the palette's window goes away).
  void ApplyPendingNow();
  bool ChangePending() const { return pending_; }
  bool TimerRunning() const { return timer_.isActive(); }

  bool DarkChosen() const;
  QSlider& Track(int component) const { return *tracks_[static_cast<std::size_t>(component)]; }
  TColor LastLight() const { return lastLight_; }
  TColor LastDark() const { return lastDark_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void Changed(TColor color, bool fromTrack);
  void Apply();
  std::int64_t Now() const;

  TColor lastLight_ = 0xFFFFFF;
  TColor lastDark_ = 0x000000;
  bool updating_ = false;
  bool pending_ = false;
  std::int64_t trackChangeMs_ = 0;  // 0: the last change was no track bar's
  QRadioButton* light_ = nullptr;
  QRadioButton* dark_ = nullptr;
  std::array<QSlider*, 3> tracks_{};
  std::array<TColPaintBox*, kGuiSwatchCount> lightBoxes_{};
  std::array<TColPaintBox*, kGuiSwatchCount> darkBoxes_{};
  TColPaintBox* preview_ = nullptr;
  QTimer timer_;
};

class TGUIColorPalComboBox;

// The drop-down window of the combo box: borderless, above everything, shown
// without taking the activation; it hides on Esc and when a click lands
// outside it.
class TGUIColorPalForm : public QWidget {
 public:
  explicit TGUIColorPalForm(TGUIColorPalComboBox& combo);
  TGUIColorPal& Palette() { return *palette_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  TGUIColorPalComboBox& combo_;
  TGUIColorPal* palette_;
};

// A combo box without items that shows the interface colour and drops the
// palette down under itself (above it when there is no room below).
class TGUIColorPalComboBox : public QComboBox {
 public:
  explicit TGUIColorPalComboBox(QWidget* parent = nullptr);
  ~TGUIColorPalComboBox() override;
  TGUIColorPal& Palette() { return form_->Palette(); }
  TGUIColorPalForm& DropDown() { return *form_; }

  void showPopup() override;
  void hidePopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TGUIColorPalForm* form_;
};

// ---- The highlight frame ----

// Who draws the frame when painting; the personalisation wizard sets them.
enum TControlHighlight : std::uint8_t {
  kHighlightToolbars = 1,
  kHighlightControlBoard = 2,
  kHighlightDocumentBar = 4,
  kHighlightRulers = 8,
};
std::uint8_t& ControlHighlightFlags();

// Frames the control's rectangle, placed relative to the container it is
// painted in, with two nested one-pixel red frames (Qt scales them with the
// screen).
void DrawControlHighlight(const QWidget& control, const QWidget& container, QPainter& painter);

}  // namespace qm
