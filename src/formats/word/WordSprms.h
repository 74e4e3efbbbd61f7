// The property modifiers (SPRMs) of the Word binary format, both
// generations in one table: Word 97 to 2003 (two-byte codes whose top bits
// give the operand size) and Word 6 and Word 95 (one-byte codes whose sizes
// come from a table). Readers and writers name a SPRM by its TSprm and look
// its codes up here; nothing else spells a code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/Formats.h"

namespace qm::doc {

// The SPRMs this program reads or writes. kUnknown stands for every other
// code: it is stepped over by its length.
enum class TSprm : std::uint8_t {
  kUnknown,
  // Character properties.
  kCFRMarkDel,
  kCFRMarkIns,
  kCFFldVanish,
  kCPicLocation,
  kCFData,
  kCSymbol,
  kCFOle2,
  kCHighlight,
  kCObjLocation,
  kCIstd,
  kCFBold,
  kCFItalic,
  kCFStrike,
  kCFOutline,
  kCFShadow,
  kCFSmallCaps,
  kCFCaps,
  kCFVanish,
  kCKul,
  kCDxaSpace,
  kCIco,
  kCHps,
  kCHpsPos,
  kCIss,
  kCHpsKern,
  kCRgFtc0,  // Word 6: sprmCFtc
  kCRgFtc1,
  kCCharScale,
  kCFDStrike,
  kCFImprint,
  kCFSpec,
  kCFObj,
  kCFEmboss,
  kCRgLid0_80,
  kCIdctHint,
  kCCv,
  kCShd,
  kCCvUl,
  kCPbiIBullet,
  kCPbiGrf,
  // Paragraph properties.
  kPIstd,
  kPJc80,  // Word 6: sprmPJc
  kPJc,
  kPFKeep,
  kPFKeepFollow,
  kPFPageBreakBefore,
  kPIlvl,
  kPIlfo,
  kPAnld,     // Word 6 numbering
  kPNLvlAnm,  // Word 6 numbering
  kPFNoLineNumb,
  kPChgTabsPapx,
  kPDxaRight80,
  kPDxaLeft80,
  kPDxaLeft180,
  kPDxaRight,
  kPDxaLeft,
  kPDxaLeft1,
  kPDyaLine,
  kPDyaBefore,
  kPDyaAfter,
  kPChgTabs,
  kPFInTable,
  kPFTtp,
  kPBrcTop10,  // Word 6 borders
  kPBrcLeft10,
  kPBrcBottom10,
  kPBrcRight10,
  kPBrcBetween10,
  kPBrcTop80,
  kPBrcLeft80,
  kPBrcBottom80,
  kPBrcRight80,
  kPBrcBetween80,
  kPBrcTop,
  kPBrcLeft,
  kPBrcBottom,
  kPBrcRight,
  kPBrcBetween,
  kPFNoAutoHyph,
  kPDcs,
  kPShd80,  // Word 6: sprmPShd, a colour-index shading
  kPShd,
  kPDxaFromText,
  kPFWidowControl,
  kPOutLvl,
  kPFDyaBeforeAuto,
  kPFDyaAfterAuto,
  kPFContextualSpacing,
  kPHugePapx,
  kPHugePapx2,
  kPPc,  // written for other readers
  // Pictures.
  kPicScale,
  // Sections.
  kSBkc,
  kSFTitlePage,
  kSCcolumns,
  kSDxaColumns,
  kSNfcPgn,
  kSFPgnRestart,
  kSPgnStart,
  kSLnc,
  kSNLnnMod,
  kSDxaLnn,
  kSLnnMin,
  kSDyaHdrTop,
  kSDyaHdrBottom,
  kSLBetween,
  kSVjc,
  kSBOrientation,
  kSXaPage,
  kSYaPage,
  kSDxaLeft,
  kSDxaRight,
  kSDyaTop,
  kSDyaBottom,
  kSDzaGutter,
  kSGprfIhdt,
  kSDxaColWidth,
  kSDxaColSpacing,
  kSFEvenlySpaced,
  kSFEndnote,
  kSFpc,
  kSRncFtn,
  kSNFtn,
  kSNfcFtnRef,
  kSRncEdn,
  kSNEdn,
  kSNfcEdnRef,
  // Tables.
  kTJc90,
  kTDxaLeft,
  kTDxaGapHalf,
  kTFCantSplit,
  kTTableHeader,
  kTTableBorders80,
  kTDefTable10,
  kTDyaRowHeight,
  kTDefTable,
  kTDefTableShd80,
  kTSetBrc80,
  kTInsert,
  kTDelete,
  kTDxaCol,
  kTMerge,
  kTSplit,
  kTSetShd80,
  kTDefTableShd,
  kTTableBorders,
  kTBrcTopCv,
  kTBrcLeftCv,
  kTBrcBottomCv,
  kTBrcRightCv,
  kTVertMerge,
  kTVertAlign,
  kTCellPadding,
  kTCellPaddingDefault,
  kTSetShdTable,
  kTCellBrcType,
  kTTableWidth,
  // Written for other readers; this program's reader takes what it needs
  // from the SPRMs above (and reads the shading of cells 23 to 63).
  kCRgFtc2,
  kCRgLid0,
  kTJc,
  kTWidthIndent,
  kTDefTableShd2nd,
  kTDefTableShd3rd,
  kTDefTableShdRaw,
  kTDefTableShdRaw2nd,
  kTDefTableShdRaw3rd,
  kCount
};

// The codes of a SPRM in each generation; 0 where a generation has none.
struct TSprmCodes {
  TSprm sprm;
  std::uint16_t word97;
  std::uint8_t word6;
};

// The SPRM a code stands for; kUnknown for a code not in the table.
TSprm SprmOfCode(std::uint16_t code, bool word97);
const TSprmCodes& CodesOf(TSprm sprm);

// Bytes the code of a SPRM takes: 2 in Word 97, 1 in Word 6.
constexpr std::size_t CodeSize(bool word97) { return word97 ? 2 : 1; }

// The operand size of a Word 6 code; kWord6Variable marks an operand led by
// its size byte.
inline constexpr std::uint8_t kWord6Variable = 255;
std::uint8_t Word6OperandSize(std::uint8_t code);

// The Word 97 code that the 7-bit index of a one-SPRM property modifier
// stands for; 0 for an unused index.
std::uint16_t Word97CodeOfPrmIndex(std::uint8_t index);

// The length of a tab-change operand (sprmPChgTabs) that starts with its
// size byte at `operand`; 0 when the bytes it needs are not there.
std::size_t TabChangeOperandLength(std::span<const std::uint8_t> operand);

// The byte length of the SPRM at the start of `bytes`, its code and operand
// together; 0 when even its code or its size bytes are not there. The length
// may reach beyond `bytes`: the caller checks.
std::size_t SprmLength(std::span<const std::uint8_t> bytes, bool word97);

// One SPRM of a group: its code, what it is, and its operand (for a
// variable operand, the size byte or bytes included).
struct TSprmItem {
  std::uint16_t code = 0;
  TSprm sprm = TSprm::kUnknown;
  std::span<const std::uint8_t> operand;

