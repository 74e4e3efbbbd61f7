// The FIB, PLC, piece-table and FKP structures of the Word binary format.
#include "formats/word/WordStructures.h"

#include "core/ByteOrder.h"
#include "core/text/CodePages.h"
#include "core/Files.h"
#include "formats/word/WordSprms.h"
#include "platform/base/Locale.h"

#include <algorithm>

namespace qm::doc {
namespace {

// A marker below zero, because 0 is a real offset: kIdent sits at 0x00 in both generations.
constexpr int kNoField = -1;

// FibFieldOffset picks one of the two columns, so a row holds the places of the same field in
// either generation.
struct TFieldOffsets {
  int word6;
  int word97;
};

// Indexed by TFibField.
constexpr TFieldOffsets kFibOffsets[] = {
    {0x00, 0x00},       // kIdent
    {0x02, 0x02},       // kVersion
    {0x06, 0x06},       // kLid
    {0x0A, 0x0A},       // kFlags
    {0x18, kNoField},   // kFcMin
    {0x34, 0x4C},       // kCcpText
    {0x38, 0x50},       // kCcpFtn
    {0x3C, 0x54},       // kCcpHdd
    {0x44, 0x5C},       // kCcpAtn
    {0x48, 0x60},       // kCcpEdn
    {0x4C, 0x64},       // kCcpTxbx
    {0x50, 0x68},       // kCcpHdrTxbx
    {0x60, 0xA2},       // kStshf
    {0x68, 0xAA},       // kPlcffndRef
    {0x70, 0xB2},       // kPlcffndTxt
    {0x88, 0xCA},       // kPlcfsed
    {0xB0, 0xF2},       // kPlcfHdd
    {0xB8, 0xFA},       // kPlcfBteChpx
    {0xC0, 0x102},      // kPlcfBtePapx
    {0xD0, 0x112},      // kSttbfFfn
    {0xD8, 0x11A},      // kPlcfFldMom
    {0xE0, 0x122},      // kPlcfFldHdr
    {0xE8, 0x12A},      // kPlcfFldFtn
    {0x100, 0x142},     // kSttbfBkmk
    {0x108, 0x14A},     // kPlcfBkf
    {0x110, 0x152},     // kPlcfBkl
    {0x150, 0x192},     // kDop
    {0x158, 0x19A},     // kSttbfAssoc
    {0x160, 0x1A2},     // kClx
    {kNoField, 0x1DA},  // kPlcSpaMom
    {kNoField, 0x1E2},  // kPlcSpaHdr
    {0x1D2, 0x20A},     // kPlcfendRef
    {0x1DA, 0x212},     // kPlcfendTxt
    {0x1E2, 0x21A},     // kPlcfFldEdn
    {kNoField, 0x22A},  // kDggInfo
    {0x222, 0x25A},     // kPlcftxbxTxt
    {0x22A, 0x262},     // kPlcfFldTxbx
    {0x232, 0x26A},     // kPlcfHdrtxbxTxt
    {0x23A, 0x272},     // kPlcffldHdrTxbx
    {kNoField, 0x2E2},  // kPlfLst
    {kNoField, 0x2EA},  // kPlfLfo
};
// This compares only the number of rows. Two rows in the wrong order still compile, so a new field
// needs its row at the place it has in TFibField.
static_assert(std::size(kFibOffsets) == static_cast<std::size_t>(TFibField::kCount));

// The size of one PAPX entry in an FKP page. Only its first byte, the offset of the properties, is
// read; the rest matters as the stride to the next entry.
constexpr std::size_t kBxSize97 = 13;
constexpr std::size_t kBxSize6 = 7;

}  // namespace

std::uint32_t ReadU8(std::span<const std::uint8_t> bytes, std::size_t at) {
  return at < bytes.size() ? bytes[at] : 0;
}

// The subtraction comes after the test of `at`, so it cannot wrap. A number cut by the end of the
// block keeps the bytes that are there: a lone last byte 0x34 reads as 0x0034.
std::uint32_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at < bytes.size() && bytes.size() - at >= 2) return Le16(bytes.data() + at);
  return ReadU8(bytes, at);
}

// Falls back to two halves near the end of the block, so the three bytes 01 02 03 read as
// 0x00030201.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at < bytes.size() && bytes.size() - at >= 4) return Le32(bytes.data() + at);
  return ReadU16(bytes, at) | ReadU16(bytes, at + 2) << 16;
}

// The field indexes the table unchecked, so it must be a real one and not kCount.
std::optional<std::size_t> FibFieldOffset(TFibField field, bool word97) {
  const TFieldOffsets& offsets = kFibOffsets[static_cast<std::size_t>(field)];
  const int offset = word97 ? offsets.word97 : offsets.word6;
  if (offset == kNoField) return std::nullopt;
  return static_cast<std::size_t>(offset);
}

