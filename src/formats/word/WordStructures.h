// The structures of the Word binary format that its reader and writer share:
// where the file information block (FIB) keeps each field in the two
// generations, the plex of character positions (PLC), the piece table and
// the formatted disk pages (FKP) of the formatting runs. Every accessor
// checks its offsets against the bytes it was given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm::doc {

inline constexpr std::uint16_t kWord97Ident = 0xA5EC;
inline constexpr std::uint16_t kWord6Ident = 0xA5DC;
// The FIB as the Word test keeps it: the first bytes of "WordDocument".
inline constexpr std::size_t kFibSize = 1536;
inline constexpr std::size_t kFkpPageSize = 512;
// The document properties (DOP) as the reader and the writer keep them.
inline constexpr std::size_t kDopSize = 500;
// The style identifier (sti) of a style that is no built-in one.
inline constexpr std::uint16_t kUserStyleSti = 0x0FFE;

// Little-endian numbers in a block; 0 for bytes beyond it.
std::uint32_t ReadU8(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at);
inline std::int32_t ReadS16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int16_t>(ReadU16(bytes, at));
}
inline std::int32_t ReadS32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int32_t>(ReadU32(bytes, at));
}

// FIB fields the program uses. The fc/lcb pairs name their fc; the lcb
// follows 4 bytes later.
enum class TFibField : std::uint8_t {
  kIdent,
  kVersion,
  kLid,
  kFlags,  // 16 bits at 0x0A: bit 2 fComplex, bit 8 fEncrypted, bit 9 fWhichTblStm
  kFcMin,
  kCcpText,
  kCcpFtn,
  kCcpHdd,
  kCcpAtn,
  kCcpEdn,
  kCcpTxbx,
  kCcpHdrTxbx,
  kStshf,
  kPlcffndRef,
  kPlcffndTxt,
  kPlcfsed,
  kPlcfHdd,
  kPlcfBteChpx,
  kPlcfBtePapx,
  kSttbfFfn,
  kPlcfFldMom,
  kPlcfFldHdr,
  kPlcfFldFtn,
  kSttbfBkmk,
  kPlcfBkf,
  kPlcfBkl,
  kDop,
  kSttbfAssoc,
  kClx,
  kPlcSpaMom,
  kPlcSpaHdr,
  kPlcfendRef,
  kPlcfendTxt,
  kPlcfFldEdn,
  kDggInfo,
  kPlcftxbxTxt,
  kPlcfFldTxbx,
  kPlcfHdrtxbxTxt,
  kPlcffldHdrTxbx,
  kPlfLst,
  kPlfLfo,
  kCount
};

// Bits of the 16-bit flags word.
inline constexpr std::uint32_t kFibComplex = 1u << 2;
inline constexpr std::uint32_t kFibEncrypted = 1u << 8;
inline constexpr std::uint32_t kFibWhichTable = 1u << 9;
// Word 6 and 95 files of the extended character set keep their text in
// 16-bit units, as Word 97 does.
inline constexpr std::uint32_t kFibExtChar = 1u << 12;

// A stream range a FIB pair names.
struct TFcLcb {
  std::uint32_t fc = 0;
  std::int32_t lcb = 0;  // 0 or below: no table
};

// The file information block of either generation.
class TFib {
 public:
  explicit TFib(std::span<const std::uint8_t> bytes);

  bool IsWord97() const { return word97_; }
  // The offset of a field in this generation; nothing where it has none.
  std::optional<std::size_t> OffsetOf(TFibField field) const;
  std::uint32_t U16(TFibField field) const;
  std::int32_t S32(TFibField field) const;
  TFcLcb Pair(TFibField field) const;
  std::uint32_t Flags() const { return U16(TFibField::kFlags); }

 private:
  std::vector<std::uint8_t> bytes_;
  bool word97_ = false;
};

// The offset of a field: Word 6's or Word 97's; nothing where it has none.
std::optional<std::size_t> FibFieldOffset(TFibField field, bool word97);

// A PLC: n + 1 character positions, then n data entries of a fixed size.
class TPlc {
 public:
  TPlc() = default;
  // The count follows from the size: (bytes - 4) / (4 + dataSize).
  TPlc(std::span<const std::uint8_t> bytes, std::size_t dataSize);
  std::size_t Count() const { return count_; }
  // Position i, for i up to Count().
  std::int32_t Cp(std::size_t i) const { return ReadS32(bytes_, 4 * i); }
  std::span<const std::uint8_t> Data(std::size_t i) const;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t dataSize_ = 0;
  std::size_t count_ = 0;
};