  // The operand's bytes as little-endian numbers; 0 beyond the operand.
  std::uint32_t Byte(std::size_t at = 0) const { return at < operand.size() ? operand[at] : 0; }
  std::uint32_t U16(std::size_t at = 0) const { return Byte(at) | Byte(at + 1) << 8; }
  std::int32_t S16(std::size_t at = 0) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(std::size_t at = 0) const { return U16(at) | U16(at + 2) << 16; }
};

// Walks a group of SPRMs (a grpprl) from its start. Only SPRMs that lie
// wholly inside the group are given: the walk ends at a SPRM whose operand
// would run past the group's end, which is not applied. Word 97 groups end
// one byte early, since no Word 97 SPRM is shorter than two bytes.
class TSprmWalker {
 public:
  TSprmWalker(std::span<const std::uint8_t> group, bool word97) : group_(group), word97_(word97) {}
  bool Next(TSprmItem& item);

 private:
  std::span<const std::uint8_t> group_;
  bool word97_;
  std::size_t at_ = 0;
};

// Word's 16-colour palette (index 0 automatic), as COLORREF values; an
// index above 16 is the automatic colour.
std::int32_t ColorOfIndex(std::uint32_t index);

// Borders of the three generations of border codes: Word 6's 16-bit code,
// Word 97's 32-bit BRC80 and the 8-byte BRC (a COLORREF, then width, style
// and spacing bytes; bytes beyond `brc` read as 0). A nil code gives the
// explicit "no border", a zero code the zero record.
TBorder BorderFromBrc10(std::uint32_t brc);
TBorder BorderFromBrc80(std::uint32_t brc);
TBorder BorderFromBrc(std::span<const std::uint8_t> brc);

// Word's underline kinds that the document model draws by their own code.
bool IsKnownUnderline(std::uint32_t kind);

}  // namespace qm::doc
