// The SPRM tables of both generations of the Word binary format.
#include "formats/word/WordSprms.h"

#include <algorithm>
#include <array>

#include "core/ByteOrder.h"
#include "formats/word/WordStructures.h"

namespace qm::doc {
namespace {

using enum TSprm;

// Every SPRM with its Word 97 and Word 6 code.
constexpr TSprmCodes kCodes[] = {
    {kUnknown, 0, 0},
    {kCFRMarkDel, 0x0800, 65},
    {kCFRMarkIns, 0x0801, 66},
    {kCFFldVanish, 0x0802, 67},
    {kCPicLocation, 0x6A03, 68},
    {kCFData, 0x0806, 71},
    {kCSymbol, 0x6A09, 74},
    {kCFOle2, 0x080A, 75},
    {kCHighlight, 0x2A0C, 0},
    {kCObjLocation, 0x680E, 0},
    {kCIstd, 0x4A30, 80},
    {kCFBold, 0x0835, 85},
    {kCFItalic, 0x0836, 86},
    {kCFStrike, 0x0837, 87},
    {kCFOutline, 0x0838, 88},
    {kCFShadow, 0x0839, 89},
    {kCFSmallCaps, 0x083A, 90},
    {kCFCaps, 0x083B, 91},
    {kCFVanish, 0x083C, 92},
    {kCKul, 0x2A3E, 94},
    {kCDxaSpace, 0x8840, 96},
    {kCIco, 0x2A42, 98},
    {kCHps, 0x4A43, 99},
    {kCHpsPos, 0x4845, 101},
    {kCIss, 0x2A48, 104},
    {kCHpsKern, 0x484B, 107},
    {kCRgFtc0, 0x4A4F, 93},
    {kCRgFtc1, 0x4A50, 0},
    {kCCharScale, 0x4852, 0},
    {kCFDStrike, 0x2A53, 0},
    {kCFImprint, 0x0854, 0},
    {kCFSpec, 0x0855, 117},
    {kCFObj, 0x0856, 118},
    {kCFEmboss, 0x0858, 0},
    {kCRgLid0_80, 0x486D, 97},
    {kCIdctHint, 0x286F, 0},
    {kCCv, 0x6870, 0},
    {kCShd, 0xCA71, 0},
    {kCCvUl, 0x6877, 0},
    {kCPbiIBullet, 0x6887, 0},
    {kCPbiGrf, 0x4888, 0},
    {kPIstd, 0x4600, 2},
    {kPJc80, 0x2403, 5},
    {kPJc, 0x2461, 0},
    {kPFKeep, 0x2405, 7},
    {kPFKeepFollow, 0x2406, 8},
    {kPFPageBreakBefore, 0x2407, 9},
    {kPIlvl, 0x260A, 0},
    {kPIlfo, 0x460B, 0},
    {kPAnld, 0, 12},
    {kPNLvlAnm, 0, 13},
    {kPFNoLineNumb, 0x240C, 14},
    {kPChgTabsPapx, 0xC60D, 15},
    {kPDxaRight80, 0x840E, 16},
    {kPDxaLeft80, 0x840F, 17},
    {kPDxaLeft180, 0x8411, 19},
    {kPDxaRight, 0x845D, 0},
    {kPDxaLeft, 0x845E, 0},
    {kPDxaLeft1, 0x8460, 0},
    {kPDyaLine, 0x6412, 20},
    {kPDyaBefore, 0xA413, 21},
    {kPDyaAfter, 0xA414, 22},
    {kPChgTabs, 0xC615, 23},
    {kPFInTable, 0x2416, 24},
    {kPFTtp, 0x2417, 25},
    {kPBrcTop10, 0, 38},
    {kPBrcLeft10, 0, 39},
    {kPBrcBottom10, 0, 40},
    {kPBrcRight10, 0, 41},
    {kPBrcBetween10, 0, 42},
    {kPBrcTop80, 0x6424, 0},
    {kPBrcLeft80, 0x6425, 0},
    {kPBrcBottom80, 0x6426, 0},
    {kPBrcRight80, 0x6427, 0},
    {kPBrcBetween80, 0x6428, 0},
    {kPBrcTop, 0xC64E, 0},
    {kPBrcLeft, 0xC64F, 0},
    {kPBrcBottom, 0xC650, 0},
    {kPBrcRight, 0xC651, 0},
    {kPBrcBetween, 0xC652, 0},
    {kPFNoAutoHyph, 0x242A, 44},
    {kPDcs, 0x442C, 46},
    {kPShd80, 0x442D, 47},
    {kPShd, 0xC64D, 0},
    {kPDxaFromText, 0x842F, 49},
    {kPFWidowControl, 0x2431, 51},
    {kPOutLvl, 0x2640, 0},
    {kPFDyaBeforeAuto, 0x245B, 0},
    {kPFDyaAfterAuto, 0x245C, 0},
    {kPFContextualSpacing, 0x246D, 0},
    {kPHugePapx, 0x6645, 0},
    {kPHugePapx2, 0x6646, 0},
    {kPPc, 0x261B, 0},
    {kPicScale, 0xCE01, 120},
    {kSBkc, 0x3009, 142},
    {kSFTitlePage, 0x300A, 143},
    {kSCcolumns, 0x500B, 144},
    {kSDxaColumns, 0x900C, 145},
    {kSNfcPgn, 0x300E, 147},
    {kSFPgnRestart, 0x3011, 150},
    {kSPgnStart, 0x501C, 161},
    {kSLnc, 0x3013, 152},
    {kSNLnnMod, 0x5015, 154},
    {kSDxaLnn, 0x9016, 155},
    {kSLnnMin, 0x501B, 160},
    {kSDyaHdrTop, 0xB017, 156},
    {kSDyaHdrBottom, 0xB018, 157},
    {kSLBetween, 0x3019, 158},
    {kSVjc, 0x301A, 159},
    {kSBOrientation, 0x301D, 162},
    {kSXaPage, 0xB01F, 164},
    {kSYaPage, 0xB020, 165},
    {kSDxaLeft, 0xB021, 166},
    {kSDxaRight, 0xB022, 167},
    {kSDyaTop, 0x9023, 168},
    {kSDyaBottom, 0x9024, 169},
    {kSDzaGutter, 0xB025, 170},
    {kSGprfIhdt, 0x3014, 153},
    {kSDxaColWidth, 0xF203, 136},
    {kSDxaColSpacing, 0xF204, 137},
    {kSFEvenlySpaced, 0x3005, 138},
    {kSFEndnote, 0x3012, 151},
    {kSFpc, 0x303B, 0},
    {kSRncFtn, 0x303C, 0},
    {kSNFtn, 0x503F, 0},
    {kSNfcFtnRef, 0x5040, 0},
    {kSRncEdn, 0x303E, 0},
    {kSNEdn, 0x5041, 0},
    {kSNfcEdnRef, 0x5042, 0},
    {kTJc90, 0x5400, 182},
    {kTDxaLeft, 0x9601, 183},
    {kTDxaGapHalf, 0x9602, 184},
    {kTFCantSplit, 0x3403, 185},
    {kTTableHeader, 0x3404, 186},
    {kTTableBorders80, 0xD605, 187},
    {kTDefTable10, 0xD606, 188},
    {kTDyaRowHeight, 0x9407, 189},
    {kTDefTable, 0xD608, 190},
    {kTDefTableShd80, 0xD609, 191},
    {kTSetBrc80, 0xD620, 193},
    {kTInsert, 0x7621, 194},
    {kTDelete, 0x5622, 195},
    {kTDxaCol, 0x7623, 196},
    {kTMerge, 0x5624, 197},
    {kTSplit, 0x5625, 198},
    {kTSetShd80, 0x7627, 200},
    {kTDefTableShd, 0xD612, 0},
    {kTTableBorders, 0xD613, 0},
    {kTBrcTopCv, 0xD61A, 0},
    {kTBrcLeftCv, 0xD61B, 0},
    {kTBrcBottomCv, 0xD61C, 0},
    {kTBrcRightCv, 0xD61D, 0},
    {kTVertMerge, 0xD62B, 0},
    {kTVertAlign, 0xD62C, 0},
    {kTCellPadding, 0xD632, 0},
    {kTCellPaddingDefault, 0xD634, 0},
    {kTSetShdTable, 0xD660, 0},
    {kTCellBrcType, 0xD662, 0},
    {kTTableWidth, 0xF614, 0},
    {kCRgFtc2, 0x4A51, 0},
    {kCRgLid0, 0x4873, 0},
    {kTJc, 0x548A, 0},
    {kTWidthIndent, 0xF661, 0},
    {kTDefTableShd2nd, 0xD616, 0},
    {kTDefTableShd3rd, 0xD60C, 0},
    {kTDefTableShdRaw, 0xD670, 0},
    {kTDefTableShdRaw2nd, 0xD671, 0},
    {kTDefTableShdRaw3rd, 0xD672, 0},
};
// CodesOf indexes kCodes directly with the enum value, so the rows must stand in the order of
// TSprm, one for each enumerator before kCount. This check catches a missing or extra row but not
// two swapped ones, so add a new row at the same place as its enumerator.
static_assert(std::size(kCodes) == static_cast<std::size_t>(kCount));

// The marker 255 cannot be mistaken for a fixed size, since the largest one in the table below is
// 12.
constexpr std::uint8_t V = kWord6Variable;

// Operand sizes of the Word 6 codes, from the published table of the Word 6
// binary format. Codes that name no SPRM have no operand.
constexpr std::array<std::uint8_t, 256> kWord6Sizes = [] {
  // Codes not listed keep size 0, so SprmLength gives them a length of 1 and a walk steps over the
  // code byte alone.
  std::array<std::uint8_t, 256> sizes{};
  const std::pair<int, std::uint8_t> known[] = {
      // Paragraphs.
      {2, 2},
      {3, V},
      {4, 1},
      {5, 1},
      {6, 1},
      {7, 1},
      {8, 1},
      {9, 1},
      {10, 1},
      {11, 1},
      {12, V},
      {13, 1},
      {14, 1},
      {15, V},
      {16, 2},
      {17, 2},
      {18, 2},
      {19, 2},
      {20, 4},
      {21, 2},
      {22, 2},
      {23, V},
      {24, 1},
      {25, 1},
      {26, 2},
      {27, 2},
      {28, 2},
      {29, 1},
      {30, 2},
      {31, 2},
      {32, 2},
      {33, 2},
      {34, 2},
      {35, 2},
      {36, 2},
      {37, 1},
      {38, 2},
      {39, 2},
      {40, 2},
      {41, 2},
      {42, 2},
      {43, 2},
      {44, 1},
      {45, 2},
      {46, 2},
      {47, 2},
      {48, 2},
      {49, 2},
      {50, 1},
      {51, 1},
      {52, V},
      {53, 1},
      {54, 1},
      {55, 1},
      {56, 1},
      {57, 1},
      {58, 1},
      {59, 2},
      {60, 2},
      {61, 1},
      // Characters.
      {65, 1},
      {66, 1},
      {67, 1},
      {68, V},
      {69, 2},
      {70, 4},
      {71, 1},
      {72, 2},
      {73, 3},
      {74, V},
      {75, 1},
      {80, 2},
      {81, V},
      {82, V},
      {83, 0},
      {85, 1},
      {86, 1},
      {87, 1},
      {88, 1},
      {89, 1},
      {90, 1},
      {91, 1},
      {92, 1},
      {93, 2},
      {94, 1},
      {95, 3},
      {96, 2},
      {97, 2},
      {98, 1},
      {99, 2},
      {100, 1},
      {101, 2},
      {102, 1},
      {103, V},
      {104, 1},
      {105, V},
      {106, V},
      {107, 2},
      {108, V},
      {109, 2},
      {110, 2},
      {117, 1},
      {118, 1},
      // Pictures.
      {119, 1},
      {120, 12},
      {121, 2},
      {122, 2},
      {123, 2},
      {124, 2},
      // Sections.
      {131, 1},
      {132, 1},
      {133, V},
      {136, 3},
      {137, 3},
      {138, 1},
      {139, 1},
      {140, 2},
      {141, 2},
      {142, 1},
      {143, 1},
      {144, 2},
      {145, 2},
      {146, 1},
      {147, 1},
      {148, 2},
      {149, 2},
      {150, 1},
      {151, 1},
      {152, 1},
      {153, 1},
      {154, 2},
      {155, 2},
      {156, 2},
      {157, 2},
      {158, 1},
      {159, 1},
      {160, 2},
      {161, 2},
      {162, 1},
      {163, 1},
      {164, 2},
      {165, 2},
      {166, 2},
      {167, 2},
      {168, 2},
      {169, 2},
      {170, 2},
      {171, 2},
      // Tables (188 and 190 carry a 16-bit size, see SprmLength).
      {182, 2},
      {183, 2},
      {184, 2},
      {185, 1},
      {186, 1},
      {187, 12},
      {188, V},
      {189, 2},
      {190, V},
      {191, V},
      {192, 4},
      {193, 5},
      {194, 4},
      {195, 2},
      {196, 4},
      {197, 2},
      {198, 2},
      {199, 5},
      {200, 4},
  };
  // The index is cast from int without a check, but the lambda runs at compile time, where a code
  // outside 0 to 255 would fail to build.
  for (const auto& [code, size] : known) sizes[static_cast<std::size_t>(code)] = size;
  return sizes;
}();

// The Word 97 codes of the one-SPRM property modifiers by their 7-bit index.
// Most indices are the Word 6 code of the same property.
constexpr std::array<std::uint16_t, 128> kPrmCodes = [] {
  // Unlisted indices stay 0, which SprmOfCode turns into kUnknown. Every code listed here lies
  // below 0x4000, the range SprmLength gives a one-byte operand. The indices are not always Word 6
  // codes: index 120 gives 0x2640 (kPOutLvl), while Word 6 code 120 is kPicScale, so the two
  // tables cannot replace each other.
  std::array<std::uint16_t, 128> codes{};
  const std::pair<int, std::uint16_t> known[] = {
      {4, 0x2602},   {5, 0x2403},   {6, 0x2404},   {7, 0x2405},   {8, 0x2406},   {9, 0x2407},
      {10, 0x2408},  {11, 0x2409},  {12, 0x260A},  {13, 0x2470},  {14, 0x240C},  {24, 0x2416},
      {25, 0x2417},  {29, 0x261B},  {37, 0x2423},  {44, 0x242A},  {50, 0x2430},  {51, 0x2431},
      {53, 0x2433},  {54, 0x2434},  {55, 0x2435},  {56, 0x2436},  {57, 0x2437},  {58, 0x2438},
      {65, 0x0800},  {66, 0x0801},  {67, 0x0802},  {71, 0x0806},  {75, 0x080A},  {77, 0x2A0C},
      {78, 0x0858},  {79, 0x2859},  {83, 0x2A33},  {85, 0x0835},  {86, 0x0836},  {87, 0x0837},
      {88, 0x0838},  {89, 0x0839},  {90, 0x083A},  {91, 0x083B},  {92, 0x083C},  {94, 0x2A3E},
      {98, 0x2A42},  {100, 0x2A44}, {102, 0x2A46}, {104, 0x2A48}, {115, 0x2A53}, {116, 0x0854},
      {117, 0x0855}, {118, 0x0856}, {120, 0x2640},
  };
  for (const auto& [index, code] : known) codes[static_cast<std::size_t>(index)] = code;
  return codes;
}();

// These codes need their own rule in SprmLength, because a single size byte does not always tell
// their length. The three after them are the Word 6 codes of the same SPRMs.
constexpr std::uint16_t kChgTabs97 = 0xC615;
constexpr std::uint16_t kDefTable10_97 = 0xD606;
constexpr std::uint16_t kDefTable97 = 0xD608;
constexpr std::uint8_t kChgTabs6 = 23;
constexpr std::uint8_t kDefTable10_6 = 188;
constexpr std::uint8_t kDefTable6 = 190;

// Reverse index of kCodes. Word 6 codes fit in a byte and index their array directly; Word 97
// codes are sparse, so they are kept as sorted pairs for a binary search.
struct TLookup {
  std::array<TSprm, 256> word6{};
  std::array<std::pair<std::uint16_t, TSprm>, std::size(kCodes)> word97{};
};

// Built once, on the first call, and only read after that. C++ guarantees that the initialisation
// of a local static runs once even when threads arrive together.
const TLookup& Lookup() {
  static const TLookup lookup = [] {
    TLookup made;
    std::size_t n = 0;
    for (const TSprmCodes& codes : kCodes) {
      // A 0 here means that Word 6 has no such SPRM. Without the test, those rows would overwrite
      // entry 0 in turn, and code 0 would name the last of them instead of kUnknown.
      if (codes.word6 != 0) made.word6[codes.word6] = codes.sprm;
      // Rows without a Word 97 code are stored too, which keeps the array exactly filled. They
      // sort to the front under code 0, a value SprmOfCode answers before it searches.
      made.word97[n++] = {codes.word97, codes.sprm};
    }
    std::sort(made.word97.begin(), made.word97.end());
    return made;
  }();
  return lookup;
}

TBorder NilBorder() { return {0, kNoBorder, static_cast<std::int32_t>(kAutoColor), 0}; }

// Styles above 27 fall back to style 1, so a border with an unexpected style byte such as 64 is
// still drawn as a line instead of being lost.
std::int32_t BorderStyle(std::uint32_t style) {
  return style > 27 ? 1 : static_cast<std::int32_t>(style);
}

}  // namespace

TSprm SprmOfCode(std::uint16_t code, bool word97) {
  const TLookup& lookup = Lookup();
  // The parameter is 16 bits wide for both generations, so a Word 6 code must be checked against
  // the 256 entries before it is used as an index.
  if (!word97) return code < 256 ? lookup.word6[code] : kUnknown;
  if (code == 0) return kUnknown;
  // Pairs compare by code and then by TSprm. kUnknown is the lowest enumerator, so the key sorts
  // before any real row with the same code and the search lands on that row, not past it.
  const auto found = std::lower_bound(lookup.word97.begin(), lookup.word97.end(),
                                      std::pair<std::uint16_t, TSprm>{code, kUnknown});
  return found != lookup.word97.end() && found->first == code ? found->second : kUnknown;
}

// The argument must be below kCount, as the index is not checked. The reference points into the
// constant table and stays valid for the whole run; kUnknown gives a row with both codes 0.
const TSprmCodes& CodesOf(TSprm sprm) { return kCodes[static_cast<std::size_t>(sprm)]; }

std::uint8_t Word6OperandSize(std::uint8_t code) { return kWord6Sizes[code]; }

// The mask keeps the index inside the 128 entries: 0x85 reads the same entry as 5.
std::uint16_t Word97CodeOfPrmIndex(std::uint8_t index) { return kPrmCodes[index & 0x7F]; }

// The result counts the size byte itself, so the smallest real length is 1 and 0 is free to mean
// failure. Only the bytes that hold sizes and counts are checked; the length may exceed the span,
// which TSprmWalker::Next tests later.
std::size_t TabChangeOperandLength(std::span<const std::uint8_t> operand) {
  if (operand.empty()) return 0;
  if (operand[0] != 255) return std::size_t{operand[0]} + 1;
  // A size byte of 255: the deletions and additions are counted instead.
  if (operand.size() < 2) return 0;
  // The layout is the size byte, a count of deletions with 4 bytes each, then a count of additions
  // with 3 bytes each. With 2 deletions and 3 additions, the second count is at offset 10 and the
  // length is 8 + 9 + 3 = 20, the last 3 being the size byte and the two counts.
  const std::size_t deleted = operand[1];
  const std::size_t addedAt = 2 + 4 * deleted;
  // The place of the second count depends on data from the file, so it must be checked before that
  // byte is read.
  if (addedAt >= operand.size()) return 0;
  const std::size_t added = operand[addedAt];
  return 4 * deleted + 3 * added + 3;
}

std::size_t SprmLength(std::span<const std::uint8_t> bytes, bool word97) {
  if (!word97) {
    if (bytes.empty()) return 0;
    const std::uint8_t code = bytes[0];
    if (code == kChgTabs6) {
      const std::size_t operand = TabChangeOperandLength(bytes.subspan(1));
      // A failure has to be passed on as 0. Adding the code byte to it would give 1, which looks
      // like a valid Word 6 length.
      return operand == 0 ? 0 : operand + 1;
    }
    // The 16-bit size after the code is one more than the number of bytes that follow it. A size
    // of 10 means 9 further bytes, so the total is 1 + 2 + 9 = 12, or size + 2. The Word 97 branch
    // below adds 3 because its code is one byte longer.
    if (code == kDefTable10_6 || code == kDefTable6)
      return bytes.size() < 3 ? 0 : Le16(bytes, 1) + 2;
    const std::uint8_t size = kWord6Sizes[code];
    if (size != kWord6Variable) return std::size_t{size} + 1;
    // A plain size byte counts neither itself nor the code, hence the 2: code 12 with a size byte
    // of 52 takes 54 bytes.
    return bytes.size() < 2 ? 0 : std::size_t{bytes[1]} + 2;
  }
  if (bytes.size() < 2) return 0;
  const std::uint16_t code = static_cast<std::uint16_t>(Le16(bytes, 0));
  // The top three bits select the operand size, and each result includes the two code bytes. For
  // example, 0x4A43 >> 13 is 2, so kCHps takes 4 bytes, while 0xF614 >> 13 is 7, so kTTableWidth
  // takes 5 with its three-byte operand.
  switch (code >> 13) {
    case 0:
    case 1:
      return 3;
    case 2:
    case 4:
    case 5:
      return 4;
    case 3:
      return 6;
    case 7:
      return 5;
    // Only the value 6 gets here, the variable-length operands handled below.
    default:
      break;
  }
  // Only kPChgTabs gives the size byte 255 its special meaning. kPChgTabsPapx (0xC60D) goes on to
  // the plain size-byte rule at the end.
  if (code == kChgTabs97) {
    const std::size_t operand = TabChangeOperandLength(bytes.subspan(2));
    return operand == 0 ? 0 : operand + 2;
  }
  if (code == kDefTable10_97 || code == kDefTable97)
    return bytes.size() < 4 ? 0 : Le16(bytes, 2) + 3;
  return bytes.size() < 3 ? 0 : std::size_t{bytes[2]} + 3;
}

// Unknown SPRMs are returned as well, with kUnknown and their raw code, so the caller must skip
// them. The operand is a view into the group, whose bytes must outlive the item. When the result
// is false, the item is left unchanged.
bool TSprmWalker::Next(TSprmItem& item) {
  // The test for an empty group keeps the unsigned subtraction from wrapping round to a huge end.
  const std::size_t end = word97_ ? (group_.size() > 0 ? group_.size() - 1 : 0) : group_.size();
  if (at_ >= end) return false;
  const std::span<const std::uint8_t> rest = group_.subspan(at_);
  const std::size_t length = SprmLength(rest, word97_);
  const std::size_t codeSize = CodeSize(word97_);
  // A SPRM that does not fit ends the group without being applied.
  if (length < codeSize || length > rest.size()) {
    // Moving to the end makes the stop final: later calls return false too, instead of trying the
    // same bytes again.
    at_ = group_.size();
    return false;
  }
  item.code = static_cast<std::uint16_t>(word97_ ? Le16(rest, 0) : rest[0]);
  item.sprm = SprmOfCode(item.code, word97_);
  item.operand = rest.subspan(codeSize, length - codeSize);
  at_ += length;
  return true;
}

// A COLORREF holds red in its lowest byte, so entry 6, 0x0000FF, is red and entry 2, 0xFF0000, is
// blue. The automatic colour has its top byte set and becomes negative as a signed number.
std::int32_t ColorOfIndex(std::uint32_t index) {
  static constexpr std::int32_t kPalette[] = {
      static_cast<std::int32_t>(0xFF000000u),
      0x000000,
      0xFF0000,
      0xFFFF00,
      0x00FF00,
      0xFF00FF,
      0x0000FF,
      0x00FFFF,
      0xFFFFFF,
      0x800000,
      0x808000,
      0x008000,
      0x800080,
      0x000080,
      0x008080,
      0x808080,
      0xC0C0C0,
  };
  return index < std::size(kPalette) ? kPalette[index] : kPalette[0];
}

// From the low end, the code holds 3 bits of width, 2 of style, one unread bit, 5 of colour index
// and 5 of spacing. For example, 0x198A has width 2, style 1, colour 6 and spacing 3, which gives
// width 30, style 1, red and spacing 60.
TBorder BorderFromBrc10(std::uint32_t brc) {
  if (brc == 0) return {0, 0, 0, 0};
  // This must come before the decoding: all bits set would otherwise read as width code 7 and give
  // a visible border of style 22.
  if (brc == 0xFFFF) return NilBorder();
  TBorder border{};
  const std::uint32_t width = brc & 7;
  // Width codes 6 and 7 stand for line styles, not thicknesses. They become styles 6 and 22 at
  // width 15, and the two style bits are ignored.
  if (width == 6 || width == 7) {
    border.width = 15;
    border.style = width == 6 ? 6 : 22;
  } else {
    border.width = static_cast<std::int32_t>(width) * 15;
    border.style = static_cast<std::int32_t>((brc >> 3) & 3);
  }
  border.color = ColorOfIndex((brc >> 6) & 0x1F);
  border.spacing = static_cast<std::int32_t>((brc >> 11) & 0x1F) * 20;
  return border;
}

TBorder BorderFromBrc80(std::uint32_t brc) {
  if (brc == 0xFFFFFFFFu) return NilBorder();
  if (brc == 0) return {0, 0, 0, 0};
  // The width comes in eighths of a point and leaves in twentieths. Multiplying first limits the
  // integer loss: 3 gives 60 / 8 = 7, where 3 / 8 would already be 0. Only the low five bits of
  // the top byte are spacing.
  return {static_cast<std::int32_t>(brc & 0xFF) * 20 / 8, BorderStyle((brc >> 8) & 0xFF),
          ColorOfIndex((brc >> 16) & 0xFF), static_cast<std::int32_t>((brc >> 24) & 0x1F) * 20};
}

TBorder BorderFromBrc(std::span<const std::uint8_t> brc) {
  const std::uint32_t second = ReadU32(brc, 4);
  // Bytes 4 to 7 alone decide whether the border is nil, whatever colour stands before them. A
  // zero record needs all eight bytes to be 0, so a colour with nothing after it is kept in a
  // border of width 0 and style 0.
  if (second == 0xFFFFFFFFu) return NilBorder();
  if (second == 0 && ReadU32(brc, 0) == 0) return {0, 0, 0, 0};
  return {static_cast<std::int32_t>(ReadU8(brc, 4)) * 20 / 8, BorderStyle(ReadU8(brc, 5)),
          static_cast<std::int32_t>(ReadU32(brc, 0)),
          static_cast<std::int32_t>(ReadU8(brc, 6) & 0x1F) * 20};
}

// Kinds missing from the list, such as 5 or 8, give false, and the caller has to choose what to
// use in their place.
bool IsKnownUnderline(std::uint32_t kind) {
  static constexpr std::uint32_t kKinds[] = {0,  1,  2,  3,  4,  6,  7,  9,  10,
                                             11, 20, 23, 25, 26, 27, 39, 43, 55};
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

}  // namespace qm::doc
