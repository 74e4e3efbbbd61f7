// Layout boxes built by hand: pools, tree queries by story, page-top test,
// hit testing, pixel rectangles, stacking and page checkpoints.
#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "core/Errors.h"
#include "layout/BoxFiller.h"
#include "layout/Boxes.h"
#include "layout/ViewGeometry.h"

namespace qm::test {
namespace {

class BoxesTest : public LayoutFixture {
 protected:
  TPage* page = nullptr;

  void SetUp() override {
    LayoutFixture::SetUp();
    page = NewPage(doc);
    page->Bounds = {0, 0, 12240, 15840};
  }
  void TearDown() override {
    ReleaseBox(page);
    LayoutFixture::TearDown();
  }

  TBox* Child(TBox& parent, std::uint32_t flags, std::uint8_t story, TBoxRect bounds = {}) {
    TBox* box = parent.AppendChild();
    box->Flags = flags;
    box->Story = story;
    box->Bounds = bounds;
    return box;
  }

  // The lines of a new paragraph broken 10 characters wide, placed into the box.
  TPar& PlaceLines(TBox& box, std::u16string_view text) {
    TPar& par = Par(text);
    par.ResolveFormats();
    par.Layout(0, 10 * TGridBreaker::kCharWidth, nullptr);
    for (TLine* line : par.lines) {
      line->box = &box;
      box.Lines.push_back(line);
    }
    return par;
  }

