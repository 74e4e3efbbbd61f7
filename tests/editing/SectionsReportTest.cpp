/*
 * Checks the sections report and the commands behind its links. One fixture builds a three-section
 * document; the report on a chosen section is built, turned into text and compared whole with an
 * expected string. The link tests skip the report and call the link commands directly, then
 * compare dumps of the document and the length of the undo list before and after. Where a command
 * may put up a question or message, a scripted user interface supplies the answer and records the
 * text.
 */
#include "editing/SectionsReport.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Units.h"
#include "editing/EditingTestSupport.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/SectionLinks.h"
#include "layout/Pagination.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

class SectionsReport : public EditingFixture {
 protected:
  // Three sections: the first on 13000 × 15840 twips paper with its own odd
  // header, a blank odd footer and line numbers at the automatic distance;
  // the second in two columns, inheriting the header, ended by a
  // continuous break; the third with a blank even header of its own that no
  // page uses.
  void BuildThreeSections() {
    P(u"one");
    // Each SectionEnd closes the section of the paragraphs before it, so the order of these calls
    // fixes which text belongs to which section.
    TSection& first = SectionEnd(u"first end", kBreakNextPage);
    P(u"two");
    TSection& second = SectionEnd(u"second end", kBreakContinuous);
    P(u"three");
    // The last section has no closing break, so it is taken from the back of the list once its
    // paragraph exists.
    TSection& third = *doc.Sections.back();
    // At 1440 twips to the inch, 13000 gives 9.03 and 15840 gives 11, the paper size expected in
    // the first golden text. The other two sections keep the fixture's default size, shown there
    // as 6.17 x 8.67.
    first.pageSetup.pageWidth = 13000;
    first.pageSetup.pageHeight = 15840;
    first.pageSetup.lineNumberCountBy = 5;
    first.pageSetup.lineNumberStart = 1;
    // A distance of 0 is reported as "Auto", not as a measured length.
    first.pageSetup.lineNumberDistance = 0;
    first.pageSetup.lineNumberRestart = 1;
    second.format.columnCount = 2;
    second.format.equalColumns = 1;
    second.format.separatorLine = 1;
    Header(first, kDefaultHeader, u"Title");
    // An empty footer counts as none in the report on the first section: it is listed as "No own
    // Odd Page footer" with a Create link.
    Header(first, kDefaultFooter, u"");
    // Blank as it is, this header is listed with View and Delete links in the third report,
    // because that section's pages show the previous section's headers and its own are listed as
    // unused.
    Header(third, kEvenHeader, u"");
    // The settings above were written straight into the section fields, so the dirty flag is
    // raised by hand, and before the update that follows it. The link tests then look sections up
    // through SectionsByStart.
    doc.SetFlag(kFlagSectionBoundsDirty, true);
    doc.UpdateSectionBounds();
  }

  // Bit n of expanded opens the group whose title link is n, so 0x7F opens groups 0 to 6. For
  // example, 0x27 has bits 0, 1, 2 and 5 set: breaks, page settings, columns and headers are open,
  // the other three show their titles.
  std::string Report(int place, std::uint8_t expanded = 0x7F) {
    TSectionsReportOptions options;
    options.expanded = expanded;
    options.unit = kUnitInch;
    return SectionsReportText(BuildSectionsReport(doc, place, options));
  }
};

