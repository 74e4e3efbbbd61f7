// The state of the Rorizuz Oziva's two boards and the moves of its panels
// between them. The state lives in the view options (and so persists with
// the settings); the boards that show it are asked to lay out and show
// panels through hooks, which stay absent until the boards exist: the state
// still changes then, and the boards read it when they are made.
#pragma once

#include <cstdint>

#include "core/OptionalService.h"

namespace qm {

struct TViewOptions;

inline constexpr int kBoardPanelCount = 11;
// Panels by index.
enum TBoardPanel : int {
  kPanelHeadings = 0,
  kPanelBookmarks,
  kPanelIndex,
  kPanelSections,
  kPanelStyles,
  kPanelLists,
  kPanelRevealFormatting,
  kPanelSelection,
  kPanelFindReplace,
  kPanelFormatPalette,
  kPanelClipLibrary,
};

// Position modes: one board on the left or on the right, or two boards.
enum TBoardMode : std::uint8_t { kBoardLeft = 0, kBoardRight = 1, kBoardBoth = 2 };

// A read and write view of the boards' state in the view options.
class TControlBoardState {
 public:
  explicit TControlBoardState(TViewOptions& view) : view_(view) {}

  bool Visible() const;
  void SetVisible(bool visible);
  TBoardMode Mode() const;
  void SetMode(TBoardMode mode);
  bool SwitchedOff(int panel) const;
  void SetSwitchedOff(int panel, bool off);
  // On the second board (meaningful with two boards only).
  bool OnSecond(int panel) const;
  void SetOnSecond(int panel, bool on);
  // On the first board: switched on and not on the second.
  bool OnFirst(int panel) const { return !SwitchedOff(panel) && !OnSecond(panel); }
  int ActivePanel(int board) const;
  void SetActivePanel(int board, int panel);
  std::uint16_t Width(int board) const;
  void SetWidth(int board, std::uint16_t width);
  // The panels switched off, and those of the second board, bit i for panel i.
  std::uint16_t SwitchedOffSet() const;
  std::uint16_t SecondSet() const;
  void SetSecondSet(std::uint16_t panels);
  void SetSwitchedOffSet(std::uint16_t panels);

 private:
  TViewOptions& view_;
};

// What the boards do when their state changes; each may be absent.
struct TControlBoardHooks {
  TOptionalService<void(int board)> layout;
  TOptionalService<void(int board, int panel)> showPanel;
  TOptionalService<void(int board)> repaintActivePanel;
  // The main window is repainted after the boards were hidden.
  TOptionalService<void()> repaintMainWindow;
};
const TControlBoardHooks& ControlBoardHooks();
void SetControlBoardHooks(TControlBoardHooks hooks);

// The menu of the first board's panels: switch the panel on, bring it over
// from the second board, or switch it off.
void ToggleFirstBoardPanel(TViewOptions& view, int panel);
// The menu of the second board's panels: switch it on there, switch it off,
// or move it over from the first board (the last one moved over leaves a
// single board on the right).
void ToggleSecondBoardPanel(TViewOptions& view, int panel);
// The close button of a board (0 first, 1 second) while there are two.
void CloseBoard(TViewOptions& view, int board);
// Left, right, or two boards.
void SetBoardPosition(TViewOptions& view, TBoardMode mode);
// The two boards exchange their panels and their active panels.
void SwapBoardSides(TViewOptions& view);

}  // namespace qm
