// Pagination on small pages: section breaks of each kind, balanced columns,
// headers and footers, endnotes, incremental and repeated pagination, the
// in-place re-layout of an edited paragraph, and the page lookups.
#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "core/TextLocalization.h"
#include "layout/Pages.h"

namespace qm::test {
namespace {

// These tests build a small document from helper paragraphs, lay it out on pages of ten lines by
// ten characters, and compare the paragraph and line that open each page, the box tree and the
// completion flag. Text goes in first, then PaginateAll or Paginate turns it into pages, section
// blocks, columns and lines. Edits take a second path: Retype replaces a paragraph's content, and
// RelayoutPar either patches its lines into the existing boxes or records in the document's post
// actions that pages must be laid out again. The page lookups at the end work on plain row
// positions and need no document.
constexpr std::int32_t kChars = 10;
constexpr std::int32_t kPageLines = 10;

class PaginationTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    // This is only the default size: a test that needs another calls SetPage again before it adds
    // text, as the column test does with 40 characters.
    SetPage(kPageLines, kChars);
  }
  // Hides the base method to fix the width at kChars. The call has to stay qualified, because an
  // unqualified Lines with two arguments would find only this one-argument version.
  TPar& Lines(int n) { return LayoutFixture::Lines(n, kChars); }

  // Paragraphs of 1 to 4 lines in a fixed pattern.
  void GenerateText(int paragraphs) {
    // The line counts repeat as 1, 4, 3, 2: for i = 1, 7 % 4 is 3, which gives 4 lines. Four
    // paragraphs therefore make ten lines, as many as one page holds, and 60 paragraphs make 150
    // lines.
    for (int i = 0; i < paragraphs; ++i) Lines(1 + (i * 7) % 4);
  }

  // Looks at direct children only and keeps their order on the page. The pointers still belong to
  // the page, so fetch them again after a new pagination.
  std::vector<TBox*> Blocks(TPage& page) {
    std::vector<TBox*> blocks;
    for (TBox* child : page.Children) {
      if (child->Has(kBoxSectionBlock)) blocks.push_back(child);
    }
    return blocks;
  }

