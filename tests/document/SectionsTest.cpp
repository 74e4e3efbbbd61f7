/*
 * Checks section settings: their initial and default values, copying between sections, column
 * geometry, and whether a section ends before the end of a range. What a section must ask of its
 * document goes through a host interface, so FakeHost can supply page setup, paragraph lengths and
 * the selection-copy flag without a real document. A new section is mostly zero and gets usable
 * settings only from SetDefaults, which is why several tests call that first.
 */
#include "document/Sections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "core/Errors.h"
#include "document/Fields.h"

namespace qm {
namespace {

// Compares raw bytes, padding included, so the whole structure must have been zeroed, not just its
// members.
bool IsAllZero(const TPageParams& page) {
  TPageParams zero;
  std::memset(&zero, 0, sizeof zero);
  return std::memcmp(&page, &zero, sizeof page) == 0;
}

class FakeHost : public TSectionHost {
 public:
  const TPageParams& PageSetupOfPar(std::int32_t paragraph) const override {
    askedForPar = paragraph;
    return pageSetup;
  }
  // Throws for a paragraph the test did not list, so an unexpected lookup shows up as a failure.
  std::int32_t ParLength(std::int32_t paragraph) const override { return lengths.at(paragraph); }
  bool IsSelectionCopy() const override { return selectionCopy; }