TFib::TFib(std::span<const std::uint8_t> bytes)
    : bytes_(bytes.begin(),
             bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), kFibSize))) {
  // A short block is filled with zeros, so the fields beyond it read as 0 and pairs there name no
  // table.
  bytes_.resize(kFibSize, 0);
  // Any other identifier, and an empty block too, selects the Word 6 offsets. A caller that must
  // refuse foreign files has to check kIdent itself.
  word97_ = ReadU16(bytes_, 0) == kWord97Ident;
}

std::optional<std::size_t> TFib::OffsetOf(TFibField field) const {
  return FibFieldOffset(field, word97_);
}

// A field this generation lacks reads as 0, just like a stored 0; OffsetOf tells the two apart.
std::uint32_t TFib::U16(TFibField field) const {
  const auto at = OffsetOf(field);
  return at ? ReadU16(bytes_, *at) : 0;
}

std::int32_t TFib::S32(TFibField field) const {
  const auto at = OffsetOf(field);
  return at ? ReadS32(bytes_, *at) : 0;
}

TFcLcb TFib::Pair(TFibField field) const {
  const auto at = OffsetOf(field);
  // The empty pair has lcb 0, which readers of the pair take as "no table".
  if (!at) return {};
  return {ReadU32(bytes_, *at), ReadS32(bytes_, *at + 4)};
}

TPlc::TPlc(std::span<const std::uint8_t> bytes, std::size_t dataSize)
    : bytes_(bytes), dataSize_(dataSize) {
  // Only whole entries count: 40 bytes with 8-byte data give (40 - 4) / 12 = 3, and leftover bytes
  // are ignored. The object keeps a view, so the bytes must outlive it.
  count_ = bytes.size() >= 4 ? (bytes.size() - 4) / (4 + dataSize) : 0;
}

std::span<const std::uint8_t> TPlc::Data(std::size_t i) const {
  // The data follow all count + 1 positions. With 3 entries of 8 bytes, entry 1 starts at 16 + 8 =
  // 24.
  const std::size_t at = 4 * (count_ + 1) + dataSize_ * i;
  if (i >= count_ || at + dataSize_ > bytes_.size()) return {};
  return bytes_.subspan(at, dataSize_);
}

// Walks the modifier groups, each marked 1, up to the one piece block marked 2. The groups in the
// result are views into `clx`, which must outlive the table.
std::optional<TPieceTable> ParsePieceTable(std::span<const std::uint8_t> clx, bool wideText) {
  TPieceTable table;
  std::size_t at = 0;
  while (at < clx.size() && clx[at] == 1) {
    const std::size_t size = ReadU16(clx, at + 1);
    if (at + 3 + size > clx.size()) return std::nullopt;
    table.groups.push_back(clx.subspan(at + 3, size));
    at += 3 + size;
  }
  // The block needs its mark and a 4-byte size before anything else can be read.
  if (at >= clx.size() || clx[at] != 2 || at + 5 > clx.size()) return std::nullopt;
  const std::size_t size = ReadU32(clx, at + 1);
  const std::size_t start = at + 5;
  const std::span<const std::uint8_t> plc = clx.subspan(start, std::min(size, clx.size() - start));
  if (size < 4) return table;
  // The count comes from the declared size, not from the bytes left after clamping, since the
  // descriptors start behind all declared positions. A size of 28 gives 2 pieces, with descriptors
  // at 12 and 20.
  const std::size_t count = (size - 4) / 12;
  const std::size_t descriptors = 4 * (count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t descriptor = descriptors + 8 * i;
    // Only pieces whose positions and descriptor lie inside the block.
    if (descriptor + 8 > plc.size() || 4 * (i + 2) > plc.size()) break;
    TPiece piece;
    piece.cpStart = ReadS32(plc, 4 * i);
    piece.cpEnd = ReadS32(plc, 4 * (i + 1));
    if (piece.cpStart < 0 || piece.cpEnd < piece.cpStart) return std::nullopt;
    std::uint32_t fc = ReadU32(plc, descriptor + 2);
    piece.unicode = wideText;
    // This bit marks 8-bit text, and the remaining bits then hold twice the byte offset:
    // 0x40000800 becomes offset 0x400.
    if (fc & 0x40000000u) {
      fc = (fc & ~0x40000000u) / 2;
      piece.unicode = false;
    }
    piece.fc = fc;
    piece.prm = static_cast<std::uint16_t>(ReadU16(plc, descriptor + 6));
    // Pieces may touch or leave a gap, but one that starts before the previous end makes the whole
    // table fail.
    if (!table.pieces.empty() && piece.cpStart < table.pieces.back().cpEnd) return std::nullopt;
    table.pieces.push_back(piece);
  }
  return table;
}

