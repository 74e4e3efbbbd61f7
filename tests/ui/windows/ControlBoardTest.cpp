// The side boards: which panel shows and when it refreshes, the tab rows,
// the board menu of the second board, a panel moving between boards, the
// Format Palette brought forward when an entry is added, and
// pictures of the boards docked in a window (compared with golden pictures
// at scale 1 and 2).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/FormatPalette.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/BoardPanels.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/ControlBoard.h"
#include "ui/windows/FormatPalettePanel.h"

namespace qm {
namespace {

// A panel that names itself and counts its refreshes.
class TNamedBoardPanel final : public TSidePanel {
 public:
  // The host becomes the panel's Qt parent, which is how the tests can tell on which board a panel
  // sits. The label belongs to the panel and is freed with it.
  TNamedBoardPanel(int panel, QWidget* host) : TSidePanel(host), label_(new QLabel(this)) {
    label_->setText(QStringLiteral("Panel %1").arg(panel));
    label_->move(4, 4);
  }
  // Only the calls are counted, so a test can tell a panel that was refreshed from one that was
  // merely left showing.
  void Refresh() override { ++refreshes; }
  int refreshes = 0;

 private:
  QLabel* label_;
};

class ControlBoardTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ControlBoardTest() {
    InitCommandBars(96);
    // Named panels take the place of the real ones. A maker runs only when its panel is first
    // shown, and the number is captured by value because the loop variable is gone by then.
    for (int panel = 0; panel < kBoardPanelCount; ++panel)
      SetBoardPanelMaker(panel, [panel](QWidget* host) { return new TNamedBoardPanel(panel, host); });
  }
  // The boards go first and the panels' registry is cleared after them, so the next test starts
  // with neither.
  ~ControlBoardTest() override {
    ReleaseControlBoards();
    ResetBoardPanels();
  }

  static TViewOptions& View() { return GetConfigMan().Options().view; }
  // Gives null for a panel not made yet. The cast holds only for panels from this fixture's
  // makers, so a test that installs a real panel must reach it another way, as the Format Palette
  // test does.
  static TNamedBoardPanel* Panel(int panel) {
    return static_cast<TNamedBoardPanel*>(ExistingBoardPanel(panel));
  }
  static void SwitchOffAllBut(std::set<int> kept) {
    TControlBoardState boards(View());
    for (int panel = 0; panel < kBoardPanelCount; ++panel)
      boards.SetSwitchedOff(panel, !kept.contains(panel));
    // The stored tab may name a panel that was just switched off. This brings it back to one that
    // is still on, so a board made afterwards opens on a kept panel.
    ValidateControlBoardTabs(View());
  }
  // A lone board of the default width and 420 pixels high.
  std::unique_ptr<TControlBoard> LoneBoard() {
    // The board has no parent window and is number 0, the first board. It is never shown, and the
    // caller owns it.
    auto board = std::make_unique<TControlBoard>(nullptr, 0);
    board->resize(ControlBoardMetric(), 420);
    board->Layout();  // a hidden board hears of its size only when shown
    return board;
  }
  // The tab buttons by row (their top edge), left to right.
  static std::map<int, std::vector<QRect>> TabRows(const TControlBoard& board) {
    // The map is ordered by top edge, so its first entry is the upper row. Items without a button
    // are passed over.
    std::map<int, std::vector<QRect>> rows;
    for (const TBarItem& item : board.TabBar().Items())
      if (item.button) rows[item.button->bounds.top()].push_back(item.button->bounds);
    return rows;
  }