  // Content and length are reset together, and the paragraph mark is appended last because
  // clearing removed the old one. Tests follow this with RelayoutPar, which brings the lines and
  // boxes up to date.
  void Retype(TPar& par, std::u16string_view text) {
    par.content.clear();
    par.length = 0;
    Fill(par, text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
  }
};

struct TBreakCase {
  std::int32_t breakType;
  // One entry a page, as paragraph.line of its first text line, or "-" for a blank page.
  std::vector<std::string> starts;
};

class SectionBreakTest : public PaginationTest, public ::testing::WithParamInterface<TBreakCase> {};

TEST_P(SectionBreakTest, StartsTheNextSectionOnTheRightKindOfPage) {
  Par(u"a");
  // The break sits on paragraph 1, so the new section opens with paragraph 2 and its page reads
  // "2.0".
  TSection& first = SectionBreakPar(u"b", GetParam().breakType);
  Par(u"c");
  AddHeaderFooter(first, kDefaultHeader, {u"head"});
  PaginateAll();
  EXPECT_EQ(PageStarts(), GetParam().starts);
  for (TPage* page : Pages(doc)) {
    // A page without text drops its header too.
    EXPECT_EQ(page->HeaderBox == nullptr, page->Children.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SectionBreakTest,
                         ::testing::Values(TBreakCase{kBreakNextPage, {"0.0", "2.0"}},
                                           // page 2 is even: it stays blank
                                           TBreakCase{kBreakOddPage, {"0.0", "-", "2.0"}},
                                           TBreakCase{kBreakEvenPage, {"0.0", "2.0"}}));

TEST_F(PaginationTest, AContinuousTwoColumnSectionIsBalanced) {
  SetPage(kPageLines, 40);  // columns of 16 characters
  std::vector<TPar*> twoColumns;
  for (int i = 0; i < 5; ++i) twoColumns.push_back(&Par(u"x"));
  // The empty paragraph that carries the break belongs to the two-column section too. Six lines
  // are balanced as three and three, so the right column starts at the fourth paragraph and the
  // block is three lines high.
  SectionBreakPar(u"", kBreakContinuous, 2);
  TPar& after = Par(u"after");
  PaginateAll();

  ASSERT_EQ(Pages(doc).size(), 1u);
  TPage& page = *Pages(doc)[0];
  const std::vector<TBox*> blocks = Blocks(page);
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_EQ(blocks[0]->Children.size(), 2u);
  TBox& left = *blocks[0]->Children[0];
  TBox& right = *blocks[0]->Children[1];
  EXPECT_EQ(left.Column, 0);
  EXPECT_EQ(right.Column, 1);
  EXPECT_EQ(left.FirstLine(StoryBit(kStoryMain))->paragraph, twoColumns[0]);
  EXPECT_EQ(left.LastLine(StoryBit(kStoryMain))->paragraph, twoColumns[2]);
  EXPECT_EQ(right.FirstLine(StoryBit(kStoryMain))->paragraph, twoColumns[3]);
  EXPECT_EQ(blocks[0]->Height(), 3 * TGridBreaker::kLineHeight);
  // The next section starts right below, on the same page.
  EXPECT_EQ(blocks[1]->Bounds.top, blocks[0]->Bounds.bottom);
  EXPECT_EQ(BoxOfLine(*after.lines[0])->Page, &page);
  // The columns split the text width with the gap between them.
  EXPECT_EQ(left.Bounds.left, 0);
  // The column boxes touch and together span the whole page width. The page margins and the gap
  // lie inside them as box margins, so the left box starts at 0 with a left margin of 1440.
  EXPECT_EQ(right.Bounds.left, left.Bounds.right);
  EXPECT_EQ(right.Bounds.right, page.Width());
  EXPECT_EQ(left.Margins.left, 1440);
  EXPECT_EQ(right.Margins.right, 1440);
}

TEST_F(PaginationTest, PaginationIsIncrementalAndRepeatable) {
  GenerateText(60);
  PaginateAll();
  const std::vector<std::string> full = PageStarts();
  ASSERT_GT(full.size(), 10u);

  ClearPages(doc);
  // The last argument is a page index and is included: 0 to 2 makes three pages, and the layout
  // stays incomplete because text is left over.
  Paginate(doc, 0, 2);
  EXPECT_EQ(PageCount(doc), 3);
  EXPECT_FALSE(doc.Flag(kFlagPaginationComplete));
  CompletePagination(doc);
  EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
  EXPECT_EQ(PageStarts(), full);
  EXPECT_EQ(LayoutOf(doc).FinishedPageCount, static_cast<std::int32_t>(full.size()));

  // Each pass starts from the finished layout the previous one left, so restarts are tried both
  // further forward and further back in the document.
  for (std::int32_t from : {7, 1, 0, 5}) {
    SCOPED_TRACE(from);
    std::vector<TPage*> kept(Pages(doc).begin(), Pages(doc).begin() + from);
    // The page just before the restart is the one a new layout could disturb, so its box tree is
    // recorded beforehand. Starting from page 0 keeps no page, and back() on an empty vector is
    // undefined.
    const std::string keptDump = from > 0 ? DumpBoxTree(*kept.back()) : "";
    Paginate(doc, from, 0x7FFFFFFF);
    EXPECT_EQ(PageStarts(), full);
    for (std::int32_t i = 0; i < from; ++i) EXPECT_EQ(Pages(doc)[i], kept[i]);
    if (from > 0) {
      EXPECT_EQ(DumpBoxTree(*Pages(doc)[from - 1]), keptDump);
    }
  }
}

TEST_F(PaginationTest, RepaginationReusesPooledBoxes) {
  GenerateText(30);
  PaginateAll();
  // The count includes boxes waiting in the pools, so it can show reuse: it must neither fall when
  // the pages are cleared nor grow when they are built again.
  const int live = LiveBoxCount();
  ClearPages(doc);
  EXPECT_EQ(LiveBoxCount(), live);  // released into the pools, not freed
  for (const auto& par : doc.Pars) EXPECT_FALSE(par->IsPlaced());
  PaginateAll();
  EXPECT_EQ(LiveBoxCount(), live);  // and taken from them again
}

TEST_F(PaginationTest, DiscardingTheLayoutFreesPagesAndLines) {
  GenerateText(10);
  PaginateAll();
  DiscardLayout(doc);
  EXPECT_EQ(PageCount(doc), 0);
  EXPECT_FALSE(doc.Flag(kFlagPaginationComplete));
  for (const auto& par : doc.Pars) EXPECT_EQ(par->LineCount(), 0);
}

TEST_F(PaginationTest, AnEditKeepingLineCountAndHeightsIsPatchedInPlace) {
  GenerateText(30);
  TPar& edited = Lines(2);
  GenerateText(10);
  PaginateAll();
  const std::int32_t index = edited.Index();
  const std::vector<std::string> before = PageStarts();
  TBox* box = BoxOfLine(*edited.lines[1]);

  // Nine letters and a space fill the ten columns of the first line, and the second word takes the
  // next, so the paragraph still has two lines.
  Retype(edited, u"ccccccccc ddddddddd");
  RelayoutPar(doc, index);
  const TPostActions& actions = doc.PostActions();
  EXPECT_EQ(actions.RelayoutFromPar, kNone);
  EXPECT_EQ(actions.RepaintRange.start.paragraph, index);
  EXPECT_EQ(actions.RepaintRange.end.offset, edited.length);
  ASSERT_EQ(edited.LineCount(), 2);
  EXPECT_EQ(edited.lines[1]->box, box);
  // The link has to hold both ways: the line points to its old box, and the box lists the line the
  // paragraph now has, not one it had before the edit.
  EXPECT_NE(std::find(box->Lines.begin(), box->Lines.end(), edited.lines[1]), box->Lines.end());
  EXPECT_EQ(PageStarts(), before);
  doc.MainPostActions.Reset();
}

TEST_F(PaginationTest, AnEditThatAddsALineMarksRelayoutFromItsPage) {
  GenerateText(30);
  TPar& edited = Lines(2);
  GenerateText(10);
  PaginateAll();
  const std::int32_t index = edited.Index();
  const std::int32_t page = PageOfPar(doc, index);
  // The page index of the paragraph equals the number of pages before it, so this holds exactly
  // the pages that must survive.
  const std::vector<TPage*> earlier(Pages(doc).begin(), Pages(doc).begin() + page);

  Retype(edited, u"ccccccccc ddddddddd eeeeeeeee");
  RelayoutPar(doc, index);
  // The two outcomes exclude each other: a relayout mark comes with an empty repaint range, while
  // a patch in place leaves the mark at kNone and sets the range.
  EXPECT_EQ(doc.PostActions().RelayoutFromPar, index);
  EXPECT_TRUE(IsRangeEmpty(doc.PostActions().RepaintRange));
  EXPECT_EQ(edited.LineCount(), 3);

  // RelayoutPar only marks the change. The new lines get their boxes when pagination runs again
  // from the paragraph's page.
  Paginate(doc, page, 0x7FFFFFFF);
  EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
  for (std::size_t i = 0; i < earlier.size(); ++i) EXPECT_EQ(Pages(doc)[i], earlier[i]);
  for (const TLine* line : edited.lines) EXPECT_NE(line->box, nullptr);
  doc.MainPostActions.Reset();
}

TEST_F(PaginationTest, ATallerLineIsNotPatchedInPlace) {
  TPar& edited = Lines(1);
  Lines(3);
  PaginateAll();
  // These nine characters still fit on one line, so the line count stays at 1 and only the height
  // differs. An equal count alone must not allow a patch.
  Retype(edited, u"aaaa ^bbb");
  RelayoutPar(doc, 0);
  EXPECT_EQ(doc.PostActions().RelayoutFromPar, 0);
  doc.MainPostActions.Reset();
}

TEST_F(PaginationTest, PaginatingThroughAParagraphStopsAtItsPageOrAtTheEnd) {
  GenerateText(60);
  // No section refers to this header text, so no page will ever place it.
  TPar& header = StoryPar(kStoryHeadersFooters, u"never shown");
  // Paragraphs 0 to 20 hold 51 of the 150 lines, so the layout stops well before the end.
  PaginateThroughPar(doc, 20);
  EXPECT_TRUE(doc.Par(20).IsPlaced());
  EXPECT_FALSE(doc.Flag(kFlagPaginationComplete));
  const std::int32_t pages = PageCount(doc);
  EXPECT_LT(pages, 10);

  // A paragraph no page shows ends the loop with the pagination.
  PaginateThroughPar(doc, header.Index());
  EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
  EXPECT_FALSE(header.IsPlaced());
}

TEST_F(PaginationTest, HeadersAndFootersTakeTheirDistancesAndPushTheMargins) {
  TSection& section = *doc.Sections.back();
  Lines(12);
  AddHeaderFooter(section, kDefaultHeader, {u"head"});
  AddHeaderFooter(section, kDefaultFooter, {u"foot"});
  PaginateAll();
  const TPageParams& setup = section.pageSetup;
  TPage& page = *Pages(doc)[0];
  ASSERT_NE(page.HeaderBox, nullptr);
  ASSERT_NE(page.FooterBox, nullptr);
  EXPECT_EQ(page.HeaderBox->Bounds.top, setup.headerDistance);
  // The header box reaches down to the top margin although its text is one line, so the body
  // starts where it would without a header and still gets its ten lines.
  EXPECT_EQ(page.HeaderBox->Bounds.bottom, setup.topMargin);
  EXPECT_EQ(page.FooterBox->Bounds.top, setup.pageHeight - setup.bottomMargin);
  EXPECT_EQ(page.FooterBox->Bounds.bottom, setup.pageHeight - setup.footerDistance);
  EXPECT_EQ(page.Margins.top, setup.headerDistance);
  EXPECT_EQ(Blocks(page)[0]->Bounds.top, setup.topMargin);
  EXPECT_TRUE(page.HeaderBox->Children.empty());  // only its size stays
  EXPECT_EQ(page.CountLines(StoryBit(kStoryMain)), kPageLines);
  EXPECT_EQ(TopMarginWithHeader(page), setup.topMargin);
  EXPECT_EQ(BottomMarginWithFooter(page), setup.bottomMargin);
}

TEST_F(PaginationTest, ATallFooterMovesUpAndTakesRoomFromTheText) {
  TSection& section = *doc.Sections.back();
  Lines(12);
  AddHeaderFooter(section, kDefaultFooter, {u"f1", u"f2", u"f3", u"f4"});
  PaginateAll();
  const TPageParams& setup = section.pageSetup;
  TPage& page = *Pages(doc)[0];
  EXPECT_EQ(page.FooterBox->Bounds.bottom, setup.pageHeight - setup.footerDistance);
  EXPECT_EQ(page.FooterBox->Height(), 4 * TGridBreaker::kLineHeight);
  EXPECT_EQ(page.CountLines(StoryBit(kStoryMain)), kPageLines - 1);
  // The room between the bottom margin and the footer distance is three lines high. Four footer
  // lines exceed it by one, which raises the margin by a line and leaves nine lines of text.
  EXPECT_EQ(BottomMarginWithFooter(page), setup.bottomMargin + TGridBreaker::kLineHeight);
}

TEST_F(PaginationTest, FirstPageAndOddEvenHeadersAreChosenPerPage) {
  // The bars break pages: this section fills pages 1 to 3 and "four|five" fills pages 4 and 5.
  // Page 4 is even and its section has no header of its own, so it shows the first section's even
  // header.
  TSection& first = SectionBreakPar(u"one|two|three", kBreakNextPage);
  first.pageSetup.titlePage = 1;
  first.pageSetup.facingPages = 1;
  TSection& second = *doc.Sections.back();
  second.pageSetup.facingPages = 1;
  Par(u"four|five");
  TField* firstHeader = AddHeaderFooter(first, kFirstHeader, {u"first"});
  TField* oddHeader = AddHeaderFooter(first, kDefaultHeader, {u"odd"});
  TField* evenHeader = AddHeaderFooter(first, kEvenHeader, {u"even"});
  PaginateAll();
  const auto& pages = Pages(doc);
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[0]->HeaderField, firstHeader);
  EXPECT_EQ(pages[1]->HeaderField, evenHeader);
  EXPECT_EQ(pages[2]->HeaderField, oddHeader);
  EXPECT_EQ(pages[3]->HeaderField, evenHeader);  // inherited by the second section

  EXPECT_EQ(HeaderFooterLabel(*pages[0], false),
            FormatUiText(kTxtLabelSectionN, 1, UiText(kTxtLabelFirstPageHeader)));
  // The label follows from the page's place and section, not from a field: no footer was added
  // here.
  EXPECT_EQ(HeaderFooterLabel(*pages[1], true),
            FormatUiText(kTxtLabelSectionN, 1, UiText(kTxtLabelEvenPageFooter)));
  EXPECT_EQ(HeaderFooterLabel(*pages[4], false),
            FormatUiText(kTxtLabelSectionN, 2, UiText(kTxtLabelOddPageHeader)));
  EXPECT_FALSE(ShowsInheritedHeaderFooter(*pages[2], false));
  EXPECT_TRUE(ShowsInheritedHeaderFooter(*pages[3], false));
}

TEST_F(PaginationTest, EndnotesFollowTheLastLineOfText) {
  Lines(3);
  TPar& withNote = Par(u"ref");
  AddNote(withNote, u"endnote", true);
  PaginateAll();
  ASSERT_EQ(PageCount(doc), 1);
  const TPar& note = doc.Par(doc.StoryStart(kStoryEndnotes));
  ASSERT_TRUE(note.IsPlaced());
  const TBox* noteArea = BoxOfLine(*note.lines[0])->Parent;
  const TBox* mainArea = BoxOfLine(*withNote.lines[0])->Parent;
  EXPECT_EQ(noteArea->Story, kStoryEndnotes);
  // Both areas share one parent, so the endnotes stand in the same section block as the text,
  // below it.
  EXPECT_EQ(noteArea->Parent, mainArea->Parent);
  EXPECT_GE(noteArea->Bounds.top, mainArea->Bounds.bottom);
  EXPECT_FALSE(Pages(doc)[0]->HasPendingNotes());
}

// Stories the page loop cannot place end the pagination with the pages
// laid out so far: the document opened, so its layout never fails.
TEST_F(PaginationTest, StoriesItCannotPlaceEndThePaginationInsteadOfFailing) {
  Lines(3);
  TPar& withNote = Par(u"ref");
  // The note's text ends before it starts, in the main text: it never fits.
  TField* reference = AddNote(withNote, u"footnote");
  reference->linked->end = MakePos(withNote.Index(), withNote.length);
  ASSERT_NO_THROW(PaginateAll());
  EXPECT_TRUE(withNote.IsPlaced());
  // The pages that placed nothing are gone.
  for (TPage* page : Pages(doc)) EXPECT_FALSE(page->IsEmpty()) << page->PageIndex;
  // The flag is set even though the note was never placed. Code that paginates until it is set
  // would otherwise not come to an end.
  EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));