// The first section with every group open; the others with the groups in
// which they differ from it.
TEST_F(SectionsReport, DescribesEachSection) {
  BuildThreeSections();
  struct TGolden {
    // Counted from zero, while the report's text counts from one: place 1 is "Section 2".
    int place;
    std::uint8_t expanded;
    const char* text;
  };
  // Links read as <number|text>, with [-] before an open group and [+] before a closed one. The
  // raw strings are compared exactly, blank lines and the final line break included, so any change
  // of wording, spacing or link number must be repeated here.
  const TGolden golden[] = {
      {0, 0x7F, R"golden(<0|[-]> *<0|Breaks>:*

<8|Next page section break> after.
{rule}
<1|[-]> *<1|Page Settings>:*
Paper format: custom, 9.03 x 11", portrait orientation. <10|Change...>

Margins: left 1", top 1", right 1", bottom 1", header 0.5", footer 0.5". <11|Change...>

<12|[ ] > Mirror margins in all the document sections
{rule}
<2|[-]> *<2|Column Settings>:*
1 column. <9|Change...>
{rule}
<3|[-]> *<3|Page Numbering>:*
Default number format: 1, 2, 3, 4, 5, ...; numbering continues from previous section. <16|Change...>
{rule}
<4|[-]> *<4|Line Numbers>:*

Start at: 1; distance from text: Auto; count by: 5; restart numbering each section. <17|Change...>
{rule}
<5|[-]> *<5|Headers/Footers>:*
Odd Page header. <23|View~/~Edit> or <25|Delete>
No own Odd Page footer. <30|Create>
No own Even Page header. <18|Create>
No own Even Page footer. <26|Create>
No own First Page header. <34|Create>
No own First Page footer. <38|Create>

<42|[ ] > Different header and footer on the first page of Section 1

<43|[ ] > Different headers/footers on odd and even pages in all the document sections
{rule}
<6|[-]> *<6|Footnotes/Endnotes>:*
Footnote location: bottom of page; number format: 1, 2, 3, 4, ...; footnote numbering starts at: 1; numbering continues from previous section. <44|Change...>

Endnote location: end of document; number format: i, ii, iii, iv, ...; endnote numbering starts at: i; numbering continues from previous section. <45|Change...>

<13|[ ] > Suppress endnotes

<14|[x] > Footnote separators in all the document sections

<15|[x] > Endnote separators in all the document sections

)golden"},
      {1, 0x27, R"golden(<0|[-]> *<0|Breaks>:*

<7|Next page section break> before.
<8|Continuous section break> after.
{rule}
<1|[-]> *<1|Page Settings>:*
Paper format: custom, 6.17 x 8.67", portrait orientation. <10|Change...>

Margins: left 1", top 1", right 1", bottom 1", header 0.5", footer 0.5". <11|Change...>

<12|[ ] > Mirror margins in all the document sections
{rule}
<2|[-]> *<2|Column Settings>:*
2 columns; equal column width; line between columns. <9|Change...>
{rule}
<3|[+]> *<3|Page Numbering>*
{rule}
<4|[+]> *<4|Line Numbers>*
{rule}
<5|[-]> *<5|Headers/Footers>:*
Section 2 has no defined individual Odd Page header. The Odd pages of Section 2 are currently using the Odd Page header of <46|Section 1>. <24|Create own Odd Page header for Section 2>.
No own Odd Page footer. <30|Create>
No own Even Page header. <18|Create>
No own Even Page footer. <26|Create>
No own First Page header. <34|Create>
No own First Page footer. <38|Create>

<42|[ ] > Different header and footer on the first page of Section 2

<43|[ ] > Different headers/footers on odd and even pages in all the document sections
{rule}
<6|[+]> *<6|Footnotes/Endnotes>*

)golden"},
      {2, 0x23, R"golden(<0|[-]> *<0|Breaks>:*

<7|Continuous section break> before.
{rule}
<1|[-]> *<1|Page Settings>:*
Paper format: custom, 6.17 x 8.67", portrait orientation. <10|Change...>

Margins: left 1", top 1", right 1", bottom 1", header 0.5", footer 0.5". <11|Change...>

*Note:* The above settings are those of Section 3. Even so, the pages of Section 3 currently display with the margins and page format of <47|Section 2>. This is because Section 3 is separated from <47|Section 2> by *continuous* section break(s). If you want the Section 3 pages to display with their own individual settings, you need to change the type of section break separating Section 3 from <47|Section 2>.
<7|Click here to change break type.>

<12|[ ] > Mirror margins in all the document sections
{rule}
<2|[+]> *<2|Column Settings>*
{rule}
<3|[+]> *<3|Page Numbering>*
{rule}
<4|[+]> *<4|Line Numbers>*
{rule}
<5|[-]> *<5|Headers/Footers>:*

The document pages of Section 3 use headers and footers of previous section because Section 3 is separated from previous section by a *Continuous* Section Break. But Section 3 still has its own headers/footers that aren't used by any of the document pages:

Even Page header. <19|View> or <21|Delete>

<43|[ ] > Different headers/footers on odd and even pages in all the document sections
{rule}
<6|[+]> *<6|Footnotes/Endnotes>*

)golden"},
  };
  for (const TGolden& g : golden) {
    SCOPED_TRACE(g.place);
    // A failed comparison does not end the loop, so one run shows the differences of all three
    // sections, each traced by its place.
    EXPECT_EQ(Report(g.place, g.expanded), g.text);
  }
}

