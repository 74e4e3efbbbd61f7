// Tests of colour schemes and their text form, palettes, colour names and
// readable colours.
#include "core/Colors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// Slots that are not listed keep the scheme's initial value, which is unset.
TColorScheme SchemeWith(std::vector<std::pair<int, TColor>> slots) {
  TColorScheme scheme;
  for (const auto& [slot, value] : slots) scheme.slots[static_cast<std::size_t>(slot)] = value;
  return scheme;
}

TEST(ColorsTest, SchemeTextDropsTrailingUnsetSlots) {
  struct Case {
    TColorScheme scheme;
    std::string text;
  };
  // An unset slot before a set one must still be written, as FFFFFFFF, so that later groups keep
  // their position: slot 2 alone needs two such groups in front. Black in slot 14 is written as
  // 00000000 and is not taken for unset.
  const std::vector<Case> cases = {
      {TColorScheme{}, ""},
      {SchemeWith({{0, 0x123456}}), "00123456"},
      {SchemeWith({{2, 0xABCDEF}}), "FFFFFFFFFFFFFFFF00ABCDEF"},
      {SchemeWith({{14, 0}}), std::string(14 * 8, 'F') + "00000000"},
  };
  for (const auto& [scheme, text] : cases) {
    EXPECT_EQ(FormatSchemeColors(scheme), text);
    EXPECT_EQ(ParseSchemeColors(text), scheme) << text;
  }
}

TEST(ColorsTest, ParsingReadsWholeGroupsOnly) {
  // 20 characters: two whole groups, the partial third ignored.
  const TColorScheme scheme = ParseSchemeColors("00aBcDeF0012345600FF");
  // Digits of either case are read, so 00aBcDeF becomes 0xABCDEF.
  EXPECT_EQ(scheme.slots[0], 0x00ABCDEFu);
  EXPECT_EQ(scheme.slots[1], 0x00123456u);
  for (int slot = 2; slot < kSchemeSlotCount; ++slot) {
    EXPECT_EQ(scheme.slots[static_cast<std::size_t>(slot)], kUnsetSchemeColor);
  }
  // A group with a character that is no hexadecimal digit leaves its slot unset.
  EXPECT_EQ(ParseSchemeColors("00GG000000000001").slots[0], kUnsetSchemeColor);
  // The bad group still uses up its eight characters, so the next group lands in slot 1 and does
  // not shift down.
  EXPECT_EQ(ParseSchemeColors("00GG000000000001").slots[1], 1u);
  // More than 15 groups: the rest is ignored.
  EXPECT_EQ(ParseSchemeColors(std::string(16 * 8, '0')), SchemeWith({{0, 0},
                                                                     {1, 0},
                                                                     {2, 0},
                                                                     {3, 0},
                                                                     {4, 0},
                                                                     {5, 0},
                                                                     {6, 0},
                                                                     {7, 0},
                                                                     {8, 0},
                                                                     {9, 0},
                                                                     {10, 0},
                                                                     {11, 0},
                                                                     {12, 0},
                                                                     {13, 0},
                                                                     {14, 0}}));
}

// Replaces the system colours with two fixed ones, so that a result shows which lookup it came
// from: 0x101010 for index 5, 0x202020 for the rest. The lookup is process-wide and must be taken
// out again after each test.
class ColorsWithSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSystemColorLookup([](int index) -> TColor { return index == 5 ? 0x101010 : 0x202020; });
  }
  void TearDown() override { SetSystemColorLookup(nullptr); }
};

TEST_F(ColorsWithSystem, UnsetSlotsTakeTheirDefaults) {
  const TColorScheme empty;
  // Automatic text and the page background come from the system lookup; the selection and the new
  // ruler tab have fixed defaults.
  EXPECT_EQ(SchemeColor(empty, kColorAutoText), 0x202020u);
  EXPECT_EQ(SchemeColor(empty, kColorSelection), 0xF7DFC8u);
  EXPECT_EQ(SchemeColor(empty, kColorPageBackground), 0x101010u);
  EXPECT_EQ(SchemeColor(empty, kColorRulerNewTab), 0x0000FFu);
  // The page margin follows the page background, set or not.
  EXPECT_EQ(SchemeColor(empty, kColorPageMargin), 0x101010u);
  EXPECT_EQ(SchemeColor(SchemeWith({{3, 0x445566}}), kColorPageMargin), 0x445566u);
  // A margin colour of its own, in slot 14, wins over the page background in slot 3.
  EXPECT_EQ(SchemeColor(SchemeWith({{3, 0x445566}, {14, 0x778899}}), kColorPageMargin), 0x778899u);
}

