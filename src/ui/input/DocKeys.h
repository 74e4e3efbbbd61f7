// The keys of a document window: caret movement and selection by the
// navigation keys (the goal column that vertical movement keeps, paging),
// the Esc chain, the keys that depend on where the caret stands, and the
// hot-key call that takes every other key.
#pragma once

#include <cstdint>
#include <optional>

#include "canvas/Rects.h"
#include "core/OptionalService.h"
#include "document/Positions.h"
#include "layout/VerticalMoves.h"

namespace qm {

class TDoc;

// The horizontal place that Up and Down keep across lines of other lengths.
using TGoalColumn = TVerticalGoal;

// What the keys need of the window around them. Every member may be empty;
// the comment says what happens then, and the caller writes that fallback.
struct TDocKeyHost {
  // A mouse operation of the window is running; it is ended at once. Empty: none runs.
  TOptionalService<bool()> mouseBusy;
  TOptionalService<void()> cancelMouseOperation;
  // Shows the caret again where it is allowed. Empty: nothing.
  TOptionalService<void()> restoreCaret;
  // Runs a program command (by its number). Empty: the command manager.
  TOptionalService<void(std::int32_t command)> runCommand;
  // Milliseconds of a steady clock. Empty: the system's.
  TOptionalService<std::int64_t()> tickMs;
  // The clip-name or the word-completion popup shows and takes the key:
  // Enter takes its highlighted entry, Esc closes it, the paging and
  // vertical keys move its highlight. True when it took the key. Empty: no
  // popup shows.
  TOptionalService<bool(int key)> typingPopupKey;
  // Opens the fast navigation window (three quick taps of Ctrl). Empty:
  // fast navigation is off.
  TOptionalService<void()> openFastNavigation;
};

// Hands a key the window does not handle itself, with its shift state
// (TShiftBit), to the hot-key manager; true when it was used.
bool HotKeyPressed(TDoc& document, int key, std::uint32_t shift);

// The keyboard state of one document window and its key handlers.
class TDocKeyboard {
 public:
  TDocKeyboard(TDoc& document, TDocKeyHost host);

  // A key went down; true when it was handled (no default handling follows).
  bool KeyDown(int key, std::uint32_t shift);
  // A key went up; `shift` holds the modifiers still down.
  void KeyUp(int key, std::uint32_t shift = 0);
  // A mouse button went down or up: the taps of Ctrl count from the next one.
  void ForgetCtrlTaps() { ctrlTapTime_ = 0; }

  // Read and cleared by typed characters.
  std::int32_t keyDownCount = 0;  // above 1 while a key repeats
  int lastKeyCode = 0;
  char16_t pendingDeadChar = 0;
  bool capsLockPressed = false;
  bool numLockPressed = false;
  // The main window's Esc ended a mouse capture of this window: the next
  // Esc does nothing more.
  bool swallowNextEsc = false;
  TGoalColumn goal;

 private:
  bool SpecialKey(int key, std::uint32_t shift);
  void Escape();
  void Navigate(int key, std::uint32_t shift);
  void CollapseSelection(int key, bool extending);
  // Shift and an arrow on a selected block of whole cells that holds the
  // anchor: the block grows or shrinks by cells and rows; true when taken.
  bool TableBlock(int key);
  void LeaveTableBlock(int key, bool above, const TDocRange& table);
  // Shift and an arrow back towards an anchor outside the caret's table:
  // the caret's whole row leaves the selection; true when taken.
  bool ExtendOverRows(int key);
  void MoveTo(const TDocPos& position, int key);
  void Horizontal(int key, bool ctrl, bool extending);
  void HomeOrEnd(int key, bool ctrl, bool extending);
  void Vertical(int key, bool ctrl, bool extending);
  // Up at the top of the edited header or footer, Down at its bottom: the
  // neighbouring area (this page's other one, else the previous page's
  // footer or the next page's header) becomes the edited one.
  void CrossHeaderFooter(bool down);
  void Paging(int key, bool extending);
  // PgUp and PgDn while whole pages show: a page back or on.
  void PageByPage(int key);
  // Ctrl released alone: the third tap within a double-click time of the
  // one before opens fast navigation.
  void CtrlTapped();
  void SetGoalColumn();
  void AfterMove();
  void RunCommand(std::int32_t command);
  // Enter on a row-end mark: a row like this one after it.
  void InsertRowAfter(std::int32_t rowEnd);
  // An arrow moves (resizes) the selected shapes, faster once held long.
  void Nudge(int key, bool resize);

  TDoc& doc_;
  TDocKeyHost host_;
  bool shiftExtending_ = false;
  // The rectangle a series of PgUp and PgDn presses keeps; other keys end it.
  std::optional<TBoxRect> pagingRect_;
  bool deferredEnter_ = false;
  std::uint32_t deferredShift_ = 0;
  // When the arrows' run of shape nudges began; 0 outside a run.
  std::int64_t nudgeStart_ = 0;
  // The last release of Ctrl alone and the number of quick ones so far.
  std::int64_t ctrlTapTime_ = 0;
  int ctrlTaps_ = 0;
};

}  // namespace qm
