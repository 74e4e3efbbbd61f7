/*
 * Checks what the update after an operation does to the pages, the repainted area, the scroll
 * position, the caret and the selection. A change leaves marks in the document's post actions,
 * such as the page to paginate from or a point to scroll to; the update hands them to the
 * watchers, and the view among them acts on them and resets the page mark. The tests therefore
 * show a document first, run a change as one operation, and then look at the window's recorded
 * calls, the pages and the caret. Undo and Redo go through the same update.
 */
#include "layout/AfterOperation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Operations.h"
#include "document/Shapes.h"
#include "document/Undo.h"
#include "layout/CaretAndScroll.h"
#include "layout/HeadingFolding.h"
#include "layout/LayoutTestSupport.h"
#include "layout/SelectionServices.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "support/HeadlessDocWindow.h"

namespace qm::test {
namespace {

// A shown document of one-line paragraphs in a window that shows less than
// one page; its view updates it after every operation.
class AfterOperation : public ShownPagesFixture {
 protected:
  // Lays the document out and shows its start.
  void Show() {
    PaginateAll();
    UpdateViewLayout(doc);
    // The records are cleared last, so that a test sees the window calls of its own operation and
    // not those of the first layout.
    Window().calls.clear();
    Window().invalidated.clear();
  }

  // What the command dispatcher does: one operation, the update, the commit.
  void Run(const std::function<void()>& change) {
    auto operation = doc.BeginOperation(kOpGeneric);
    change();
    // Has to follow the change, which itself moves the caret and selection: what is saved here is
    // what Redo brings back.
    doc.SavePostSelection();
    doc.EndOperation();
    doc.UpdateAfterOperation();
    doc.CommitOperation(std::move(operation));
  }

  // Goes through a sub-operation, so the change can be undone and marks the layout from the page
  // before the paragraph's.
  void Align(std::int32_t paragraph) {
    auto record = std::make_unique<TFormatParsOperation>(doc);
    record->Add(paragraph, kParAlignment, 1);
    TSubOperation::Execute(std::move(record));
  }

