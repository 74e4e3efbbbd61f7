// The main window's band: filled by the user-interface update, placed at
// the edge the Toolbars position names with the bars' edges to match, and
// hidden while the Toolbars setting hides it; its hooks end with the window.
#include <gtest/gtest.h>

#include <memory>

#include "core/settings/ConfigMan.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/commands/ContextToolbars.h"
#include "ui/commands/CommandContext.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/ToolBand.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

class ToolBandWindowTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ToolBandWindowTest() { InitHotKeyManager(); }
  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(ToolBandWindowTest, UpdatePlacesAndFillsTheBand) {
  TOptionBytes& view = GetConfigMan().Options().view.toolbars;
  view[0] = 1;
  view[2] = 0;
  auto owned = std::make_unique<TMainWindow>(TMainWindowServices{});
  TMainWindow& window = *owned;
  window.show();
  TCommandBarBand* band = window.Band();
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(ToolBand(), band);
  window.UpdateUINow();
  EXPECT_TRUE(band->isVisible());
  EXPECT_EQ(band->Placement(), TBarPlacement::kTop);
  EXPECT_EQ(band->VisibleMask(), ToolbarMask(ToolbarMaskInputOf(CommandContext())));
  EXPECT_TRUE(band->VisibleMask() & (1u << kHelpBar));
  EXPECT_EQ(band->Bar(0).borderSides, kBarBorderLeft | kBarBorderRight);
  // The band lies above the document area.
  EXPECT_LE(band->mapTo(&window, QPoint(0, band->height())).y(),
            window.DocumentArea()->geometry().top());

  view[2] = 1;
  window.UpdateUINow();
  EXPECT_EQ(band->Placement(), TBarPlacement::kLeft);
  EXPECT_EQ(band->Bar(0).borderSides, kBarBorderRight | kBarBorderTop | kBarBorderBottom);
  EXPECT_EQ(band->Bar(0).placement, TBarPlacement::kLeft);
  EXPECT_LE(band->mapTo(&window, QPoint(band->width(), 0)).x(),
            window.DocumentArea()->geometry().left());

  view[0] = 0;
  window.UpdateUINow();
  EXPECT_FALSE(band->isVisible());
  view[0] = 1;
  view[2] = 0;
  EXPECT_TRUE(RepaintToolbarBand());

  // With the window the band's hooks go.
  owned.reset();
  EXPECT_FALSE(RepaintToolbarBand());
  EXPECT_EQ(ToolBand(), nullptr);
  EXPECT_FALSE(CommandBarServices().timerTick.Present());
}

}  // namespace
}  // namespace qm