  TPageParams pageSetup{};
  std::map<std::int32_t, std::int32_t> lengths;
  bool selectionCopy = false;
  // Mutable because the const query above records its argument here.
  mutable std::int32_t askedForPar = -1;
};

TEST(Sections, NoteOptionDefaults) {
  EXPECT_EQ(kDefaultFootnoteOptions.position, kNotesBottomOfPage);
  EXPECT_EQ(kDefaultFootnoteOptions.numberingStyle, kNumberingDecimal);
  EXPECT_EQ(kDefaultFootnoteOptions.startNumber, 1);
  EXPECT_EQ(kDefaultFootnoteOptions.restart, kNotesContinuous);
  EXPECT_EQ(kDefaultEndnoteOptions.position, kNotesEndOfDocument);
  EXPECT_EQ(kDefaultEndnoteOptions.numberingStyle, kNumberingLowerRoman);
  EXPECT_EQ(kDefaultEndnoteOptions.startNumber, 1);
  EXPECT_EQ(kDefaultEndnoteOptions.restart, kNotesContinuous);
}

TEST(Sections, NewSectionIsZeroWithOnePageAndTheDefaultSectionFormat) {
  // A made-up address: it is only stored and compared, so the constructor must not follow the
  // pointer.
  TDoc* owner = reinterpret_cast<TDoc*>(0x1000);
  TSection section(owner);
  // The reference a section hands out has to lead back to the same object.
  EXPECT_EQ(ObjectFromRef<TSection>(section.Ref()), &section);
  EXPECT_EQ(section.document, owner);
  EXPECT_EQ(section.ordinal, 0);
  EXPECT_EQ(section.firstPar, 0);
  EXPECT_EQ(section.lastPar, 0);
  EXPECT_TRUE(IsAllZero(section.pageSetup));
  for (int slot = 0; slot < kHeaderFooterSlots; ++slot)
    EXPECT_EQ(section.HeaderFooter(slot), nullptr);
  EXPECT_EQ(section.pageNumberFormat, 0);
  EXPECT_EQ(section.pageNumberStart, 0);
  // Zeroed options, not the footnote and endnote defaults; those come with SetDefaults.
  EXPECT_EQ(section.footnoteOptions, TNoteOptions{});
  EXPECT_EQ(section.endnoteOptions, TNoteOptions{});
  EXPECT_EQ(section.pageCount, 1);
  EXPECT_EQ(section.format.breakType, kBreakNextPage);
  EXPECT_EQ(section.format.columnCount, 1);
}

TEST(Sections, SetDefaults) {
  TSection section(nullptr);
  // Values other than the defaults go in first, so the checks prove that SetDefaults overwrites
  // them.
  section.format.columnCount = 3;
  section.format.breakType = kBreakContinuous;
  section.pageNumberFormat = 4;
  section.SetDefaults();

  TPageParams expectedPage;
  SetDefaultPageSetup(expectedPage);
  EXPECT_TRUE(SamePageParams(section.pageSetup, expectedPage));
  EXPECT_EQ(section.pageNumberFormat, kNumberKindDecimal);
  EXPECT_EQ(section.pageNumberStart, kContinuePageNumbers);
  EXPECT_EQ(section.footnoteOptions, kDefaultFootnoteOptions);
  EXPECT_EQ(section.endnoteOptions, kDefaultEndnoteOptions);
  EXPECT_EQ(section.format.breakType, kBreakNextPage);
  EXPECT_EQ(section.format.columnCount, 1);
  EXPECT_EQ(section.format.equalColumns, 1);
  EXPECT_EQ(section.format.gap, 720);
}

TEST(Sections, AssignCopiesSettingsAndKeepsTheTargetsPlaceAndResults) {
  auto header = NewFieldOfKind(kFieldHeaderFooter);
  TSection source(nullptr);
  source.SetDefaults();
  source.pageSetup.leftMargin = 2000;
  source.format.columnCount = 2;
  source.format.gap = 360;
  source.pageNumberFormat = kNumberKindUpperRoman;
  source.pageNumberStart = 5;
  source.footnoteOptions.restart = kNotesRestartEachPage;
  source.endnoteOptions.numberingStyle = kNumberingSymbols;
  source.firstPar = 1;
  source.lastPar = 2;
  // The test keeps ownership of the field; the section is given a bare pointer.
  source.SetHeaderFooter(kFirstHeader, header.get());
  source.pageCount = 9;

  TSection target(nullptr);
  // Place and layout results get values that differ from the source's, so any that were copied by
  // mistake would show.
  target.ordinal = 3;
  target.firstPar = 10;
  target.lastPar = 20;
  target.pageCount = 4;
  target.firstPage = 7;
  target.lastPage = 10;
  target.layoutMarks = 1;
  target.Assign(source);

  EXPECT_TRUE(SamePageParams(target.pageSetup, source.pageSetup));
  EXPECT_EQ(target.format.columnCount, 2);
  EXPECT_EQ(target.format.gap, 360);
  EXPECT_EQ(target.pageNumberFormat, kNumberKindUpperRoman);
  EXPECT_EQ(target.pageNumberStart, 5);
  EXPECT_EQ(target.footnoteOptions, source.footnoteOptions);
  EXPECT_EQ(target.endnoteOptions, source.endnoteOptions);

  EXPECT_EQ(target.ordinal, 3);
  EXPECT_EQ(target.firstPar, 10);
  EXPECT_EQ(target.lastPar, 20);
  // Headers and footers stay behind although the other settings are copied, so the target's slot
  // is still empty.
  EXPECT_EQ(target.HeaderFooter(kFirstHeader), nullptr);
  EXPECT_EQ(target.pageCount, 4);
  EXPECT_EQ(target.firstPage, 7);
  EXPECT_EQ(target.lastPage, 10);
  EXPECT_EQ(target.layoutMarks, 1);
}

TEST(Sections, HeaderFooterSlotOutOfRangeIsAnInternalError) {
  TSection section(nullptr);
  // Valid slots run from 0 to one below the slot count; the count itself and negative numbers
  // throw.
  EXPECT_THROW(section.HeaderFooter(kHeaderFooterSlots), EInternalError);
  EXPECT_THROW(section.HeaderFooter(-1), EInternalError);
  EXPECT_THROW(section.SetHeaderFooter(6, nullptr), EInternalError);
}

TEST(Sections, ColumnExtentUsesThePageSetupGoverningTheFirstParagraph) {
  FakeHost host;
  SetDefaultPageSetup(host.pageSetup);
  host.pageSetup.textWidth = 7200;
  TSection section(nullptr);
  section.SetDefaults();  // its own page setup has the wider default text width
  section.firstPar = 12;
  section.format.columnCount = 2;
  section.format.gap = 720;

  // Column indexes start at 0, so this is the second of two. The width is (7200 - 720) / 2 = 3240
  // and the left edge 3240 + 720 = 3960. The 7200 comes from the host's page setup for paragraph
  // 12, not from the section's own.
  const TColumn column = section.ColumnExtent(1, host);
  EXPECT_EQ(host.askedForPar, 12);
  EXPECT_EQ(column.width, 3240);
  EXPECT_EQ(column.left, 3960);
}

TEST(Sections, EndsBefore) {
  struct Case {
    // Where the range ends; each range starts at {2,0}, the section's first paragraph.
    std::int32_t paragraph;
    std::int32_t offset;
    bool selectionCopy;
    bool endsBefore;
  };
  // The section's last paragraph is 5 (length 8); the one before it has length 3.
  const Case cases[] = {
      {6, 0, false, true}, {5, 8, false, true}, {5, 7, false, false}, {4, 3, false, false},
      {5, 0, true, true},  {4, 3, true, true},  {4, 2, true, false},  {3, 0, true, false},
  };
  // Normally the range must reach the end of paragraph 5, so offset 8 passes and 7 does not, or go
  // beyond that paragraph. For a selection copy it is enough to reach the end of paragraph 4, at
  // offset 3, or to enter paragraph 5 at all.
  TSection section(nullptr);
  section.firstPar = 2;
  section.lastPar = 5;
  FakeHost host;
  host.lengths = {{3, 1}, {4, 3}, {5, 8}, {6, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.paragraph << "/" << c.offset << " copy " << c.selectionCopy);
    host.selectionCopy = c.selectionCopy;
    TDocRange range;
    MakeRange(range, 2, 0, c.paragraph, c.offset);
    EXPECT_EQ(section.EndsBefore(range, host), c.endsBefore);
  }
}

}  // namespace
}  // namespace qm
