/*
 * Tests tab stops at three levels: one stop packed into an integer, a list of packed stops, and
 * the manager that shares lists and builds the table for the current paragraph. A list goes to
 * Share, which returns an index; the index travels in the paragraph's format to SelectParTabs, and
 * WorkingTable then holds the explicit stops followed by default ones. Each manager test starts
 * with a fresh manager, because indexes and the working table depend on earlier calls.
 */
#include "core/TabStops.h"

#include <gtest/gtest.h>

#include "core/AttrAccess.h"

namespace qm {
namespace {

TEST(TabStops, PackingKeepsFieldsAndRaisesSmallPositions) {
  EXPECT_EQ(PackTabStop(720, kTabDecimal, kLeaderDots), 720u + (3u << 24) + (1u << 28));
  // A small position is raised to 15 before it is cut to its low 24 bits: -100 gives 15, while
  // 0x1000005 loses bit 24 and gives 5, not 15.
  const struct {
    std::int32_t position;
    std::int32_t stored;
  } cases[] = {{-100, 15}, {0, 15}, {15, 15}, {16, 16}, {0x1000005, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(UnpackTabStop(PackTabStop(c.position, kTabCentre, kLeaderUnderline)).position,
              c.stored)
        << c.position;
  }
  const TTabStop stop = UnpackTabStop(PackTabStop(1440, kTabRight, kLeaderHyphens));
  EXPECT_EQ(stop.alignment, kTabRight);
  EXPECT_EQ(stop.leader, kLeaderHyphens);
}

TEST(TabStops, ListKeepsUniqueValuesUpToTheLimit) {
  TTabTable list;
  TabListAddStop(list, 720, kTabLeft, 0);
  TabListAddStop(list, 720, kTabLeft, 0);
  EXPECT_EQ(list.size(), 1u);
  TabListAddStop(list, 720, kTabRight, 0);  // same position, other stop
  EXPECT_EQ(list.size(), 2u);
  // The later of the two stops at 720 is found, and removing by position drops that one, so the
  // left stop remains.
  EXPECT_EQ(TabListIndexOf(list, 720), 1);
  TabListRemove(list, 720);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(TabAlignmentOf(list[0]), kTabLeft);

  TabListAdd(list, 3);  // a raw value below 15 is stored at 15
  EXPECT_TRUE(TabListContains(list, 15));

  list.clear();
  for (int i = 1; i <= kMaxTabStops + 1; ++i) TabListAddStop(list, i * 100, kTabLeft, 0);
  EXPECT_EQ(list.size(), static_cast<std::size_t>(kMaxTabStops));
  EXPECT_FALSE(TabListContains(list, (kMaxTabStops + 1) * 100));
}

TEST(TabStops, SortAndNextTabSkipBars) {
  TTabTable list;
  TabListAddStop(list, 2000, kTabLeft, 0);
  TabListAddStop(list, 500, kTabBar, 0);
  TabListAddStop(list, 1000, kTabCentre, 0);
  TabListSort(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(TabPosition(list[0]), 500);
  // The search is strict, so 1000 leads to 2000, and from 0 it passes over the bar at 500.
  EXPECT_EQ(TabPosition(NextTabAfter(list, 0)), 1000);
  EXPECT_EQ(TabPosition(NextTabAfter(list, 1000)), 2000);
  EXPECT_EQ(NextTabAfter(list, 2000), static_cast<TPackedTab>(kNoTabPosition));
}

TEST(TabManager, SharesEqualTablesByIndex) {
  TTabManager manager;
  TTabTable ab, ba;
  TabListAddStop(ab, 720, kTabLeft, 0);
  TabListAddStop(ab, 1440, kTabLeft, 0);
  TabListAddStop(ba, 1440, kTabLeft, 0);
  TabListAddStop(ba, 720, kTabLeft, 0);
  EXPECT_EQ(manager.Share(TTabTable{}), 0);
  const int first = manager.Share(ab);
  EXPECT_EQ(first, 1);
  // Order counts: the same two stops added the other way round form another table.
  EXPECT_EQ(manager.Share(ba), 2);
  EXPECT_EQ(manager.Share(ab), first);
}

TParFormat ParWith(std::int32_t tabTable, std::int32_t rightIndent) {
  TParFormat format{};
  SetAttr(format, kParTabTable, tabTable);
  SetAttr(format, kParRightIndent, rightIndent);
  return format;
}

std::vector<std::int32_t> Positions(const TTabTable& table) {
  std::vector<std::int32_t> out;
  for (TPackedTab stop : table) out.push_back(TabPosition(stop));
  return out;
}

TEST(TabManager, WorkingTableGetsDefaultStopsToTheLimit) {
  TTabManager manager;
  manager.SelectParTabs(ParWith(0, 0), 720);
  const auto positions = Positions(manager.WorkingTable());
  ASSERT_EQ(positions.size(), 44u);  // 720 .. 31680
  EXPECT_EQ(positions.front(), 720);
  EXPECT_EQ(positions.back(), 31680);

  // The default width changes too, since a new right indent alone would not rebuild the table.
  // 31680 less 1680 leaves 30000, the last multiple of 1000 that fits.
  manager.SelectParTabs(ParWith(0, 1680), 1000);
  EXPECT_EQ(Positions(manager.WorkingTable()).back(), 30000);
}

TEST(TabManager, ExplicitStopsComeFirstAndBarsAreSkipped) {
  TTabManager manager;
  TTabTable table;
  TabListAddStop(table, 500, kTabBar, 0);
  TabListAddStop(table, 1000, kTabRight, kLeaderDots);
  const int index = manager.Share(table);
  // 31680 less 28000 leaves 3680, so the defaults run from the first multiple of 720 after 1000 up
  // to 3600; 4320 would be too far.
  manager.SelectParTabs(ParWith(index, 28000), 720);
  const auto positions = Positions(manager.WorkingTable());
  EXPECT_EQ(positions, (std::vector<std::int32_t>{1000, 1440, 2160, 2880, 3600}));
  EXPECT_EQ(TabAlignmentOf(manager.WorkingTable()[0]), kTabRight);
}

TEST(TabManager, StopBeyondTheLimitIsKeptAlone) {
  TTabManager manager;
  TTabTable table;
  TabListAddStop(table, 31000, kTabLeft, 0);
  TabListAddStop(table, 31500, kTabLeft, 0);
  // The limit is 30680 here. The first explicit stop past it stays, and neither 31500 nor default
  // stops follow.
  manager.SelectParTabs(ParWith(manager.Share(table), 1000), 720);
  EXPECT_EQ(Positions(manager.WorkingTable()), (std::vector<std::int32_t>{31000}));
}

TEST(TabManager, WorkingTableIsRebuiltOnlyWhenItsInputsChange) {
  TTabManager manager;
  manager.SelectParTabs(ParWith(0, 0), 720);
  EXPECT_EQ(manager.WorkingTable().size(), 44u);
  // A different right indent with the same table and width keeps the table.
  manager.SelectParTabs(ParWith(0, 20000), 720);
  EXPECT_EQ(manager.WorkingTable().size(), 44u);
  manager.SelectParTabs(ParWith(0, 0), 1440);
  EXPECT_EQ(manager.WorkingTable().size(), 22u);
}

}  // namespace
}  // namespace qm
