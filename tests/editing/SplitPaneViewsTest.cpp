// The split view's document side: the commands' effect on the two panes'
// states, the inactive pane following edits and undo, and painting it
// leaving the live view untouched.
#include "editing/SplitPaneViews.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "editing/Bookmarks.h"
#include "editing/EditingTestSupport.h"
#include "layout/CaretAndScroll.h"
#include "layout/ViewGeometry.h"

namespace qm::test {
namespace {

std::string At(const TDocPos& position) {
  return std::to_string(position.paragraph) + ":" + std::to_string(position.offset);
}

// A picture of the view without pixels: the test checks what painting does
// to the document, not what it draws.
class TBlankCanvas final : public ICanvas {
 public:
  TBlankCanvas(std::int32_t width, std::int32_t height) : extent_{0, 0, width, height} {}
  TBoxRect Extent() const override { return extent_; }
  TBoxRect ClipRect() const override { return clip_; }
  void SetClipRect(const TBoxRect& rect) override { clip_ = rect; }
  void FillRect(const TBoxRect&, TColor) override { ++drawn; }
  void InvertRect(const TBoxRect&) override {}
  void DrawGlyphs(const TGlyphRun&) override {}
  void DrawPolyline(std::span<const TBoxPoint>, TColor, std::int32_t, TPenStyle) override {}
  void DrawBitmap(const TBoxRect&, const TBitmap&) override {}
  void CopyFrom(ICanvas&, const TBoxRect&) override { ++drawn; }
  const TPixelRows* Pixels() override { return nullptr; }
  int drawn = 0;

 private:
  TBoxRect extent_;
  TBoxRect clip_;
};

class SplitPanes : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    P(u"alpha beta");
    P(u"gamma");
    P(u"delta");
    PaginateAll();
  }
  void PutCaret(std::int32_t paragraph, std::int32_t offset) {
    TDocPos caret = MakePos(paragraph, offset);
    LayOutToPos(doc, caret, false);
    SetCaret(doc, caret, kCaretCollapseSelection);
  }
  std::string Live() const { return At(doc.Caret); }
  std::string Other() const { return At(SplitOf(doc).inactive.caret); }
};

TEST_F(SplitPanes, CommandsExchangeAndKeepThePanesStates) {
  PutCaret(1, 2);
  ToggleSplitMode(doc, kViewFlagSplitSideBySide);
  ASSERT_TRUE(SplitOf(doc).state.on);
  EXPECT_TRUE(SplitOf(doc).state.sideBySide);
  EXPECT_EQ(SplitOf(doc).state.ratio, 5000);
  EXPECT_EQ(Other(), "1:2") << "the new pane starts where the live one is";

  // Each step: what it does, then the live caret, the other pane's caret,
  // which pane is live, the ratio.
  struct Step {
    const char* name;
    std::function<void()> run;
    const char* live;
    const char* other;
    bool activeIsSecond;
    std::int32_t ratio;
  };
  const Step steps[] = {
      {"move in the live pane", [this] { PutCaret(0, 3); }, "0:3", "1:2", false, 5000},
      {"switch panes", [this] { ActivateOtherPane(doc, false); }, "1:2", "0:3", true,
       5000},
      {"move in the second", [this] { PutCaret(2, 4); }, "2:4", "0:3", true, 5000},
      {"set a ratio", [this] { SplitOf(doc).state.ratio = 3550; }, "2:4", "0:3", true,
       3550},
      {"swap", [this] { SwapSplitPanes(doc); }, "2:4", "0:3", false, 6450},
      {"swap back", [this] { SwapSplitPanes(doc); }, "2:4", "0:3", true, 3550},
      {"switch keeping the selection",
       [this] { ActivateOtherPane(doc, true); }, "2:4", "2:4", false, 3550},
  };
  for (const Step& step : steps) {
    step.run();
    EXPECT_EQ(Live(), step.live) << step.name;
    EXPECT_EQ(Other(), step.other) << step.name;
    EXPECT_EQ(SplitOf(doc).state.activeIsSecond, step.activeIsSecond) << step.name;
    EXPECT_EQ(SplitOf(doc).state.ratio, step.ratio) << step.name;
  }

  ToggleSplitMode(doc, 0);
  EXPECT_FALSE(SplitOf(doc).state.on);
  EXPECT_EQ(Live(), "2:4") << "closing keeps the live pane's view";
  ActivateOtherPane(doc, false);
  SwapSplitPanes(doc);
  EXPECT_EQ(Live(), "2:4") << "without a split there is no other pane";
  EXPECT_FALSE(SplitOf(doc).state.activeIsSecond);
}