  testing::TScriptedCommandContextScope context_;
};

TEST_F(ControlBoardTest, ShowPanelLeavesSwitchedOffAndShownPanelsAlone) {
  TControlBoardState boards(View());
  boards.SetSwitchedOff(kPanelStyles, true);
  const auto board = LoneBoard();
  // Making the board has already shown Headings and refreshed it once. The counts in the table
  // start from this 1.
  ASSERT_EQ(board->ShownHost(), kPanelHeadings);
  ASSERT_EQ(Panel(kPanelHeadings)->refreshes, 1);

  struct TCase {
    const char* what;
    int panel;
    int shown;      // the host that shows afterwards
    int refreshes;  // of the Headings panel
  };
  // The rows run one after another on the same board. The one that really changes the panel has to
  // stay last, because the others expect Headings to be showing still.
  const TCase cases[] = {
      {"the shown panel is not refreshed again", kPanelHeadings, kPanelHeadings, 1},
      {"a switched-off panel changes nothing", kPanelStyles, kPanelHeadings, 1},
      {"an index out of range changes nothing", kBoardPanelCount, kPanelHeadings, 1},
      {"another panel shows and is made", kPanelIndex, kPanelIndex, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    board->ShowPanel(c.panel);
    EXPECT_EQ(board->ShownHost(), c.shown);
    EXPECT_EQ(board->ActivePanel(), c.shown);
    // The count stays 1 even in the last row: showing another panel does not refresh the one that
    // is left.
    EXPECT_EQ(Panel(kPanelHeadings)->refreshes, c.refreshes);
  }
  EXPECT_EQ(Panel(kPanelStyles), nullptr) << "a switched-off panel is never made";
  ASSERT_NE(Panel(kPanelIndex), nullptr);
  EXPECT_EQ(Panel(kPanelIndex)->parentWidget(), &board->Host(kPanelIndex));
  EXPECT_EQ(Panel(kPanelIndex)->refreshes, 1);
}

TEST_F(ControlBoardTest, AnUnknownStoredPanelGivesHeadings) {
  View().boardTabs = 0x3F;  // no panel is stored as 63
  const auto board = LoneBoard();
  EXPECT_EQ(board->ActivePanel(), kPanelHeadings);
  EXPECT_EQ(board->ShownHost(), kPanelHeadings);
}

TEST_F(ControlBoardTest, ATabClickShowsItsPanelAndPressesItsTab) {
  const auto board = LoneBoard();
  TCommandBarButton* clip = nullptr;
  // A tab's tag is the base command plus the panel's number, which is how the button of one panel
  // is found.
  for (const TBarItem& item : board->TabBar().Items())
    if (item.button && item.button->tag == kCmdBoardTabBase + kPanelClipLibrary) clip = item.button;
  ASSERT_NE(clip, nullptr);
  board->TabBar().Click(*clip);
  EXPECT_EQ(board->ShownHost(), kPanelClipLibrary);
  // A fresh state object is read from the options here, so this proves that the click was stored
  // there and not only kept in the board.
  EXPECT_EQ(TControlBoardState(View()).ActivePanel(0), kPanelClipLibrary) << "kept in the options";
  for (const TBarItem& item : board->TabBar().Items())
    EXPECT_EQ(item.button->state, item.button == clip ? 1 : 0) << item.button->tag;
}

TEST_F(ControlBoardTest, ElevenTabsMakeCentredRowsOfSixAndFive) {
  const auto board = LoneBoard();
  const std::map<int, std::vector<QRect>> rows = TabRows(*board);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.begin()->second.size(), 6u);
  EXPECT_EQ(rows.rbegin()->second.size(), 5u);
  for (const auto& [top, buttons] : rows) {
    const int left = buttons.front().left();
    // The right margin is worked out from left plus width because QRect::right() lies one pixel
    // short of the true edge. A difference of 1 is allowed since an odd remainder cannot be
    // halved: 13 free pixels give 6 and 7.
    const int right = board->TabBar().width() - (buttons.back().left() + buttons.back().width());
    EXPECT_LE(std::abs(left - right), 1) << "row at " << top << ": " << left << " and " << right;
  }
}

TEST_F(ControlBoardTest, ABoardOfPanelsWithoutToolBarsGivesTheHostTheWholeHeight) {
  // Only Find and Replace stays on, so the panel's toolbar and the separator that goes with it
  // have nothing to show. Both must be hidden, and the host must take up their space.
  SwitchOffAllBut({kPanelFindReplace});
  const auto board = LoneBoard();
  ASSERT_EQ(board->ShownHost(), kPanelFindReplace);
  EXPECT_TRUE(board->PanelToolbar().isHidden());
  EXPECT_TRUE(board->Separator(2).isHidden());
  // QRect::bottom() names the last pixel row inside the rectangle, so a host that reaches the
  // board's lower edge ends at height minus 1.
  EXPECT_EQ(board->Host(kPanelFindReplace).geometry().bottom(), board->height() - 1);
  EXPECT_EQ(TabRows(*board).size(), 1u);

  board->ShowPanel(kPanelHeadings);  // switched off: nothing changes
  EXPECT_TRUE(board->PanelToolbar().isHidden());
}

// Every command of the menu tree.
void CollectMenuCommands(const QMenu& menu, std::set<std::int32_t>& commands) {
  // Submenus are followed to any depth. The cast passes over actions that are not TCommandAction,
  // and those with command 0 are left out as well. As the result is a set, a command that appears
  // twice counts once.
  for (QAction* action : menu.actions()) {
    if (const auto* item = dynamic_cast<const TCommandAction*>(action))
      if (item->Command() != 0) commands.insert(item->Command());
    if (action->menu()) CollectMenuCommands(*action->menu(), commands);
  }
}

TEST_F(ControlBoardTest, TheSecondBoardsMenuNumbersItsPanelsOnByThirty) {
  // These five commands are the same in both menus, while the panel commands start at 6420 on the
  // first board and at 6450 on the second. Whole sets are compared, so an extra command fails the
  // test just as a missing one does.
  const std::set<std::int32_t> positions = {6505, 6506, 6507, 6511, 6510};
  std::set<std::int32_t> expectedFirst = positions, expectedSecond = positions;
  for (int panel = 0; panel < kBoardPanelCount; ++panel) {
    expectedFirst.insert(6420 + panel);
    expectedSecond.insert(6450 + panel);
  }
  const std::array<std::set<std::int32_t>, 2> expected = {expectedFirst, expectedSecond};
  for (int number = 0; number < 2; ++number) {
    TControlBoard board(nullptr, number);
    std::set<std::int32_t> commands;
    CollectMenuCommands(board.Menu(), commands);
    EXPECT_EQ(commands, expected[static_cast<std::size_t>(number)]) << "board " << number + 1;
  }
  // For the second board a command below 6450 moves up by 30, so 6449 becomes 6479. The number
  // 6450 already lies in the second range and stays, and for the first board nothing is moved.
  EXPECT_EQ(BoardMenuCommand(1, 6449), 6479);
  EXPECT_EQ(BoardMenuCommand(1, 6450), 6450);
  EXPECT_EQ(BoardMenuCommand(0, 6420), 6420);
}

// ---- Docked in a window ----

class ControlBoardWindowTest : public ControlBoardTest {
 protected:
  ControlBoardWindowTest() {
    window_.setCentralWidget(new QWidget(&window_));
    window_.resize(720, 440);
    InstallControlBoards(window_);
  }
  // Changes to the options reach the window only through this call, so a test alters the options
  // first and then updates. The events are processed so that sizes and positions are settled
  // before they are checked.
  void Update() {
    UpdateControlBoards(window_);
    window_.show();
    QApplication::processEvents();
  }
  QMainWindow window_;
};

TEST_F(ControlBoardWindowTest, AMovedPanelIsTheSameInstance) {
  SetBoardPosition(View(), kBoardBoth);
  TControlBoardState boards(View());
  ASSERT_TRUE(boards.OnSecond(kPanelClipLibrary)) << "the second board takes the last panels";
  // The panel starts on the first board, so that the toggle further down has a real move to make.
  boards.SetOnSecond(kPanelClipLibrary, false);
  Update();
  // Showing the panel here makes it. Without this there would be no instance to follow to the
  // other board.
  GetControlBoard()->ShowPanel(kPanelClipLibrary);
  TSidePanel* made = ExistingBoardPanel(kPanelClipLibrary);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->parentWidget(), &GetControlBoard()->Host(kPanelClipLibrary));

