// The Rorizuz Oziva's boards: each row starts from a state of the two
// boards, runs one move and checks the mode, the switched-off panels, the
// second board's panels and the active panels that result.
#include "ui/commands/ControlBoardState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/settings/ConfigMan.h"

namespace qm {
namespace {

// Checks moves of panels between two boards as a table of cases, plus one test of the calls made
// to the layout hooks. Panel sets are bit masks in which bit n stands for panel n. Each case loads
// its start state through a TControlBoardState built on a TViewOptions, runs a free function on
// that same view, then reads the result back through the state object. The hooks are shared by the
// whole program, so the test that installs them also clears them.
std::uint16_t Panels(std::initializer_list<int> panels) {
  std::uint16_t set = 0;
  // Panels({9, 10}) sets bits 9 and 10, which gives 0x600; a panel listed twice sets its bit once.
  for (const int panel : panels) set |= static_cast<std::uint16_t>(1u << panel);
  return set;
}

// Rows fill this by position, so moving a field means reordering every row. The fields before the
// move are the start state, those after it the expected one.
struct TBoardCase {
  const char* name;
  TBoardMode mode;
  std::uint16_t off;
  std::uint16_t second;
  int firstActive;
  int secondActive;
  std::function<void(TViewOptions&)> move;
  TBoardMode wantMode;
  std::uint16_t wantOff;
  std::uint16_t wantSecond;
  int wantFirstActive;
};

// Eleven bits, panels 0 to 10.
constexpr std::uint16_t kAllPanels = 0x7FF;

// The masks built with ~ need the cast back, because the operators promote to int and braces
// refuse the narrowing. For the choice of five panels from the top, compare two rows: with panel 2
// active the second board gets 10, 9, 8, 7 and 6; with panel 8 active it is passed over, so 5 is
// taken instead.
const TBoardCase kBoardCases[] = {
    {"LastFirstBoardPanelMovedLeavesOneBoardOnTheRight", kBoardBoth, 0,
     static_cast<std::uint16_t>(kAllPanels & ~Panels({3})), 3, 10,
     [](TViewOptions& v) { ToggleSecondBoardPanel(v, 3); }, kBoardRight, 0, 0, 3},
    {"MovingToTheSecondBoardActivatesTheHighestPanelLeft", kBoardBoth, 0, Panels({9, 10}), 8, 10,
     [](TViewOptions& v) { ToggleSecondBoardPanel(v, 8); }, kBoardBoth, 0, Panels({8, 9, 10}),
     7},
    {"SwitchedOffPanelComesOnOnTheSecondBoard", kBoardBoth, Panels({2}), Panels({10}), 0, 10,
     [](TViewOptions& v) { ToggleSecondBoardPanel(v, 2); }, kBoardBoth, 0, Panels({2, 10}), 0},
    {"SecondBoardPanelSwitchedOff", kBoardBoth, 0, Panels({9, 10}), 0, 10,
     [](TViewOptions& v) { ToggleSecondBoardPanel(v, 9); }, kBoardBoth, Panels({9}), Panels({10}),
     0},
    {"LeftAndRightWithNoneOffTakesFiveFromTheTop", kBoardLeft, 0, 0, 2, 0,
     [](TViewOptions& v) { SetBoardPosition(v, kBoardBoth); }, kBoardBoth, 0,
     Panels({6, 7, 8, 9, 10}), 2},
    {"LeftAndRightSkipsTheActivePanel", kBoardLeft, 0, 0, 8, 0,
     [](TViewOptions& v) { SetBoardPosition(v, kBoardBoth); }, kBoardBoth, 0,
     Panels({5, 6, 7, 9, 10}), 8},
    {"LeftAndRightPutsTheSwitchedOffOnTheSecondBoard", kBoardRight, Panels({1, 4}), 0, 0, 0,
     [](TViewOptions& v) { SetBoardPosition(v, kBoardBoth); }, kBoardBoth, 0, Panels({1, 4}), 0},
    {"LeftEmptiesTheSecondBoard", kBoardBoth, 0, Panels({9, 10}), 0, 10,
     [](TViewOptions& v) { SetBoardPosition(v, kBoardLeft); }, kBoardLeft, 0, 0, 0},
    {"SwitchingOffTheLastPanelBringsPanelZeroBack", kBoardLeft,
     static_cast<std::uint16_t>(kAllPanels & ~Panels({0})), 0, 0, 0,
     [](TViewOptions& v) { ToggleFirstBoardPanel(v, 0); }, kBoardLeft,
     static_cast<std::uint16_t>(kAllPanels & ~Panels({0})), 0, 0},
    {"FirstBoardTakesBackASecondBoardPanel", kBoardBoth, 0, Panels({5, 9, 10}), 0, 10,
     [](TViewOptions& v) { ToggleFirstBoardPanel(v, 9); }, kBoardBoth, 0, Panels({5, 10}), 9},
    {"FirstBoardPanelSwitchedOnBecomesActive", kBoardLeft, Panels({4, 6}), 0, 0, 0,
     [](TViewOptions& v) { ToggleFirstBoardPanel(v, 6); }, kBoardLeft, Panels({4}), 0, 6},
    {"ClosingTheLeftBoardKeepsTheRightOnesPanels", kBoardBoth, 0, Panels({9, 10}), 2, 10,
     [](TViewOptions& v) { CloseBoard(v, 0); }, kBoardRight,
     static_cast<std::uint16_t>(kAllPanels & ~Panels({9, 10})), 0, 10},
    {"ClosingTheRightBoardSwitchesItsPanelsOff", kBoardBoth, 0, Panels({9, 10}), 2, 10,
     [](TViewOptions& v) { CloseBoard(v, 1); }, kBoardLeft, Panels({9, 10}), 0, 2},
    {"SwapSidesExchangesPanelsAndActivePanels", kBoardBoth, Panels({0}),
     Panels({1, 2, 3, 4, 5}), 6, 3, [](TViewOptions& v) { SwapBoardSides(v); }, kBoardBoth,
     Panels({0}), Panels({6, 7, 8, 9, 10}), 3},
};

class ControlBoardMoves : public ::testing::TestWithParam<TBoardCase> {};

TEST_P(ControlBoardMoves, LeaveTheBoardsInTheirNewState) {
  const TBoardCase& c = GetParam();
  TViewOptions view;
  TControlBoardState boards(view);
  boards.SetVisible(true);
  boards.SetMode(c.mode);
  boards.SetSwitchedOffSet(c.off);
  boards.SetSecondSet(c.second);
  boards.SetActivePanel(0, c.firstActive);
  boards.SetActivePanel(1, c.secondActive);
  // The two widths differ so that the last check can tell a kept width from one handed over.
  boards.SetWidth(0, 180);
  boards.SetWidth(1, 250);
  c.move(view);
  EXPECT_EQ(boards.Mode(), c.wantMode);
  EXPECT_EQ(boards.SwitchedOffSet(), c.wantOff);
  EXPECT_EQ(boards.SecondSet(), c.wantSecond);
  EXPECT_EQ(boards.ActivePanel(0), c.wantFirstActive);
  // Whatever the move, the first board's active panel must be neither switched off nor on the
  // second board.
  EXPECT_FALSE(boards.SwitchedOff(boards.ActivePanel(0)));
  EXPECT_FALSE(boards.OnSecond(boards.ActivePanel(0)));
  // The left board closing hands its place to the right one's width.
  EXPECT_EQ(boards.Width(0), std::string(c.name).starts_with("ClosingTheLeft") ? 250 : 180);
}

// The row's name becomes the test's name, so it must be unique and hold only letters, digits or
// underscores. The width check also reads its prefix.
INSTANTIATE_TEST_SUITE_P(Cases, ControlBoardMoves, ::testing::ValuesIn(kBoardCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The boards lay themselves out through the hooks; without them the state
// still changes.
TEST(ControlBoardHooksTest, MovesLayOutTheBoardsTheyChange) {
  std::string calls;
  TControlBoardHooks hooks;
  hooks.layout = [&](int board) { calls += "L" + std::to_string(board); };
  hooks.showPanel = [&](int board, int panel) {
    calls += "S" + std::to_string(board) + ":" + std::to_string(panel);
  };
  // Installed before the state is set up, so the expected string also shows that the two setters
  // below call no hook.
  SetControlBoardHooks(hooks);
  TViewOptions view;
  TControlBoardState boards(view);
  boards.SetMode(kBoardBoth);
  boards.SetSecondSet(Panels({9, 10}));
  ToggleSecondBoardPanel(view, 8);
  // Panel 8 leaves board 0 for board 1: both are laid out, in that order, and then board 1 shows
  // it.
  EXPECT_EQ(calls, "L0L1S1:8");
  // The lambdas hold a reference to the local string, so they must not stay installed after the
  // test returns.
  SetControlBoardHooks({});
}

}  // namespace
}  // namespace qm
