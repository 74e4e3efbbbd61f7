// The borders dialog's record without widgets: the width text, what clicks,
// long presses, presets and the borders clipboard do to the five borders,
// the spacings, and the preview's hot zones and tint.
#include "dialogs/BorderRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kNoStyle = kNoBorder;
constexpr std::int32_t kMixed = kUndefinedBorder;

// A point is 20 twips, so 5 twips make a quarter. 45 twips are 2.25 points and read "2 1/4"; 7
// twips are no whole number of quarters and read "0.35"; zero gives an empty text.
TEST(BorderRecordTest, WidthTextWritesQuartersAsFractionsAndTheRestAsDecimals) {
  const struct {
    std::int32_t twips;
    const char* text;
  } cases[] = {{30, "1 1/2"}, {5, "1/4"}, {15, "3/4"}, {40, "2"},  {7, "0.35"},
               {0, ""},       {10, "1/2"}, {25, "1 1/4"}, {120, "6"}, {45, "2 1/4"}};
  for (const auto& c : cases) EXPECT_EQ(BorderWidthText(c.twips), c.text) << c.twips;
}

// A record on a plain set whose sides start as given (style, width, colour).
TBorderRecord RecordWith(std::vector<TBorder> sides) {
  // Sides are filled from the left border on, in the order left, top and so forth with the inside
  // last. Those not given keep what the record starts with, and there may be at most five.
  TBorderRecord record(0, false);
  for (std::size_t k = 0; k < sides.size(); ++k) record.set.borders[k] = sides[k];
  return record;
}

// One press on the preview. Leaving out heldMs gives 0, an ordinary click.
struct TClick {
  int side;
  std::int32_t width;  // chosen before the click
  std::int64_t heldMs = 0;
};

