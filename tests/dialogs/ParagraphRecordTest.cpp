// The paragraph dialog's record without widgets: what the indent, spacing
// and line-spacing controls show of a format, and what each change stores,
// one row a case; the indents that would leave 22 inches are refused.
#include "dialogs/ParagraphRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"

namespace qm {
namespace {

using TRecordAttrs = std::vector<std::pair<int, std::int32_t>>;

// Starts from a format with every attribute undefined, so whatever a row leaves out counts as
// mixed, the state of a selection whose paragraphs differ. The pairs are then set in list order.
TParFormat FormatOf(const TRecordAttrs& attrs) {
  TParFormat format = AllUndefinedParFormat();
  for (const auto& [index, value] : attrs) SetAttr(format, index, value);
  return format;
}

struct TRecordCase {
  const char* name;
  TRecordAttrs before;
  std::function<bool(TParagraphRecord&)> change;  // false: refused
  // Compared with what the change returns. A refused row repeats its starting values in the last
  // list, which shows that a refusal leaves the record as it was.
  bool accepted;
  // Attributes missing here go unchecked: the mixed first-line row, for one, looks at the
  // first-line indent alone.
  TRecordAttrs after;  // the attributes checked afterwards
};

// The left indent shown is the stored one plus a negative first-line indent, so storing has to
// undo that sum. With 1440 and -360 the box shows 1080; typing 1440 there stores 1440 + 360 = 1800
// and leaves the outdent at -360. Changing the outdent moves the stored left indent for the same
// reason: 1000 with a new outdent of 720 becomes 1720, and the shown indent stays 1000.
TEST(ParagraphRecordTest, ChangesStoreWhatTheControlsMean) {
  const TRecordCase cases[] = {
      {"typing the shown left indent of a hanging indent keeps the outdent",
       {{kParLeftIndent, 1440}, {kParFirstIndent, -360}},
       [](TParagraphRecord& r) { return r.SetShownLeftIndent(1440); },
       true,
       {{kParLeftIndent, 1800}, {kParFirstIndent, -360}}},
      {"Outdent with no amount moves the left indent half an inch",
       {{kParLeftIndent, 1000}, {kParFirstIndent, 0}},
       [](TParagraphRecord& r) { return r.ChooseFirstLine(kFirstLineOutdent, std::nullopt); },
       true,
       {{kParLeftIndent, 1720}, {kParFirstIndent, -720}}},
      {"Indent from an outdent brings the left indent back first",
       {{kParLeftIndent, 1800}, {kParFirstIndent, -360}},
       [](TParagraphRecord& r) { return r.ChooseFirstLine(kFirstLineIndent, 360); },
       true,
       {{kParLeftIndent, 1440}, {kParFirstIndent, 360}}},
      {"an amount of 0 with Outdent is no first-line indent",
       {{kParLeftIndent, 1800}, {kParFirstIndent, -360}},
       [](TParagraphRecord& r) { return r.SetFirstLineAmount(0); },
       true,
       {{kParLeftIndent, 1440}, {kParFirstIndent, 0}}},
      {"an amount on a mixed first line is an indent",
       {{kParLeftIndent, 0}},
       [](TParagraphRecord& r) { return r.SetFirstLineAmount(288); },
       true,
       {{kParFirstIndent, 288}}},
      {"a mixed left indent stays mixed under an outdent",
       {{kParFirstIndent, 0}},
       [](TParagraphRecord& r) { return r.ChooseFirstLine(kFirstLineOutdent, 1440); },
       true,
       {{kParLeftIndent, kUndefined}, {kParFirstIndent, -1440}}},
      // The stored indent is 16-bit: 22 in plus a 1 in outdent would wrap.
      {"22 in shown over a 1 in outdent is refused",
       {{kParLeftIndent, 1440}, {kParFirstIndent, -1440}},
       [](TParagraphRecord& r) { return r.SetShownLeftIndent(kMaxIndentTwips); },
       false,
       {{kParLeftIndent, 1440}, {kParFirstIndent, -1440}}},
      {"Outdent at 22 in is refused",
       {{kParLeftIndent, kMaxIndentTwips}, {kParFirstIndent, 0}},
       [](TParagraphRecord& r) { return r.ChooseFirstLine(kFirstLineOutdent, std::nullopt); },
       false,
       {{kParLeftIndent, kMaxIndentTwips}, {kParFirstIndent, 0}}},
      {"an outdent amount that carries the left indent past 22 in is refused",
       {{kParLeftIndent, 31000}, {kParFirstIndent, -100}},
       [](TParagraphRecord& r) { return r.SetFirstLineAmount(1440); },
       false,
       {{kParLeftIndent, 31000}, {kParFirstIndent, -100}}},
      {"Auto before is automatic spacing",
       {{kParSpaceBefore, 120}},
       [](TParagraphRecord& r) {
         // Spaces are passed in hundredths of a point and stored in twips, but automatic spacing
         // is stored as the marker -20 and not as a converted length.
         r.SetSpace(kParSpaceBefore, kAutoSpaceHundredths);
         return true;
       },
       true,
       {{kParSpaceBefore, -20}}},
      {"a small negative space is automatic",
       {},
       [](TParagraphRecord& r) {
         // A plain conversion would give -8 twips; the record stores the automatic marker -20
         // instead.
         r.SetSpace(kParSpaceAfter, -40);
         return true;
       },
       true,
       {{kParSpaceAfter, -20}}},
      {"6.5 pt after is 130 twips",
       {},
       [](TParagraphRecord& r) {
         // A point is 20 twips, so hundredths are divided by 5: 650 / 5 = 130.
         r.SetSpace(kParSpaceAfter, 650);
         return true;
       },
       true,
       {{kParSpaceAfter, 130}}},
      {"Exactly is exactly 12 pt whatever came before",
       {{kParLineSpacing, 480}, {kParLineSpacingMultiple, 1}},
       [](TParagraphRecord& r) {
         // With the multiple flag at 0 the sign tells the rule: negative is exact, positive is at
         // least. The 480 of double spacing is dropped for 12 pt, stored as -240.
         r.ChooseLineSpacing(kLineExactly);
         return true;
       },
       true,
       {{kParLineSpacing, -240}, {kParLineSpacingMultiple, 0}}},
      {"At least is at least 12 pt",
       {},
       [](TParagraphRecord& r) {
         r.ChooseLineSpacing(kLineAtLeast);
         return true;
       },
       true,
       {{kParLineSpacing, 240}, {kParLineSpacingMultiple, 0}}},
      {"18 pt typed under Exactly stays exact",
       {{kParLineSpacing, -240}, {kParLineSpacingMultiple, 0}},
       [](TParagraphRecord& r) {
         // 1800 hundredths are 18 pt or 360 twips; the minus sign is kept from the stored -240, or
         // the entry would turn into "At least".
         r.SetLineSpacingBox(1800);
         return true;
       },
       true,
       {{kParLineSpacing, -360}, {kParLineSpacingMultiple, 0}}},
      {"2.5 lines typed",
       {{kParLineSpacing, 240}, {kParLineSpacingMultiple, 1}},
       [](TParagraphRecord& r) {
         // Under a multiple the box counts hundredths of a line and 240 stands for one line, so
         // 250 * 240 / 100 = 600.
         r.SetLineSpacingBox(250);
         return true;
       },
       true,
       {{kParLineSpacing, 600}, {kParLineSpacingMultiple, 1}}},
      {"Clear on the line-spacing list clears the spacing too",
       {{kParLineSpacing, 360}, {kParLineSpacingMultiple, 1}},
       [](TParagraphRecord& r) {
         // The list entry is read from both attributes together, so both become undefined.
         r.Clear(kParLineSpacingMultiple);
         return true;
       },
       true,
       {{kParLineSpacing, kUndefined}, {kParLineSpacingMultiple, kUndefined}}},
      {"Clear on the first line brings the left indent back",
       {{kParLeftIndent, 1440}, {kParFirstIndent, -360}},
       [](TParagraphRecord& r) {
         // The stored left indent includes the 360 of the outdent. Once the outdent goes, 1440 -
         // 360 = 1080 is stored, the same left indent that was shown before.
         r.Clear(kParFirstIndent);
         return true;
       },
       true,
       {{kParLeftIndent, 1080}, {kParFirstIndent, kUndefined}}},
  };
  // Each row gets a new record, so no row depends on the one before it.
  for (const TRecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    TParagraphRecord record(FormatOf(c.before));
    EXPECT_EQ(c.change(record), c.accepted);
    // The index is added to the message because the values alone would not tell which attribute
    // differs.
    for (const auto& [index, value] : c.after) EXPECT_EQ(record.Attr(index), value) << index;
  }
}

TEST(ParagraphRecordTest, ControlsShowTheFormat) {
  TParagraphRecord hanging(FormatOf({{kParLeftIndent, 1440}, {kParFirstIndent, -360}}));
  EXPECT_EQ(hanging.ShownLeftIndent(), 1080);
  EXPECT_EQ(hanging.FirstLineEntry(), kFirstLineOutdent);
  // The amount is shown without its sign; the Outdent entry carries the direction.
  EXPECT_EQ(hanging.FirstLineAmount(), 360);
  // The limit applies to the stored indent, which is the shown one plus 360, so the box may go
  // only that much less far.
  EXPECT_EQ(hanging.MaxShownLeftIndent(), kMaxIndentTwips - 360);

  // A mixed value has three forms here: kUndefined for the left indent, kNoListEntry for lists,
  // and an empty optional for amounts and spaces.
  TParagraphRecord mixed(AllUndefinedParFormat());
  EXPECT_EQ(mixed.ShownLeftIndent(), kUndefined);
  EXPECT_EQ(mixed.FirstLineEntry(), kNoListEntry);
  EXPECT_EQ(mixed.FirstLineAmount(), std::nullopt);
  EXPECT_EQ(mixed.SpaceShown(kParSpaceBefore), std::nullopt);
  EXPECT_EQ(mixed.LineSpacing().entry, kNoListEntry);

  TParagraphRecord spaced(FormatOf({{kParSpaceBefore, -20}, {kParSpaceAfter, 130}}));
  EXPECT_EQ(spaced.SpaceShown(kParSpaceBefore), kAutoSpaceHundredths);
  EXPECT_EQ(spaced.SpaceShown(kParSpaceAfter), 650);
}

struct TLineCase {
  std::int32_t spacing;
  std::int32_t multiple;
  int entry;
  // Hundredths of a point in points mode, otherwise hundredths of a line; empty when a named entry
  // already says the value.
  std::optional<std::int32_t> box;
  bool pointsMode;
};

TEST(ParagraphRecordTest, LineSpacingShowsAnEntryAndABox) {
  // As multiples, 240, 360 and 480 have named entries, while 300 is 300 / 240 = 1.25 lines and
  // shows 125. Without the multiple flag 280 twips are 14 pt, shown as 1400, and the sign picks
  // the entry. Zero falls on the "Exactly" side.
  const TLineCase cases[] = {
      {240, 1, kLineSingle, std::nullopt, false},
      {360, 1, kLineOneAndHalf, std::nullopt, false},
      {480, 1, kLineDouble, std::nullopt, false},
      {300, 1, kLineMultiple, 125, false},
      {280, 0, kLineAtLeast, 1400, true},
      {-280, 0, kLineExactly, 1400, true},
      {0, 0, kLineExactly, 0, true},
  };
  for (const TLineCase& c : cases) {
    SCOPED_TRACE(c.spacing);
    TParagraphRecord record(
        FormatOf({{kParLineSpacing, c.spacing}, {kParLineSpacingMultiple, c.multiple}}));
    const TLineSpacingView view = record.LineSpacing();
    EXPECT_EQ(view.entry, c.entry);
    EXPECT_EQ(view.box, c.box);
    EXPECT_EQ(view.pointsMode, c.pointsMode);
  }
}

// "Multiple" stays chosen while its value is that of a named entry.
TEST(ParagraphRecordTest, MultipleStaysSelectedAtOneAndAHalf) {
  TParagraphRecord record(FormatOf({{kParLineSpacing, 240}, {kParLineSpacingMultiple, 1}}));
  // Coming from single spacing, "Multiple" starts at three lines, 3 * 240 = 720.
  record.ChooseLineSpacing(kLineMultiple);
  EXPECT_EQ(record.Attr(kParLineSpacing), 720);
  record.SetLineSpacingBox(150);
  EXPECT_EQ(record.Attr(kParLineSpacing), 360);
  // A new record with 360 and the flag set shows kLineOneAndHalf, as the table above has it. The
  // record therefore has to remember the choice of "Multiple", since the format alone cannot tell
  // the two apart.
  EXPECT_EQ(record.LineSpacing().entry, kLineMultiple);
  EXPECT_EQ(record.LineSpacing().box, 150);
}

// Copy leaves the style and list out of the brush; Paste takes the rest,
// the record's own style and list staying.
TEST(ParagraphRecordTest, CopyAndPasteLeaveStyleAndListAlone) {
  TParagraphRecord record(
      FormatOf({{kParAlignment, 2}, {kParStyle, 3}, {kParList, 4}, {kParOutlineLevel, 1}}));
  const TParFormat brush = record.BrushCopy();
  // Makes sure the brush carries something; an entirely undefined format would pass the loop
  // below.
  EXPECT_EQ(GetAttr(brush, kParAlignment), 2);
  for (const int index : {kParStyle, kParOutlineLevel, kParList, kParListLevel}) {
    EXPECT_EQ(GetAttr(brush, index), kUndefined) << index;
  }
  TParagraphRecord other(FormatOf({{kParAlignment, 0}, {kParStyle, 7}, {kParList, 8}}));
  // The pasted format has a style and a list of its own, unlike one from BrushCopy, so this shows
  // that PasteFrom itself passes them over.
  other.PasteFrom(FormatOf({{kParAlignment, 1}, {kParStyle, 1}, {kParList, 1}}));
  EXPECT_EQ(other.Attr(kParAlignment), 1);
  EXPECT_EQ(other.Attr(kParStyle), 7);
  EXPECT_EQ(other.Attr(kParList), 8);
}

}  // namespace
}  // namespace qm
