// The fast navigation window: ten buttons for the ten places the user can
// mark in open documents and go back to with Ctrl and a digit. A digit key
// or a click marks the active document's selection into a free slot (and
// closes the window) or frees a used slot (the window stays).
#pragma once

#include <array>
#include <cstdint>

#include <QAbstractButton>

#include "core/OptionalService.h"
#include "ui/dialogs/Forms.h"

class QLabel;

namespace qm {

class TFastNavButton;

class TFastNavForm final : public TFormEx {
 public:
  explicit TFastNavForm(QWidget* parent = nullptr);

  // Marks into a free slot and closes, or frees a used slot.
  void ActOnSlot(int slot);
  // The button of the slot (the tenth button stands for slot 0).
  TFastNavButton* ButtonOfSlot(int slot) const;
  // Fills every button's hint from its slot.
  void UpdateHints();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* label_ = nullptr;
  std::array<TFastNavButton*, 10> buttons_{};
};

// A square button that shows its digit on the colour of its slot's state.
class TFastNavButton final : public QAbstractButton {
 public:
  TFastNavButton(int slot, QWidget* parent);
  int Slot() const { return slot_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int slot_;
};

// The option "Fast na&vigation" (on unless the user switched it off).
bool FastNavigationOn();
// Whether the slot holds a marked place (after dropping stale ones).
bool FastNavSlotUsed(int slot);
// The window, run modally over the main window.
void OpenFastNavigation();
// What three quick taps of Ctrl in a document window run; empty until
// InstallFastNavigation.
const TOptionalService<void()>& FastNavigationOpener();
// Puts the slots behind the marking command, Ctrl+digit, the document
// windows' triple Ctrl tap, the editing commands that forget the return
// place and Go Back, which returns there first.
void InstallFastNavigation();

}  // namespace qm