  ToggleSecondBoardPanel(View(), kPanelClipLibrary);  // over to the second board
  Update();
  ASSERT_NE(GetSecondControlBoard(), nullptr);
  EXPECT_EQ(ControlBoardOfPanel(kPanelClipLibrary), GetSecondControlBoard());
  // The same pointer proves that the panel was given a new parent and not built again, so what it
  // holds survives the move.
  EXPECT_EQ(ExistingBoardPanel(kPanelClipLibrary), made);
  EXPECT_EQ(made->parentWidget(), &GetSecondControlBoard()->Host(kPanelClipLibrary));
  EXPECT_EQ(GetSecondControlBoard()->ShownHost(), kPanelClipLibrary);
}

TEST_F(ControlBoardWindowTest, BoardsShowHideAndKeepTheirWidth) {
  Update();
  TControlBoard* first = GetControlBoard();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(GetSecondControlBoard(), nullptr);
  // The position is mapped to the window because a widget's own x counts from its parent, which
  // need not be the window.
  EXPECT_LT(first->mapTo(&window_, QPoint()).x(), window_.centralWidget()->x()) << "at the left";

  // The user widens the board: its width stays in the options.
  first->resize(ControlBoardMetric() + 40, first->height());
  // The options keep the difference from the default width and not the width itself: the default
  // plus 40 is stored as 40.
  EXPECT_EQ(TControlBoardState(View()).Width(0), 40);

  TControlBoardState(View()).SetVisible(false);
  Update();
  EXPECT_FALSE(first->isVisible());
  // A board that was made once stays alive while hidden. This differs from boards hidden from the
  // start, which are not made at all.
  EXPECT_EQ(GetControlBoard(), first) << "hidden, not freed";
}