  StartOver();
  doc.StoryLen[kStoryMain] = 0;
  ASSERT_NO_THROW(PaginateAll());
  EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
}

TEST_F(PaginationTest, DraftViewKeepsTextOnOneTallPageWithoutPageBreaks) {
  doc.ViewMode = 1;
  Lines(30);
  Par(u"a|b");
  PaginateAll();
  ASSERT_EQ(PageCount(doc), 1);
  TPage& page = *Pages(doc)[0];
  // The 720 is the 360 margin on both sides of ten characters of text.
  EXPECT_EQ(page.Width(), kChars * TGridBreaker::kCharWidth + 720);
  // The 30 lines and the two halves of "a|b": the bar still ends a line here, but not the page.
  EXPECT_EQ(page.CountLines(StoryBit(kStoryMain)), 32);
  const TBox* body = Blocks(page)[0]->Children[0];
  EXPECT_EQ(body->Margins.left, 360);
  EXPECT_EQ(body->ContentWidth(), kChars * TGridBreaker::kCharWidth);
}

TEST_F(PaginationTest, FirstLineIndexOfParOnAPage) {
  TPar& split = Lines(14);
  PaginateAll();
  EXPECT_EQ(FirstLineIndexOfPar(*Pages(doc)[0], 0), 0);
  EXPECT_EQ(FirstLineIndexOfPar(*Pages(doc)[1], 0), kPageLines);
  // Added after the pagination, so no page shows it and the lookup returns the largest 32-bit
  // value instead of a line index.
  Par(u"late");
  EXPECT_EQ(FirstLineIndexOfPar(*Pages(doc)[0], 1), 0x7FFFFFFF);
  EXPECT_EQ(split.LineCount(), 14);
}

