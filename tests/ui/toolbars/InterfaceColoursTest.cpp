// The interface colour table by colour mode, the menu colours derived from
// the bar colour, and the refresh that prepares glyphs and tells the bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ColorModes.h"
#include "support/FreshProgramState.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

class InterfaceColours : public ::testing::Test, private testing::TWithFreshProgramState {
 protected:
  void UseInterfaceColour(TColor color) {
    TColorMode mode = CurrentColorMode();
    mode.color = color;
    ActivateColorMode(mode);
    PrepareToolbarImages(false, TToolbarButtonSize::kNormal);
  }
};

TEST(InterfaceColourArithmetic, DarkColoursAndMovingAwayFromTheBackground) {
  EXPECT_TRUE(IsDarkColor(0x505050));
  EXPECT_FALSE(IsDarkColor(0x515050));
  EXPECT_FALSE(IsDarkColor(0x500051));
  struct TCase {
    TColor color, background, moved;
  };
  const TCase cases[] = {
      {0x000000, 0x000000, 0x191919},  // alike: pushed the furthest, 25 steps
      {0x000000, 0xFFFFFF, 0x000000},  // far below: -(765 - 765) / 30 = 0
      {0xFFFFFF, 0xFFFFFF, 0xFFFFFF},  // limited to 255
      // 184 against 229: diff -135, shift -(765 - 135) / 30 = -21
      {0xB8B8B8, 0xE5E5E5, MakeRgb(163, 163, 163)},
      {MakeRgb(10, 20, 30), MakeRgb(10, 20, 60), MakeRgb(0, 0, 6)},  // diff -30: -(735 / 30) = -24
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(MoveColorAwayFrom(cases[i].color, cases[i].background), cases[i].moved) << i;
  // A dark sample becomes what the bar colour derivation makes of it; a
  // light one stays.
  EXPECT_EQ(AdjustColorForDarkMode(0x202020), 0x3A3A3Au);
  EXPECT_EQ(AdjustColorForDarkMode(0x808080), 0x808080u);
}

TEST_F(InterfaceColours, ColumnFollowsTheModeAndMenusTheBarColour) {
  InitCommandBars(96);
  UseInterfaceColour(0xFFFFFF);
  const TInterfaceColors light = InterfaceColors();
  EXPECT_FALSE(light.dark);
  EXPECT_EQ(light.menuBackground, 0xE5E5E5u);  // 255 x 9 / 10
  EXPECT_EQ(light.panelText, 0x000000u);
  EXPECT_EQ(light.menuText, MoveColorAwayFrom(0x000000, 0xE5E5E5));
  EXPECT_EQ(light.selectionBackground, 0xFF902Au);
  EXPECT_EQ(light.backgroundBrush, 0x808080u);

  UseInterfaceColour(0x202020);  // bar colour 0x3A3A3A
  const TInterfaceColors dark = InterfaceColors();
  EXPECT_TRUE(dark.dark);
  EXPECT_EQ(dark.panelText, 0xF0F0F0u);
  EXPECT_EQ(dark.warningText, 0xB0B0FFu);
  EXPECT_EQ(dark.backgroundBrush, 0xC0C0C0u);
  // 58 + min(48, 58 x 12 / 10 = 69) = 106
  EXPECT_EQ(dark.menuBackground, MakeRgb(106, 106, 106));
  EXPECT_EQ(dark.menuGreyText, MoveColorAwayFrom(0xA0A0A0, MakeRgb(106, 106, 106)));
}

TEST_F(InterfaceColours, RefreshPreparesGlyphsThenTellsTheBars) {
  InitCommandBars(96);
  PrepareToolbarImages(true, TToolbarButtonSize::kSmall);
  std::vector<std::string> told;
  const int first = WatchBarColours([&] {
    told.push_back("bars " + std::to_string(CommandBarMetrics().glyphSize) + " " +
                   std::to_string(InterfaceColors().dark));
  });
  WatchBarColours([&] { told.push_back("band"); });
  ColorModeSettings().activeIndex = 1;
  ColorModeSettings().modes[1].color = 0x202020;
  TColorMode mode = ColorModeSettings().modes[1];
  ActivateColorMode(mode);
  RefreshGuiColors();
  // The bars see the glyphs of their size and the colours of the new mode.
  EXPECT_EQ(told, (std::vector<std::string>{"bars 20 1", "band"}));
  EXPECT_EQ(CommandBarMetrics().barColor, 0x3A3A3Au);
  UnwatchBarColours(first);
  told.clear();
  RefreshGuiColors();
  EXPECT_EQ(told, std::vector<std::string>{"band"});
  DoneCommandBars();
  told.clear();
  RefreshGuiColors();
  EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace qm
