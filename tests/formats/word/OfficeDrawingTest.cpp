// The drawing records the Word writer builds and the reader walks: sizes and
// FOPT instance counts of built trees, the walk stopping at records that run
// past their block, and the packed dates of the document properties.
#include <gtest/gtest.h>

#include "core/Files.h"
#include "formats/word/WordStructures.h"
#include "formats/word/OfficeDrawing.h"

namespace qm::doc {
namespace {

TEST(OfficeDrawingTest, BuiltTreesHaveTheirSizesAndPropertyCounts) {
  TEscherRecord container(kEscherContainerVersion, kEscherSpContainer);
  TEscherRecord& fsp = container.AddChild(0x0A2, kEscherFsp);
  fsp.Body().assign(8, 0);
  TEscherRecord& fopt = container.AddChild(0x003, kEscherFopt);
  fopt.AddProperty(kEscherPropBlip | 0x4000, 1);
  fopt.AddProperty(kEscherPropProtection, 0x00800080);
  fopt.AddProperty(kEscherPropTextId, 0x00010000);
  TEscherRecord empty(kEscherContainerVersion, kEscherSpgrContainer);

  struct TCase {
    const TEscherRecord* record;
    std::uint64_t total;
  } cases[] = {{&empty, 8}, {&fsp, 16}, {&fopt, 8 + 3 * 6}, {&container, 8 + 16 + 26}};
  for (const TCase& c : cases) EXPECT_EQ(c.record->TotalSize(), c.total) << c.record->type;

  std::vector<std::uint8_t> bytes;
  container.WriteTo(bytes);
  ASSERT_EQ(bytes.size(), 50u);
  TEscherView outer;
  ASSERT_TRUE(TEscherWalker(bytes).Next(outer));
  EXPECT_TRUE(outer.IsContainer());
  EXPECT_EQ(outer.body.size(), 42u);
  TEscherWalker inner(outer.body);
  TEscherView child, property;
  ASSERT_TRUE(inner.Next(child));
  EXPECT_EQ(child.Instance(), 0x0Au);
  ASSERT_TRUE(inner.Next(property));
  EXPECT_EQ(property.Version(), 3u);
  EXPECT_EQ(property.Instance(), 3u);
  const std::vector<TFoptEntry> entries = ParseFopt(property);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, kEscherPropBlip);
  EXPECT_TRUE(entries[0].blipId);
  EXPECT_EQ(entries[2].value, 0x00010000u);
  EXPECT_FALSE(inner.Next(child));
}

TEST(OfficeDrawingTest, WalkStopsAtRecordsRunningPastTheirBlock) {
  TEscherRecord fopt(0x003, kEscherFopt);
  fopt.AddProperty(kEscherPropTextId, 7);
  std::vector<std::uint8_t> bytes;
  fopt.WriteTo(bytes);
  // A complex entry claiming more data than the body holds is cut, and a
  // body longer than the block is no record.
  std::vector<std::uint8_t> complexEntry = bytes;
  complexEntry[9] |= 0x80;
  TEscherView view;
  ASSERT_TRUE(TEscherWalker(complexEntry).Next(view));
  const std::vector<TFoptEntry> entries = ParseFopt(view);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].complex);
  EXPECT_TRUE(entries[0].data.empty());
  bytes.pop_back();
  EXPECT_FALSE(TEscherWalker(bytes).Next(view));
  EXPECT_FALSE(TEscherWalker(std::span(bytes).first(7)).Next(view));
}

TEST(OfficeDrawingTest, DatesPackBothWays) {
  const double date = DateTimeValue(2003, 7, 14, 9, 41, 0);
  // minute 41, hour 9, day 14, month 7, year 103, weekday left out.
  const std::uint32_t packed = 41 | 9 << 6 | 14 << 11 | 7u << 16 | 103u << 20;
  struct TCase {
    std::uint32_t dttm;
    double value;
  } cases[] = {{0, 0}, {packed, date}};
  for (const TCase& c : cases) {
    EXPECT_DOUBLE_EQ(DttmToDateTime(c.dttm), c.value) << c.dttm;
    EXPECT_EQ(DateTimeToDttm(c.value) & 0x1FFFFFFF, c.dttm) << c.value;
  }
}

}  // namespace
}  // namespace qm::doc