// With a single section the breaks group is left out altogether, so the titles start at link 1. A
// mask of 0 leaves each remaining group as a title without its colon or contents.
TEST_F(SectionsReport, OneSectionHasNoBreaksAndCollapsedGroupsOnlyTitles) {
  P(u"alone");
  doc.UpdateSectionBounds();
  EXPECT_EQ(Report(0, 0), R"golden(<1|[+]> *<1|Page Settings>*
{rule}
<2|[+]> *<2|Column Settings>*
{rule}
<3|[+]> *<3|Page Numbering>*
{rule}
<4|[+]> *<4|Line Numbers>*
{rule}
<5|[+]> *<5|Headers/Footers>*
{rule}
<6|[+]> *<6|Footnotes/Endnotes>*

)golden");
}

// Each link that changes the document does so in one step that one Undo
// takes back whole.
struct TLinkCase {
  // Becomes part of the test's name through the generator at the end of the suite, so it must be
  // unique and hold only characters that GoogleTest accepts in names.
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything; they get the
  // document as their argument.
  void (*run)(TDoc& doc);
};

class SectionLinks : public SectionsReport, public ::testing::WithParamInterface<TLinkCase> {};

TEST_P(SectionLinks, OneStepUndoneWhole) {
  BuildThreeSections();
  // Pagination is finished before the first dump, so the baseline is taken from a document that is
  // already laid out.
  CompletePagination(doc);
  const std::string before = Dump();
  const std::size_t steps = doc.UndoList.size();
  GetParam().run(doc);
  // A header link can leave the header open for editing. It is closed here so that the second dump
  // is taken outside header editing, like the first.
  if (doc.EditedHeaderFooter) ToggleHeaderFooter(doc, nullptr, 0, nullptr);
  const std::string after = Dump();
  ASSERT_NE(after, before);
  // Checked before the undo itself: with two steps, one Undo would leave half of the change
  // behind. The dumps must also differ, or the undo check would prove nothing.
  ASSERT_EQ(doc.UndoList.size(), steps + 1);
  ExpectUndoRedo(before, after);
}

// Starts from cleared parameters, so that a case sets just the fields it wants changed and the
// others are not taken for new values.
TPageParams PageChange() {
  TPageParams change;
  ClearPageParams(change);
  return change;
}

INSTANTIATE_TEST_SUITE_P(
    Links, SectionLinks,
    ::testing::Values(
        TLinkCase{"mirror", [](TDoc& d) { FlipSectionPageFlag(d, 1, kSectionsLinkMirror); }},
        TLinkCase{"endnotes",
                  [](TDoc& d) { FlipSectionPageFlag(d, 1, kSectionsLinkSuppressEndnotes); }},
        TLinkCase{"first", [](TDoc& d) { FlipSectionPageFlag(d, 0, kSectionsLinkFirstPage); }},
        TLinkCase{"oddEven", [](TDoc& d) { FlipSectionPageFlag(d, 1, kSectionsLinkOddEven); }},
        TLinkCase{"footSeparators",
                  [](TDoc& d) { FlipNoteSeparator(d, kSectionsLinkFootnoteSeparators); }},
        TLinkCase{"endSeparators",
                  [](TDoc& d) { FlipNoteSeparator(d, kSectionsLinkEndnoteSeparators); }},
        TLinkCase{"paper",
                  [](TDoc& d) {
                    TPageParams change = PageChange();
                    // Width and margin change together, yet must make a single undo step.
                    change.pageWidth = 12240;
                    change.leftMargin = 720;
                    ApplyPageSetupToSection(d, 1, change);
                  }},
        TLinkCase{"lineNumbers",
                  [](TDoc& d) {
                    TPageParams change = PageChange();
                    // Zero is a value to apply here, replacing the 5 set by BuildThreeSections.
                    change.lineNumberCountBy = 0;
                    ApplyPageSetupToSection(d, 0, change);
                  }},
        TLinkCase{"create",
                  [](TDoc& d) { RunHeaderFooterLink(d, 1, kDefaultFooter, kHeaderFooterCreate); }},
        TLinkCase{
            "createOwn",
            [](TDoc& d) { RunHeaderFooterLink(d, 1, kDefaultHeader, kHeaderFooterCreateOwn); }},
        TLinkCase{"delete",
                  [](TDoc& d) { RunHeaderFooterLink(d, 0, kDefaultHeader, kHeaderFooterDelete); }}),
    [](const ::testing::TestParamInfo<TLinkCase>& param) { return std::string(param.param.name); });

