// SPRM lengths and walks of both generations of the Word binary format, and
// the property modifiers of pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/WordSprms.h"
#include "formats/word/WordStructures.h"

namespace qm::doc {
namespace {

// Takes ints so that byte literals above 127 can stand in a braced list without a cast; each value
// keeps its low eight bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (const int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// The length covers code, size field and operand, and comes from the code and its size fields
// alone: many rows hold fewer bytes than the length expected of them. Codes are little-endian, two
// bytes in Word 97 and one in Word 6. With size byte 10 the sum is 2 + 1 + 10 = 13. The 16-bit
// size of sprmTDefTable counts one more than the bytes after it, so 0x20 in Word 6 gives 1 + 2 +
// 0x20 - 1 = 0x22.
TEST(WordSprmsTest, LengthsOfBothGenerations) {
  const struct {
    const char* what;
    bool word97;
    std::vector<std::uint8_t> bytes;
    // Zero means that the length cannot be told. For sprmPChgTabs a size of 255 is no size: the
    // counts inside give it, here one entry of 4 bytes and two of 3, so 2 + 1 + 1 + 4 + 1 + 6 =
    // 15.
    std::size_t length;
  } cases[] = {
      {"toggle, one byte", true, Bytes({0x35, 0x08, 1}), 3},
      {"two-byte operand", true, Bytes({0x43, 0x4A, 24, 0}), 4},
      {"four-byte operand", true, Bytes({0x12, 0x64, 0, 0, 0, 0}), 6},
      {"three-byte operand", true, Bytes({0x00, 0xE0, 0, 0, 0}), 5},
      {"variable: size byte", true, Bytes({0x4D, 0xC6, 10}), 13},
      {"sprmPChgTabs with a size", true, Bytes({0x15, 0xC6, 4}), 7},
      {"sprmPChgTabs counted", true, Bytes({0x15, 0xC6, 255, 1, 0, 0, 0, 0, 2}), 4 + 6 + 3 + 2},
      {"sprmTDefTable: 16-bit size", true, Bytes({0x08, 0xD6, 0x10, 0x01}), 0x110 + 3},
      {"cut before its size byte", true, Bytes({0x4D, 0xC6}), 0},
      {"Word 6 istd", false, Bytes({2, 0, 0}), 3},
      {"Word 6 alignment", false, Bytes({5, 1}), 2},
      {"Word 6 line spacing", false, Bytes({20}), 5},
      {"Word 6 variable ANLD", false, Bytes({12, 7}), 9},
      {"Word 6 sprmPChgTabs", false, Bytes({23, 6}), 8},
      {"Word 6 sprmTDefTable", false, Bytes({190, 0x20, 0x00}), 0x22},
      {"Word 6 table borders", false, Bytes({187}), 13},
      {"Word 6 sprmTInsert", false, Bytes({194}), 5},
      {"Word 6 sprmTDelete", false, Bytes({195}), 3},
      {"Word 6 sprmTDxaCol", false, Bytes({196}), 5},
      {"Word 6 code without SPRM", false, Bytes({250}), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SprmLength(c.bytes, c.word97), c.length) << c.what;
  }
}

TEST(WordSprmsTest, CodesNameTheSameSprmInBothGenerations) {
  EXPECT_EQ(SprmOfCode(0x0835, true), TSprm::kCFBold);
  EXPECT_EQ(SprmOfCode(85, false), TSprm::kCFBold);
  EXPECT_EQ(SprmOfCode(0x2403, true), TSprm::kPJc80);
  EXPECT_EQ(SprmOfCode(5, false), TSprm::kPJc80);
  EXPECT_EQ(SprmOfCode(0x1234, true), TSprm::kUnknown);
  // Checks the code table against the enum: entry i has to describe SPRM i, and each code it holds
  // has to lead back to that entry, so two SPRMs cannot share a code within one generation.
  for (int i = 0; i < static_cast<int>(TSprm::kCount); ++i) {
    const TSprmCodes& codes = CodesOf(static_cast<TSprm>(i));
    EXPECT_EQ(codes.sprm, static_cast<TSprm>(i));
    // A zero code marks a SPRM that this generation lacks, so there is nothing to look up.
    if (codes.word97 != 0) {
      EXPECT_EQ(SprmOfCode(codes.word97, true), codes.sprm) << i;
    }
    if (codes.word6 != 0) {
      EXPECT_EQ(SprmOfCode(codes.word6, false), codes.sprm) << i;
    }
  }
}

TEST(WordSprmsTest, WalksStopAtASprmThatDoesNotFit) {
  // sprmCFBold 1, then sprmCHps whose operand is cut by the group's end.
  const std::vector<std::uint8_t> group = Bytes({0x35, 0x08, 1, 0x43, 0x4A, 24});
  TSprmWalker walker(group, true);
  std::vector<TSprm> seen;
  for (TSprmItem item; walker.Next(item);) seen.push_back(item.sprm);
  EXPECT_EQ(seen, std::vector<TSprm>{TSprm::kCFBold});

  // Code 85 takes one operand byte; code 99 needs more than the single byte left, so the walk ends
  // after the bold SPRM.
  const std::vector<std::uint8_t> word6 = Bytes({85, 1, 99, 24});
  TSprmWalker old(word6, false);
  seen.clear();
  for (TSprmItem item; old.Next(item);) seen.push_back(item.sprm);
  EXPECT_EQ(seen, std::vector<TSprm>{TSprm::kCFBold});
}

TEST(WordSprmsTest, PieceModifiersOfOneSprm) {
  // A table without groups is enough here, as a modifier of one SPRM carries its index and operand
  // in the prm itself.
  const TPieceTable table;
  std::array<std::uint8_t, 3> single{};
  // Index 85 (bold) with the operand 1: bits 1-7 the index, 8-15 the operand.
  const std::uint16_t prm = static_cast<std::uint16_t>(85 << 1 | 1 << 8);
  std::span<const std::uint8_t> modifier = PieceModifier(table, prm, true, single);
  ASSERT_EQ(modifier.size(), 3u);
  EXPECT_EQ(modifier[0] | modifier[1] << 8, 0x0835);
  EXPECT_EQ(modifier[2], 1);
  // The same prm gives a one-byte code for Word 6, which is the index itself, so the result is a
  // byte shorter.
  modifier = PieceModifier(table, prm, false, single);
  ASSERT_EQ(modifier.size(), 2u);
  EXPECT_EQ(modifier[0], 85);
  // The last pair is an index without a Word 97 code, which gives 0.
  for (const auto& [index, code] : std::vector<std::pair<int, int>>{{5, 0x2403},
                                                                    {12, 0x260A},
                                                                    {24, 0x2416},
                                                                    {66, 0x0801},
                                                                    {77, 0x2A0C},
                                                                    {85, 0x0835},
                                                                    {1, 0}}) {
    EXPECT_EQ(Word97CodeOfPrmIndex(static_cast<std::uint8_t>(index)), code) << index;
  }
  // A group index beyond the groups read: no modifier.
  EXPECT_TRUE(PieceModifier(table, 7, true, single).empty());
}

// A page of n runs holds n + 1 four-byte positions and then one entry per run, 1 byte for CHPX and
// 13 for Word 97 PAPX. All of it must end before the run count in byte 511. For CHPX, 101 runs
// take 4 * 102 + 101 = 509 bytes and fit; for PAPX, 30 runs take 4 * 31 + 13 * 30 = 514 and do
// not.
TEST(WordSprmsTest, FkpPagesWhoseRunsCannotFitAreDamaged) {
  std::vector<std::uint8_t> page(kFkpPageSize, 0);
  page[511] = 102;  // 4 * 103 + 102 bytes pass the count byte
  EXPECT_FALSE(FkpPageIsWhole(page, TFkpKind::kChpx, true));
  page[511] = 101;
  EXPECT_TRUE(FkpPageIsWhole(page, TFkpKind::kChpx, true));
  page[511] = 29;  // 4 * 30 + 13 * 29 = 497 bytes
  EXPECT_TRUE(FkpPageIsWhole(page, TFkpKind::kPapx, true));
  page[511] = 30;
  EXPECT_FALSE(FkpPageIsWhole(page, TFkpKind::kPapx, true));
  // The lookup has to refuse such a page too: 256 positions alone take 1024 bytes, twice the page,
  // so a search trusting the count would read past its end.
  page[511] = 255;
  EXPECT_FALSE(FindFkpRun(page, 0, TFkpKind::kChpx, true));
}

}  // namespace
}  // namespace qm::doc