TEST_F(ControlBoardWindowTest, AnAddedPaletteEntryShowsTheHiddenBoardsWithThePalette) {
  // The palette has to exist before its panel is installed. The real panel then takes the place of
  // the named one for this test.
  SetFormatPalette(std::make_unique<TFormatPalette>());
  InstallFormatPalettePanel();
  TControlBoardState(View()).SetVisible(false);
  Update();
  ASSERT_EQ(GetControlBoard(), nullptr) << "hidden boards are not made";

  // The palette's own callback is called directly, standing in for an added entry. It has to
  // switch the boards visible in the options, and the update after it then makes the first board
  // with the palette in front.
  ProgramFormatPalette()->Host().showPanel.Call();
  Update();
  ASSERT_NE(GetControlBoard(), nullptr);
  EXPECT_TRUE(GetControlBoard()->isVisible());
  EXPECT_TRUE(TControlBoardState(View()).Visible());
  EXPECT_EQ(GetControlBoard()->ShownHost(), kPanelFormatPalette);
  ASSERT_NE(FormatPalettePanel(), nullptr);
  EXPECT_EQ(FormatPalettePanel()->parentWidget(), &GetControlBoard()->Host(kPanelFormatPalette));
  ResetBoardPanels();  // the panel goes before its palette
  SetFormatPalette(nullptr);
}

class ControlBoardPicturesTest : public ControlBoardWindowTest {
 protected:
  void Compare(const char* name) {
    // The size is set again before each picture, so that a change of the docked boards cannot
    // leave the window at a size the golden picture does not have.
    window_.resize(720, 440);
    Update();
    const QImage picture = window_.grab().toImage();
    const QString file = QString::fromUtf8(name) + uitest::ScaleSuffix();
    // The picture is saved before it is compared, so it is there to look at when the comparison
    // fails. The scale suffix in the name picks the golden picture for the current scale.
    uitest::SaveForLooking(QPixmap::fromImage(picture), file);
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           file.toUtf8().constData()));
  }
};

TEST_F(ControlBoardPicturesTest, BoardsAtTheLeftTheRightAndBoth) {
  struct TCase {
    const char* name;
    TBoardMode mode;
  };
  // The three modes follow one another in the same window, so each picture after the first also
  // shows that the boards of the mode before were rearranged properly.
  for (const TCase& c : {TCase{"control-board-left", kBoardLeft},
                         TCase{"control-board-right", kBoardRight},
                         TCase{"control-board-both", kBoardBoth}}) {
    SCOPED_TRACE(c.name);
    SetBoardPosition(View(), c.mode);
    Compare(c.name);
  }
}

TEST_F(ControlBoardPicturesTest, ABoardOfFindReplaceOnly) {
  // The panels are switched off before the first update, so the docked board is made with its
  // single tab from the start.
  SwitchOffAllBut({kPanelFindReplace});
  Compare("control-board-find-only");
}

}  // namespace
}  // namespace qm
