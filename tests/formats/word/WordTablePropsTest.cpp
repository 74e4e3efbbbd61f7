// The horizontal merges of a Word binary table row: cells merged into the one
// before them join it, so that the group's first cell spans their widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/WordSprms.h"
#include "formats/word/WordTableProps.h"
#include "formats/word/WordTestSupport.h"

namespace qm::doc {
namespace {

using enum TSprm;

// A Word 97 row definition: the edges, and one 20-byte cell record per cell
// with its flags (bit 0 first of a merged group, bit 1 merged) and a right
// border whose width is the cell's number.
std::string RowDefinition(const std::vector<std::int16_t>& edges,
                          const std::vector<std::uint16_t>& flags) {
  std::string operand;
  testing::Put8(operand, static_cast<std::uint32_t>(flags.size()));
  for (const std::int16_t edge : edges) testing::Put16(operand, static_cast<std::uint16_t>(edge));
  for (std::size_t i = 0; i < flags.size(); ++i) {
    testing::Put16(operand, flags[i]);
    testing::Put16(operand, 0);
    for (int side = 0; side < 4; ++side)
      testing::Put32(operand, side == 3 ? 0x0100u | static_cast<std::uint32_t>(i + 1) : 0u);
  }
  std::string sized;
  testing::Put16(sized, static_cast<std::uint32_t>(operand.size() + 1));
  return sized + operand;
}

void Apply(TSprm sprm, const std::string& operand, TWordRowProps& row) {
  const TSprmItem item{
      0, sprm,
      std::span(reinterpret_cast<const std::uint8_t*>(operand.data()), operand.size())};
  ApplyTableSprm(item, true, row);
}

TEST(WordTablePropsTest, CellsMergedIntoTheOneBeforeJoinIt) {
  struct TCase {
    const char* name;
    std::vector<std::uint16_t> flags;
    std::string merge;  // a merge or split operand (first, limit) applied after the definition
    TSprm mergeSprm;
    std::vector<int> joined;
    std::vector<std::int32_t> rightEdges;
  };
  const TCase cases[] = {
      {"no merge", {0, 0, 0, 0}, "", kTMerge, {}, {1000, 2000, 3000, 4000}},
      {"two merged into the first", {1, 2, 2, 0}, "", kTMerge, {1, 2}, {3000, 4000}},
      {"two groups", {1, 2, 1, 2}, "", kTMerge, {1, 3}, {2000, 4000}},
      // Merged with no group before it: a cell of its own.
      {"merged without a first", {2, 0, 2, 0}, "", kTMerge, {}, {1000, 2000, 3000, 4000}},
      {"merge operation", {0, 0, 0, 0}, std::string("\x01\x03", 2), kTMerge, {2},
       {1000, 3000, 4000}},
      {"split operation", {1, 2, 2, 2}, std::string("\x00\x04", 2), kTSplit, {},
       {1000, 2000, 3000, 4000}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWordRowProps row;
    Apply(kTDefTable, RowDefinition({0, 1000, 2000, 3000, 4000}, c.flags), row);
    if (!c.merge.empty()) Apply(c.mergeSprm, c.merge, row);
    EXPECT_EQ(JoinMergedCells(row), c.joined);
    const auto made = BuildTableRow(row);
    ASSERT_TRUE(made);
    const TRowFormat& format = made->format;
    ASSERT_EQ(format.cellCount, static_cast<std::int32_t>(c.rightEdges.size()));
    for (std::size_t i = 0; i < c.rightEdges.size(); ++i)
      EXPECT_EQ(format.cells[i].rightEdge, c.rightEdges[i]) << "cell " << i;
  }
}

TEST(WordTablePropsTest, AJoinedCellTakesTheLastRightBorder) {
  const auto rightBorders = [](const std::vector<std::uint16_t>& flags) {
    TWordRowProps row;
    Apply(kTDefTable, RowDefinition({0, 1000, 2000, 3000}, flags), row);
    JoinMergedCells(row);
    std::vector<std::int32_t> widths;
    const auto made = BuildTableRow(row);
    for (int i = 0; made && i < made->format.cellCount; ++i)
      widths.push_back(made->format.cells[static_cast<std::size_t>(i)].borders[kBorderRight].width);
    return widths;
  };
  const std::vector<std::int32_t> apart = rightBorders({0, 0, 0});
  ASSERT_EQ(apart.size(), 3u);
  EXPECT_EQ(rightBorders({1, 2, 0}), (std::vector<std::int32_t>{apart[1], apart[2]}));
}

}  // namespace
}  // namespace qm::doc