TEST_F(ColorsWithSystem, StandardPaletteIsRemadeWhenTheColourModeChanges) {
  TColorManager manager;
  int relayouts = 0;
  manager.onPaletteChanged = [&] { ++relayouts; };
  // The standard palette has its own values: its selection colour differs from the default of an
  // empty scheme, and its page margin is black rather than following the background.
  EXPECT_EQ(manager.StandardPalette().Color(kColorSelection), 0xF1CDA8u);
  EXPECT_EQ(manager.StandardPalette().Color(kColorRulerCore), 0x101010u);
  EXPECT_EQ(manager.StandardPalette().Color(kColorPageMargin), 0x000000u);

  manager.UseStandardPalette();
  // The system colours change before the colour mode is applied, because applying it is what
  // remakes the palettes from them.
  SetSystemColorLookup([](int index) -> TColor { return index == 5 ? 0xEEEEEE : 0; });
  manager.ApplyColorMode(SchemeWith({{kColorPageBackground, 0x336699}}));
  // One change of mode reports once, even though the standard palette is the one in use for
  // drawing.
  EXPECT_EQ(relayouts, 1);
  // The drawing palette still is the (new) standard one, whose unset slots
  // follow the changed system colours.
  EXPECT_TRUE(manager.DrawsWithStandardPalette());
  EXPECT_EQ(manager.DrawingPalette().Color(kColorRulerCore), 0xEEEEEEu);
  // Switching to the current palette shows the applied scheme; its unset margin takes the
  // background's 0x336699.
  manager.UseCurrentPalette();
  EXPECT_EQ(manager.DrawingPalette().Color(kColorPageBackground), 0x336699u);
  EXPECT_EQ(manager.DrawingPalette().Color(kColorPageMargin), 0x336699u);
}

// Colours keep red in the lowest byte, so 0x0000FF is red and 0xFFFF00 is aqua. A colour without a
// name is spelled out red first: 0x123456 gives 0x56 = 86, 0x34 = 52, 0x12 = 18.
TEST(ColorsTest, ColorNames) {
  const TColorManager& manager = ColorManager();
  EXPECT_EQ(manager.ColorName(kAutoColorValue), "Auto");
  EXPECT_EQ(manager.ColorName(0x0000FF), "Red");
  EXPECT_EQ(manager.ColorName(0x000000), "Black");
  EXPECT_EQ(manager.ColorName(0xFFFFFF), "White");
  EXPECT_EQ(manager.ColorName(0xFFFF00), "Aqua");
  EXPECT_EQ(manager.ColorName(0x993366), "Rebecca Purple");
  EXPECT_EQ(manager.ColorName(0x123456), "RGB(86,52,18)");
}

TEST(ColorsTest, ContrastAndReadableColours) {
  // Ratios are whole numbers in hundredths, so the largest contrast of 21:1 is 2100. Swapping the
  // two colours does not change the result.
  EXPECT_EQ(ContrastRatio(0x000000, 0xFFFFFF), 2100);
  EXPECT_EQ(ContrastRatio(0xFFFFFF, 0x000000), 2100);
  EXPECT_EQ(ReadableColor(0x000000, 0xFFFFFF, 32), 0x000000u);
  EXPECT_EQ(ContrastRatio(MakeRgb(128, 128, 128), 0xFFFFFF), 394);
  // Grey 128 with a ratio of 394 is returned unchanged, while the lighter grey 160 is darkened by
  // two steps of 32, to 96.
  EXPECT_EQ(ReadableColor(MakeRgb(128, 128, 128), 0xFFFFFF, 32), MakeRgb(128, 128, 128));
  EXPECT_EQ(ReadableColor(MakeRgb(160, 160, 160), 0xFFFFFF, 32), MakeRgb(96, 96, 96));
  // Black on black with a full step: white is the only readable choice.
  EXPECT_EQ(ReadableColor(0x000000, 0x000000, 255), 0xFFFFFFu);
  // The same grey 160 that was too pale on white is kept on black, so the background decides and
  // not the colour alone.
  EXPECT_EQ(ColorManager().ReadableOn(MakeRgb(160, 160, 160), 0x000000), MakeRgb(160, 160, 160));
}

}  // namespace
}  // namespace qm
