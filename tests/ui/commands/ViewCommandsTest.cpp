// The view commands: "Special symbols" switches its option back and forth,
// repaints the shown document and has its menu item checked accordingly.
#include "ui/commands/ViewCommands.h"

#include <gtest/gtest.h>

#include <QMenu>

#include "layout/ViewGeometry.h"
#include "ui/windows/CommandMenus.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/RuleWorld.h"

namespace qm {
namespace {

TEST(ViewCommandsTest, SpecialSymbolsFlipsTheOptionRepaintsAndShowsChecked) {
  test::TRuleWorld w;
  w.Text({u"some text"});
  InstallViewCommands();
  const bool before = ViewOptions().specialSymbols;
  QMenu menu;
  auto* item = new TCommandAction(kCmdSpecialSymbols, "Special symbols", &menu);
  menu.addAction(item);
  HookMenuCommands(menu, true);
  ASSERT_TRUE(item->isCheckable());
  EXPECT_EQ(item->isChecked(), before);
  auto& window = qm::testing::HeadlessWindowOf(w.doc);
  for (const bool on : {!before, before}) {
    window.calls.clear();
    const int updates = w.context->uiUpdatesRun;
    item->trigger();
    EXPECT_EQ(ViewOptions().specialSymbols, on);
    EXPECT_EQ(GetCheckState(kCmdSpecialSymbols), on ? 1 : 0);
    EXPECT_EQ(window.Count("Invalidate"), 1);
    EXPECT_EQ(w.context->uiUpdatesRun, updates + 1);
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(item->isChecked(), on);
  }
}

}  // namespace
}  // namespace qm
