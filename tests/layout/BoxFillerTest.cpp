// Filling boxes with lines through pagination on small pages: widow, orphan,
// keep-together and keep-with-next rules, page breaks, paragraph spacing,
// section-break paragraphs, footnotes and drop caps.
#include <gtest/gtest.h>

#include <cctype>

#include "LayoutTestSupport.h"
#include "layout/BoxFiller.h"
#include "layout/LineLayout.h"

namespace qm::test {
namespace {

// The page is small so that a split can be counted by hand: a filler paragraph of 7 lines leaves
// room for 3 more, and any other count on the first page shows that a rule stepped in.
class BoxFillerTest : public LayoutFixture {
 protected:
  // The page of every test: lines a page, characters a line.
  static constexpr std::int32_t kPageLines = 10;
  static constexpr std::int32_t kChars = 10;

  // The base fixture is set up first, then the page gets its size. A test that needs more room
  // calls SetPage again before it adds paragraphs.
  void SetUp() override {
    LayoutFixture::SetUp();
    SetPage(kPageLines, kChars);
  }
  // This overload hides the two-argument one of the base class, so the call has to name
  // LayoutFixture to compile.
  TPar& Lines(int n) { return LayoutFixture::Lines(n, kChars); }
};

struct TKeepCase {
  const char* name;
  int linesBefore;  // of a plain paragraph above, on a page of 10 lines
  int lines;
  bool widowControl;
  bool keepTogether;
  // Lines of the tested paragraph left on page 1; 0 means that all of it moved.
  int onFirstPage;
};

// With 7 lines above, 3 of 4 lines fit; widow control gives up one more so that 2 and 2 result.
// With 8 above, 2 of 3 lines fit and stay, since taking one more would leave a lone first line. At
// the page top 10 of 11 lines fit, and 9 stay so that 2 go on.
constexpr TKeepCase kKeepCases[] = {
    {"widow control moves the last two lines", 7, 4, true, false, 2},
    {"a three-line paragraph moves only its last line", 8, 3, true, false, 2},
    {"keep together moves the whole paragraph", 7, 4, false, true, 0},
    {"a lone first line moves with widow control", 9, 4, true, false, 0},
    {"without control the first line stays alone", 9, 4, false, false, 1},
    {"without control the paragraph splits where the page ends", 7, 4, false, false, 3},
    {"at the top of a page keep together cannot move", 0, 12, false, true, 10},
    {"widow control at the page top still leaves two lines", 0, 11, true, false, 9},
};

class KeepRulesTest : public BoxFillerTest, public ::testing::WithParamInterface<TKeepCase> {};

TEST_P(KeepRulesTest, DecideWhereTheParagraphSplits) {
  const TKeepCase& c = GetParam();
  // Without a filler the tested paragraph is the first of the document and starts at the page top,
  // where moving it would gain no room.
  if (c.linesBefore > 0) Lines(c.linesBefore);
  TPar& par = Lines(c.lines);
  // Both formats are written even when off, so a case does not depend on their defaults.
  SetFormat(par, kParWidowControl, c.widowControl ? 1 : 0);
  SetFormat(par, kParKeepTogether, c.keepTogether ? 1 : 0);
  Par(u"end");
  PaginateAll();
  EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
  // LinesPerPage has an entry for each page of the document, with 0 where the paragraph has no
  // line, so front() is page 1 even if the paragraph starts later.
  const std::vector<int> perPage = LinesPerPage(par);
  EXPECT_EQ(perPage.front(), c.onFirstPage);
  // The sum over the pages shows that moving lines neither lost nor repeated one.
  int placed = 0;
  for (int n : perPage) placed += n;
  EXPECT_EQ(placed, c.lines);
}

INSTANTIATE_TEST_SUITE_P(WidowOrphanKeepTogether, KeepRulesTest, ::testing::ValuesIn(kKeepCases),
                         [](const ::testing::TestParamInfo<TKeepCase>& param) {
                           // GoogleTest does not accept spaces or hyphens in a parameter name, so
                           // only letters and digits are kept. Case names must still differ after
                           // that. The cast is needed because isalnum is undefined for negative
                           // char values.
                           std::string name;
                           for (const char* c = param.param.name; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST_F(BoxFillerTest, KeepWithNextCarriesAHeadingToItsParagraph) {
  Lines(9);
  TPar& heading = Par(u"heading");
  SetFormat(heading, kParKeepWithNext, 1);
  TPar& body = Lines(2);
  PaginateAll();
  EXPECT_EQ(LinesPerPage(heading), (std::vector<int>{0, 1}));
  EXPECT_EQ(LinesPerPage(body), (std::vector<int>{0, 2}));
}

TEST_F(BoxFillerTest, KeepWithNextIsSatisfiedByTheFirstLineOfTheNextParagraph) {
  Lines(8);
  TPar& heading = Par(u"heading");
  SetFormat(heading, kParKeepWithNext, 1);
  TPar& body = Lines(3);
  PaginateAll();
  EXPECT_EQ(LinesPerPage(heading), (std::vector<int>{1, 0}));
  EXPECT_EQ(LinesPerPage(body), (std::vector<int>{1, 2}));
}

TEST_F(BoxFillerTest, AChainStartingAtThePageTopIsPlacedAnyway) {
  std::vector<TPar*> chain;
  // Fourteen one-line paragraphs cannot share a page of 10 lines, so moving the chain would never
  // satisfy it. The page is filled instead and breaks after paragraph 9.
  for (int i = 0; i < 14; ++i) {
    chain.push_back(&Par(u"keep"));
    SetFormat(*chain.back(), kParKeepWithNext, 1);
  }
  Par(u"end");
  PaginateAll();
  ASSERT_TRUE(doc.Flag(kFlagPaginationComplete));
  EXPECT_EQ(PageStarts(), (std::vector<std::string>{"0.0", "10.0"}));
}

TEST_F(BoxFillerTest, PageBreakBeforeAtThePageTopMakesNoEmptyPage) {
  Lines(kPageLines);
  TPar& atTop = Par(u"top");
  SetFormat(atTop, kParPageBreakBefore, 1);
  Par(u"more");
  TPar& midPage = Par(u"mid");
  SetFormat(midPage, kParPageBreakBefore, 1);
  PaginateAll();
  // Each entry is the paragraph and the line in it that start a page, both from 0. The full first
  // page already puts paragraph 1 at a page top, so its break adds nothing; paragraph 3 stands
  // below two lines and does start a page.
  EXPECT_EQ(PageStarts(), (std::vector<std::string>{"0.0", "1.0", "3.0"}));
}

TEST_F(BoxFillerTest, APageBreakCharacterEndsThePage) {
  Par(u"one|");
  Par(u"two");
  Par(u"three|four");
  PaginateAll();
  EXPECT_EQ(PageStarts(), (std::vector<std::string>{"0.0", "1.0", "2.1"}));
}

TEST_F(BoxFillerTest, ParagraphSpacingFollowsTheRules) {
  // On 30 lines all seven paragraphs share a page, so only the first loses its space for being at
  // the top.
  SetPage(30, kChars);
  TPar& first = Par(u"a");
  TPar& second = Par(u"b");
  TPar& listA = Par(u"c");
  TPar& listB = Par(u"d");
  TPar& styled = Par(u"e");
  TPar& sameStyle = Par(u"f");
  TPar& afterSpace = Par(u"g");
  // The value -20 asks for automatic spacing, not a distance; the expected results are 280 or 0.
  for (TPar* par : {&first, &second, &listA, &listB}) SetFormat(*par, kParSpaceBefore, -20);
  SetFormat(listA, kParList, 7);
  SetFormat(listB, kParList, 7);
  for (TPar* par : {&styled, &sameStyle}) {
    SetFormat(*par, kParStyle, 1);
    SetFormat(*par, kParNoSpaceSameStyle, 1);
    SetFormat(*par, kParSpaceBefore, 200);
  }
  SetFormat(sameStyle, kParSpaceAfter, 100);
  SetFormat(afterSpace, kParSpaceBefore, 300);
  PaginateAll();
  EXPECT_EQ(first.spacingAbove, 0);         // auto, first in its box
  EXPECT_EQ(second.spacingAbove, 280);      // auto
  EXPECT_EQ(listA.spacingAbove, 280);       // auto, the paragraph above is in no list
  EXPECT_EQ(listB.spacingAbove, 0);         // auto, same list as the paragraph above
  EXPECT_EQ(styled.spacingAbove, 200);      // contextual, but the style differs from above
  EXPECT_EQ(sameStyle.spacingAbove, 0);     // contextual spacing between one style
  EXPECT_EQ(afterSpace.spacingAbove, 200);  // less the space after the paragraph above
  // Space after is part of the last line's height. With 100 here and 300 - 100 = 200 above the
  // next paragraph, the gap is 300, the larger of the two and not their sum.
  EXPECT_EQ(sameStyle.lines.back()->height, TGridBreaker::kLineHeight + 100);
}

TEST_F(BoxFillerTest, SpaceBeforeIsDroppedAtThePageTop) {
  Lines(kPageLines);
  TPar& next = Par(u"next");
  SetFormat(next, kParSpaceBefore, 300);
  PaginateAll();
  EXPECT_EQ(LinesPerPage(next), (std::vector<int>{0, 1}));
  EXPECT_EQ(next.spacingAbove, 0);
}

TEST_F(BoxFillerTest, AParagraphHoldingOnlyASectionBreakTakesNoHeight) {
  TPar& text = Par(u"text");
  SectionBreakPar(u"", kBreakNextPage);
  TPar& breakPar = doc.Par(1);
  Par(u"next");
  PaginateAll();
  ASSERT_EQ(breakPar.LineCount(), 1);
  const TLine& line = *breakPar.lines[0];
  // The break's line shares box and top with the text line above it, and the box stays filled to
  // one line height.
  EXPECT_EQ(line.box, text.lines[0]->box);
  EXPECT_EQ(line.top, text.lines[0]->top);
  EXPECT_EQ(BoxOfLine(line)->FillHeight, TGridBreaker::kLineHeight);
  EXPECT_EQ(PageStarts(), (std::vector<std::string>{"0.0", "2.0"}));
}

TEST_F(BoxFillerTest, AFootnoteThatDoesNotFitTakesItsLineToTheNextPage) {
  Lines(8);
  TPar& withNote = Par(u"ref");
  TPar& after = Par(u"after");
  AddNote(withNote, u"aaaaaaaaa bbbbbbbbb");  // two lines of note text
  const TPar& noteText = doc.Par(doc.StoryStart(kStoryFootnotes));
  PaginateAll();
  EXPECT_EQ(LinesPerPage(withNote), (std::vector<int>{0, 1}));
  EXPECT_EQ(LinesPerPage(noteText), (std::vector<int>{0, 2}));
  EXPECT_EQ(LinesPerPage(after), (std::vector<int>{0, 1}));
  // The page's only note has number 1, so the next one would be 2.
  EXPECT_EQ(Pages(doc)[1]->NextFootnoteNumber, 2);
}

TEST_F(BoxFillerTest, AFootnoteTooLongForItsPageContinuesOnTheNext) {
  TPar& withNote = Par(u"ref");
  TPar& after = Par(u"after");
  std::u16string longNote;
  // Nine letters and a blank fill a line of 10 characters, so the 14 words make 14 lines, split 7
  // and 7 below.
  for (int i = 0; i < 14; ++i) longNote += i ? u" nnnnnnnnn" : u"nnnnnnnnn";
  AddNote(withNote, longNote);
  const TPar& noteText = doc.Par(doc.StoryStart(kStoryFootnotes));
  PaginateAll();
  ASSERT_TRUE(doc.Flag(kFlagPaginationComplete));
  const std::vector<int> perPage = LinesPerPage(noteText);
  ASSERT_EQ(perPage.size(), 2u);
  EXPECT_EQ(LinesPerPage(withNote), (std::vector<int>{1, 0}));
  EXPECT_EQ(perPage, (std::vector<int>{7, 7}));
  // The rest of the note is laid out first on the next page; the text
  // after the reference follows it there.
  EXPECT_EQ(LinesPerPage(after), (std::vector<int>{0, 1}));
}

TEST_F(BoxFillerTest, ADropCapGetsABoxAndTheTextWrapsBesideIt) {
  TPar& par = Par(u"Xaaaaaa bbbbbb cccccc dddddd eeeeeeeeee ffff");
  TField* dropCap = NewField(kFieldDropCap);
  dropCap->dropCap->position = 1;
  dropCap->dropCap->lines = 3;
  dropCap->start = MakePos(0, 0);
  dropCap->end = MakePos(0, 1);
  TByteBuffer marked;
  AddFormatChange(marked, kTagFieldStart, dropCap->Ref());
  // The first two content bytes are the letter X as one UTF-16 unit. The field tags go around it,
  // yet the field runs from position 0 to 1, as tags do not count as characters.
  marked.insert(marked.end(), par.content.begin(), par.content.begin() + 2);
  AddFormatChange(marked, kTagFieldEnd, dropCap->Ref());
  marked.insert(marked.end(), par.content.begin() + 2, par.content.end());
  par.content = marked;
  // The content was replaced directly, so the mark that its formats are resolved has to come off
  // before layout.
  par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  PaginateAll();

  ASSERT_GE(par.LineCount(), 5);
  const TBox* capBox = BoxOfLine(*par.lines[0]);
  ASSERT_NE(capBox, nullptr);
  EXPECT_TRUE(capBox->Has(kBoxDropCap));
  EXPECT_EQ(capBox->Height(), 3 * TGridBreaker::kLineHeight);
  // As wide as the letter it holds, past the inset it keeps on its left.
  EXPECT_EQ(capBox->ContentWidth(), TGridBreaker::kCharWidth);
  // Three rows stand beside the letter, narrower than the column; the rest
  // use the full width below it.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_LT(par.lines[k]->charCount, kChars) << k;
    EXPECT_EQ(BoxOfLine(*par.lines[k]), capBox->Parent) << k;
  }
  EXPECT_EQ(par.lines[4]->top, 3 * TGridBreaker::kLineHeight);
}

struct TLineNumberCase {
  const char* name;
  std::int32_t countBy;
  std::int8_t restart;  // 0 each page, 1 each section, 2 continuous
  // The expected number of each line in document order, 15 in all; 0 means no number.
  std::vector<int> numbers;
};

class LineNumbering : public BoxFillerTest,
                      public ::testing::WithParamInterface<TLineNumberCase> {};

// Page 1: six lines, two lines whose numbers are suppressed, two lines of a
// four-line paragraph; page 2: its other two lines and a line ending the
// section; page 3 (the next section): two lines.
TEST_P(LineNumbering, NumbersLinesAndRestartsWhereTheSectionSays) {
  const TLineNumberCase& c = GetParam();
  Lines(6);
  TPar& suppressed = Lines(2);
  SetFormat(suppressed, kParSuppressLineNumbers, 1);
  Lines(4);
  SectionBreakPar(u"x", kBreakNextPage);
  Lines(2);
  for (auto& section : doc.Sections) {
    section->pageSetup.lineNumberCountBy = c.countBy;
    section->pageSetup.lineNumberStart = 1;
    section->pageSetup.lineNumberRestart = c.restart;
  }
  PaginateAll();
  // The expected numbers hold only for this split, so a different one stops the test here.
  ASSERT_EQ(PageStarts(), (std::vector<std::string>{"0.0", "2.2", "4.0"}));
  std::vector<int> numbers;
  for (const auto& par : doc.Pars) {
    for (const TLine* line : par->lines) numbers.push_back(line->lineNumber);
  }
  EXPECT_EQ(numbers, c.numbers);

  // An edit patched in place keeps the numbers.
  RelayoutPar(doc, 2);
  // No further relayout may be requested; otherwise the numbers would not come from patching in
  // place.
  ASSERT_EQ(doc.PostActions().RelayoutFrom, kNone);
  std::vector<int> kept;
  for (const TLine* line : doc.Par(2).lines) kept.push_back(line->lineNumber);
  // Paragraph 2 follows 6 + 2 lines, so its four numbers are entries 8 to 11. With a restart on
  // each page they are 7, 8, 1, 2, across the page break.
  EXPECT_EQ(kept, std::vector<int>(c.numbers.begin() + 8, c.numbers.begin() + 12));
  doc.MainPostActions.Reset();
}

// Suppressed lines do not advance the count: 7 follows 6 after the two zeros. Counting by 5 still
// stores a number on every line, while 0 turns numbering off.
INSTANTIATE_TEST_SUITE_P(
    Restarts, LineNumbering,
    ::testing::Values(
        TLineNumberCase{"Off", 0, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        TLineNumberCase{"Continuous", 1, 2, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 13}},
        TLineNumberCase{"EachPage", 5, 0, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 1, 2, 3, 1, 2}},
        TLineNumberCase{"EachSection", 1, 1, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 1, 2}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qm::test
