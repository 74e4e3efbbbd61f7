// Tests of colour modes: the built-in schemes, following the desktop's dark
// theme, the window colour and the settings' round trip.
#include "core/ColorModes.h"

#include <gtest/gtest.h>

#include "core/settings/Settings.h"

namespace qm {
namespace {

// Saves the user's modes through a write-mode store and reads them back.
std::string Saved() {
  TIniFile out(u"", true);
  SaveColorModes(out);
  return out.FileBytes();
}

// The colour mode settings belong to the whole process, so each test here must leave them as it
// found the built-in state.
class ColorModesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A probe may capture a test's local variables by reference, so it is removed before anything
    // could call it again.
    SetDarkThemeProbe(nullptr);
    for (int i = 0; i < kColorModeCount; ++i) ColorModeSettings().modes[i] = BuiltinColorMode(i);
    ColorModeSettings().activeIndex = 0;
    ColorModeSettings().followSystem = true;
  }
};

TEST_F(ColorModesTest, EverySchemeRoundTripsThroughItsText) {
  const auto& schemes = BuiltinColorSchemes();
  ASSERT_EQ(schemes.size(), 17u);
  for (const TBuiltinColorScheme& scheme : schemes)
    EXPECT_EQ(FormatSchemeColors(ParseSchemeColors(scheme.text)), scheme.text) << scheme.name;
  // The list has its own order: the schemes of built-in modes 1 and 2 stand at positions 8 and 9.
  const auto list = BuildColorSchemeList();
  EXPECT_EQ(list[8].first, "Sleepwalker's Fantasy");
  EXPECT_TRUE(SameColorScheme(list[8].second, BuiltinColorMode(1).scheme));
  EXPECT_TRUE(SameColorScheme(list[9].second, BuiltinColorMode(2).scheme));
}

// The stored number joins two things: 258 is 256 + 2, where 256 means following the desktop and 2
// is the mode index. With 256 set the probe's answer decides between modes 0 and 1; without it the
// index counts.
TEST_F(ColorModesTest, TheDesktopsDarkThemePicksTheMode) {
  const struct {
    std::optional<bool> dark;
    const char* stored;
    int expected;
  } cases[] = {
      {true, "[ColorScheme]\nColorMode=258\n", 1},  // follows, index 2 ignored
      {false, "[ColorScheme]\nColorMode=258\n", 0},
      {std::nullopt, "[ColorScheme]\nColorMode=258\n", 0},  // no answer counts as light
      {true, "[ColorScheme]\nColorMode=2\n", 2},            // does not follow
  };
  for (const auto& c : cases) {
    // The probe must be in place before loading, because loading already settles the active index.
    SetDarkThemeProbe([&] { return c.dark; });
    LoadColorModes(*TIniFile::FromBytes(c.stored));
    EXPECT_EQ(ColorModeSettings().activeIndex, c.expected) << c.stored;
    EXPECT_TRUE(SameColorMode(CurrentColorMode(), BuiltinColorMode(c.expected)));
  }
}

TEST_F(ColorModesTest, WindowColourIsDarkenedButNotBelow80) {
  // Each channel loses 0x30 but ends no lower than 0x50 (80): 0xFFCDA0 gives CF, 9D and 70, while
  // 0x20 is raised to 0x50.
  EXPECT_EQ(DarkenedWindowColor(0xFFFFFF), 0xCFCFCFu);
  EXPECT_EQ(DarkenedWindowColor(0x202020), 0x505050u);
  EXPECT_EQ(DarkenedWindowColor(0x303030), 0x505050u);
  EXPECT_EQ(DarkenedWindowColor(0xFFCDA0), 0xCF9D70u);
  TColor windowColor = 0;
  SetColorModeHooks({[&](TColor color) { windowColor = color; }, nullptr});
  ActivateColorMode(BuiltinColorMode(1));
  EXPECT_EQ(windowColor, 0x505050u);
  // The hook writes to a local variable of this test, so it must be gone before the test returns.
  SetColorModeHooks({});
}

TEST_F(ColorModesTest, OnlyChangedModesAreStoredAndCancelRestores) {
  // A fixed light answer keeps the result independent of the desktop the test runs on.
  SetDarkThemeProbe([] { return false; });
  EXPECT_EQ(Saved(), "");  // nothing differs from the built-in modes
  ColorModeSettings().modes[1].color = 0x303030;
  ColorModeSettings().modes[1].scheme.slots[0] = 0x123456;
  ColorModeSettings().followSystem = false;
  const std::string changed = Saved();
  // The window colour is stored in decimal (0x303030 is 3158064), the scheme as groups of eight
  // hexadecimal digits.
  EXPECT_NE(changed.find("Mode1UI=3158064"), std::string::npos) << changed;
  EXPECT_NE(changed.find("Mode1CS=00123456"), std::string::npos) << changed;
  LoadColorModes(*TIniFile::FromBytes(changed));
  EXPECT_EQ(ColorModeSettings().modes[1].scheme.slots[0], 0x123456u);

  // The backup holds the changed mode. Going back to the built-in scheme drops its key from the
  // saved text, and restoring brings the changed slot back.
  BackupColorModes();
  ColorModeSettings().modes[1].scheme = BuiltinColorMode(1).scheme;  // back to the built-in
  EXPECT_EQ(Saved().find("Mode1CS"), std::string::npos);
  RestoreColorModes();
  EXPECT_EQ(ColorModeSettings().modes[1].scheme.slots[0], 0x123456u);
}

// Bit 20 of the first argument switches the feature on, and bit 19 of the second raises it from 1
// to 2. Bit 19 has no effect alone.
TEST_F(ColorModesTest, TextContrastFollowsTwoFlags) {
  ApplyTextContrastOption(0, 1u << 19);
  EXPECT_EQ(TextContrastMode(), 0);
  ApplyTextContrastOption(1u << 20, 0);
  EXPECT_EQ(TextContrastMode(), 1);
  ApplyTextContrastOption(1u << 20, 1u << 19);
  EXPECT_EQ(TextContrastMode(), 2);
}

}  // namespace
}  // namespace qm