TEST_F(SplitPanes, TheOtherPaneKeepsItsSelectionWithTheZoomAndViewMode) {
  SelectRange(doc, {MakePos(0, 6), MakePos(0, 10)}, 0);
  ViewOf(doc).Zoom = 150;
  ToggleSplitMode(doc, 0);
  PutCaret(2, 1);
  SetZoom(doc, 80);
  ActivateOtherPane(doc, false);
  ASSERT_EQ(doc.Selection.Count(), 1);
  EXPECT_EQ(At(doc.Selection.Range(0).start), "0:6");
  EXPECT_EQ(At(doc.Selection.Range(0).end), "0:10");
  EXPECT_EQ(ViewOf(doc).Zoom, 150);
  EXPECT_EQ(SplitOf(doc).inactive.zoom, 80);
  EXPECT_TRUE(IsFragmentEmpty(&SplitOf(doc).inactive.selection));
}

// The other pane's caret stays on the same text while this pane edits, and
// every undo and redo takes it along.
TEST_F(SplitPanes, EditsAndUndoMoveTheOtherPanesCaretWithItsText) {
  PutCaret(1, 3);  // "gam|ma"
  ToggleSplitMode(doc, 0);
  PutCaret(0, 0);
  struct Edit {
    const char* name;
    std::function<void()> run;
    const char* other;
  };
  const Edit edits[] = {
      {"text before it in its paragraph",
       [this] { InsertText(doc, u"ab", MakePos(1, 0), 0); }, "1:5"},
      {"a paragraph break above",
       [this] { InsertText(doc, u"x\r", MakePos(0, 2), 0); }, "2:5"},
      {"text typed at its place goes after it",
       [this] { InsertText(doc, u"Q", MakePos(2, 5), 0); }, "2:5"},
      {"text after it", [this] { InsertText(doc, u"zz", MakePos(3, 2), 0); }, "2:5"},
      {"the paragraphs above joined",
       [this] { DeleteRange(doc, nullptr, MakePos(0, 1), MakePos(2, 1), 0); },
       "0:5"},
  };
  std::vector<std::string> before;
  for (const Edit& edit : edits) {
    before.push_back(Other());
    Run([&] { edit.run(); });
    EXPECT_EQ(Other(), edit.other) << edit.name;
  }
  for (auto edit = std::rbegin(edits); edit != std::rend(edits); ++edit) {
    doc.Undo();
    EXPECT_EQ(Other(), before.back()) << "undo of " << edit->name;
    before.pop_back();
  }
  EXPECT_EQ(Other(), "1:3");
  for (const Edit& edit : edits) {
    doc.Redo();
    EXPECT_EQ(Other(), edit.other) << "redo of " << edit.name;
  }

  // Its text removed, it stands where the text was; the undo gives the text
  // back after it, and switching to it finds a place that exists.
  Run([&] { DeleteRange(doc, nullptr, MakePos(0, 2), MakePos(1, 1), 0); });
  EXPECT_EQ(Other(), "0:2");
  doc.Undo();
  EXPECT_EQ(Other(), "0:2");
  ActivateOtherPane(doc, false);
  EXPECT_EQ(Live(), "0:2");

  // Either pane undoes and redoes the same history; the one left behind
  // follows its text.
  PutCaret(1, 1);
  ActivateOtherPane(doc, false);
  Run([&] { InsertText(doc, u"new ", MakePos(1, 0), 0); });
  EXPECT_EQ(Other(), "1:5");
  const std::string typedAt = Live();
  ActivateOtherPane(doc, false);
  doc.Undo();
  EXPECT_EQ(Other(), "1:0") << "the pane that typed, after " << typedAt;
  ActivateOtherPane(doc, false);
  doc.Redo();
  EXPECT_EQ(Live(), "1:4");
}