std::span<const std::uint8_t> PieceModifier(const TPieceTable& table, std::uint16_t prm,
                                            bool word97, std::array<std::uint8_t, 3>& single) {
  if (prm == 0) return {};
  // With the low bit set the rest is a group index, so 5 names group 2. An index past the groups
  // gives no SPRMs.
  if (prm & 1) {
    const std::size_t group = prm >> 1;
    return group < table.groups.size() ? table.groups[group] : std::span<const std::uint8_t>{};
  }
  // Otherwise bits 1 to 7 index a SPRM and the high byte is its operand: 0x0110 is index 8 with
  // operand 1.
  const auto index = static_cast<std::uint8_t>((prm >> 1) & 0x7F);
  const auto operand = static_cast<std::uint8_t>(prm >> 8);
  if (!word97) {
    // The result points into the caller's array, so it is valid only until `single` is changed or
    // goes away.
    single = {index, operand, 0};
    return std::span<const std::uint8_t>(single.data(), 2);
  }
  const std::uint16_t code = Word97CodeOfPrmIndex(index);
  if (code == 0) return {};
  single = {static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8), operand};
  return std::span<const std::uint8_t>(single.data(), 3);
}

TBinTable::TBinTable(std::span<const std::uint8_t> bytes, bool word97)
    : bytes_(bytes.begin(), bytes.end()), word97_(word97) {
  // An entry is a 4-byte position plus a page number of 4 bytes in Word 97 and 2 in Word 6. Unlike
  // TPlc, this table owns a copy of its bytes.
  const std::size_t entry = word97 ? 8 : 6;
  count_ = bytes.size() >= 4 ? (bytes.size() - 4) / entry : 0;
}

std::uint32_t TBinTable::PageAt(std::size_t i) const {
  const std::size_t at = 4 * (count_ + 1) + (word97_ ? 4 : 2) * i;
  return word97_ ? ReadU32(bytes_, at) : ReadU16(bytes_, at);
}

std::optional<std::uint32_t> TBinTable::PageOf(std::uint32_t offset) const {
  // The ends ascend; in a damaged table the search still ends.
  std::size_t low = 0, high = count_;
  // Entries before `low` end at or below the offset, entries from `high` on end above it. With
  // ends 100 and 200, offset 100 belongs to the second entry.
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (EndAt(middle) > offset) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  // The offset lies at or past the last end. Range starts are not tested, so an offset before the
  // first range still gets the first page, and FindFkpRun has to reject it.
  if (low == count_) return std::nullopt;
  return PageAt(low);
}

bool FkpPageIsWhole(std::span<const std::uint8_t> page, TFkpKind kind, bool word97) {
  if (page.size() != kFkpPageSize) return false;
  // The last byte of the page is the run count, which leaves 511 bytes for the rest. A CHPX page
  // holds at most 101 runs: 4 * 102 + 101 = 509, while 102 runs would need 514.
  const std::size_t count = page[kFkpPageSize - 1];
  const std::size_t entrySize = kind == TFkpKind::kChpx ? 1 : (word97 ? kBxSize97 : kBxSize6);
  return 4 * (count + 1) + entrySize * count <= kFkpPageSize - 1;
}