  // Swaps the text directly, without a sub-operation, so the caller has to call RelayoutPar
  // itself. The length goes back to 0 together with the content, the paragraph mark is appended
  // again behind the text, and clearing the flag makes the formats be resolved anew.
  static void Retype(TPar& par, std::u16string_view text) {
    par.content.clear();
    par.length = 0;
    Fill(par, text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  }

  TPixelRect InWindow(const TBoxRect& rect) const {
    return {rect.left - ViewOf(doc).ViewOrigin.x, rect.top - ViewOf(doc).ViewOrigin.y,
            rect.right - ViewOf(doc).ViewOrigin.x, rect.bottom - ViewOf(doc).ViewOrigin.y};
  }
};

bool SameRect(const TPixelRect& a, const TPixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct TTypingCase {
  const char* name;
  std::u16string_view text;
  bool wholeView;
};

class Typing : public AfterOperation, public ::testing::WithParamInterface<TTypingCase> {};

TEST_P(Typing, RepaintsOnlyAParagraphThatKeepsItsLines) {
  ShortPars(30);
  Show();
  Run([&] {
    Retype(doc.Par(2), GetParam().text);
    doc.RelayoutPar(2);
    doc.Caret = MakePos(2, 4);
  });
  const TPixelRect whole{0, 0, Window().width, Window().height};
  const TPixelRect line = InWindow(LineViewRect(*doc.Par(2).lines.front()));
  ASSERT_EQ(Window().Count("Invalidate"), 1);
  // With the same number of lines nothing below moves, and the line alone is repainted. One line
  // more pushes the following paragraphs down, so the whole view is.
  EXPECT_TRUE(SameRect(Window().invalidated.front(), GetParam().wholeView ? whole : line));
  EXPECT_EQ(doc.Caret.paragraph, 2);
  EXPECT_EQ(doc.Caret.offset, 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, Typing,
                         ::testing::Values(TTypingCase{"SameLineCount", u"abcd", false},
                                           TTypingCase{"OneLineMore", u"abcd efghijklmnopqrst",
                                                       true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(AfterOperation, ChangesOnPagesSevenAndThreePaginateFromPageTwo) {
  ShortPars(100);
  Show();
  for (TPage* page : Pages(doc)) page->HitDX = -1;  // a mark that a page made again loses

  // Spelled out instead of calling Run, because RelayoutFrom has to be read between the end of the
  // operation and the update, which resets it to kNone.
  auto operation = doc.BeginOperation(kOpFormatParagraph);
  // The later page is changed first. The mark has to move back for paragraph 35 on page 3, to the
  // page before it, and not stay where paragraph 75 put it.
  Align(75);
  Align(35);
  doc.EndOperation();
  EXPECT_EQ(doc.MainPostActions.RelayoutFrom, 2);
  doc.UpdateAfterOperation();
  doc.CommitOperation(std::move(operation));

  const auto& pages = Pages(doc);
  EXPECT_EQ(pages[0]->HitDX, -1);
  EXPECT_EQ(pages[1]->HitDX, -1);
  EXPECT_EQ(pages[2]->HitDX, 0);
  // Up to five pages past the last visible one (page 2 here, the mark).
  EXPECT_EQ(PageCount(doc), 8);
  EXPECT_FALSE(doc.Flag(kFlagPaginationComplete));
  EXPECT_EQ(doc.MainPostActions.RelayoutFrom, kNone);
}

TEST_F(AfterOperation, UndoingAHeaderInsertionAfterLeavingTheHeaderPutsTheCaretInItsPage) {
  ShortPars(30);
  TField* header = AddHeaderFooter(*doc.Sections.back(), kDefaultHeader, {u"head"});
  Show();
  const std::int32_t headerPar = header->start.paragraph;
  doc.EditedHeaderFooter = header;
  doc.EditedPage = 1;
  doc.Caret = {headerPar, 0, 1, 0};

  Run([&] {
    TInsDelContent content;
    content.AddText(u"x");
    auto record = TInsDelOperation::Insertion(doc, MakePos(headerPar, 0), std::move(content));
    record->Redo();
    // Read before the record is moved into the document by the next line. One character inserted
    // at offset 0 puts the caret at 1.
    doc.Caret = record->CaretAfter();
    doc.AddSubOperation(std::move(record));
  });
  EXPECT_EQ(doc.Caret.paragraph, headerPar) << "the header is still edited";
  EXPECT_EQ(doc.Caret.offset, 1);

  // Leaving the header (what its command does of the model).
  doc.EditedHeaderFooter = nullptr;
  doc.EditedPage = kNone;
  doc.Caret = MakePos(0, 0);
  // The restored position would lie in a header that is no longer edited, so the caret goes to the
  // first main-text line of page 1, where the header was edited.
  doc.Undo();

  const TLine* first = Pages(doc)[1]->FirstLine(kFlowStories);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(doc.Caret.paragraph, first->paragraph->Index());
  EXPECT_EQ(doc.Caret.offset, first->firstChar);
  EXPECT_EQ(doc.StoryOfPar(doc.Caret.paragraph), kStoryMain);
  EXPECT_EQ(doc.Par(headerPar).length, 5) << "the insertion was undone";
}

struct TScrollFlagCase {
  const char* name;
  bool noScrollToCaret;
  bool viewMoves;
};

class ScrollModeThree : public AfterOperation,
                        public ::testing::WithParamInterface<TScrollFlagCase> {};

TEST_P(ScrollModeThree, FollowsTheCaretUnlessTold) {
  ShortPars(60);
  Show();
  ScrollTo(doc, {0, 1500});
  const TViewPoint away = ViewOf(doc).ViewOrigin;
  // Had the view not scrolled away, the caret's paragraph would be in view from the start and
  // neither case would prove anything.
  ASSERT_GT(away.y, 0);

  // The flag has to cover the update inside Run, where the scrolling is decided. It is popped
  // afterwards to keep the flag stack balanced.
  if (GetParam().noScrollToCaret) doc.PushFlag(kFlagNoScrollToCaret);
  Run([&] {
    Align(2);
    doc.Caret = MakePos(2, 1);
  });
  if (GetParam().noScrollToCaret) doc.PopFlag();

  EXPECT_EQ(ViewOf(doc).ViewOrigin != away, GetParam().viewMoves);
  EXPECT_EQ(CaretFullyVisible(doc), GetParam().viewMoves);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollModeThree,
                         ::testing::Values(TScrollFlagCase{"ViewStaysWithFlag39", true, false},
                                           TScrollFlagCase{"ViewFollowsWithout", false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(AfterOperation, OnlySelectedShapesAreScrolledToNotTheCaret) {
  ShortPars(60);
  Show();
  auto owned = std::make_unique<TShape>();
  owned->props.wrapType = kWrapSquare;
  owned->paragraph = &doc.Par(45);
  TShape* shape = owned.get();
  // The document owns the shape from here. The raw pointer stays valid, as moving a unique_ptr
  // does not move its object.
  doc.Shapes.push_back(std::move(owned));
  // Shapes are not placed by the pagination yet: the test places it on page 4.
  TPage& page = *Pages(doc)[4];
  page.Shapes.push_back(shape);
  page.ShapeRects.push_back({1440, 2000, 2880, 2600});
  // The same rectangle in pixels, 15 units to each and rounded down: 1440 / 15 = 96, 2000 / 15 =
  // 133, 2880 / 15 = 192, 2600 / 15 = 173.
  const TBoxRect onCanvas{page.ViewRect.left + 96, page.ViewRect.top + 133,
                          page.ViewRect.left + 192, page.ViewRect.top + 173};

  Run([&] {
    TSubOperation::Execute(std::make_unique<TSelShapesOperation>(doc, std::vector<TShape*>{shape}));
  });

  const TBoxRect view = ViewRect(doc);
  EXPECT_GE(onCanvas.top, view.top);
  EXPECT_LE(onCanvas.bottom, view.bottom);
  EXPECT_FALSE(CaretFullyVisible(doc)) << "the caret on page 0 did not pull the view back";
  EXPECT_EQ(doc.SelectedShapes, std::vector<TShape*>{shape});
}

TEST_F(AfterOperation, AMarkedPointIsScrolledToInsteadOfTheCaret) {
  ShortPars(60);
  Show();
  Run([&] {
    Align(1);
    // Set within the change, so that the update finds the point when it chooses what to scroll to.
    doc.PostActions().ScrollPos = MakePos(52, 0);
    doc.PostActions().ScrollX = 0;
    doc.PostActions().ScrollY = 0;
  });
  const TBoxRect line = LineViewRect(*doc.Par(52).lines.front());
  const TBoxRect view = ViewRect(doc);
  EXPECT_GE(line.top, view.top);
  EXPECT_LE(line.top, view.bottom);
  EXPECT_FALSE(CaretFullyVisible(doc));
}

TEST_F(AfterOperation, UndoAndRedoRestoreTheSelectionAroundTheStep) {
  ShortPars(30);
  Show();
  // Set before the operation begins, as this is the state Undo has to restore; the range set
  // inside the change is the one for Redo.
  doc.Selection.SetRange(3, 0, 4, 1);
  doc.Caret = MakePos(4, 1);
  Run([&] {
    Align(3);
    doc.Selection.SetRange(5, 0, 5, 2);
    doc.Caret = MakePos(5, 2);
  });
  EXPECT_TRUE(SameRange(doc.Selection.Range(0), {MakePos(5, 0), MakePos(5, 2)}));

  doc.Undo();
  EXPECT_TRUE(SameRange(doc.Selection.Range(0), {MakePos(3, 0), MakePos(4, 1)}));
  EXPECT_EQ(ComparePos(doc.SelectionAnchor, MakePos(3, 0)), 0);
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(4, 1)), 0);
  doc.Redo();
  EXPECT_TRUE(SameRange(doc.Selection.Range(0), {MakePos(5, 0), MakePos(5, 2)}));
  EXPECT_EQ(doc.FlagStackDepth(), 0) << "every flag pushed by the update is popped";
}

TEST_F(AfterOperation, NoStepOrUndoLeavesTheCaretInFoldedText) {
  const TSelectionServices saved = SelectionServices();
  TSelectionServices folding = saved;
  folding.collapsedHeadingOf = CollapsedHeadingOf;
  folding.expandHeading = ExpandHeading;
  SetSelectionServices(folding);
  ShortPars(30);
  SetAttr(doc.Par(3).format, kParOutlineLevel, 0);
  SetAttr(doc.Par(8).format, kParOutlineLevel, 0);
  // Hides paragraphs 4 to 7, up to the heading of the same level at 8. Done before Show, so that
  // the first layout already leaves them out.
  ToggleCollapsed(doc, MakePos(3, 0));
  Show();
  ASSERT_EQ(CollapsedHeadingOf(doc, 5), 3);

  // A selection from the heading into its hidden text keeps the caret on the heading.
  Run([&] {
    Align(10);
    doc.Selection.SetRange(3, 1, 5, 2);
    doc.Caret = MakePos(5, 2);
  });
  // The selection starts on the heading at offset 1, and the caret is taken back there from hidden
  // paragraph 5.
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(3, 1)), 0);
  EXPECT_EQ(CollapsedHeadingOf(doc, 5), 3) << "the heading stays folded";

  // An undo that brings the caret back into hidden text shows that text.
  doc.Selection.SetRange(6, 1, 6, 1);
  doc.Caret = MakePos(6, 1);
  // The operation begins with the caret in hidden paragraph 6, so Undo returns there and the
  // heading has to unfold.
  Run([&] {
    Align(12);
    doc.Selection.SetRange(12, 0, 12, 0);
    doc.Caret = MakePos(12, 0);
  });
  doc.Undo();
  EXPECT_EQ(doc.Caret.paragraph, 6);
  EXPECT_FALSE(IsHiddenPar(doc, doc.Caret.paragraph));
  SetSelectionServices(saved);
}

// Records the page each update paginates from; it must hear of the
// operation before the view, which resets the record.
class TCountingWatcher final : public IDocWatcher {
 public:
  std::vector<std::int32_t> updatesFrom;

  void OnOperationDone(TDoc&, TPostActions& actions) override {
    updatesFrom.push_back(actions.RelayoutFrom);
  }
};

TEST_F(AfterOperation, EveryStepUndoAndRedoIsLaidOutOnceFromItsMarkWithCaretAndSelection) {
  ShortPars(60);
  Show();
  TCountingWatcher counting;
  TDocView& view = ViewOf(doc);
  // Watchers hear of the update in the order they were added, so the view is taken out and added
  // again behind the counter.
  doc.RemoveWatcher(view);
  doc.AddWatcher(counting);
  doc.AddWatcher(view);
  const auto pagesMarked = [&] {
    for (TPage* page : Pages(doc)) page->HitDX = -1;  // a page made again loses the mark
  };
  // Counts the unbroken run of marked pages from the start, ending at the first page made again.
  const auto pagesKept = [&] {
    std::int32_t kept = 0;
    while (kept < PageCount(doc) && Pages(doc)[static_cast<std::size_t>(kept)]->HitDX == -1) ++kept;
    return kept;
  };

  // Paragraph 45 stands on page 4; the text typed into it adds a line and
  // is followed by a change on page 3, all in one operation.
  SetCaret(doc, MakePos(45, 1), kCaretCollapseSelection);
  doc.Selection.SetRange(44, 0, 45, 1);
  pagesMarked();
  Run([&] {
    TInsDelContent content;
    content.AddText(u" and twenty more characters");
    auto record = TInsDelOperation::Insertion(doc, MakePos(45, 1), std::move(content));
    record->Redo();
    doc.AddSubOperation(std::move(record));
    Align(38);
    doc.Selection.SetRange(45, 2, 45, 5);
    doc.Caret = MakePos(45, 5);
  });
  EXPECT_EQ(counting.updatesFrom, std::vector<std::int32_t>{2}) << "once, from the page before 3";
  EXPECT_EQ(pagesKept(), 2);
  EXPECT_EQ(doc.Par(45).LineCount(), 2);
  EXPECT_TRUE(SameRange(doc.Selection.Range(0), {MakePos(45, 2), MakePos(45, 5)}));
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(45, 5)), 0);

  // Undo takes the alignment back first; a paragraph format marks the
  // layout from the page before its own, as the step did.
  counting.updatesFrom.clear();
  pagesMarked();
  doc.Undo();
  EXPECT_EQ(counting.updatesFrom, std::vector<std::int32_t>{2});
  EXPECT_EQ(pagesKept(), 2);
  EXPECT_EQ(doc.Par(45).LineCount(), 1);
  EXPECT_TRUE(SameRange(doc.Selection.Range(0), {MakePos(44, 0), MakePos(45, 1)}));
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(45, 1)), 0);

  counting.updatesFrom.clear();
  pagesMarked();
  doc.Redo();
  EXPECT_EQ(counting.updatesFrom, std::vector<std::int32_t>{2});
  EXPECT_EQ(pagesKept(), 2);
  EXPECT_EQ(doc.Par(45).LineCount(), 2);
  EXPECT_TRUE(SameRange(doc.Selection.Range(0), {MakePos(45, 2), MakePos(45, 5)}));
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(45, 5)), 0);
  // The watcher is a local of this test, while doc belongs to the fixture and outlives it, so the
  // document must not keep a reference to it.
  doc.RemoveWatcher(counting);
}

TEST_F(AfterOperation, LayingOutToAPositionNeverPlacedEnds) {
  TPar& hidden = StoryPar(kStoryHeadersFooters, u"shown on no page");
  ShortPars(25);
  // The index is asked once the other paragraphs are in place. No page shows this header
  // paragraph, so the layout has to stop at the end of the document instead of waiting for the
  // position to appear.
  TDocPos position = MakePos(hidden.Index(), 0);
  position.lineHint = 7;
  LayOutToPos(doc, position, false);
  EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
  EXPECT_EQ(position.lineHint, 7) << "no line was found to name";
}

}  // namespace
}  // namespace qm::test
