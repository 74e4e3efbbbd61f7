/*
 * Checks how paragraph attributes are packed into bytes, how format changes are written into a
 * byte buffer, and how code points map to Unicode blocks. The attribute tests write by index and
 * read back, which shows each width, sign and undefined marker. The format-change tests compare
 * whole buffers byte for byte, or decode them through the Changes helper, which relies on
 * fixed-size records lying back to back. The block tests try single lookups first and then walk
 * the whole table. No test shares formats or buffers with another, so their order does not matter.
 */
#include "core/AttrAccess.h"

#include <gtest/gtest.h>

#include "core/text/UnicodeBlocks.h"

namespace qm {
namespace {

TParFormat ZeroParFormat() { return TParFormat{}; }

// The two values differ where the attribute cannot hold what was written: 70000 in 16 bits comes
// back as 70000 - 65536 = 4464.
struct AttrCase {
  int index;
  std::int32_t written;
  std::int32_t readBack;
};

TEST(AttrAccess, ValuesReadBackAtTheirWidth) {
  const AttrCase cases[] = {
      {5, -1, -1},    // 8-bit, sign-extended
      {5, 0xFF, -1},  // truncated to 8 bits, then sign-extended
      {5, 127, 127},
      {5, -128, kUndefined},  // the 8-bit marker
      {0, 70000, 4464},       // 16-bit truncation
      {0, -720, -720},
      {2, -32768, kUndefined},     // the 16-bit marker
      {17, 0x7FFF, 0x7FFF},        // the unaligned 16-bit attribute
      {18, 123456789, 123456789},  // the unaligned 32-bit attribute
      {23, kAutoColor, kAutoColor},
      {9, kUndefined, kUndefined},
      {22, kUndefined, kUndefined},
  };
  for (const AttrCase& c : cases) {
    TParFormat format = ZeroParFormat();
    SetAttr(format, c.index, c.written);
    EXPECT_EQ(GetAttr(format, c.index), c.readBack)
        << "attribute " << c.index << " = " << c.written;
    // Both queries must agree, so a number that collides with the marker of its width, such as
    // -128 in 8 bits, counts as undefined.
    EXPECT_EQ(IsAttrUndefined(format, c.index), c.readBack == kUndefined);
  }
}

TEST(AttrAccess, AttributesDoNotOverlap) {
  TParFormat format = ZeroParFormat();
  // All attributes are written before the first is read, so a write that spills into a neighbour
  // spoils a value checked below. Values start at 1 because an untouched attribute already reads
  // as 0.
  for (int i = 0; i < kParAttrCount; ++i) SetAttr(format, i, i + 1);
  for (int i = 0; i < kParAttrCount; ++i) EXPECT_EQ(GetAttr(format, i), i + 1) << i;
}

TEST(AttrAccess, ClearAndCopyTouchOnlyTheirAttribute) {
  TParFormat source = ZeroParFormat();
  TParFormat target = ZeroParFormat();
  SetAttr(source, 18, 42);
  // Attribute 19 is set in the source only, so a copy of 18 that ran too far would turn the
  // target's 0 into 3.
  SetAttr(source, 19, 3);
  CopyAttr(target, 18, source);
  EXPECT_EQ(GetAttr(target, 18), 42);
  EXPECT_EQ(GetAttr(target, 19), 0);
  ClearAttr(target, 18);
  EXPECT_TRUE(IsAttrUndefined(target, 18));
  EXPECT_EQ(GetAttr(target, 17), 0);
  EXPECT_EQ(GetAttr(target, 19), 0);
}

TEST(FormatChange, BytesAreLittleEndianWithMarkers) {
  TByteBuffer buffer;
  AddFormatChange(buffer, 2, 1);
  // A record has nine bytes: two zeros, the code (2), the value in four bytes with the lowest
  // first (1, 0, 0, 0), then 1 and 0.
  EXPECT_EQ(buffer, (TByteBuffer{0, 0, 2, 1, 0, 0, 0, 1, 0}));

  buffer.clear();
  AddFormatChange(buffer, 15, kAutoColor);
  EXPECT_EQ(buffer, (TByteBuffer{0, 0, 15, 0, 0, 0, 0xFF, 1, 0}));
  const TFormatChange change = ReadFormatChange(buffer.data());
  EXPECT_EQ(change.code, 15);
  EXPECT_EQ(change.value, kAutoColor);
}

TEST(FormatChange, InsertMovesTheRestBack) {
  TByteBuffer buffer{'a', 0, 'b', 0};
  // The record goes in at byte offset 2, so 'b' moves from offset 2 to 2 + 9 = 11 and the buffer
  // grows from 4 to 13 bytes.
  InsertFormatChange(buffer, 2, 3, -1);
  EXPECT_EQ(buffer, (TByteBuffer{'a', 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 'b', 0}));
}

// Collects (code, value) pairs from a buffer of consecutive changes.
std::vector<std::pair<int, std::int32_t>> Changes(const TByteBuffer& buffer) {
  std::vector<std::pair<int, std::int32_t>> out;
  // A tail shorter than one record ends the loop unread, so callers that care about stray bytes
  // must check the buffer's size themselves.
  for (std::size_t at = 0; at + kFormatChangeSize <= buffer.size(); at += kFormatChangeSize) {
    const TFormatChange change = ReadFormatChange(buffer.data() + at);
    out.emplace_back(change.code, change.value);
  }
  return out;
}

TEST(FormatChange, DiffOfCharacterFormats) {
  TFontFormat undefined;
  undefined.slots.fill(kUndefined);

  TFontFormat onlySize = undefined;
  onlySize[kCharSize] = 24;
  TFontFormat oldSame = undefined;
  oldSame[kCharSize] = 24;
  TFontFormat oldSmaller = undefined;
  oldSmaller[kCharSize] = 20;
  oldSmaller[kCharBold] = 1;  // defined only in the old format: no change for it

  struct {
    const TFontFormat* oldFormat;
    std::vector<std::pair<int, std::int32_t>> expected;
  } cases[] = {
      {&oldSame, {}},
      {&oldSmaller, {{1, 24}}},
      {nullptr, {{1, 24}}},
  };
  for (const auto& c : cases) {
    TByteBuffer buffer;
    AddFormatDiff(buffer, onlySize, c.oldFormat);
    // Changes would silently skip an incomplete last record, so whole records are checked first.
    EXPECT_EQ(buffer.size() % kFormatChangeSize, 0u);
    EXPECT_EQ(Changes(buffer), c.expected);
  }

  // Without an old format every defined slot is written, in slot order.
  TFontFormat full;
  // Slot 0 gets the value 0, which is a defined value and must be written like the others.
  for (int slot = 0; slot < kCharSlotCount; ++slot) full[slot] = slot * 10;
  TByteBuffer buffer;
  AddFormatDiff(buffer, full, nullptr);
  const auto changes = Changes(buffer);
  ASSERT_EQ(changes.size(), static_cast<std::size_t>(kCharSlotCount));
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    EXPECT_EQ(changes[static_cast<std::size_t>(slot)], std::make_pair(slot, slot * 10));
  }
}

TEST(FormatChange, ParagraphEndRecord) {
  TParFormat format = ZeroParFormat();
  SetAttr(format, 1, 720);
  TByteBuffer buffer;
  AddParFormatRecord(buffer, format);
  // The size must hold before the bytes are indexed, and before std::equal reads a whole format's
  // length from offset 4.
  ASSERT_EQ(buffer.size(), kParEndRecordSize);
  EXPECT_EQ(buffer[0], 29);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(buffer[2], 30);
  EXPECT_EQ(buffer[3], 0);
  EXPECT_TRUE(std::equal(format.bytes.begin(), format.bytes.end(), buffer.begin() + 4));
}

TEST(UnicodeBlocks, LookupFindsBlocksAndGaps) {
  const struct {
    std::uint32_t codePoint;
    std::int32_t index;
  } cases[] = {
      {0x001F, kNone}, {0x0020, 0},   {0x00E9, 1},   {0x0800, kNone}, {0x08FF, kNone},
      {0x0900, 16},    {0x4E00, 100}, {0xFFEF, 119}, {0xFFF0, kNone}, {0x10000, kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnicodeBlockIndex(c.codePoint), c.index) << std::hex << c.codePoint;
  }
  EXPECT_EQ(UnicodeBlockName(0), "Basic Latin");
  EXPECT_EQ(UnicodeBlockName(1), "Latin-1");
  EXPECT_EQ(UnicodeBlockName(100), "CJK Unified Ideographs");
  EXPECT_EQ(UnicodeBlockName(119), "Halfwidth and Fullwidth Forms");
}

TEST(UnicodeBlocks, TableIsOrderedWithoutOverlap) {
  for (int i = 0; i < kUnicodeBlockCount; ++i) {
    const TUnicodeBlock block = UnicodeBlock(i);
    EXPECT_LE(block.first, block.last) << UnicodeBlockName(i);
    // Looking up both ends of a block must lead back to the same index, which ties the lookup to
    // the table. Gaps between blocks are allowed; touching or crossing ranges fail the strict
    // comparison below.
    EXPECT_EQ(UnicodeBlockIndex(block.first), i) << UnicodeBlockName(i);
    EXPECT_EQ(UnicodeBlockIndex(block.last), i) << UnicodeBlockName(i);
    if (i > 0) {
      EXPECT_LT(UnicodeBlock(i - 1).last, block.first) << UnicodeBlockName(i);
    }
  }
}

}  // namespace
}  // namespace qm
