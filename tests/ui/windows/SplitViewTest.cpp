// The split panes' geometry and the splitter's ratio.
#include "ui/windows/SplitView.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Checks the arithmetic of a split window without opening one: SplitPanes turns a client box and a
// split state into the two panes and the bar, and SplitterRatio and SplitterOffset convert between
// a drag distance and the ratio. The ratio counts in hundredths of a percent and belongs to the
// first pane, whichever pane is active.
TEST(SplitViewTest, PanesAndBarFollowTheRatioAndTheActiveSide) {
  struct TCase {
    const char* name;
    TBoxRect client;
    TSplitState split;
    TSplitGeometry expected;
  };
  // The bar's 4 pixels come off before the ratio applies: 404 high leaves 400, and 2500 gives the
  // first pane 100 of them.
  const TCase cases[] = {
      {"no split", {0, 0, 804, 600}, {false, true, 5000, false}, {{0, 0, 804, 600}, {}, {}}},
      {"side by side, first active",
       {0, 0, 804, 600},
       {true, true, 5000, false},
       {{0, 0, 400, 600}, {404, 0, 804, 600}, {400, 0, 404, 600}}},
      {"side by side, second active mirrors it",
       {0, 0, 804, 600},
       {true, true, 5000, true},
       {{404, 0, 804, 600}, {0, 0, 400, 600}, {400, 0, 404, 600}}},
      {"one above the other, a quarter",
       {0, 0, 800, 404},
       {true, false, 2500, false},
       {{0, 0, 800, 100}, {0, 104, 800, 404}, {0, 100, 800, 104}}},
      {"the second pane active takes the rest",
       {0, 0, 800, 404},
       {true, false, 2500, true},
       {{0, 104, 800, 404}, {0, 0, 800, 100}, {0, 100, 800, 104}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TSplitGeometry g = SplitPanes(c.client, c.split);
    EXPECT_EQ(g.active, c.expected.active);
    EXPECT_EQ(g.inactive, c.expected.inactive);
    EXPECT_EQ(g.splitter, c.expected.splitter);
  }
}

TEST(SplitViewTest, TheDraggedBarStepsByHalfPercentsBetweenTheLimits) {
  const TSplitGeometry g = SplitPanes({0, 0, 804, 600}, {true, true, 5000, false});
  struct TCase {
    std::int32_t offset;
    std::int32_t ratio;
  };
  // From 400 of 800 pixels, 2 more make 50.25%, which rounds up to 5050, while 1 more makes
  // 50.125% and stays at 5000. Moving by -116 leaves 284 pixels, 35.5%. Far drags stop at 2000 and
  // 8000.
  const TCase cases[] = {
      {0, 5000}, {1, 5000}, {2, 5050}, {-116, 3550}, {-1000, 2000}, {1000, 8000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(SplitterRatio(g, true, c.offset, 5000), c.ratio);
  }
  // A window narrower than the bar leaves both panes without extent: the
  // document keeps its ratio rather than jumping to the smallest share.
  const TSplitGeometry narrow = SplitPanes({0, 0, 3, 600}, {true, true, 6500, false});
  EXPECT_EQ(SplitterRatio(narrow, true, 0, 6500), 6500);
  EXPECT_EQ(SplitterRatio(narrow, true, 40, 6500), 6500);
  EXPECT_EQ(SplitterOffset(g, true, 3550), -116);
  EXPECT_EQ(SplitRatioText(3550), "35.5%");
  EXPECT_EQ(SplitRatioText(2000), "20%");
}

}  // namespace
}  // namespace qm