// One piece of the piece table.
struct TPiece {
  std::int32_t cpStart = 0;
  std::int32_t cpEnd = 0;
  std::uint32_t fc = 0;  // stream offset of its first character
  bool unicode = false;  // UTF-16 text, else 8-bit
  std::uint16_t prm = 0;
};

struct TPieceTable {
  std::vector<TPiece> pieces;
  // The property modifier groups (their SPRMs), by index.
  std::vector<std::span<const std::uint8_t>> groups;
};

// Parses a CLX. Pieces whose positions decrease are damage: nothing then.
// Pieces whose descriptors lie beyond the block are left out. With
// `wideText` a piece holds 16-bit units unless its descriptor marks it 8-bit.
std::optional<TPieceTable> ParsePieceTable(std::span<const std::uint8_t> clx, bool wideText);

// The SPRMs a piece's property modifier stands for: a group of the table,
// or one SPRM built into `single` (3 bytes for Word 97, 2 for Word 6).
std::span<const std::uint8_t> PieceModifier(const TPieceTable& table, std::uint16_t prm,
                                            bool word97, std::array<std::uint8_t, 3>& single);

// A bin table: the FKP page of each range of stream offsets.
class TBinTable {
 public:
  TBinTable() = default;
  TBinTable(std::span<const std::uint8_t> bytes, bool word97);
  std::size_t Count() const { return count_; }
  // The page of the first entry whose end lies above the offset.
  std::optional<std::uint32_t> PageOf(std::uint32_t offset) const;
  std::uint32_t PageAt(std::size_t i) const;
  std::uint32_t EndAt(std::size_t i) const { return ReadU32(bytes_, 4 * (i + 1)); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t count_ = 0;
  bool word97_ = true;
};

enum class TFkpKind : std::uint8_t { kChpx, kPapx };

// One run of an FKP page: its stream offsets and where its properties lie
// in the page (0: none).
struct TFkpRun {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::size_t propertyOffset = 0;
};

// The page's run count leaves room for its offsets and entries: a page
// whose count runs past it is damaged.
bool FkpPageIsWhole(std::span<const std::uint8_t> page, TFkpKind kind, bool word97);

// The run of the page that holds the stream offset. The run count, the
// offsets and the entry read must all lie inside the page; nothing when
// they do not or no run holds the offset.
std::optional<TFkpRun> FindFkpRun(std::span<const std::uint8_t> page, std::uint32_t offset,
                                  TFkpKind kind, bool word97);

// The properties of a run: for a CHPX the SPRMs after the count byte, for a
// PAPX the style and SPRMs (GrpPrlAndIstd). Empty when the run has none;
// nothing when they would run past the page.
std::optional<std::span<const std::uint8_t>> FkpRunProperties(std::span<const std::uint8_t> page,
                                                              std::size_t propertyOffset,
                                                              TFkpKind kind, bool word97);

// The strings of a string table (STTB) such as the bookmark names: a Word 97
// table that starts with 0xFFFF holds UTF-16 strings with 16-bit lengths
// (its count at byte 2, the size of each string's extra data at 4, the first
// string at 6); any other Word 97 table 8-bit strings with 8-bit lengths
// (the extra size at 2, the first string at 4); a Word 6 table 8-bit strings
// from byte 2 without extra data. 8-bit strings are decoded in the code
// page. The strings that lie wholly inside the table, at most `maxCount`.
std::vector<std::u16string> ParseSttb(std::span<const std::uint8_t> table, bool word97,
                                      int codePage, std::size_t maxCount);

// Dates of the document properties (DTTM): minutes, hours, day, month and
// years since 1900 packed into 32 bits. 0 is no date both ways; a DTTM
// naming no real date reads as the current date and time.
double DttmToDateTime(std::uint32_t dttm);
std::uint32_t DateTimeToDttm(double dateTime);

// Page-number styles of a section and Word's number formats (nfc): 1 and 4
// (upper and lower roman), 2 and 3 (upper and lower letters) swap; 0
// (arabic) stays; every other value gives 0.
std::int32_t NfcToPageNumberStyle(std::int32_t nfc);
std::int32_t PageNumberStyleToNfc(std::int32_t style);

}  // namespace qm::doc
