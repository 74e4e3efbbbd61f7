// Tests of the view geometry and view state: rows of pages and their slots,
// hidden space between pages, the canvas while pagination is incomplete,
// scroll pages, fit zooms, conversions, scrolling and zooming, print preview,
// temporary view modes and paragraph indices.
#include "layout/ViewGeometry.h"

#include <gtest/gtest.h>

#include "document/DocumentServices.h"
#include "document/StateFlags.h"
#include "layout/LayoutUnits.h"
#include "layout/PaintTestSupport.h"
#include "layout/ViewModes.h"

namespace qm::painttest {
namespace {

// Pages of 4 × 3 inches are 384 × 288 pixels at 100 %.
class ViewGeometry : public PaintFixture {};

TEST_F(ViewGeometry, ATitlePageStandsAloneOnTheRightUnderTwoPages) {
  Par(u"only page");
  ViewOptions().centeredPrintLayout = false;
  ViewOptions().titlePageAlone = true;
  ViewOf(doc).ZoomFit = 4;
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
  // Centred, the row of two slots leaves as much room on its right as on its left.
  ViewOptions().centeredPrintLayout = true;
  UpdateViewLayout(doc);
  const std::int32_t left = Pages(doc).front()->ViewRect.left;
  EXPECT_GT(left, gap);
  EXPECT_NEAR(view.DocWidth - (left + 2 * 384 + gap), left, 1);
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
    ViewOf(doc).ZoomFit = c.fit;
    UpdateViewLayout(doc);
    EXPECT_EQ(ViewOf(doc).VerticalScrollPage, c.page) << int{c.fit};
    EXPECT_EQ(ViewOf(doc).HorizontalScrollPage, 540);
  }
}

TEST_F(ViewGeometry, FitZoomsFollowTheWindowAndTheViewMode) {
  Par(u"x");
  Show();
  // Pages of 384 × 288 pixels with 288 pixels of text width; gaps of 10.
  struct Case {
    std::uint8_t viewMode, fit;
    std::int32_t width, height, zoom;
    bool toPageTop;
  };
  const Case cases[] = {
      {0, 1, 600, 400, 580 * 100 / 384, false},
      {0, 2, 600, 400, 194, false},  // (600 - 40) × 100 / 288 rounded
      {0, 3, 600, 1000, 580 * 100 / 384, true},
      {0, 3, 2000, 400, 380 * 100 / 288, true},  // wider than tall: the height decides
      {0, 4, 600, 400, 567 * 100 / 768, true},
      {0, 4, 60, 400, 10, true},  // a narrow window falls to the minimum
      {0, 0, 600, 400, 100, false},
      {1, 2, 600, 400, 189, false},  // (600 - 57) × 100 / 288 rounded
      {1, 1, 600, 400, 100, false},
      {2, 2, 600, 400, 100, false},
  };
  for (const Case& c : cases) {
    doc.ViewMode = c.viewMode;
    ViewOf(doc).ZoomFit = c.fit;
    doc.SetFlag(kFlagScrollToPageTop, false);
    Window().width = c.width;
    Window().height = c.height;
    EXPECT_EQ(ComputeFitZoom(doc), c.zoom)
        << int{c.viewMode} << '/' << int{c.fit} << ' ' << c.width;
    EXPECT_EQ(doc.Flag(kFlagScrollToPageTop), c.toPageTop) << int{c.fit};
  }
  doc.ViewMode = 0;
  Window().width = 600;
  Window().height = 400;
  SetZoomFitMode(doc, 1);
  EXPECT_EQ(ViewOf(doc).Zoom, 580 * 100 / 384);
  EXPECT_EQ(Pages(doc).front()->ViewRect.Width(), 384 * ViewOf(doc).Zoom / 100 + 1);
}

TEST_F(ViewGeometry, ConversionsRoundHalfUpAndTruncateNegatives) {
  TDoc plain;
  struct Case {
    std::int32_t zoom;
    const char* what;
    std::int32_t value, expected;
  };
  const Case cases[] = {
      {100, "y", 720, 48},
      {100, "y", 10, 1},
      {100, "y", -10, 0},
      {150, "y", 720, 72},
      {100, "x", 1440, 96},
      {100, "font", 2, -3},
      {100, "font", 24, -16},
      {200, "font", 24, -32},
      {150, "zoom", 3, 5},
      {100, "zoom", 3, 3},
      {100, "back", 48, 720},
      {200, "back", 96, 720},
      // Far down a long document twips times the resolution leave 32 bits.
      {100, "zoomed", 30000000, 2000000},
      {500, "y", 30000000, 10000000},
  };
  for (const Case& c : cases) {
    ViewOf(plain).Zoom = c.zoom;
    const std::string what = c.what;
    const std::int32_t got = what == "y"      ? TwipsToPixelsY(plain, c.value)
                             : what == "x"    ? TwipsToPixelsX(plain, c.value)
                             : what == "font" ? FontSizeToLogHeight(plain, c.value)
                             : what == "zoom" ? ApplyZoom(plain, c.value)
                             : what == "back" ? PixelsToTwipsY(plain, c.value)
                                              : ZoomedTwipsToPixelsY(plain, c.value, 100);
    EXPECT_EQ(got, c.expected) << c.what << ' ' << c.value << " at " << c.zoom;
  }
  ViewOf(plain).Zoom = 100;
  EXPECT_EQ(TwipsRectToPixels(plain, {15, 720, 1440, -10}), (TBoxRect{1, 48, 96, 0}));
}

TEST_F(ViewGeometry, SmallStraightScrollsShiftTheWindowLargeOrDiagonalOnesRepaint) {
  for (int i = 0; i < 8; ++i) Par(u"page|");
  Window().width = 300;  // 104 pixels of horizontal room
  Show();
  // 400 × 17 / 20 = 340 vertically, 300 × 17 / 20 = 255 horizontally.
  struct Case {
    std::int32_t dx, dy;
    bool shifts;
  };
  const Case cases[] = {{0, 340, true}, {0, 341, false}, {0, -340, true},
                        {50, 0, true},  {1, 1, false},   {0, 1, true}};
  for (const Case& c : cases) {
    ScrollTo(doc, {0, 1000});
    Window().calls.clear();
    Window().scrolled.clear();
    ScrollTo(doc, {c.dx, 1000 + c.dy});
    EXPECT_EQ(ViewOf(doc).ViewOrigin, (TViewPoint{c.dx, 1000 + c.dy}));
    if (c.shifts) {
      ASSERT_EQ(Window().scrolled.size(), 1u) << c.dx << ',' << c.dy;
      EXPECT_EQ(Window().scrolled.front(), std::make_pair(-c.dx, -c.dy));
      EXPECT_EQ(Window().Count("Invalidate"), 0);
      EXPECT_EQ(Window().Count("UpdateNow"), 1);
    } else {
      EXPECT_TRUE(Window().scrolled.empty()) << c.dx << ',' << c.dy;
      EXPECT_EQ(Window().Count("Invalidate"), 1);
    }
    EXPECT_EQ(Window().Count("UpdateScrollPages"), 1);
  }
  // The same origin again only puts the scroll bars back.
  Window().calls.clear();
  ScrollTo(doc, ViewOf(doc).ViewOrigin);
  EXPECT_EQ(Window().calls, std::vector<std::string>{"UpdateScrollPages"});
  // While painting is held back only the origin moves.
  doc.PushFlag(kFlagPaintingSuspended);
  ScrollTo(doc, {0, 10});
  doc.PopFlag();
  EXPECT_EQ(ViewOf(doc).ViewOrigin, (TViewPoint{0, 10}));
  EXPECT_EQ(Window().Count("Invalidate") + Window().Count("ScrollContents"), 0);
}

TEST_F(ViewGeometry, TheSideBySidePartnerFollowsTheLeadingDocument) {
  for (int i = 0; i < 8; ++i) Par(u"page|");
  Show();
  TDoc partner(true);
  for (int i = 0; i < 8; ++i) partner.AppendPar().AppendTag(kTagSpecialChar, kSpecialPageBreak);
  Paginate(partner, 0, 0x7FFFFFFF);
  UpdateViewLayout(partner);
  ViewOf(doc).SyncScrollOffset = 30;
  TViewServices services;
  services.syncScrollPartner = [&](const TDoc& of) { return &of == &doc ? &partner : nullptr; };
  services.documentToFront = [&]() -> TDoc* { return &partner; };
  SetViewServices(services);
  ScrollTo(doc, {0, 200});
  EXPECT_EQ(ViewOf(partner).ViewOrigin.y, 0);         // the partner leads: no request, no follow
  doc.SetFlag(kFlagSyncScrollRequest, true);  // a wheel scroll in this window
  ScrollTo(doc, {0, 300});
  EXPECT_EQ(ViewOf(partner).ViewOrigin.y, 330);
  EXPECT_FALSE(doc.Flag(kFlagSyncScrollRequest));
  services.documentToFront = [&]() -> TDoc* { return &doc; };
  SetViewServices(services);
  ScrollTo(doc, {0, 100});
  EXPECT_EQ(ViewOf(partner).ViewOrigin.y, 130);
  SetViewServices({});
}

TEST_F(ViewGeometry, MaxPageMetricsCountOnlySectionsThatStartAPage) {
  Par(u"first");
  auto section = std::make_unique<TSection>(&doc);
  section->SetDefaults();
  section->pageSetup = doc.Sections.back()->pageSetup;
  section->format.breakType = kBreakContinuous;
  TSection& first = *section;
  doc.Sections.insert(doc.Sections.begin(), std::move(section));
  doc.Pars.front()->AppendTag(kTagSectionBreak, first.Ref());
  Par(u"second");
  // The second section is wider, yet it shares the first one's page.
  TPageParams& wide = doc.Sections.back()->pageSetup;
  wide.pageWidth = 6 * 1440;
  doc.SetFlag(kFlagSectionBoundsDirty, true);
  auto metrics = GetMaxPageMetrics(doc);
  EXPECT_EQ(metrics[0], 4 * 1440);
  EXPECT_EQ(metrics[1], 3 * 1440);
  EXPECT_EQ(metrics[3], 384);

  first.format.breakType = kBreakNextPage;
  doc.SetFlag(kFlagSectionBoundsDirty, true);
  metrics = GetMaxPageMetrics(doc);
  EXPECT_EQ(metrics[0], 6 * 1440);
  EXPECT_EQ(metrics[1], 5 * 1440);
  EXPECT_EQ(metrics[3], 576);
  EXPECT_FALSE(doc.Flag(kFlagSectionBoundsDirty));
}

TEST_F(ViewGeometry, TextWidthFitHoldsTheTextOfTheCaretPage) {
  ViewOptions().centeredPrintLayout = false;
  Par(u"x");
  Show();
  ViewOf(doc).ZoomFit = 2;
  // The page's left margin (48 pixels) on the page 10 pixels in, less 20.
  for (std::int32_t asked : {0, 500}) {
    TViewPoint point{asked, 0};
    ClampViewOrigin(doc, point);
    EXPECT_EQ(point.x, 38) << asked;
  }
  ViewOf(doc).ZoomFit = 0;
  TViewPoint point{500, -5};
  ClampViewOrigin(doc, point);
  EXPECT_EQ(point, (TViewPoint{0, 0}));
}

TEST_F(ViewGeometry, ZoomingKeepsTheTargetPointUnderTheMouse) {
  ViewOptions().centeredPrintLayout = false;
  Par(u"x");
  Show();
  const TBoxRect page = PageGeometry(doc, 0);
  // The point 200, 100 pixels into the page sits 300, 50 into the window.
  TZoomTarget target{300, 50, 0, 200, 100};
  SetZoomKeepingView(doc, 200, &target);
  EXPECT_EQ(ViewOf(doc).Zoom, 200);
  EXPECT_EQ(target.x, 400);
  EXPECT_EQ(target.y, 200);
  const TBoxRect zoomed = PageGeometry(doc, 0);
  EXPECT_EQ(zoomed.left, page.left);
  EXPECT_EQ(ViewOf(doc).ViewOrigin, (TViewPoint{zoomed.left + 400 - 300, zoomed.top + 200 - 50}));
  // Each section's page setup carries its pixel values at the new zoom.
  const TPageParams& setup = doc.Sections.back()->pageSetup;
  EXPECT_EQ(setup.viewMetrics[0], 384);
  EXPECT_EQ(setup.viewMetrics[6], 768);
  EXPECT_EQ(setup.viewMetrics[8], 96);
  EXPECT_EQ(setup.textWidth, 3 * 1440);
  // A window that is not ready only stores the zoom.
  doc.PushFlag(kFlagWindowNotReady);
  Window().calls.clear();
  SetZoom(doc, 50);
  doc.PopFlag();
  EXPECT_EQ(ViewOf(doc).Zoom, 50);
  EXPECT_EQ(Window().Count("Invalidate"), 0);
}

TEST_F(ViewGeometry, PrintPreviewReturnsToTheViewItCameFrom) {
  for (int i = 0; i < 40; ++i) Par(u"page|");
  Show();
  TDocumentServices documents;
  documents.activeDocument = [&]() -> TDoc* { return &doc; };
  SetDocumentServices(documents);
  SetLayoutMode(doc, 1);
  SetZoom(doc, 150);
  ScrollTo(doc, {0, 40});
  ASSERT_EQ(ViewOf(doc).ViewOrigin, (TViewPoint{0, 40}));
  const int depth = doc.FlagStackDepth();
  ViewOptions().printPreviewZoom = 80;
  ViewOptions().printPreviewZoomFit = 0;
  const TViewServices savedServices = ViewServices();
  TViewServices services = savedServices;
  std::int32_t fieldUpdates = 0;
  services.updateFieldsForPrint = [&](TDoc&) { ++fieldUpdates; };
  SetViewServices(services);

  SetPrintPreview(doc, true);
  EXPECT_EQ(fieldUpdates, 1);
  EXPECT_EQ(doc.ViewMode, 0);
  EXPECT_EQ(ViewOf(doc).Zoom, 80);
  SetZoom(doc, 90);  // becomes the preview zoom of the settings
  EXPECT_EQ(ViewOptions().printPreviewZoom, 90);
  SetPrintPreview(doc, false);
  EXPECT_EQ(doc.ViewMode, 1);
  EXPECT_EQ(ViewOf(doc).Zoom, 150);
  EXPECT_EQ(ViewOf(doc).ZoomFit, 0);
  EXPECT_EQ(ViewOf(doc).ViewOrigin, (TViewPoint{0, 40}));
  EXPECT_EQ(doc.FlagStackDepth(), depth);
  EXPECT_FALSE(PrintPreviewSwitching());
  EXPECT_EQ(fieldUpdates, 1);
  SetViewServices(savedServices);
  SetDocumentServices({});
}

TEST_F(ViewGeometry, ATemporaryViewModeComesBackWithItsOriginAndBalancedFlags) {
  for (int i = 0; i < 4; ++i) Par(u"page|");
  Show();
  ScrollTo(doc, {0, 120});
  const int depth = doc.FlagStackDepth();
  EndTempViewMode(doc, true);  // without a begin: nothing
  EXPECT_EQ(doc.FlagStackDepth(), depth);

  BeginTempViewMode(doc, 1);
  EXPECT_EQ(doc.FlagStackDepth(), depth + 6);
  EXPECT_EQ(doc.ViewMode, 1);
  EXPECT_TRUE(doc.Flag(kFlagPaintingSuspended));
  EXPECT_FALSE(doc.Flag(kFlagViewRefreshOn));
  EXPECT_EQ(PageCount(doc), 0);
  CompletePagination(doc);  // the job lays the document out its own way
  ViewOf(doc).ViewOrigin = {0, 0};
  EndTempViewMode(doc, true);
  EXPECT_EQ(doc.FlagStackDepth(), depth);
  EXPECT_EQ(doc.ViewMode, 0);
  EXPECT_EQ(ViewOf(doc).ViewOrigin, (TViewPoint{0, 120}));
  EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
  EXPECT_FALSE(doc.Flag(kFlagTempViewModeActive));
}

TEST_F(ViewGeometry, TheViewModeOfTheLastDocumentBecomesTheDefaultWhenAsked) {
  Par(u"x");
  Show();
  ViewOptions().viewModeFollowsLastDocument = {true, false};
  SetLayoutMode(doc, 2);
  EXPECT_EQ(ViewOptions().defaultViewMode[0], 2);
  doc.Format = kFormatTXT;
  SetLayoutMode(doc, 1);
  EXPECT_EQ(ViewOptions().defaultViewMode[1], 2);  // plain text keeps its own
  EXPECT_EQ(doc.ViewMode, 1);
}

// The input stamp is the millisecond tick in 64 bits, taken only while the
// Spotlight keeps the line centred; print preview hides the Spotlight.
TEST_F(ViewGeometry, SpotlightInputIsStampedOnlyWhileCentring) {
  TDocView& view = ViewOf(doc);
  view.SpotlightOn = true;
  EXPECT_FALSE(StampSpotlightInput(doc));
  EXPECT_EQ(view.SpotlightInputTime, 0);
  ViewOptions().spotlight.centre = true;
  const std::int64_t before = TickCountMs();
  EXPECT_TRUE(StampSpotlightInput(doc));
  EXPECT_GE(view.SpotlightInputTime, before);
  EXPECT_TRUE(RequestSpotlightRecentre(doc));
  EXPECT_TRUE(doc.Flag(kFlagSpotlightRecentre));
  view.PrintPreview = true;
  EXPECT_FALSE(IsSpotlightCentering(doc));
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

// The view, not the document, holds the window: a document made for editing
// gets one from the factory when its view is made, a document only read none.
TEST(DocView, AViewOfADocumentMadeForEditingHoldsItsWindow) {
  qm::testing::THeadlessWindows windows;
  TDoc edited(true);
  TDoc read(false);
  EXPECT_TRUE(edited.Flag(kFlagWindowNotReady)) << "no view yet";
  IDocWindow* window = WindowOf(edited);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ViewOf(edited).Window(), window);
  EXPECT_FALSE(edited.Flag(kFlagWindowNotReady));
  EXPECT_EQ(WindowOf(read), nullptr);
  EXPECT_TRUE(read.Flag(kFlagWindowNotReady));
}

}  // namespace
}  // namespace qm::painttest
