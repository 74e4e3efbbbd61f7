/*
 * Checks the format records and the helpers that combine, intern and clamp them. Character and
 * paragraph records share one idea: a slot holds either a value or an undefined mark, so a record
 * can be a partial change that is completed from, merged onto or subtracted from a full one.
 * Interning turns equal character formats or border sets into one shared index, and those tables,
 * like the default font and language, outlive a single test. The page, column and border tests pin
 * exact results in whole numbers, so a change of rounding or of a limit shows up here.
 */
#include "core/Formats.h"

#include <gtest/gtest.h>

#include "core/AttrAccess.h"

namespace qm {
namespace {

// Clears the record first because a fresh TFontFormat is not relied on to be undefined. The result
// defines just the one slot, which is what the merge and difference checks need as a partial
// format.
TFontFormat CharFormatWith(int slot, std::int32_t value) {
  TFontFormat format;
  ClearCharFormat(format);
  format[slot] = value;
  return format;
}

// The table is shared by the whole test process, so the two formats must be new to it. Bold
// differs between them and nothing else does, which shows that one differing slot is enough for a
// separate entry.
TEST(CharFormats, InternSharesEqualFormats) {
  TFontFormat a;
  SetDefaultCharFormat(a);
  a[kCharSize] = 777;  // distinct from anything other tests intern
  TFontFormat b = a;
  b[kCharBold] = 1;
  const std::int32_t first = InternCharFormat(a);
  // The returned index is an offset counted in slots, not an entry number, so it must fall on a
  // multiple of the entry size.
  EXPECT_EQ(first % kCharFormatEntrySize, 0);
  EXPECT_EQ(InternCharFormat(a), first);
  const std::int32_t second = InternCharFormat(b);
  // New entries are appended, so the second one follows directly. This holds as long as neither
  // format was interned before and nothing else is interned between the two calls.
  EXPECT_EQ(second, first + kCharFormatEntrySize);
  EXPECT_TRUE(SameCharFormat(InternedCharFormat(second), b));
  EXPECT_TRUE(SameCharFormat(InternedCharFormat(first), a));
}

// Runs one bold-only record through four operations that undo or mirror each other. Completing
// fills just the undefined slots of the target, while merging lets the defined slots of the source
// win.
TEST(CharFormats, WholeRecordOperations) {
  const TFontFormat bold = CharFormatWith(kCharBold, 1);
  TFontFormat defaults;
  SetDefaultCharFormat(defaults);

  TFontFormat completed = bold;
  CompleteCharFormat(completed, defaults);
  EXPECT_EQ(completed[kCharBold], 1);
  EXPECT_EQ(completed[kCharSize], 24);
  EXPECT_FALSE(HasUndefinedCharAttr(completed));

  TFontFormat merged = defaults;
  MergeCharFormat(merged, bold);
  // Completing bold from the defaults and laying bold over the defaults must meet in the same full
  // record: bold 1, size 24.
  EXPECT_TRUE(SameCharFormat(merged, completed));

  TFontFormat common = merged;
  KeepCommonCharAttrs(common, defaults);
  // Bold is 1 on one side and not on the other, so no common value remains and the slot turns
  // undefined. Size is 24 on both sides and stays.
  EXPECT_EQ(common[kCharBold], kUndefined);
  EXPECT_EQ(common[kCharSize], 24);

  TFontFormat difference = merged;
  RemoveEqualCharAttrs(difference, defaults);
  // Subtracting the defaults takes out each slot that equals them, which leaves the bold slot
  // alone and so gives back the partial record the test began with.
  EXPECT_TRUE(SameCharFormat(difference, bold));
  EXPECT_TRUE(IsCharFormatEmpty(AllUndefinedCharFormat()));
}

TEST(CharFormats, Templates) {
  const TFontFormat& defaults = DefaultCharFormat();
  EXPECT_EQ(defaults[kCharSize], 24);
  EXPECT_EQ(defaults[kCharStyle], -1);
  EXPECT_EQ(defaults[kCharScale], 100);
  EXPECT_EQ(defaults[kCharColor], kAutoColor);
  EXPECT_EQ(defaults[kCharHighlight], kAutoColor);

  // This pair is shared state read by the templates that fill in a font, not part of a record.
  SetDefaultFontAndLanguage(7, 1031);
  TFontFormat withFont;
  SetDefaultCharFormatWithFont(withFont);
  EXPECT_EQ(withFont[kCharFont], 7);
  EXPECT_EQ(withFont[kCharLanguage], 1031);
  TFontFormat boldDefault;
  SetDefaultBoldCharFormat(boldDefault);
  EXPECT_EQ(boldDefault[kCharBold], 1);
  // Puts the shared pair back to 0 and 1033, or tests that run later in this process would see
  // font 7 and language 1031.
  SetDefaultFontAndLanguage(0, 1033);

  const TFontFormat& writer = WriterReferenceCharFormat();
  EXPECT_EQ(writer[kCharFont], kUndefined);
  EXPECT_EQ(writer[kCharSize], kUndefined);
  EXPECT_EQ(writer[kCharLanguage], 0);
  EXPECT_EQ(writer[kCharScale], 100);
}

// Builds a partial paragraph format from index and value pairs. It goes through SetAttr rather
// than writing a slot directly, and attributes that are not listed stay undefined.
TParFormat ParFormat(std::initializer_list<std::pair<int, std::int32_t>> values) {
  TParFormat format;
  ClearParFormat(format);
  for (auto [index, value] : values) SetAttr(format, index, value);
  return format;
}

TEST(ParFormats, Templates) {
  const TParFormat& defaults = DefaultParFormat();
  const struct {
    int index;
    std::int32_t value;
  } expected[] = {{kParLineSpacing, 240}, {kParLineSpacingMultiple, 1},
                  {kParOutlineLevel, 9},  {kParShading, kAutoColor},
                  {kParList, 0},          {kParAlignment, 0}};
  for (const auto& e : expected) EXPECT_EQ(GetAttr(defaults, e.index), e.value) << e.index;
  EXPECT_EQ(GetAttr(TableParFormat(), kParTableLevel), 1);
  EXPECT_TRUE(IsParFormatEmpty(AllUndefinedParFormat()));
  EXPECT_EQ(GetAttr(WriterReferenceParFormat(true), kParWidowControl), 1);
  EXPECT_EQ(GetAttr(WriterReferenceParFormat(false), kParWidowControl), 0);
  EXPECT_TRUE(IsAttrUndefined(WriterReferenceParFormat(false), kParRightIndent));
}

// Some attributes have a meaning only together, so equality of one slot is not enough to drop it.
// Line spacing goes or stays with its kind: 240 with kind 1 against 240 with kind 0 keeps both. A
// first-line indent of 200 keeps its left indent company, but one of 0 can be dropped alone.
TEST(ParFormats, RemoveEqualTreatsIndentsAndSpacingAsPairs) {
  const struct {
    TParFormat format, other;
    std::vector<std::pair<int, std::int32_t>> expected;
  } cases[] = {
      // Same first-line indent 0, different left indent: first-line dropped, left kept.
      {ParFormat({{kParFirstIndent, 0}, {kParLeftIndent, 720}}),
       ParFormat({{kParFirstIndent, 0}, {kParLeftIndent, 360}}),
       {{kParFirstIndent, kUndefined}, {kParLeftIndent, 720}}},
      // Both indents equal: both dropped.
      {ParFormat({{kParFirstIndent, -360}, {kParLeftIndent, 720}}),
       ParFormat({{kParFirstIndent, -360}, {kParLeftIndent, 720}}),
       {{kParFirstIndent, kUndefined}, {kParLeftIndent, kUndefined}}},
      // A non-zero first-line indent stays with its left indent.
      {ParFormat({{kParFirstIndent, 200}, {kParLeftIndent, 720}}),
       ParFormat({{kParFirstIndent, 200}, {kParLeftIndent, 0}}),
       {{kParFirstIndent, 200}, {kParLeftIndent, 720}}},
      // Equal spacing value, different kind: both kept.
      {ParFormat({{kParLineSpacing, 240}, {kParLineSpacingMultiple, 1}}),
       ParFormat({{kParLineSpacing, 240}, {kParLineSpacingMultiple, 0}}),
       {{kParLineSpacing, 240}, {kParLineSpacingMultiple, 1}}},
      {ParFormat({{kParLineSpacing, 360}, {kParLineSpacingMultiple, 1}, {kParAlignment, 3}}),
       ParFormat({{kParLineSpacing, 360}, {kParLineSpacingMultiple, 1}, {kParAlignment, 1}}),
       {{kParLineSpacing, kUndefined}, {kParLineSpacingMultiple, kUndefined}, {kParAlignment, 3}}},
  };
  // Each case is copied because the call changes the format in place and the table is const.
  for (auto c : cases) {
    RemoveEqualParAttrs(c.format, c.other);
    for (auto [index, value] : c.expected) EXPECT_EQ(GetAttr(c.format, index), value) << index;
  }
}

// Takes the paragraph counterpart of the character checks: completing the partial format from the
// defaults must equal overriding the defaults with it. Keeping the common part then clears the
// alignment and the space after, where the two sides differ.
TEST(ParFormats, CompleteOverrideKeepCommon) {
  const TParFormat centred = ParFormat({{kParAlignment, 1}, {kParSpaceAfter, 120}});
  TParFormat completed = centred;
  CompleteParFormat(completed, DefaultParFormat());
  EXPECT_EQ(GetAttr(completed, kParAlignment), 1);
  EXPECT_EQ(GetAttr(completed, kParLineSpacing), 240);

  TParFormat overridden;
  SetDefaultParFormat(overridden);
  OverrideParFormat(overridden, centred);
  EXPECT_TRUE(SameParFormat(overridden, completed));

  TParFormat common = completed;
  KeepCommonParAttrs(common, DefaultParFormat());
  EXPECT_TRUE(IsAttrUndefined(common, kParAlignment));
  EXPECT_TRUE(IsAttrUndefined(common, kParSpaceAfter));
  EXPECT_EQ(GetAttr(common, kParOutlineLevel), 9);
}

TEST(PageSetup, DefaultsAndAllUndefined) {
  TPageParams page;
  SetDefaultPageSetup(page);
  EXPECT_EQ(page.pageWidth, 12240);
  EXPECT_EQ(page.pageHeight, 15840);
  EXPECT_EQ(page.headerDistance, 720);
  // The stored text width goes with the page width: 12240 less 9360 leaves 2880 for the two side
  // margins together.
  EXPECT_EQ(page.textWidth, 9360);
  EXPECT_EQ(page.lineNumberStart, 1);
  TPageParams copy;
  SetDefaultPageSetup(copy);
  EXPECT_TRUE(SamePageParams(page, copy));

  ClearPageParams(page);
  EXPECT_EQ(page.leftMargin, kUndefined);
  // Narrow fields have an undefined mark of their own, so a check against kUndefined would not fit
  // them.
  EXPECT_EQ(page.lineNumberRestart, kUndefined8);
  EXPECT_EQ(page.suppressEndnotes, kUndefined8);
}

// The expected values follow from the limits. A left margin of 20000 on a 12240 page becomes
// 12060, leaving 180, and the right margin falls to 0. A page of 500 grows to 1440, where a top of
// 900 leaves 1440 - 900 - 180 = 360 for the bottom. Header and footer end at 40 % of the height:
// 576 of 1440, 6336 of 15840.
TEST(PageSetup, Clamping) {
  const struct {
    std::int32_t width, height, left, right, top, bottom, header, footer;
  } cases[][2] = {
      // given, then clamped
      {{100000, 15840, 1440, 1440, 1440, 1440, 720, 720},
       {31680, 15840, 1440, 1440, 1440, 1440, 720, 720}},
      {{12240, 15840, 20000, 1440, 1440, 1440, 720, 720},
       {12240, 15840, 12060, 0, 1440, 1440, 720, 720}},
      {{500, 500, -5, -5, 900, 900, -1, 10000}, {1440, 1440, 0, 0, 900, 360, 0, 576}},
      {{12240, 15840, 1440, 1440, 1440, 1440, 10000, 6336},
       {12240, 15840, 1440, 1440, 1440, 1440, 6336, 6336}},
  };
  for (const auto& c : cases) {
    TPageParams page;
    // Starts from a valid page so that fields outside the table cannot influence the clamping.
    SetDefaultPageSetup(page);
    const auto& in = c[0];
    const auto& out = c[1];
    page.pageWidth = in.width, page.pageHeight = in.height;
    page.leftMargin = in.left, page.rightMargin = in.right;
    page.topMargin = in.top, page.bottomMargin = in.bottom;
    page.headerDistance = in.header, page.footerDistance = in.footer;
    ClampPageSetup(page);
    EXPECT_EQ(page.pageWidth, out.width);
    EXPECT_EQ(page.pageHeight, out.height);
    EXPECT_EQ(page.leftMargin, out.left);
    EXPECT_EQ(page.rightMargin, out.right);
    EXPECT_EQ(page.topMargin, out.top);
    EXPECT_EQ(page.bottomMargin, out.bottom);
    EXPECT_EQ(page.headerDistance, out.header);
    EXPECT_EQ(page.footerDistance, out.footer);
  }
}

// With a gap of 720, three columns share 9360 - 2 * 720 = 7920, so each is 2640 wide and the
// middle one starts at 2640 + 720 = 3360. Its boundaries lie half a gap, 360, outside the text on
// both sides.
TEST(Columns, EqualColumnsSplitTheGap) {
  TPageParams page;
  SetDefaultPageSetup(page);
  TSectFormat section;
  section.columnCount = 3;
  const TColumn middle = GetColumnExtent(section, page, 1);
  EXPECT_EQ(middle.width, 2640);
  EXPECT_EQ(middle.left, 3360);
  EXPECT_EQ(middle.leftBoundary, 3000);
  EXPECT_EQ(middle.rightBoundary, 6360);
  const TColumn last = GetColumnExtent(section, page, 2);
  EXPECT_EQ(last.rightBoundary, last.left + last.width);  // no half gap after the last

  section.columnCount = 2;
  section.gap = 9000;  // limited to 70 % of the text width
  EXPECT_EQ(GetColumnExtent(section, page, 0).spaceAfter, 6552);

  section.columnCount = 1;
  // The oversized gap is still set here, but a single column has no neighbour and takes the full
  // text width.
  const TColumn only = GetColumnExtent(section, page, 0);
  EXPECT_EQ(only.width, 9360);
}

// Positions add up from the records: the second column starts at 3000 + 1000 = 4000, and the
// boundary between the two lies in the middle of the gap at 3500. The last column ends at 4000 +
// 5360 = 9360 with no gap added.
TEST(Columns, UnequalColumnsFollowTheirRecords) {
  TPageParams page;
  SetDefaultPageSetup(page);
  TSectFormat section;
  section.columnCount = 2;
  section.equalColumns = 0;
  section.columns[0].width = 3000;
  section.columns[0].spaceAfter = 1000;
  section.columns[1].width = 5360;
  const TColumn first = GetColumnExtent(section, page, 0);
  EXPECT_EQ(first.left, 0);
  EXPECT_EQ(first.rightBoundary, 3500);
  const TColumn second = GetColumnExtent(section, page, 1);
  EXPECT_EQ(second.left, 4000);
  EXPECT_EQ(second.leftBoundary, 3500);
  EXPECT_EQ(second.rightBoundary, 9360);
}

// Entry 0 is the set without borders, so index 0 doubles as "no border". Spacing is limited to 620
// before the lookup, and the inside border takes the spacing of the top one, so a different inside
// spacing does not make a new entry.
TEST(BorderSets, InternClampsAndMatchesInsideByTopSpacing) {
  EXPECT_EQ(BorderSetByIndex(0).borders[kBorderLeft].style, kNoBorder);
  TBorderSet none;
  InitBorderSet(none);
  none.borders[kBorderTop].width = 99;  // ignored: both are "no border"
  EXPECT_EQ(InternBorderSet(none), 0);

  TBorderSet boxed;
  InitBorderSet(boxed);
  for (TBorder& border : boxed.borders) border = {15, 1, 0x0000FF, 900};
  const std::int32_t index = InternBorderSet(boxed);
  // The exact index depends on what was interned earlier in the process, so the test asks just for
  // something other than entry 0.
  EXPECT_GT(index, 0);
  const TBorderSet& stored = BorderSetByIndex(index);
  EXPECT_EQ(stored.borders[kBorderTop].spacing, 620);
  EXPECT_EQ(stored.borders[kBorderInside].spacing, 620);

  TBorderSet sameButInside = boxed;
  sameButInside.borders[kBorderInside].spacing = 40;
  EXPECT_EQ(InternBorderSet(sameButInside), index);

  TBorderSet otherColour = boxed;
  otherColour.borders[kBorderRight].color = 0;
  EXPECT_NE(InternBorderSet(otherColour), index);
}

TEST(BorderSets, CellBorders) {
  TCellBorders cell{};
  cell[kBorderLeft] = {10, 3, 0, 40};
  // Spreads the left border over the other sides, so the left one has to be set first.
  SetAllCellBorders(cell);
  EXPECT_EQ(cell[kBorderBottom].style, 3);
  TCellBorders copy{};
  CopyCellBorders(cell, copy);
  EXPECT_EQ(copy[kBorderTop].width, 10);
  EXPECT_EQ(ClampBorderSpacing(-3), 0);
}

// The tolerance is 3 inclusive: 1443 snaps to 1440 while 1444 stays as it is. Beyond it the whole
// difference counts, not the excess, so 100 against 90 gives 10 and not 7.
TEST(Tolerance, NearValues) {
  const std::int32_t stops[] = {720, 1440};
  EXPECT_EQ(SnapToNearValue(1443, stops), 1440);
  EXPECT_EQ(SnapToNearValue(1444, std::span<const std::int32_t>(stops + 1, 1)), 1444);
  EXPECT_TRUE(NearlyEqual(100, 97));
  EXPECT_FALSE(NearlyEqual(100, 96));
  EXPECT_EQ(DeltaBeyondTolerance(100, 97), 0);
  EXPECT_EQ(DeltaBeyondTolerance(100, 90), 10);
}

}  // namespace
}  // namespace qm
