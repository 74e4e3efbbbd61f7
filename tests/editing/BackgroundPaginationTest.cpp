// Background pagination: nothing until the user pauses, then batches until
// the document is paginated or the background page limit is reached, each
// step that adds pages telling the document's watchers, and the page-count
// fields after a longer pause.
#include "editing/BackgroundPagination.h"

#include <gtest/gtest.h>

#include <functional>

#include "document/DocumentServices.h"
#include "editing/EditingTestSupport.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"

namespace qm::test {
namespace {

class BackgroundPagination : public EditingFixture, private IDocWatcher {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    doc.AddWatcher(*this);
  }
  void TearDown() override {
    doc.RemoveWatcher(*this);
    EditingFixture::TearDown();
  }
  void OnStateChanged(TDoc&) override { ++uiUpdates; }

  // Steps at the given idle time until no work is left; the step count.
  int StepUntilDone(std::int64_t idleMs) {
    int steps = 0;
    while (BackgroundPaginate(doc, idleMs) && steps < 2000) ++steps;
    return steps;
  }

  int uiUpdates = 0;
};

TEST_F(BackgroundPagination, PagesAreLaidOutOnlyWhileTheUserPauses) {
  SetPage(10, 10);
  for (int i = 0; i < 60; ++i) Lines(1 + i % 4, 10);
  PaginateAll();
  const std::int32_t all = PageCount(doc);
  ASSERT_GT(all, 10);
  ClearPages(doc);

  EXPECT_TRUE(BackgroundPaginate(doc, 299));
  EXPECT_EQ(PageCount(doc), 0) << "typing goes on: nothing is laid out";
  EXPECT_EQ(uiUpdates, 0);
  StepUntilDone(300);
  EXPECT_EQ(PageCount(doc), all);
  EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
  // The status bar's page count follows: the last pages laid out were told.
  const int told = uiUpdates;
  EXPECT_GT(told, 0);
  BackgroundPaginate(doc, 300);
  EXPECT_EQ(uiUpdates, told) << "nothing laid out, nothing told";
}

TEST_F(BackgroundPagination, StopsAtThePageLimitAndSaysSo) {
  SetPage(1, 10);
  for (int i = 0; i < kBackgroundPageLimit + 50; ++i) Lines(1, 10);
  ClearPages(doc);
  StepUntilDone(1000);
  EXPECT_GE(PageCount(doc), kBackgroundPageLimit);
  EXPECT_LT(PageCount(doc), kBackgroundPageLimit + 50);
  EXPECT_FALSE(doc.Flag(kFlagPaginationComplete));
  EXPECT_GT(uiUpdates, 0);
}

// Pages laid out after the window first showed the document reach its
// canvas, whoever lays them out: scrolled to the bottom the view shows the
// last page, and the caret at the end stands on that page.
TEST_F(BackgroundPagination, PagesLaidOutLaterCanBeScrolledTo) {
  const struct {
    const char* way;
    std::function<void()> paginate;
  } cases[] = {
      {"in the background", [this] { StepUntilDone(1000); }},
      {"by a command", [this] { CompletePagination(doc); }},
      {"up to the caret",
       [this] {
         TDocPos end = ParEndPos(doc, doc.StoryEnd(kStoryMain));
         LayOutToPos(doc, end, false);
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.way);
    StartOver();
    SetPage(10, 10);
    for (int i = 0; i < 60; ++i) Lines(1 + i % 4, 10);
    // A window smaller than a page, one page across.
    qm::testing::THeadlessDocWindow& window = qm::testing::HeadlessWindowOf(doc);
    window.width = 150;
    window.height = 60;
    // As the window first shows a document: its first pages only.
    Paginate(doc, 0, 1);
    UpdateViewLayout(doc);
    ASSERT_FALSE(doc.Flag(kFlagPaginationComplete));

    row.paginate();
    ASSERT_TRUE(doc.Flag(kFlagPaginationComplete));
    const std::int32_t last = PageCount(doc) - 1;
    ASSERT_GT(last, 10);
    ScrollToY(doc, ViewOf(doc).DocHeight);
    const TBoxRect shown = ViewRect(doc);
    const TBoxRect lastPage = PageGeometry(doc, last);
    EXPECT_TRUE(lastPage.top < shown.bottom && lastPage.bottom > shown.top)
        << "the view from " << shown.top << " to " << shown.bottom << ", the last page from "
        << lastPage.top << " to " << lastPage.bottom;

    TDocPos end = ParEndPos(doc, doc.StoryEnd(kStoryMain));
    LayOutToPos(doc, end, false);
    SetCaret(doc, end, 0);
    EXPECT_EQ(doc.Caret.pageHint, last);
    const TBoxRect page = PageGeometry(doc, last);
    const TViewPoint caret = ViewOf(doc).CaretPoint;
    EXPECT_TRUE(caret.y >= page.top && caret.y < page.bottom)
        << "the caret stands at " << caret.y << ", its page from " << page.top << " to "
        << page.bottom;
  }
}

TEST_F(BackgroundPagination, PageCountFieldsWaitForALongerPause) {
  SetPage(3, 20);
  TField* count = Object(kFieldField, kFieldTypeNumPages);
  count->text = u"NUMPAGES";
  for (int i = 0; i < 8; ++i) P(u"line");
  TField* footer = Header(*doc.Sections.front(), kDefaultFooter, u"of [0y]0");
  doc.UpdateSectionBounds();
  doc.SetFlag(kFlagFieldListDirty, true);
  BackgroundPaginate(doc, 300);
  ASSERT_EQ(PageCount(doc), 3);
  doc.SetFlag(kFlagPageFieldsPending, true);
  EXPECT_TRUE(BackgroundPaginate(doc, 4999));
  EXPECT_TRUE(doc.Flag(kFlagPageFieldsPending));
  EXPECT_FALSE(BackgroundPaginate(doc, 5000));
  EXPECT_FALSE(doc.Flag(kFlagPageFieldsPending));
  EXPECT_EQ(PlainText(doc, footer->start.paragraph), "of 3");
}

}  // namespace
}  // namespace qm::test
