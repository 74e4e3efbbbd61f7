// The toolbar display, position and style commands: what each stores in
// the view option "Toolbars", which menu item then carries the check mark,
// when the bars are repainted, laid out again or rebuilt; and the main
// window's side of it: the band's popup menu runs them, the auto-hidden
// band floats over the document area and docks again when shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/settings/ConfigMan.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/commands/ViewCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/ToolBand.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

class ToolbarViewCommandsTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ToolbarViewCommandsTest() {
    InitHotKeyManager();
    InstallViewCommands();
    context_->bars.toolbarsShownOrAutoHidden = true;
    context_->bars.toolbarBands = true;
    TViewCommandHooks hooks = ViewCommandHooks();
    hooks.toolbarLayoutChanged = [this] { ++layouts_; };
    hooks.rebuildToolbars = [this] { ++rebuilds_; };
    SetViewCommandHooks(std::move(hooks));
  }
  static TOptionBytes& Bytes() { return GetConfigMan().Options().view.toolbars; }

  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui_;
  int layouts_ = 0;
  int rebuilds_ = 0;
};

struct TToolbarCommandCase {
  const char* name;
  std::int32_t command;
  std::array<std::uint8_t, 3> before;  // display, style, position
  std::array<std::uint8_t, 3> after;
  int repaints;  // auto-hide came or went while the bars showed
  int rebuilds;
};

// Among the commands of one group (6070-6072, 6075-6077, 6078-6079) only
// the one whose value is stored is checked.
void ExpectOnlyCheckedOfGroup(std::int32_t first, std::int32_t last, std::int32_t checked) {
  for (std::int32_t command = first; command <= last; ++command)
    EXPECT_EQ(GetCheckState(command), command == checked ? 1 : 0) << command;
}

TEST_F(ToolbarViewCommandsTest, CommandsStoreTheirValueAndCheckTheirItem) {
  const TToolbarCommandCase cases[] = {
      {"hide", 6070, {1, 0, 0}, {0, 0, 0}, 0, 0},
      {"show from hidden", 6071, {0, 0, 1}, {1, 0, 1}, 0, 0},
      {"auto-hide shown bars", 6072, {1, 0, 2}, {2, 0, 2}, 1, 0},
      {"auto-hide hidden bars", 6072, {0, 0, 0}, {2, 0, 0}, 0, 0},
      {"show auto-hidden bars", 6071, {2, 0, 0}, {1, 0, 0}, 1, 0},
      {"hide auto-hidden bars", 6070, {2, 0, 0}, {0, 0, 0}, 1, 0},
      {"left", 6076, {1, 0, 0}, {1, 0, 1}, 0, 0},
      {"right", 6077, {2, 0, 1}, {2, 0, 2}, 0, 0},
      {"top", 6075, {1, 0, 2}, {1, 0, 0}, 0, 0},
      {"classic keeps the position", 6079, {1, 0, 2}, {1, 1, 2}, 0, 1},
      {"tool bands", 6078, {2, 1, 1}, {2, 0, 1}, 0, 1},
  };
  for (const TToolbarCommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes() = {c.before[0], c.before[1], c.before[2], 0};
    layouts_ = rebuilds_ = 0;
    const int repaints = context_->toolbarRepaints;
    const int updates = context_->uiUpdatesRun;
    ASSERT_TRUE(IsCommandEnabled(c.command));
    GetCommandManager().Execute(c.command);
    EXPECT_EQ(Bytes(), (TOptionBytes{c.after[0], c.after[1], c.after[2], 0}));
    EXPECT_EQ(context_->toolbarRepaints - repaints, c.repaints);
    EXPECT_EQ(rebuilds_, c.rebuilds);
    EXPECT_EQ(layouts_, 1);
    EXPECT_EQ(context_->uiUpdatesRun, updates + 1);
    ExpectOnlyCheckedOfGroup(6070, 6072, 6070 + c.after[0]);
    ExpectOnlyCheckedOfGroup(6075, 6077, 6075 + c.after[2]);
    ExpectOnlyCheckedOfGroup(6078, 6079, 6078 + c.after[1]);
  }
}

