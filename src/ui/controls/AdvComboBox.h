// The combo box of the toolbars and of several dialogs, and the hint window
// that previews the item under the mouse beside its dropped list.
#pragma once

#include <QComboBox>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPainter;

namespace qm {

class TComboBoxHint;

// A combo box that fires its change only when the user makes a choice: moving
// through the dropped list changes nothing until the list closes on an item,
// a cancelled drop-down leaves the selection and a typed text as they were,
// and Up and Down open a closed list instead of stepping through the items
// (the mouse wheel does not step them either); leaving an edit field whose
// text names an item chooses nothing either. Dropping the list plays its
// sound and widens the list to its widest item.
class TAdvComboBox : public QComboBox {
 public:
  explicit TAdvComboBox(QWidget* parent = nullptr);

  // The user chose an item: in the dropped list, or by keys in a closed box
  // that has no edit field.
  std::function<void(TAdvComboBox& sender)> onChange;
  // Once the list has dropped (its sound played), and once it closed.
  std::function<void(TAdvComboBox& sender)> onDropDown;
  std::function<void(TAdvComboBox& sender)> onCloseUp;
  // Sees every key pressed in the box first; true consumes it.
  std::function<bool(TAdvComboBox& sender, int key)> onKeyPress;

  bool DroppedDown() const { return droppedDown_; }
  // The hint window that serves the box; null when it has none.
  TComboBoxHint* Hint() const { return hint_; }

  void showPopup() override;
  void hidePopup() override;

  // The sound a dropped list plays.
  static constexpr std::int32_t kDropSound = 410;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void DetachEditFinish();

  friend class TComboBoxHint;
  bool droppedDown_ = false;
  TComboBoxHint* hint_ = nullptr;
  QObject* detachedEdit_ = nullptr;
};

// A frameless window beside a dropped list that previews the highlighted
// item; shown without taking activation. It hooks itself into the box: the
// box's drop-down shows it and its close-up hides it, and the item the list
// highlights is repainted whenever it changes.
class TComboBoxHint : public QWidget {
 public:
  using TPaintHint = std::function<void(TComboBoxHint& hint, QPainter& painter, int index)>;

  TComboBoxHint(TAdvComboBox& combo, TPaintHint paint, int height, int width);

  TAdvComboBox& Combo() const { return combo_; }
  // The item last previewed; -1 when none.
  int HotIndex() const { return hotIndex_; }
  int HintWidth() const { return hintWidth_; }
  int HintHeight() const { return hintHeight_; }
  // How often a new highlight asked for the preview to be painted again.
  int RepaintRequests() const { return repaintRequests_; }

  void ShowHint();
  void HideHint();
  // Where the hint goes: right of the dropped list of the given width, or
  // left of the box when it would pass the monitor's right edge and the box
  // stands in the monitor's right half; level with the list's top.
  static QPoint HintPosition(const QRect& boxOnScreen, int listWidth, int hintWidth,
                             const QRect& monitor);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Highlighted(int index);

  TAdvComboBox& combo_;
  TPaintHint paint_;
  int hotIndex_ = -1;
  int hintWidth_;
  int hintHeight_;
  int repaintRequests_ = 0;
};

}  // namespace qm