TEST(BorderRecordTest, ClicksAddReplaceRemoveAndLongPressesPick) {
  // The values are width in twips, style, colour and spacing. A removed border has width 0 as well
  // as the empty style, which the comparisons below check.
  const TBorder none{0, kNoStyle, kAutoColor, 80};
  const TBorder thin{10, kSingleBorder, kAutoColor, 80};
  const TBorder mixed{0, kMixed, kAutoColor, 80};
  const TBorder redThree{60, kSingleBorder, kRed, 80};
  // A click on a border that already has the chosen width removes it, and one with another width
  // replaces it. A press becomes a long one above 1000 ms: 1001 picks, 1000 still clicks. With
  // nothing there to pick, even 5000 ms counts as a click.
  const struct {
    const char* name;
    std::vector<TBorder> before;
    std::vector<TClick> clicks;
    std::vector<TBorder> after;
  } cases[] = {
      {"top added then removed",
       {none, none, none, none, none},
       {{kBorderTop, 10}, {kBorderTop, 10}},
       {none, {0, kNoStyle, kAutoColor, 80}, none, none, none}},
      {"second click with another width replaces the width",
       {none, none, none, none, none},
       {{kBorderTop, 10}, {kBorderTop, 30}},
       {none, {30, kSingleBorder, kAutoColor, 80}, none, none, none}},
      {"a mixed selection takes the width on all five",
       {mixed, mixed, mixed, mixed, mixed},
       {{kBorderRight, 15}},
       std::vector<TBorder>(5, {15, kSingleBorder, kAutoColor, 80})},
      {"a long press picks and changes nothing",
       {none, redThree, none, none, none},
       {{kBorderTop, 10, 1001}},
       {none, redThree, none, none, none}},
      {"a press of exactly a second is a click",
       {none, thin, none, none, none},
       {{kBorderTop, 10, 1000}},
       {none, none, none, none, none}},
      {"a long press on no border is a click",
       {none, none, none, none, none},
       {{kBorderInside, 20, 5000}},
       {none, none, none, none, {20, kSingleBorder, kAutoColor, 80}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBorderRecord record = RecordWith(c.before);
    for (const TClick& click : c.clicks) {
      // Set before each click because the click compares it with the border's own width: 10 then
      // 10 removes the top border, 10 then 30 widens it.
      record.width = click.width;
      record.Click(click.side, click.heldMs);
    }
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(record.set.borders[k].style, c.after[k].style) << k;
      EXPECT_EQ(record.set.borders[k].width, c.after[k].width) << k;
      EXPECT_EQ(record.set.borders[k].color, c.after[k].color) << k;
    }
  }
}

TEST(BorderRecordTest, LongPressOnARedThreePointBorderSelectsItsWidthAndColour) {
  TBorderRecord record = RecordWith({{}, {60, kSingleBorder, kRed, 80}});
  record.width = 10;
  record.color = kAutoColor;
  // The result is true when the press picked a border up. The record's own width and colour then
  // change from 10 and automatic to those of the border, which itself stays as it was.
  EXPECT_TRUE(record.Click(kBorderTop, 1200));
  EXPECT_EQ(record.width, 60);
  EXPECT_EQ(record.color, kRed);
}

TEST(BorderRecordTest, PresetsClearAndSetTheirSides) {
  const struct {
    TBorderPreset preset;
    std::array<bool, 5> drawn;
  } cases[] = {
      {TBorderPreset::kRemoveAll, {false, false, false, false, false}},
      {TBorderPreset::kInside, {false, false, false, false, true}},
      {TBorderPreset::kOutside, {true, true, true, true, false}},
      {TBorderPreset::kAll, {true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    TBorderRecord record(0, false);
    record.width = 20;
    // Starting from a box shows that a preset also clears the sides it does not draw: kInside has
    // to remove the four outer borders. It also shows that kOutside applied twice leaves the box
    // in place instead of toggling it off.
    record.ApplyPreset(TBorderPreset::kOutside);  // a box
    record.ApplyPreset(c.preset);
    for (std::size_t k = 0; k < 5; ++k) {
      const TBorder& border = record.set.borders[k];
      EXPECT_EQ(border.style, c.drawn[k] ? kSingleBorder : kNoStyle) << k;
      EXPECT_EQ(border.width, c.drawn[k] ? 20 : 0) << k;
    }
  }
}

TEST(BorderRecordTest, CopiedBordersPasteIntoALaterOpeningWithoutTheirSpacing) {
  // The borders clipboard is shared by all records and outlives them, so a copy made by another
  // test would otherwise still be there.
  BorderClipboard() = TBorderClipboard();
  {
    TBorderRecord fresh(0, false);
    EXPECT_FALSE(fresh.CanPasteAllBorders()) << "nothing copied yet";
    EXPECT_FALSE(fresh.CanPasteBorder(kBorderTop));
  }
  {
    // This record is gone before the paste, so what is pasted can come from the shared clipboard
    // alone.
    TBorderRecord first(0, false);
    first.width = 60;
    first.color = kRed;
    first.ApplyPreset(TBorderPreset::kOutside);
    // A spacing unlike the usual 80, to show further down that it is not carried over.
    first.set.borders[kBorderLeft].spacing = 200;
    first.CopyAllBorders();
  }
  TBorderRecord later(0, false);
  later.width = 10;
  // Draws the inside border, so that pasting the copied empty one has something to remove.
  later.ApplyPreset(TBorderPreset::kInside);
  ASSERT_TRUE(later.CanPasteAllBorders());
  EXPECT_FALSE(later.CanPasteBorder(kBorderTop)) << "an all-borders copy pastes whole";
  later.PasteAllBorders();
  for (int side = kBorderLeft; side <= kBorderBottom; ++side) {
    const TBorder& border = later.set.borders[static_cast<std::size_t>(side)];
    EXPECT_EQ(border.style, kSingleBorder) << side;
    EXPECT_EQ(border.width, 60) << side;
    EXPECT_EQ(border.color, kRed) << side;
  }
  EXPECT_EQ(later.set.borders[kBorderInside].style, kNoStyle) << "a copied none removes";
  // Style, width and colour were taken from the copy, but the spacing is still the receiving
  // record's 80 and not the copied 200.
  EXPECT_EQ(later.set.borders[kBorderLeft].spacing, 80);

  // One border, into another side.
  later.CopyBorder(kBorderTop);
  EXPECT_FALSE(later.CanPasteAllBorders());
  // A single border is not tied to the side it came from, so the top one may go inside.
  ASSERT_TRUE(later.CanPasteBorder(kBorderInside));
  EXPECT_FALSE(later.CanPasteBorder(-1)) << "no border under the mouse";
  later.PasteBorder(kBorderInside);
  EXPECT_EQ(later.set.borders[kBorderInside].width, 60);

  // An undefined border copies, but pastes nothing.
  TBorderRecord mixed(kUndefined, false);
  EXPECT_FALSE(mixed.CanCopyBorder(kBorderTop));
  mixed.CopyAllBorders();
  EXPECT_FALSE(later.CanPasteAllBorders());
}

TEST(BorderRecordTest, HintsAndTheSpacingButtonFollowTheBorders) {
  TBorderRecord mixed(kUndefined, false);
  EXPECT_EQ(mixed.HintText(kBorderTop), "Mix of different border types");
  EXPECT_FALSE(mixed.SpacingEnabled());
  // The second argument changes what an undefined border means: with false it is reported as a mix
  // of borders, with true as one not specified.
  TBorderRecord brush(kUndefined, true);
  EXPECT_EQ(brush.HintText(kBorderTop), "No border specified");

  TBorderRecord record(0, false);
  EXPECT_EQ(record.HintText(kBorderTop), "No border");
  EXPECT_FALSE(record.SpacingEnabled()) << "all five none";
  record.width = 30;
  record.Click(kBorderBottom, 0);
  // The width goes through the same fraction text, 30 twips giving "1 1/2", and a carriage return
  // divides the two lines of the hint.
  EXPECT_EQ(record.HintText(kBorderBottom), "Width: 1 1/2 pt\rColor: Auto");
  // One drawn border out of five is enough to enable the button.
  EXPECT_TRUE(record.SpacingEnabled());
}

TEST(BorderRecordTest, TheInsideBorderTakesTheTopSpacing) {
  TBorderRecord record(0, false);
  // The four values belong to the outer sides, the top one second. The inside border has no value
  // of its own and takes the top's 80, and Spacings() gives back just these four.
  record.SetSpacings({10, 80, 30, 40});
  EXPECT_EQ(record.set.borders[kBorderInside].spacing, 80);
  EXPECT_EQ(record.Spacings(), (std::array<std::int32_t, 4>{10, 80, 30, 40}));
}

TEST(BorderRecordTest, HotZonesPreferTheBorderAlreadyHovered) {
  // The frame runs from 25,25 to 174,124. A zone reaches past its line: y 21 is four above the top
  // and x 178 four beyond the right. The inside zone lies about halfway down, so y 74 hits it and
  // y 90 hits nothing.
  const auto zones = BorderHotZones(25, 25, 174, 124);
  EXPECT_EQ(BorderAtPoint(zones, -1, 25, 60), kBorderLeft);
  EXPECT_EQ(BorderAtPoint(zones, -1, 100, 21), kBorderTop);
  EXPECT_EQ(BorderAtPoint(zones, -1, 178, 60), kBorderRight);
  EXPECT_EQ(BorderAtPoint(zones, -1, 100, 128), kBorderBottom);
  EXPECT_EQ(BorderAtPoint(zones, -1, 100, 74), kBorderInside);
  EXPECT_EQ(BorderAtPoint(zones, -1, 100, 90), -1);
  // The corner belongs to the left border first, unless the top was hovered.
  EXPECT_EQ(BorderAtPoint(zones, -1, 26, 26), kBorderLeft);
  // The second argument is the border hovered so far, -1 for none. It is tried first, with a
  // slightly wider zone, which keeps the highlight from jumping where zones meet: y 30 misses the
  // top when nothing was hovered and holds it when the top was.
  EXPECT_EQ(BorderAtPoint(zones, kBorderTop, 26, 26), kBorderTop);
  // A pixel outside the top zone still keeps it.
  EXPECT_EQ(BorderAtPoint(zones, kBorderTop, 100, 30), kBorderTop);
  EXPECT_EQ(BorderAtPoint(zones, -1, 100, 30), -1);
}

TEST(BorderRecordTest, TintDarkensByTwoThirdsOfTheDistanceFromWhite) {
  // Two thirds of what the second value lacks to 255 is taken from the first. For 255 that is
  // nothing; for 0 it is 170, so 200 becomes 30, and 100 would become -70 and stops at 0.
  EXPECT_EQ(TintChannel(200, 255), 200);
  EXPECT_EQ(TintChannel(200, 0), 30);
  EXPECT_EQ(TintChannel(100, 0), 0) << "not below 0";
}

}  // namespace
}  // namespace qm