TEST(VisiblePages, RowsOfPagesAgainstTheWindow) {
  const std::int32_t rows[] = {0, 1000, 2000, 3000};
  struct TCase {
    std::int32_t originY, height, across;
    bool onRight;
    std::int32_t first, last;
  };
  // A height of 1001 from 1000 just reaches the row at 2000, so page 2 counts as visible. With two
  // pages across, row 2 holds pages 4 and 5, but if the first page stands alone on the right, the
  // rows are 0, then 1 and 2, then 3 and 4.
  const TCase cases[] = {
      {0, 500, 1, false, 0, 0},    {900, 500, 1, false, 0, 1}, {1000, 1001, 1, false, 1, 2},
      {2500, 100, 2, false, 4, 5}, {2500, 100, 2, true, 3, 4}, {0, 100, 2, true, 0, 0},
  };
  for (const TCase& c : cases) {
    TPageRowsView view{rows, c.across, c.originY, c.height, c.onRight};
    EXPECT_EQ(GetFirstVisiblePage(view), c.first) << c.originY;
    EXPECT_EQ(GetLastVisiblePage(view), c.last) << c.originY;
  }
  // Pages 900 high in rows 1000 apart: from y 950 page 1 lies wholly inside a
  // window of 1000; from 1500 none does and page 1 is nearest.
  auto rect = [](std::int32_t page) { return TBoxRect{0, page * 1000, 500, page * 1000 + 900}; };
  EXPECT_EQ(MostVisiblePage({rows, 1, 950, 1000, false}, rect), 1);
  // The window runs from 1500 to 2200 and shows 400 of page 1 but only 200 of page 2.
  EXPECT_EQ(MostVisiblePage({rows, 1, 1500, 700, false}, rect), 1);
}

}  // namespace
}  // namespace qm::test