// The position commands need tool bands; the style commands need the bars
// shown; none of them runs while Full Screen hides the toolbars.
TEST_F(ToolbarViewCommandsTest, DisabledCommandsLeaveTheBytes) {
  struct TCase {
    const char* name;
    std::int32_t command;
    bool bands, shown, fullScreenHides;
  };
  const TCase cases[] = {
      {"position with classic bars", 6076, false, true, false},
      {"position with hidden bars", 6077, true, false, false},
      {"style with hidden bars", 6079, true, false, false},
      {"display in full screen", 6070, true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes() = {1, 0, 0, 0};
    context_->bars.toolbarBands = c.bands;
    context_->bars.toolbarsShownOrAutoHidden = c.shown;
    context_->fullScreen = {c.fullScreenHides, 0};
    EXPECT_FALSE(IsCommandEnabled(c.command));
    GetCommandManager().Execute(c.command);
    EXPECT_EQ(Bytes(), (TOptionBytes{1, 0, 0, 0}));
    EXPECT_EQ(layouts_ + rebuilds_, 0);
  }
}

TEST_F(ToolbarViewCommandsTest, BandSideFollowsTheStyleAndRebuildNeedsAWindow) {
  struct TCase {
    TOptionBytes bytes;
    std::uint8_t side;
  };
  for (const TCase& c : {TCase{{1, 0, 1, 0}, 1}, TCase{{2, 0, 2, 0}, 2},
                         TCase{{1, 1, 2, 0}, 0}, TCase{{1, 0, 9, 0}, 0}}) {
    Bytes() = c.bytes;
    EXPECT_EQ(ToolbarsAtSide(), c.side) << int(c.bytes[1]) << "," << int(c.bytes[2]);
  }
  TViewCommandHooks hooks = ViewCommandHooks();
  hooks.rebuildToolbars = nullptr;
  SetViewCommandHooks(std::move(hooks));
  EXPECT_THROW(RebuildToolbars(), EInternalError);
}

// ---- The main window ----

QAction* BandMenuItem(QMenu& menu, std::int32_t command) {
  for (QAction* action : menu.actions()) {
    if (auto* item = dynamic_cast<TCommandAction*>(action); item && item->Command() == command)
      return item;
    if (QMenu* submenu = action->menu())
      if (QAction* found = BandMenuItem(*submenu, command)) return found;
  }
  return nullptr;
}

class ToolbarBandWindowTest : public ToolbarViewCommandsTest {
 protected:
  ToolbarBandWindowTest() {
    SetStartingUp(false);
    Bytes() = {1, 0, 0, 0};
    window_ = std::make_unique<TMainWindow>(TMainWindowServices{});
    window_->show();
    window_->UpdateUINow();
  }
  ~ToolbarBandWindowTest() override {
    window_.reset();
    SetStartingUp(true);
  }
  // Where the band's outer edge meets the document area.
  bool BandBesideDocuments() const {
    const QRect band = window_->findChild<QWidget*>("toolBand")->geometry();
    const QRect area = window_->DocumentArea()->geometry();
    return band.bottom() < area.top() || band.right() < area.left() || band.left() > area.right();
  }
  std::unique_ptr<TMainWindow> window_;
};

TEST_F(ToolbarBandWindowTest, PopupMenuRunsTheCommandsWithTheirChecks) {
  QMenu* menu = window_->BandMenu();
  ASSERT_NE(menu, nullptr);
  Q_EMIT menu->aboutToShow();
  QAction* left = BandMenuItem(*menu, 6076);
  ASSERT_NE(left, nullptr);
  EXPECT_TRUE(BandMenuItem(*menu, 6071)->isChecked());
  EXPECT_FALSE(left->isChecked());
  left->trigger();
  EXPECT_EQ(Bytes()[2], 1);
  window_->UpdateUINow();
  EXPECT_EQ(window_->Band()->Placement(), TBarPlacement::kLeft);
  for (QAction* action : menu->actions())
    if (action->menu()) Q_EMIT action->menu()->aboutToShow();
  EXPECT_TRUE(left->isChecked());
  EXPECT_FALSE(BandMenuItem(*menu, 6075)->isChecked());
}

// The classic toolbars have no side layout: the band goes to the top and
// its bars are refilled from the classic set; tool bands take the side back.
TEST_F(ToolbarBandWindowTest, ClassicStyleRebuildsTheBarsAtTheTop) {
  // Bar 7 takes the classic list with the classic toolbars.
  const auto commandsOf7 = [this] {
    std::vector<std::int32_t> commands;
    for (const TBarItem& item : window_->Band()->Bar(7).Items()) commands.push_back(item.Command());
    return commands;
  };
  const std::vector<std::int32_t> bands = commandsOf7();
  GetCommandManager().Execute(6079);
  window_->UpdateUINow();
  EXPECT_NE(commandsOf7(), bands);
  EXPECT_EQ(window_->Band()->VisibleMask() & 0x7Fu, 0u);
  Bytes()[2] = 1;  // a side stored from before stays unused
  window_->UpdateUINow();
  EXPECT_EQ(window_->Band()->Placement(), TBarPlacement::kTop);
  GetCommandManager().Execute(6078);
  window_->UpdateUINow();
  EXPECT_EQ(window_->Band()->Placement(), TBarPlacement::kLeft);
  EXPECT_EQ(commandsOf7(), bands);
}

// Auto-hidden, the band lies over the document area instead of taking room
// from it, and a band shown again takes its edge back.
TEST_F(ToolbarBandWindowTest, AutoHiddenBandFloatsAndDocksWhenShownAgain) {
  ASSERT_TRUE(BandBesideDocuments());
  const QRect docked = window_->DocumentArea()->geometry();
  GetCommandManager().Execute(6072);
  window_->UpdateUINow();
  EXPECT_TRUE(window_->BandFloats());
  QApplication::processEvents();
  EXPECT_LT(window_->DocumentArea()->geometry().top(), docked.top());

  GetCommandManager().Execute(6071);
  window_->UpdateUINow();
  QApplication::processEvents();
  EXPECT_FALSE(window_->BandFloats());
  EXPECT_TRUE(window_->Band()->isVisible());
  EXPECT_TRUE(BandBesideDocuments());
  EXPECT_EQ(window_->DocumentArea()->geometry(), docked);
}

}  // namespace
}  // namespace qm
