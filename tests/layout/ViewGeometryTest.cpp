// Tests of the view geometry: rows of pages and their slots, hidden space
// between pages, the canvas while pagination is incomplete, scroll pages,
// fit zooms and paragraph indices.
#include "layout/ViewGeometry.h"

#include <gtest/gtest.h>

#include "layout/PaintTestSupport.h"

namespace qm::painttest {
namespace {

// Pages of 4 × 3 inches are 384 × 288 pixels at 100 %.
class ViewGeometry : public PaintFixture {};

TEST_F(ViewGeometry, ATitlePageStandsAloneOnTheRightUnderTwoPages) {
  Par(u"only page");
  ViewOptions().titlePageAlone = true;
  doc.ZoomFit = 4;
  Window().width = 1000;
  Show();
  const TDocView& view = ViewOf(doc);
  const std::int32_t gap = ViewOptions().pageGap;
  ASSERT_EQ(view.PagesAcross, 2);
  EXPECT_EQ(Pages(doc).front()->ViewRect.left, gap + 384 + gap);
  EXPECT_EQ(FirstVisiblePage(doc), 0);
  // Without the option the page takes the left slot.
  ViewOptions().titlePageAlone = false;
  UpdateViewLayout(doc);
  EXPECT_EQ(Pages(doc).front()->ViewRect.left, gap);
}

TEST_F(ViewGeometry, HiddenSpaceBetweenPagesKeepsRowsTwoPixelsApart) {
  ViewOptions().hideSpaceBetweenPages = true;
  Par(u"first|");
  Par(u"second");
  Show();
  const TDocView& view = ViewOf(doc);
  ASSERT_EQ(view.RowTops.size(), 2u);
  const TBoxRect first = Pages(doc)[0]->ViewRect;
  EXPECT_EQ(view.RowTops[0], 5);
  EXPECT_EQ(view.RowTops[1], first.bottom + 2);
  // A page shows its text and 100 twips around it, not its margins.
  EXPECT_LT(first.Height(), 288);
}

TEST_F(ViewGeometry, AnIncompleteCanvasNeverShrinksAndCoversTheWindow) {
  for (int i = 0; i < 6; ++i) Par(u"page|");
  Show();
  const std::int32_t complete = ViewOf(doc).DocHeight;
  EXPECT_GE(complete, 6 * 288);
  // Laid out again from scratch, one page at a time.
  ClearPages(doc);
  doc.SetFlag(kFlagPaginationComplete, false);
  Paginate(doc, 0, 0);
  UpdateViewLayout(doc);
  EXPECT_EQ(PageCount(doc), 1);
  EXPECT_EQ(ViewOf(doc).DocHeight, complete);
  EXPECT_FALSE(ViewOf(doc).EstimatedPageRects.empty());
  // An estimated slot beyond the last answers the last estimate.
  EXPECT_EQ(PageGeometry(doc, 1000), ViewOf(doc).EstimatedPageRects.back());

  Window().height = 5000;
  UpdateViewLayout(doc);
  EXPECT_GE(ViewOf(doc).DocHeight, 5000);
  EXPECT_GE(ViewOf(doc).DocWidth, Window().width);
}

TEST_F(ViewGeometry, ScrollPagesFollowTheFitMode) {
  Par(u"x");
  Show();
  const std::int32_t gap = ViewOptions().pageGap;
  struct Case {
    std::uint8_t fit;
    std::int32_t page;
  };
  for (const Case& c : {Case{0, 360}, Case{1, 360}, Case{3, 288 + gap}, Case{4, 288 + gap}}) {
    doc.ZoomFit = c.fit;
    UpdateViewLayout(doc);
    EXPECT_EQ(ViewOf(doc).VerticalScrollPage, c.page) << int{c.fit};
    EXPECT_EQ(ViewOf(doc).HorizontalScrollPage, 540);
  }
}

TEST_F(ViewGeometry, FitZoomsKeepTheFitMargin) {
  Par(u"x");
  Show();
  // 600 × 400 less the margin of two gaps: 580 × 380.
  struct Case {
    std::uint8_t fit;
    std::int32_t zoom;
  };
  for (const Case& c : {Case{1, 580 * 100 / 384}, Case{2, 580 * 100 / 288},
                        Case{3, 380 * 100 / 288}, Case{4, 570 * 100 / 768}}) {
    doc.ZoomFit = c.fit;
    EXPECT_EQ(ComputeFitZoom(doc), c.zoom) << int{c.fit};
  }
  SetZoomFitMode(doc, 1);
  EXPECT_EQ(doc.Zoom, 580 * 100 / 384);
  EXPECT_EQ(Pages(doc).front()->ViewRect.Width(), 384 * doc.Zoom / 100 + 1);
}

TEST_F(ViewGeometry, RefreshingIndicesLeavesTheMainText) {
  Par(u"a");
  Par(u"b");
  doc.Pars.push_back(doc.NewPar());
  ++doc.StoryLen[kStoryHeadersFooters];
  for (auto& par : doc.Pars) par->cachedIndex = 99;
  RefreshParIndices(doc, 0);
  EXPECT_EQ(doc.Par(0).cachedIndex, 99);
  EXPECT_EQ(doc.Par(1).cachedIndex, 99);
  EXPECT_EQ(doc.Par(2).cachedIndex, 2);
}

}  // namespace
}  // namespace qm::painttest
