// Editing time counts pauses as one second and never goes negative; the
// per-file day number keeps rising across a year end.
#include <gtest/gtest.h>

#include "core/settings/ConfigMan.h"
#include "document/EditingStats.h"

namespace qm {
namespace {

TEST(EditingStatsTest, PausesAndTheFirstKeyCountOneSecond) {
  TEditingStats stats;
  // A clock past 2^31 milliseconds (about 25 days of running).
  const std::int64_t start = (std::int64_t{1} << 31) + 500;
  AddEditingTime(stats, start);          // first key: one second
  AddEditingTime(stats, start + 400);    // typing: its own time
  AddEditingTime(stats, start + 45400);  // 45 seconds later: one second
  EXPECT_EQ(stats.editingTimeMs, 2400.0);
  EXPECT_GT(EditingClockMs(), 0);
}

TEST(EditingStatsTest, DayNumberKeepsRisingAcrossAYearEnd) {
  TEditingStats stats;
  stats.editingTimeMs = 2500;  // halves go to even
  RecordEditingStats(u"/tmp/a.rtf", stats, DayNumberOfDate(2026, 12, 31));
  const std::int32_t lastDay = FindEditingStats(u"/tmp/a.rtf")->dayNumber;
  EXPECT_EQ(FindEditingStats(u"/tmp/a.rtf")->editingSeconds, 2);
  RecordEditingStats(u"/tmp/a.rtf", stats, DayNumberOfDate(2027, 1, 1));
  EXPECT_EQ(FindEditingStats(u"/tmp/a.rtf")->dayNumber, lastDay + 1);
  EXPECT_EQ(FindEditingStats(u"/tmp/b.rtf"), std::nullopt);
}

TEST(EditingStatsTest, RecordsLiveInTheSettingsListAndCanBeForgotten) {
  ForgetAllEditingStats();
  TEditingStats stats;
  stats.editingTimeMs = 61000;
  stats.keystrokeCount = 300;
  for (const char16_t* name : {u"/tmp/c.rtf", u"/tmp/a.rtf", u"/tmp/b.rtf"})
    RecordEditingStats(name, stats, 46000);
  const TDocDataList& list = GetConfigMan().WritingData();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].path, u"/tmp/a.rtf");  // sorted, so the stored value front-codes well
  EXPECT_EQ(list[1].data, (std::vector<std::uint8_t>{61, 0, 0, 0, 44, 1, 0, 0, 0xB0, 0xB3, 0, 0}));
  ForgetEditingStats(u"/tmp/b.rtf");
  EXPECT_EQ(FindEditingStats(u"/tmp/b.rtf"), std::nullopt);
  EXPECT_EQ(FindEditingStats(u"/tmp/c.rtf")->keystrokes, 300);
  ForgetAllEditingStats();
  EXPECT_FALSE(AnyEditingStatsRecorded());
}

}  // namespace
}  // namespace qm
