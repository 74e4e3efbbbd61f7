// The Font Format dialog's record without its widgets: each row starts from
// a format, changes one control after another and compares the slots that
// matter, and what the controls then show.
#include "dialogs/FontRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Formats.h"

namespace qm {
namespace {

// Marks a slot without one definite value, as when the selected text is mixed; short so the row
// tables stay readable.
constexpr std::int32_t U = kUndefined;
constexpr std::int32_t kRecordRed = 0x0000FF;

// Each row builds its own record, so rows don't depend on each other's order. Sizes and kerning
// are in half points (24 is 12 pt) and character spacing is in twentieths of a point (20 is 1 pt),
// while the setters take tenths or hundredths of a point. So 10.3 pt arrives as 103, is 20.6 half
// points and is stored as 21.
TEST(FontRecordTest, ControlChangesAndTheSlotsThatFollow) {
  const struct {
    const char* name;
    std::map<int, std::int32_t> start;  // slots of an otherwise undefined format
    std::uint32_t flags;
    // May hold checks of its own, for states that a later change in the same row overwrites.
    std::function<void(TFontRecord&)> act;
    // Slots left out here are not compared, so a slot that must stay unchanged has to be listed
    // with its old value.
    std::map<int, std::int32_t> after;
  } rows[] = {
      {"10.3 pt is stored to the nearest half point",
       {{kCharSize, 24}},
       0,
       [](TFontRecord& r) { r.SetSizeTenths(103); },
       {{kCharSize, 21}}},
      {"an emptied size stays without the flag",
       {{kCharSize, 24}},
       0,
       [](TFontRecord& r) { r.SetSizeTenths(std::nullopt); },
       {{kCharSize, 24}}},
      {"an emptied size is undefined with the flag",
       {{kCharSize, 24}},
       kFontDialogUndefinedAllowed,
       [](TFontRecord& r) { r.SetSizeTenths(std::nullopt); },
       {{kCharSize, U}}},
      {"Expanded from 0 is 1 pt, Compressed keeps it",
       {{kCharSpacing, 0}},
       0,
       [](TFontRecord& r) {
         // Zero has no size to keep, so choosing a direction starts at 1 pt; the next choice then
         // flips just the sign, 20 to -20.
         r.SetSpacingKind(TSignKind::kPositive);
         EXPECT_EQ(r.format[kCharSpacing], 20);
         r.SetSpacingKind(TSignKind::kNegative);
       },
       {{kCharSpacing, -20}}},
      {"Normal spacing is 0 and a blank box",
       {{kCharSpacing, -40}},
       0,
       [](TFontRecord& r) {
         // The box is blank although the slot is defined: the kind still reads as Normal, whereas
         // an undefined slot gives no kind at all.
         r.SetSpacingKind(TSignKind::kNormal);
         EXPECT_FALSE(r.SpacingHundredths());
         EXPECT_EQ(r.SpacingKind(), TSignKind::kNormal);
       },
       {{kCharSpacing, 0}}},
      {"a negative spacing typed shows Compressed",
       {{kCharSpacing, 0}},
       0,
       [](TFontRecord& r) {
         // -150 hundredths is -1.5 pt, and -1.5 times 20 is -30; the sign alone moves the kind
         // from Normal to Compressed.
         r.SetSpacingHundredths(-150);
         EXPECT_EQ(r.SpacingKind(), TSignKind::kNegative);
       },
       {{kCharSpacing, -30}}},
      {"Lower from undefined is 3 pt down",
       {},
       0,
       [](TFontRecord& r) { r.SetOffsetKind(TSignKind::kNegative); },
       {{kCharVerticalOffset, -3}}},
      {"Emboss turns automatic white and back",
       {{kCharColor, kAutoColor}},
       0,
       [](TFontRecord& r) {
         r.SetSwitch(kCharEmboss, 1);
         EXPECT_EQ(r.format[kCharColor], kWhiteFontColor);
         r.SetSwitch(kCharEmboss, 0);
         EXPECT_EQ(r.format[kCharColor], kAutoColor);
         // Emboss is switched on again so that the colour is white when Shadow clears it. Clearing
         // the emboss slot alone would leave white text, so this path must restore the automatic
         // colour too.
         r.SetSwitch(kCharEmboss, 1);
         r.SetSwitch(kCharShadow, 1);
       },
       {{kCharShadow, 1}, {kCharEmboss, 0}, {kCharEngrave, 0}, {kCharColor, kAutoColor}}},
      {"Engrave clears shadow, outline and emboss, keeps a real colour",
       {{kCharShadow, 1}, {kCharOutline, 1}, {kCharEmboss, 1}, {kCharColor, kRecordRed}},
       0,
       [](TFontRecord& r) { r.SetSwitch(kCharEngrave, 1); },
       {{kCharShadow, 0},
        {kCharOutline, 0},
        {kCharEmboss, 0},
        {kCharEngrave, 1},
        {kCharColor, kRecordRed}}},
      {"Small caps clears all caps",
       {{kCharAllCaps, 1}},
       0,
       [](TFontRecord& r) { r.SetSwitch(kCharSmallCaps, 1); },
       {{kCharSmallCaps, 1}, {kCharAllCaps, 0}}},
      {"with the flag the other caps follows undefined",
       {{kCharAllCaps, 1}},
       kFontDialogUndefinedAllowed,
       [](TFontRecord& r) { r.SetSwitch(kCharSmallCaps, U); },
       {{kCharSmallCaps, U}, {kCharAllCaps, U}}},
      {"strike kinds exclude each other",
       {{kCharStrike, 1}},
       0,
       [](TFontRecord& r) { r.SetSwitch(kCharDoubleStrike, 1); },
       {{kCharStrike, 0}, {kCharDoubleStrike, 1}}},
      {"a checked subscript stores 2, unchecked 0",
       {{kCharVerticalPosition, 1}},
       0,
       [](TFontRecord& r) {
         // Superscript and subscript share one slot, and the first argument picks subscript.
         // Checking it replaces the superscript value 1, and unchecking it gives 0 and does not
         // bring superscript back.
         r.SetVerticalPosition(true, 1);
         EXPECT_EQ(r.PositionState(false), 0);
         EXPECT_EQ(r.PositionState(true), 1);
         r.SetVerticalPosition(true, 0);
       },
       {{kCharVerticalPosition, 0}}},
      {"kerning with an undefined size is 10 pt",
       {},
       0,
       [](TFontRecord& r) { r.SetKerning(1); },
       {{kCharKerning, 20}}},
      {"kerning takes the size",
       {{kCharSize, 28}},
       0,
       [](TFontRecord& r) {
         // The threshold is copied from the size in the same unit: 28 half points is 14 pt, shown
         // as 140 tenths.
         r.SetKerning(1);
         EXPECT_EQ(r.KerningTenths(), 140);
       },
       {{kCharKerning, 28}}},
      {"Clear of the font empties its name",
       {{kCharFont, 1}},
       kFontDialogUndefinedAllowed,
       [](TFontRecord& r) {
         // The name is kept beside the slots, so Clear has to reset both; it is filled first to
         // make the emptying visible.
         r.fontName = u"Anything";
         r.Clear(kCharFont);
         EXPECT_TRUE(r.fontName.empty());
       },
       {{kCharFont, U}}},
  };
  for (const auto& row : rows) {
    // Names the row in failures from the checks inside act as well as from those below.
    SCOPED_TRACE(row.name);
    TFontFormat start = AllUndefinedCharFormat();
    for (const auto& [slot, value] : row.start) start[slot] = value;
    TFontRecord record(start, row.flags);
    row.act(record);
    for (const auto& [slot, value] : row.after) {
      EXPECT_EQ(record.format[slot], value) << "slot " << slot;
    }
  }
}

// A mixed value shows as nothing, and the language never goes back.
TEST(FontRecordTest, MixedValuesShowBlankAndTheResultDropsTheLanguage) {
  TFontFormat start = AllUndefinedCharFormat();
  // A defined language, so that the undefined one in Result() shows it was dropped and not merely
  // missing from the start.
  start[kCharLanguage] = 0x0409;
  // Zero is a definite "no underline", unlike the undefined slots around it, and it is what
  // disables the underline colour below.
  start[kCharUnderline] = 0;
  const TFontRecord record(start, 0);
  EXPECT_EQ(record.CheckState(kCharBold), U);
  // These getters return optionals, so the checks ask for no value at all; a plain zero or Normal
  // would fail them.
  EXPECT_FALSE(record.SizeTenths());
  EXPECT_FALSE(record.SpacingKind());
  EXPECT_FALSE(record.OffsetKind());
  EXPECT_EQ(record.KerningState(), U);
  EXPECT_FALSE(record.UnderlineColorEnabled());
  EXPECT_EQ(record.Result()[kCharLanguage], U);
  // Same format with the flag set: the underline colour is now available even without an
  // underline.
  EXPECT_TRUE(TFontRecord(start, kFontDialogUndefinedAllowed).UnderlineColorEnabled());
}

}  // namespace
}  // namespace qm