TEST_F(SectionsReport, CreateOwnCopiesTheInheritedHeader) {
  BuildThreeSections();
  RunHeaderFooterLink(doc, 1, kDefaultHeader, kHeaderFooterCreateOwn);
  const TField* own = doc.SectionsByStart[1]->HeaderFooter(kDefaultHeader);
  ASSERT_NE(own, nullptr);
  // The section must get an object of its own. If both sections shared one, editing this header
  // would change the first section's too.
  EXPECT_NE(own, doc.SectionsByStart[0]->HeaderFooter(kDefaultHeader));
  EXPECT_EQ(Show(own->start.paragraph), "[?Title¶]?") << Shown();
}

TEST_F(SectionsReport, CreatingInALaterSectionGivesTheFirstAllSix) {
  P(u"one");
  SectionEnd(u"end", kBreakNextPage);
  P(u"two");
  doc.UpdateSectionBounds();
  // The document has no headers at all at this point, and the one asked for belongs to the second
  // section.
  RunHeaderFooterLink(doc, 1, kDefaultHeader, kHeaderFooterCreate);
  for (int slot = 0; slot < kHeaderFooterSlots; ++slot) {
    const TField* object = doc.SectionsByStart[0]->HeaderFooter(slot);
    // Stops the test on a missing object, since the next line dereferences it.
    ASSERT_NE(object, nullptr) << slot;
    EXPECT_TRUE(IsBlankHeaderFooter(doc, *object)) << slot;
  }
  // Filling the first section does not replace the request: the second section still gets its own
  // header.
  EXPECT_NE(doc.SectionsByStart[1]->HeaderFooter(kDefaultHeader), nullptr);
}

TEST_F(SectionsReport, FirstPageHeaderAsksForTheOptionAndNoCreatesNothing) {
  BuildThreeSections();
  const std::string before = Dump();
  qm::testing::TScriptedUserInterfaceScope ui;
  // Answers the single question with No; the check on the number of questions also guards the
  // asked[0] below it.
  ui->answers = {kResultNo};
  RunHeaderFooterLink(doc, 0, kFirstHeader, kHeaderFooterCreate);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text,
            "You need to activate \"Different header and footer on the first page of Section "
            "1\" before a First Page header can be created.\r\rWould you like Quilmere to "
            "activate this option for you?");
  // A refusal must leave both the headers and the first-page option as they were.
  EXPECT_EQ(Dump(), before);
}

// A header for a section whose pages show the previous section's headers
// cannot be shown: its creation is taken back without a redo step.
TEST_F(SectionsReport, UnshowableHeaderIsUndoneAndExplained) {
  BuildThreeSections();
  const std::string before = Dump();
  const std::size_t steps = doc.UndoList.size();
  qm::testing::TScriptedUserInterfaceScope ui;
  // Place 2 follows a continuous break, so no page shows this section's own headers. No answer is
  // scripted, and the one recorded text is an explanation.
  RunHeaderFooterLink(doc, 2, kDefaultHeader, kHeaderFooterCreate);
  EXPECT_EQ(Dump(), before);
  // The creation must not stay in the history as a step that the user would have to undo.
  EXPECT_EQ(doc.UndoList.size(), steps);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text,
            "This header cannot be created because currently no page of the required type "
            "belongs to Section 3.\rPlease create the required page type for Section 3, and try "
            "again.");
}

}  // namespace
}  // namespace qm::test