std::optional<TFkpRun> FindFkpRun(std::span<const std::uint8_t> page, std::uint32_t offset,
                                  TFkpKind kind, bool word97) {
  if (page.size() != kFkpPageSize) return std::nullopt;
  if (!FkpPageIsWhole(page, kind, word97)) return std::nullopt;
  const std::size_t count = page[kFkpPageSize - 1];
  const std::size_t entrySize = kind == TFkpKind::kChpx ? 1 : (word97 ? kBxSize97 : kBxSize6);
  const std::size_t entriesAt = 4 * (count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t start = ReadU32(page, 4 * i);
    const std::uint32_t end = ReadU32(page, 4 * (i + 1));
    // Runs are half open: an offset equal to `end` belongs to the next run, and an empty run
    // matches nothing.
    if (offset < start || offset >= end) continue;
    // The entry's first byte counts 2-byte words from the page start, so 0xF0 means byte 480, and
    // 0 stays 0 for "no properties".
    return TFkpRun{start, end, std::size_t{page[entriesAt + entrySize * i]} * 2};
  }
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> FkpRunProperties(std::span<const std::uint8_t> page,
                                                              std::size_t propertyOffset,
                                                              TFkpKind kind, bool word97) {
  if (propertyOffset == 0) return std::span<const std::uint8_t>{};
  const std::size_t limit = kFkpPageSize - 1;
  if (page.size() != kFkpPageSize || propertyOffset >= limit) return std::nullopt;
  std::size_t size = page[propertyOffset];
  std::size_t at = propertyOffset + 1;
  if (kind == TFkpKind::kPapx) {
    // A zero count in Word 97 means that the next byte holds the number of words: 0 then 5 gives
    // 10 bytes.
    if (word97 && size == 0) {
      if (at >= limit) return std::nullopt;
      size = page[at++];
    } else if (word97) {
      // A count other than 0 counts the words of the GrpPrlAndIstd, less
      // one for the count byte itself.
      size = 2 * size - 1;
      return at + size <= limit ? std::optional(page.subspan(at, size)) : std::nullopt;
    }
    // Word 6 counts and the second Word 97 byte are in words; a CHPX count is already in bytes and
    // skips this.
    size *= 2;
  }
  if (at + size > limit) return std::nullopt;
  return page.subspan(at, size);
}

std::vector<std::u16string> ParseSttb(std::span<const std::uint8_t> table, bool word97,
                                      int codePage, std::size_t maxCount) {
  std::vector<std::u16string> strings;
  const bool wide = word97 && ReadU16(table, 0) == 0xFFFF;
  std::size_t extra = 0;
  std::size_t at = 2;
  if (wide) {
    // Only the wide form has its count applied here; the other forms stop at `maxCount` or at the
    // end of the table.
    maxCount = std::min<std::size_t>(maxCount, ReadU16(table, 2));
    extra = ReadU16(table, 4);
    at = 6;
  } else if (word97) {
    extra = ReadU16(table, 2);
    at = 4;
  }
  while (strings.size() < maxCount && at < table.size()) {
    const std::size_t length = wide ? ReadU16(table, at) : ReadU8(table, at);
    const std::size_t textAt = at + (wide ? 2 : 1);
    const std::size_t bytes = wide ? 2 * length : length;
    // A string cut by the end stops the loop, and the strings before it are kept.
    if (textAt > table.size() || bytes > table.size() - textAt) break;
    std::u16string text;
    if (wide) {
      text.reserve(length);
      for (std::size_t i = 0; i < length; ++i)
        text.push_back(static_cast<char16_t>(ReadU16(table, textAt + 2 * i)));
    } else {
      text = DecodeCodePage(
          std::string_view(reinterpret_cast<const char*>(table.data() + textAt), bytes), codePage);
    }
    strings.push_back(std::move(text));
    // Steps over the extra data too: a wide string of 3 characters at 6 with 2 extra bytes puts
    // the next one at 16.
    at = textAt + bytes + extra;
  }
  return strings;
}

double DttmToDateTime(std::uint32_t dttm) {
  if (dttm == 0) return 0;
  // From the low bit up, the fields take 6, 5, 5, 4 and 9 bits; the bits above are ignored.
  // 0x063CFDFB is 31 December 1999, 23:59.
  const int minute = static_cast<int>(dttm & 0x3F);
  const int hour = static_cast<int>((dttm >> 6) & 0x1F);
  const int day = static_cast<int>((dttm >> 11) & 0x1F);
  const int month = static_cast<int>((dttm >> 16) & 0x0F);
  const int year = static_cast<int>((dttm >> 20) & 0x1FF) + 1900;
  const double value = DateTimeValue(year, month, day, hour, minute, 0);
  return value < 1 ? CurrentDateTime() : value;
}

std::uint32_t DateTimeToDttm(double dateTime) {
  if (dateTime == 0) return 0;
  const std::optional<platform::SystemTime> time = platform::DateTimeToSystemTime(dateTime);
  // Nine bits hold the years 1900 to 2411. Others give 0, which is no date, instead of spilling
  // into the higher bits. Seconds are dropped.
  if (!time || time->year < 1900 || time->year > 1900 + 0x1FF) return 0;
  return static_cast<std::uint32_t>(time->year - 1900) << 20 |
         static_cast<std::uint32_t>(time->month) << 16 |
         static_cast<std::uint32_t>(time->day) << 11 | static_cast<std::uint32_t>(time->hour) << 6 |
         static_cast<std::uint32_t>(time->minute);
}

std::int32_t NfcToPageNumberStyle(std::int32_t nfc) {
  static constexpr std::int32_t kSwapped[] = {0, 4, 3, 2, 1};
  return nfc >= 0 && nfc <= 4 ? kSwapped[nfc] : 0;
}

// The table is its own inverse for 0 to 4, so one function serves both ways; a change that breaks
// this symmetry needs a second table. Other values come back as 0.
std::int32_t PageNumberStyleToNfc(std::int32_t style) { return NfcToPageNumberStyle(style); }

}  // namespace qm::doc