  // page > block > body > area(story) > line box(story)
  TBox* MainLineBox(int story = kStoryMain) {
    TBox* block = Child(*page, kBoxSectionBlock, kAnyStory);
    TBox* body = Child(*block, kBoxBody, kAnyStory);
    TBox* area = Child(*body, kBoxArea, static_cast<std::uint8_t>(story));
    return Child(*area, kBoxLineBox, static_cast<std::uint8_t>(story));
  }
};

TEST_F(BoxesTest, ReleasedBoxesAreReusedLastFirstAndReset) {
  TBox* first = Child(*page, kBoxArea, 3, {1, 2, 3, 4});
  TBox* second = Child(*page, kBoxSectionBlock, kAnyStory);
  second->MaxHeight = 77;
  second->Margins = {5, 6, 7, 8};
  second->FillHeight = 99;
  const int pooled = PooledBoxCount(kPlainBox);
  page->ReleaseChildren();
  EXPECT_EQ(PooledBoxCount(kPlainBox), pooled + 2);

  TBox* again = page->AppendChild();
  EXPECT_EQ(again, first);  // released last (children go from the last), reused first
  EXPECT_EQ(page->AppendChild(), second);
  EXPECT_EQ(second->Flags, 0u);
  EXPECT_EQ(second->Story, kAnyStory);
  EXPECT_EQ(second->Bounds, TBoxRect{});
  EXPECT_EQ(second->Margins, TBoxRect{});
  EXPECT_EQ(second->MaxHeight, kNoHeightLimit);
  EXPECT_EQ(second->FillHeight, 0);
  EXPECT_EQ(second->Parent, page);
  EXPECT_EQ(second->Page, page);
  EXPECT_EQ(second->Doc, &doc);
  EXPECT_EQ(PooledBoxCount(kPlainBox), pooled);
}

TEST_F(BoxesTest, ReleasingABoxLetsGoOfItsLines) {
  TBox* lineBox = MainLineBox();
  TPar& par = PlaceLines(*lineBox, u"aaaa bbbb cccc");
  ASSERT_EQ(par.LineCount(), 2);
  EXPECT_TRUE(par.IsPlaced());
  page->ReleaseChildren();
  EXPECT_FALSE(par.IsPlaced());
  for (const TLine* line : par.lines) EXPECT_EQ(line->box, nullptr);
}

TEST_F(BoxesTest, StorySetsChooseTheLinesQueriesSee) {
  TBox* header = Child(*page, kBoxArea, kStoryHeadersFooters);
  TBox* headerLines = Child(*header, kBoxLineBox, kStoryHeadersFooters);
  const TPar& headerPar = PlaceLines(*headerLines, u"hhhh");
  TBox* mainLines = MainLineBox();
  const TPar& mainPar = PlaceLines(*mainLines, u"aaaa bbbb cccc");
  TBox* body = mainLines->EnclosingBody();
  TBox* noteArea = Child(*body, kBoxArea, kStoryFootnotes);
  TBox* noteLines = Child(*noteArea, kBoxLineBox, kStoryFootnotes);
  const TPar& notePar = PlaceLines(*noteLines, u"nnnn");

  EXPECT_EQ(page->FirstLine(kNoStories), headerPar.lines[0]);
  EXPECT_EQ(page->FirstLine(StoryBit(kStoryMain)), mainPar.lines[0]);
  EXPECT_EQ(page->LastLine(kFlowStories), notePar.lines[0]);
  EXPECT_EQ(page->LastLine(StoryBit(kStoryHeadersFooters)), headerPar.lines[0]);
  // An empty set collects only from boxes of no story, which hold no lines.
  EXPECT_EQ(page->CountLines(kNoStories), 0);
  EXPECT_EQ(page->CountLines(StoryBit(kStoryMain) | StoryBit(kStoryFootnotes)), 3);
  const TLineList main = page->CollectLines(StoryBit(kStoryMain));
  EXPECT_EQ(main, mainPar.lines);

  // Ordinals count the lines on the same side of the header/footer divide.
  EXPECT_EQ(page->LineOrdinal(*mainPar.lines[1]), 1);
  EXPECT_EQ(page->LineOrdinal(*notePar.lines[0]), 2);
  EXPECT_EQ(page->LineOrdinal(*headerPar.lines[0]), 0);

  const std::int32_t mainIndex = mainPar.Index();
  TDocRange onlyMain;
  MakeRange(onlyMain, mainIndex, 0, mainIndex, 1);
  EXPECT_TRUE(page->AllLinesInParRange(StoryBit(kStoryMain), onlyMain));
  EXPECT_FALSE(
      page->AllLinesInParRange(StoryBit(kStoryMain) | StoryBit(kStoryFootnotes), onlyMain));
  EXPECT_FALSE(page->IsEmpty());
  EXPECT_TRUE(header->HasAncestor(page));
  EXPECT_FALSE(page->HasAncestor(header));
}

TEST_F(BoxesTest, PageTopFollowsTheFirstChildChainUpToTheBody) {
  TBox* lineBox = MainLineBox();
  EXPECT_TRUE(lineBox->IsAtPageTop());
  TBox* area = lineBox->Parent;
  TBox* second = Child(*area, kBoxLineBox, kStoryMain);
  EXPECT_FALSE(second->IsAtPageTop());

  // Every column body starts at the top of the page.
  TBox* block = area->Parent->Parent;
  TBox* column2 = Child(*block, kBoxBody, kAnyStory);
  TBox* column2Lines = Child(*column2->GetStoryArea(kStoryMain), kBoxLineBox, kStoryMain);
  EXPECT_TRUE(column2Lines->IsAtPageTop());

  PlaceLines(*lineBox, u"aaaa");
  EXPECT_FALSE(lineBox->IsAtPageTop());

  // A second section block on the page is never at its top.
  TBox* block2 = Child(*page, kBoxSectionBlock, kAnyStory);
  TBox* body2 = Child(*block2, kBoxBody, kAnyStory);
  TBox* lines2 = Child(*body2->GetStoryArea(kStoryMain), kBoxLineBox, kStoryMain);
  EXPECT_FALSE(lines2->IsAtPageTop());
}

TEST_F(BoxesTest, StoryAreaIsMadeOnceWithTheBodysWidthAndSideMargins) {
  TBox* block = Child(*page, kBoxSectionBlock, kAnyStory);
  TBox* body = Child(*block, kBoxBody, kAnyStory, {100, 0, 5100, 0});
  body->Margins = {300, 0, 400, 0};
  TBox* area = body->GetStoryArea(kStoryFootnotes);
  EXPECT_EQ(area->Width(), 5000);
  EXPECT_EQ(area->Margins, (TBoxRect{300, 0, 400, 0}));
  EXPECT_TRUE(area->Has(kBoxArea));
  EXPECT_EQ(body->GetStoryArea(kStoryFootnotes), area);
  EXPECT_EQ(area->EnclosingTextArea(), body);
  EXPECT_THROW(page->GetStoryArea(kStoryMain), EInternalError);
}

TEST_F(BoxesTest, HitTestingPrefersTheDeepestContainingBox) {
  page->ViewRect = {0, 0, 100, 100};
  TBox* outer = Child(*page, kBoxArea, kStoryMain);
  outer->ViewRect = {10, 10, 60, 60};
  TBox* inner = Child(*outer, kBoxLineBox, kStoryMain);
  inner->ViewRect = {5, 5, 20, 20};
  TBox* right = Child(*page, kBoxArea, kStoryFootnotes);
  right->ViewRect = {70, 10, 90, 30};

  EXPECT_EQ(page->BoxAtPoint(20, 20, kNoStories, true), inner);
  EXPECT_EQ(page->BoxAtPoint(50, 50, kNoStories, true), outer);
  // Outside everything: the nearest by dx + dy (here `right`, 5 to the left of the point).
  EXPECT_EQ(page->BoxAtPoint(95, 20, kNoStories, true), right);
  // Outside `inner` but inside `outer`: a child of the containing box wins over a far box.
  EXPECT_EQ(page->BoxAtPoint(55, 55, StoryBit(kStoryMain), true), outer);
  EXPECT_EQ(outer->HitContainDepth(), 0);

  // Stories outside a non-empty set and merged cells are never hit.
  EXPECT_NE(page->BoxAtPoint(80, 20, StoryBit(kStoryMain), true), right);
  inner->Flags |= kBoxMerged;
  EXPECT_EQ(page->BoxAtPoint(20, 20, kNoStories, true), outer);
  // Without anyBox only boxes with lines are candidates.
  EXPECT_EQ(page->BoxAtPoint(20, 20, kNoStories, false), nullptr);
}

TEST_F(BoxesTest, ViewRectsAreThePixelsOfTheBoundsCutToTheParent) {
  ViewOf(doc).Zoom = 150;
  page->Bounds = {0, 0, 1440, 1440};
  TBox* child = Child(*page, kBoxArea, 0, {480, 0, 2000, 721});
  child->Margins = {96, 0, 0, 0};
  page->UpdateViewRects();
  EXPECT_EQ(page->ViewRect, (TBoxRect{0, 0, 144, 144}));
  // 721 twips are 72.1 pixels at 150 %: rounds to 72; the right edge is cut.
  EXPECT_EQ(child->ViewRect, (TBoxRect{48, 0, 144, 72}));
  EXPECT_EQ(child->ViewMargins.left, 10);  // 9.6 rounds half up
  EXPECT_EQ(child->ViewOrigin(), (TBoxPoint{48, 0}));
  EXPECT_EQ(child->ClientToPage({1, 2}), (TBoxPoint{49, 2}));
  EXPECT_EQ(child->ClientToAncestorTwips({0, 0}, nullptr), (TBoxPoint{480, 0}));
}

TEST_F(BoxesTest, TableHandlesStayOnThePage) {
  page->Bounds = {0, 0, 1440, 1440};
  auto* table = static_cast<TTableBox*>(NewBox(page, kTableBox));
  page->Children.push_back(table);
  table->Flags = kBoxTablePart | kBoxTableStart | kBoxTableEnd;
  table->Bounds = {0, 0, 1440, 1440};
  table->Extent = {60, 60, 1440, 1440};
  page->UpdateViewRects();
  // The move handle would stand 11 pixels off the page's left and top edges.
  EXPECT_EQ(table->MoveHandle, (TBoxRect{0, 0, 15, 15}));
  // The resize handle (8 pixels) would stand off the right and bottom edges.
  EXPECT_EQ(table->ResizeHandle, (TBoxRect{88, 88, 96, 96}));
}

TEST_F(BoxesTest, ChildrenStackFromTopBottomOrCentre) {
  TBox* box = Child(*page, kBoxArea, 0, {0, 0, 100, 1000});
  box->Margins = {0, 100, 0, 50};
  TBox* a = Child(*box, 0, 0, {0, 0, 100, 201});
  TBox* b = Child(*box, 0, 0, {0, 900, 100, 1000});
  box->StackChildrenTop();
  EXPECT_EQ(a->Bounds.top, 100);
  EXPECT_EQ(b->Bounds, (TBoxRect{0, 301, 100, 401}));
  box->StackChildrenBottom(false);
  EXPECT_EQ(b->Bounds.bottom, 950);
  EXPECT_EQ(a->Bounds, (TBoxRect{0, 649, 100, 850}));
  // 1000 - 50 - 100 - 301 = 549: half of it, truncated.
  box->CenterChildren();
  EXPECT_EQ(a->Bounds.top, 100 + 274);
  EXPECT_EQ(b->Bounds.bottom, 100 + 274 + 301);
}

TEST_F(BoxesTest, RowEndBoxHasNoColumn) {
  auto* rowEnd = static_cast<TCellBox*>(NewBox(page, kCellBox));
  page->Children.push_back(rowEnd);
  rowEnd->Flags = kBoxCellPart | kBoxRowEnd;
  EXPECT_EQ(rowEnd->ColumnBounds(), std::make_pair(0x3FFFFFFF, 0x3FFFFFFF));
}

TEST_F(BoxesTest, RestoringACheckpointTwiceGivesTheSameTree) {
  TBox* lineBox = MainLineBox();
  TPar& first = PlaceLines(*lineBox, u"aaaaaa bbbbbb");
  ASSERT_EQ(first.LineCount(), 2);
  lineBox->FillHeight = 480;
  lineBox->Bounds.bottom = 480;
  page->NextFootnoteNumber = 3;
  page->SaveCheckpoint();
  const std::string saved = DumpBoxTree(*page);

  // More lines, a new box, grown bounds, other note state.
  TPar& second = PlaceLines(*lineBox, u"cccc");
  lineBox->FillHeight = 720;
  lineBox->Bounds.bottom = 720;
  TBox* extra = Child(*lineBox->EnclosingBody(), kBoxArea, kStoryFootnotes);
  PlaceLines(*Child(*extra, kBoxLineBox, kStoryFootnotes), u"nnnn");
  page->NextFootnoteNumber = 4;
  TDocRange note;
  MakeRange(note, 0, 0, 0, 1);
  page->PendingFootnotes = NewFragmentFromRange(note);
  const int pooled = PooledBoxCount(kPlainBox);

  page->RestoreCheckpoint();
  EXPECT_EQ(DumpBoxTree(*page), saved);
  EXPECT_EQ(PooledBoxCount(kPlainBox), pooled + 2);  // the area and its line box
  EXPECT_EQ(second.lines[0]->box, nullptr);
  EXPECT_EQ(first.lines[1]->box, lineBox);
  EXPECT_EQ(page->NextFootnoteNumber, 3);
  EXPECT_EQ(page->PendingFootnotes, nullptr);

  PlaceLines(*lineBox, u"dddd");
  page->RestoreCheckpoint();
  EXPECT_EQ(DumpBoxTree(*page), saved);
  page->DropCheckpoint();
  EXPECT_TRUE(page->Checkpoints.empty());
}

TEST_F(BoxesTest, CheckpointsAreDroppedFromAnywhereAndPooled) {
  const int pooled = PooledCheckpointCount();
  page->SaveCheckpoint();
  TCheckpoint* lowest = page->TopCheckpoint();
  page->SaveCheckpoint();
  page->SaveCheckpoint();
  page->DropCheckpointEntry(lowest);
  EXPECT_EQ(page->Checkpoints.size(), 2u);
  page->DropCheckpoint();
  page->DropCheckpoint();
  EXPECT_GE(PooledCheckpointCount(), pooled + 1);
  EXPECT_THROW(page->RestoreCheckpoint(), EInternalError);
  EXPECT_THROW(page->DropCheckpoint(), EInternalError);
}

TEST_F(BoxesTest, GrowthIsGrantedUpTheTreeAsFarAsThePageHasRoom) {
  page->Bounds = {0, 0, 1000, 1000};
  page->Margins = {0, 100, 0, 100};
  TBox* lineBox = MainLineBox();
  TBox* area = lineBox->Parent;
  std::int32_t granted = 0;
  EXPECT_TRUE(GrowBy(*area, *lineBox, 500, false, granted));
  EXPECT_EQ(granted, 500);
  EXPECT_EQ(area->Parent->Parent->Height(), 500);  // the section block grew too
  EXPECT_FALSE(GrowBy(*area, *lineBox, 301, false, granted));
  EXPECT_EQ(lineBox->Height(), 500);
  // Forced growth takes what room is left and reports success.
  EXPECT_TRUE(GrowBy(*area, *lineBox, 400, true, granted));
  EXPECT_EQ(granted, 300);
  EXPECT_EQ(lineBox->Height(), 800);
  lineBox->MaxHeight = 800;
  EXPECT_FALSE(GrowBy(*area, *lineBox, 1, true, granted));
}

}  // namespace
}  // namespace qm::test