// Paragraphs can go by other means than text edits (sorting, moving): a
// saved caret or selection beyond the document comes back inside it.
// With "Follow Hyperlinks into Next Pane" a bookmark jump lands in the
// other pane and the pane it started from keeps its place.
TEST_F(SplitPanes, AJumpGoesToTheNextPaneWhenTheViewFlagsAskForIt) {
  PutCaret(2, 0);
  ASSERT_TRUE(InsertBookmark(doc, u"there"));
  const std::int32_t savedFlags = GetConfigMan().Options().view.flags;
  for (const bool follow : {false, true}) {
    SCOPED_TRACE(follow);
    PutCaret(0, 1);
    ToggleSplitMode(doc, 0);
    PutCaret(1, 0);
    GetConfigMan().Options().view.flags =
        follow ? savedFlags | std::int32_t{kViewFlagFollowLinksIntoNextPane}
               : savedFlags & ~std::int32_t{kViewFlagFollowLinksIntoNextPane};
    ASSERT_TRUE(GoToBookmark(doc, u"there", false, nullptr));
    EXPECT_EQ(Live(), "2:0");
    EXPECT_EQ(Other(), follow ? "1:0" : "0:1");
    EXPECT_EQ(SplitOf(doc).state.activeIsSecond, follow);
    ToggleSplitMode(doc, 0);
  }
  GetConfigMan().Options().view.flags = savedFlags;
}

TEST_F(SplitPanes, ASavedPlaceBeyondTheDocumentIsBroughtBackInside) {
  PutCaret(0, 1);
  ToggleSplitMode(doc, 0);
  SplitOf(doc).inactive.caret = MakePos(7, 3);
  SplitOf(doc).inactive.selection.SetRange(1, 2, 9, 40);
  ActivateOtherPane(doc, false);
  EXPECT_EQ(Live(), "0:1") << "a caret beyond the last paragraph takes the live one";
  ASSERT_EQ(doc.Selection.Count(), 1);
  EXPECT_EQ(At(doc.Selection.Range(0).start), "1:2");
  EXPECT_EQ(At(doc.Selection.Range(0).end), At(MakePos(2, doc.Par(2).length)));
}

TEST_F(SplitPanes, PaintingTheOtherPaneLeavesTheLiveViewAsItWas) {
  PutCaret(2, 3);
  ToggleSplitMode(doc, 0);
  SelectRange(doc, {MakePos(0, 0), MakePos(0, 5)}, 0);
  SplitOf(doc).inactive.viewMode = 1;
  SplitOf(doc).inactive.zoom = 200;
  const std::uint8_t mode = doc.ViewMode;
  const std::int32_t zoom = ViewOf(doc).Zoom;
  const TViewPoint origin = ViewOf(doc).ViewOrigin;
  const std::string caret = Live();
  TBlankCanvas canvas(400, 300);
  RenderInactivePane(doc, canvas, false);
  EXPECT_GT(canvas.drawn, 0) << "the pane was painted";
  EXPECT_FALSE(SplitOf(doc).paneStale);
  EXPECT_FALSE(SplitOf(doc).renderingPane);
  EXPECT_EQ(doc.ViewMode, mode);
  EXPECT_EQ(ViewOf(doc).Zoom, zoom);
  EXPECT_EQ(ViewOf(doc).ViewOrigin, origin);
  EXPECT_EQ(Live(), caret);
  ASSERT_EQ(doc.Selection.Count(), 1);
  EXPECT_EQ(At(doc.Selection.Range(0).end), "0:5");
  EXPECT_EQ(SplitOf(doc).inactive.viewMode, 1);
  EXPECT_EQ(Other(), "2:3");
}

}  // namespace
}  // namespace qm::test
