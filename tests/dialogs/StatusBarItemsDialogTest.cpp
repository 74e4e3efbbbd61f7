// The Status Bar dialog: the items as the live setting has them, every
// change shown at once, the notification indicator never switched off, and
// Cancel putting the items back.
#include "dialogs/StatusBarItemsDialog.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include "core/settings/ConfigMan.h"
#include "dialogs/DialogPictures.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedCommandContext.h"
#include "ui/UiTestSupport.h"
#include "ui/controls/CheckListBox.h"
#include "ui/dialogs/DlgButtons.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {
namespace {

constexpr int kZoomItem = 18;

class StatusBarItemsDialogTest : public testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  static std::int32_t& Live() { return GetConfigMan().Options().view.statusPanels; }
};

TEST_F(StatusBarItemsDialogTest, ChangesShowAtOnceAndCancelPutsTheItemsBack) {
  testing::TScriptedCommandContextScope context;
  InstallStatusBarItemsDialog();
  for (const bool ok : {true, false}) {
    Live() = (1 << 0) | (1 << kZoomItem);  // a file without the notification bit
    std::int32_t whileOpen = 0;
    int updatesWhileOpen = 0;
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TCustomizeStatusBarForm&>(modal);
      TCheckListBox& list = form.List();
      ASSERT_EQ(list.count(), kStatusBarItemCount);
      EXPECT_EQ(list.item(kZoomItem)->text(), "Zoom");
      EXPECT_EQ(list.GetChecked(kStatusBarItemCount - 1), kChecked);
      EXPECT_EQ(list.GetChecked(1), kUnchecked);
      list.ToggleChecked(kZoomItem);
      list.ToggleChecked(2);
      // Notifications cannot be switched off, not even by clearing all.
      list.ToggleChecked(kStatusBarItemCount - 1);
      whileOpen = Live();
      updatesWhileOpen = context->uiUpdatesRequested;
      form.Buttons().Button(ok ? TDlgButtonKind::kOK : TDlgButtonKind::kCancel)->click();
    });
    ToolWindows().statusBar.Call();
    ASSERT_TRUE(act.Ran());
    EXPECT_EQ(whileOpen, (1 << 0) | (1 << 2) | (1 << 20));
    EXPECT_GT(updatesWhileOpen, 0);
    EXPECT_EQ(Live(), ok ? whileOpen : (1 << 0) | (1 << kZoomItem)) << ok;
  }
}

TEST_F(StatusBarItemsDialogTest, ClearingAllKeepsTheNotifications) {
  Live() = 0x1FC075;
  TCustomizeStatusBarForm form;
  form.show();
  ASSERT_NE(form.List().SelectAllBox(), nullptr);
  form.List().SelectAllBox()->click();  // not every item was on: all on
  EXPECT_EQ(Live(), 0x1FFFFF);
  form.List().SelectAllBox()->click();
  EXPECT_EQ(Live(), 1 << 20);
}

class StatusBarItemsDialogPicturesTest : public test::TDialogPicturesTest {};

TEST_F(StatusBarItemsDialogPicturesTest, TheDefaultItems) {
  GetConfigMan().Options().view.statusPanels = 0x1FC075;
  TCustomizeStatusBarForm form;
  Compare(form, "status-bar-items");
}

}  // namespace
}  // namespace qm
