/*
 * Keeps the layout of two panel boards in a few packed integers of the view options and changes it
 * when a menu or button asks. TControlBoardState translates between panel indices and the stored
 * form, so the functions that toggle, close, place and swap work on plain panel numbers. They
 * change the panel sets first and then ask the boards, through the shared hooks in the program
 * state, to lay out, show or repaint. A panel is off, on the second board, or otherwise on the
 * first, and the two stored sets together express this.
 */
#include "ui/commands/ControlBoardState.h"

#include <utility>

#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"

namespace qm {

namespace {

// Stored sets use bit n for stored id n, not for panel index n, so the ids in the table must stay
// below 32.
std::uint32_t StoredBit(int panel) {
  return 1u << kBoardTabStoredIds[static_cast<std::size_t>(panel)];
}

// An id that belongs to no panel reads as panel 0, so the result can be used as an index whatever
// the settings hold.
int PanelOfStoredId(std::uint32_t id) {
  for (int panel = 0; panel < kBoardPanelCount; ++panel)
    if (static_cast<std::uint32_t>(kBoardTabStoredIds[static_cast<std::size_t>(panel)]) == id)
      return panel;
  return 0;
}

bool InStoredSet(std::int32_t set, int panel) {
  return (static_cast<std::uint32_t>(set) & StoredBit(panel)) != 0;
}

std::int32_t WithStoredBit(std::int32_t set, int panel, bool in) {
  const auto bits = static_cast<std::uint32_t>(set);
  return static_cast<std::int32_t>(in ? bits | StoredBit(panel) : bits & ~StoredBit(panel));
}

std::uint16_t PanelSetOf(std::int32_t stored) {
  std::uint16_t panels = 0;
  for (int panel = 0; panel < kBoardPanelCount; ++panel)
    if (InStoredSet(stored, panel)) panels |= static_cast<std::uint16_t>(1u << panel);
  return panels;
}

// Starts from the stored value and rewrites just the bits of the known panels; bits that no panel
// owns pass through unchanged.
std::int32_t StoredSetOf(std::int32_t stored, std::uint16_t panels) {
  for (int panel = 0; panel < kBoardPanelCount; ++panel)
    stored = WithStoredBit(stored, panel, (panels >> panel & 1u) != 0);
  return stored;
}

TControlBoardHooks& MutableBoardHooks() { return ProgramState().Part<TControlBoardHooks>(); }

void LayOut(int board) { ControlBoardHooks().layout.Call(board); }

}  // namespace

bool TControlBoardState::Visible() const { return view_.controlBoard[0] != 0; }
void TControlBoardState::SetVisible(bool visible) { view_.controlBoard[0] = visible ? 1 : 0; }
// A stored byte above 2 reads as one board on the left.
TBoardMode TControlBoardState::Mode() const {
  return view_.controlBoard[1] <= kBoardBoth ? static_cast<TBoardMode>(view_.controlBoard[1])
                                             : kBoardLeft;
}
void TControlBoardState::SetMode(TBoardMode mode) { view_.controlBoard[1] = mode; }
bool TControlBoardState::SwitchedOff(int panel) const {
  return InStoredSet(view_.disabledTabs, panel);
}
void TControlBoardState::SetSwitchedOff(int panel, bool off) {
  view_.disabledTabs = WithStoredBit(view_.disabledTabs, panel, off);
}
bool TControlBoardState::OnSecond(int panel) const {
  return InStoredSet(view_.secondPaneTabs, panel);
}
void TControlBoardState::SetOnSecond(int panel, bool on) {
  view_.secondPaneTabs = WithStoredBit(view_.secondPaneTabs, panel, on);
}
int TControlBoardState::ActivePanel(int board) const {
  const auto tabs = static_cast<std::uint32_t>(view_.boardTabs);
  return PanelOfStoredId(board == 0 ? tabs & 0xFFFF : tabs >> 16);
}
void TControlBoardState::SetActivePanel(int board, int panel) {
  const auto id = static_cast<std::uint32_t>(kBoardTabStoredIds[static_cast<std::size_t>(panel)]);
  auto tabs = static_cast<std::uint32_t>(view_.boardTabs);
  // The low 16 bits hold the first board's active id, the high 16 bits the second's; the half of
  // the other board is kept.
  tabs = board == 0 ? (tabs & 0xFFFF0000u) | id : (tabs & 0xFFFFu) | id << 16;
  view_.boardTabs = static_cast<std::int32_t>(tabs);
}
std::uint16_t TControlBoardState::Width(int board) const {
  const auto widths = static_cast<std::uint32_t>(view_.controlBoardWidth);
  return static_cast<std::uint16_t>(board == 0 ? widths & 0xFFFF : widths >> 16);
}
void TControlBoardState::SetWidth(int board, std::uint16_t width) {
  auto widths = static_cast<std::uint32_t>(view_.controlBoardWidth);
  // With 200 stored for the first board, a width of 300 for the second gives 0x012C00C8: 300 in
  // the high half, 200 untouched in the low half.
  widths = board == 0 ? (widths & 0xFFFF0000u) | width
                      : (widths & 0xFFFFu) | static_cast<std::uint32_t>(width) << 16;
  view_.controlBoardWidth = static_cast<std::int32_t>(widths);
}
std::uint16_t TControlBoardState::SwitchedOffSet() const { return PanelSetOf(view_.disabledTabs); }
std::uint16_t TControlBoardState::SecondSet() const { return PanelSetOf(view_.secondPaneTabs); }
void TControlBoardState::SetSecondSet(std::uint16_t panels) {
  view_.secondPaneTabs = StoredSetOf(view_.secondPaneTabs, panels);
}
void TControlBoardState::SetSwitchedOffSet(std::uint16_t panels) {
  view_.disabledTabs = StoredSetOf(view_.disabledTabs, panels);
}

const TControlBoardHooks& ControlBoardHooks() { return MutableBoardHooks(); }
void SetControlBoardHooks(TControlBoardHooks hooks) { MutableBoardHooks() = std::move(hooks); }

void ToggleFirstBoardPanel(TViewOptions& view, int panel) {
  TControlBoardState boards(view);
  const TControlBoardHooks& hooks = ControlBoardHooks();
  if (boards.SwitchedOff(panel)) {
    boards.SetSwitchedOff(panel, false);
    LayOut(0);
    boards.SetActivePanel(0, panel);
    hooks.showPanel.Call(0, panel);
  } else if (boards.OnSecond(panel)) {
    boards.SetOnSecond(panel, false);
    ValidateControlBoardTabs(view);
    LayOut(0);
    boards.SetActivePanel(0, panel);
    hooks.showPanel.Call(0, panel);
    // The second board has lost a panel, so it is laid out again too, provided there are still two
    // boards after the validation.
    if (boards.Mode() == kBoardBoth) LayOut(1);
  } else {
    boards.SetSwitchedOff(panel, true);
    ValidateControlBoardTabs(view);
    LayOut(0);
    hooks.repaintActivePanel.Call(0);
  }
}

void ToggleSecondBoardPanel(TViewOptions& view, int panel) {
  TControlBoardState boards(view);
  const TControlBoardHooks& hooks = ControlBoardHooks();
  if (boards.SwitchedOff(panel)) {
    boards.SetSwitchedOff(panel, false);
    boards.SetOnSecond(panel, true);
    LayOut(1);
    boards.SetActivePanel(1, panel);
    hooks.showPanel.Call(1, panel);
    return;
  }
  if (boards.OnSecond(panel)) {
    // Both sets change together: a panel that is switched off gives up its place on the second
    // board, so it does not stay in both sets.
    boards.SetSwitchedOff(panel, true);
    boards.SetOnSecond(panel, false);
    ValidateControlBoardTabs(view);
    LayOut(1);
    return;
  }
  boards.SetOnSecond(panel, true);
  // Searches from the highest index down for a panel still on the first board. That one becomes
  // active there, because the moved panel may have been the active one.
  int firstActive = -1;
  for (int candidate = kBoardPanelCount - 1; candidate >= 0 && firstActive < 0; --candidate)
    if (boards.OnFirst(candidate)) firstActive = candidate;
  if (firstActive < 0) {
    // Nothing is left on the first board: what stays is one board on the right.
    boards.SetSecondSet(0);
    boards.SetMode(kBoardRight);
    boards.SetActivePanel(0, panel);
    LayOut(0);
    hooks.showPanel.Call(0, panel);
    return;
  }
  boards.SetActivePanel(0, firstActive);
  LayOut(0);
  hooks.repaintActivePanel.Call(0);
  LayOut(1);
  boards.SetActivePanel(1, panel);
  hooks.showPanel.Call(1, panel);
}

void CloseBoard(TViewOptions& view, int board) {
  TControlBoardState boards(view);
  if (board == 0) {
    boards.SetMode(kBoardRight);
    // The second set has to be read before it is emptied: panels outside it are switched off, and
    // emptying it afterwards puts the remaining ones on the first board.
    for (int panel = 0; panel < kBoardPanelCount; ++panel)
      if (!boards.OnSecond(panel)) boards.SetSwitchedOff(panel, true);
    boards.SetSecondSet(0);
    // A single board is board 0 even when it stands on the right, so it takes over the active
    // panel and the width of the second.
    boards.SetActivePanel(0, boards.ActivePanel(1));
    boards.SetWidth(0, boards.Width(1));
    LayOut(0);
    ControlBoardHooks().showPanel.Call(0, boards.ActivePanel(0));
    return;
  }
  boards.SetMode(kBoardLeft);
  boards.SetSwitchedOffSet(boards.SwitchedOffSet() | boards.SecondSet());
  boards.SetSecondSet(0);
  LayOut(0);
}

void SetBoardPosition(TViewOptions& view, TBoardMode mode) {
  TControlBoardState boards(view);
  boards.SetMode(mode);
  boards.SetSecondSet(0);
  if (mode == kBoardBoth) {
    const std::uint16_t off = boards.SwitchedOffSet();
    if (off != 0) {
      // Panels that were off fill the second board and count as switched on from then on.
      boards.SetSecondSet(off);
      boards.SetSwitchedOffSet(0);
    } else {
      const int active = boards.ActivePanel(0);
      std::uint16_t second = 0;
      int taken = 0;
      // Nothing was off, so the five highest panels except the active one move over. With panel 8
      // active these are 10, 9, 7, 6 and 5, which makes the set 0x6E0.
      for (int panel = kBoardPanelCount - 1; panel >= 0 && taken < 5; --panel) {
        if (panel == active) continue;
        second |= static_cast<std::uint16_t>(1u << panel);
        ++taken;
      }
      boards.SetSecondSet(second);
    }
    ValidateControlBoardTabs(view);
  }
  LayOut(0);
  if (boards.Mode() == kBoardBoth) LayOut(1);
}

void SwapBoardSides(TViewOptions& view) {
  TControlBoardState boards(view);
  // Panels that are off belong to neither board and stay off. Giving the first board's set to the
  // second is enough, since the panels it replaces are then on the first. The widths stay where
  // they are.
  std::uint16_t first = 0;
  for (int panel = 0; panel < kBoardPanelCount; ++panel)
    if (boards.OnFirst(panel)) first |= static_cast<std::uint16_t>(1u << panel);
  boards.SetSecondSet(first);
  const int active = boards.ActivePanel(0);
  boards.SetActivePanel(0, boards.ActivePanel(1));
  boards.SetActivePanel(1, active);
  LayOut(0);
  LayOut(1);
}

}  // namespace qm
