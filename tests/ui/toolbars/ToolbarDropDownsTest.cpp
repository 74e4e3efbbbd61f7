// The column rule of the owner-drawn drop-downs: rows per column from the
// room above or below the opening control, columns, and where each column
// starts.
#include "ui/toolbars/ToolbarDropDowns.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

TEST(ToolbarDropDownsTest, ColumnRuleFitsTheLargerSpaceWithinOneToTwelveRows) {
  struct TCase {
    const char* name;
    int items, itemHeight, above, below;
    TDropDownColumns expected;
    std::vector<int> starts;
  };
  constexpr int kMargin = 8;
  const TCase cases[] = {
      {"a tall screen caps a column at twelve", 30, 20, 100, 500, {12, 3, 10}, {0, 10, 20}},
      {"few items make one column", 5, 20, 0, 300, {12, 1, 5}, {0}},
      {"thirteen items are split evenly", 13, 20, 0, 250, {12, 2, 7}, {0, 7}},
      {"the space above counts when larger", 20, 20, 200, 50, {9, 3, 7}, {0, 7, 14}},
      {"no room for one item still gives one row", 4, 20, 10, 5, {1, 4, 1}, {0, 1, 2, 3}},
      {"exactly one row of room", 3, 20, 0, 28, {1, 3, 1}, {0, 1, 2}},
      {"no items", 0, 20, 0, 300, {12, 0, 0}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TDropDownColumns layout =
        DropDownColumnLayout(c.items, c.itemHeight, c.above, c.below, kMargin);
    EXPECT_EQ(layout, c.expected) << layout.rows << " rows, " << layout.columns << " columns, "
                                  << layout.perColumn << " per column";
    EXPECT_EQ(DropDownColumnStarts(c.items, layout), c.starts);
  }
}

// The control's place on the work area gives the two spaces.
TEST(ToolbarDropDownsTest, ColumnRuleMeasuresFromTheControlToTheWorkArea) {
  const QRect workArea(0, 30, 800, 570);  // rows 30..599
  // A button near the top: 599 - 69 - 8 = 522 below, so twelve rows.
  EXPECT_EQ(DropDownColumnLayout(25, 40, QRect(10, 40, 30, 30), workArea).rows, 12);
  // A button near the bottom: 500 - 30 - 8 = 462 above.
  EXPECT_EQ(DropDownColumnLayout(25, 40, QRect(10, 500, 30, 30), workArea).rows, 11);
  // Half way: the larger side wins.
  EXPECT_EQ(DropDownColumnLayout(25, 40, QRect(10, 300, 30, 30), workArea).rows, 6);
}

}  // namespace
}  // namespace qm
