// Section properties of the Word binary format: the SPRMs, the defaults and
// the TSection they fill.
#include "formats/word/WordSectionProps.h"

#include <algorithm>

#include "document/Sections.h"
#include "formats/word/WordStructures.h"

namespace qm::doc {
namespace {

using enum TSprm;

// The SPRMs stored into the record as they come: which value, and whether
// the operand is signed.
struct TSectTarget {
  TSprm sprm;
  int value;
  bool isSigned;
};

// The operand's size comes from the SPRM itself, so the signed flag matters just for two-byte
// operands. A SPRM that is neither here nor in the switch of ApplySectSprm leaves the record as it
// was.
constexpr TSectTarget kTargets[] = {
    {kSFEvenlySpaced, kSectEvenlySpaced, false},
    {kSBkc, kSectBreakKind, false},
    {kSFTitlePage, kSectTitlePage, false},
    {kSDxaColumns, kSectColumnSpacing, false},
    {kSNfcPgn, kSectPageNumberNfc, false},
    {kSFPgnRestart, kSectPageNumberRestart, false},
    {kSFEndnote, kSectEndnotesHere, false},
    {kSLnc, kSectLineNumbering, false},
    {kSNLnnMod, kSectLineNumberInterval, false},
    {kSDxaLnn, kSectLineNumberDistance, false},
    {kSDyaHdrTop, kSectHeaderDistance, false},
    {kSDyaHdrBottom, kSectFooterDistance, false},
    {kSLBetween, kSectLineBetween, false},
    {kSLnnMin, kSectLineNumberStartLess1, false},
    {kSPgnStart, kSectPageNumberStart, false},
    {kSBOrientation, kSectOrientation, false},
    {kSXaPage, kSectPageWidth, false},
    {kSYaPage, kSectPageHeight, false},
    {kSDxaLeft, kSectLeftMargin, true},
    {kSDxaRight, kSectRightMargin, true},
    {kSDyaTop, kSectTopMargin, true},
    {kSDyaBottom, kSectBottomMargin, true},
    {kSFpc, kSectFootnotePosition, false},
    {kSRncFtn, kSectFootnoteRestart, false},
    {kSNFtn, kSectFootnoteStart, false},
    {kSNfcFtnRef, kSectFootnoteNfc, false},
    {kSRncEdn, kSectEndnoteRestart, false},
    {kSNEdn, kSectEndnoteStart, false},
    {kSNfcEdnRef, kSectEndnoteNfc, false},
};

// The flag decides how two bytes widen: 0xFFF0 becomes -16 for a margin, which may be negative,
// but 65520 for a page width. A single byte is taken as unsigned, and an operand of any other size
// is read as 32 bits.
std::int32_t OperandValue(const TSprmItem& sprm, bool isSigned) {
  switch (sprm.operand.size()) {
    case 1:
      return static_cast<std::int32_t>(sprm.Byte());
    case 2:
      return isSigned ? sprm.S16() : static_cast<std::int32_t>(sprm.U16());
    default:
      return static_cast<std::int32_t>(sprm.U32());
  }
}

// Lengths are in twips, 1440 to the inch, so 12240 by 15840 is 8.5 by 11 inches. What is not set
// here stays 0, the column count too, which FillSectionFormat raises to 1.
TWordSectionProps MakeDefaults() {
  TWordSectionProps props;
  props.values.fill(0);
  auto& v = props.values;
  v[kSectOrientation] = 1;
  v[kSectPageWidth] = 12240;
  v[kSectPageHeight] = 15840;
  v[kSectLeftMargin] = v[kSectRightMargin] = 1800;
  v[kSectTopMargin] = v[kSectBottomMargin] = 1440;
  v[kSectHeaderDistance] = v[kSectFooterDistance] = 720;
  v[kSectBreakKind] = 2;
  v[kSectEvenlySpaced] = 1;
  v[kSectColumnSpacing] = 720;
  v[kSectPageNumberStart] = 1;
  // The note options have no default of their own. Left undefined, they pass through
  // FillUndefinedFromDefaults unchanged and make FillSectionFormat keep the first section's
  // options. The loop relies on these seven values standing together in the enum.
  for (int value = kSectFootnotePosition; value <= kSectEndnoteRestart; ++value)
    v[value] = kUndefined;
  v[kSectEndnotesHere] = 1;
  return props;
}

bool Within(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value >= low && value <= high;
}

}  // namespace

// Built on the first call and shared from then on; a caller that wants to change values works on a
// copy.
const TWordSectionProps& DefaultSectionProps() {
  static const TWordSectionProps defaults = MakeDefaults();
  return defaults;
}

// Each SPRM overwrites what an earlier one stored, so the last one wins. That lets PropsAt lay a
// piece's modifier over the finished properties of a section with the same routine.
void ApplySectSprm(const TSprmItem& sprm, bool word97, TWordSectionProps& props) {
  auto& v = props.values;
  switch (sprm.sprm) {
    case kSCcolumns:
      // The operand is the number of columns less one: 2 means three columns.
      v[kSectColumnCount] = static_cast<std::int32_t>(sprm.U16()) + 1;
      return;
    case kSGprfIhdt:
      // The header bits are kept for the older generation alone; in a Word 97 file the SPRM is
      // recognised and has no effect.
      if (!word97) v[kSectHeaderBits] = static_cast<std::int32_t>(sprm.Byte());
      return;
    case kSDxaColWidth:
    case kSDxaColSpacing: {
      // One byte names the column; the record holds 64 of them.
      const std::uint32_t column = sprm.Byte(0);
      // The column number comes from the file and indexes a fixed array, so one beyond the record
      // is dropped before anything is written.
      if (column >= kMaxColumns) return;
      const auto value = static_cast<std::int32_t>(sprm.U16(1));
      TColumn& target = props.columns[column];
      (sprm.sprm == kSDxaColWidth ? target.width : target.spaceAfter) = value;
      return;
    }
    default:
      break;
  }
  for (const TSectTarget& target : kTargets) {
    if (target.sprm == sprm.sprm) {
      v[static_cast<std::size_t>(target.value)] = OperandValue(sprm, target.isSigned);
      return;
    }
  }
}

// Starting from undefined rather than from the defaults keeps a value that the SEPX sets to 0
// apart from one that it never mentions.
TWordSectionProps ReadSepx(std::span<const std::uint8_t> sprms, bool word97) {
  TWordSectionProps props;
  props.values.fill(kUndefined);
  TSprmWalker walker(sprms, word97);
  for (TSprmItem sprm; walker.Next(sprm);) ApplySectSprm(sprm, word97, props);
  return props;
}

// Just the values are filled; the column widths stay as the SEPX left them. A value whose default
// is itself undefined, such as a note option, remains undefined.
void FillUndefinedFromDefaults(TWordSectionProps& props) {
  const TWordSectionProps& defaults = DefaultSectionProps();
  for (std::size_t i = 0; i < props.values.size(); ++i) {
    if (props.values[i] == kUndefined) props.values[i] = defaults.values[i];
  }
}

// Page sizes, margins and distances are copied as they stand, so the undefined values must have
// been filled from the defaults before this call.
void FillSectionFormat(TSection& section, const TWordSectionProps& props, const TSection& first) {
  const auto& v = props.values;
  TPageParams& page = section.pageSetup;
  // Every value other than 1 counts as landscape, not just 2.
  page.landscape = v[kSectOrientation] != 1;
  page.pageWidth = v[kSectPageWidth];
  page.pageHeight = v[kSectPageHeight];
  page.leftMargin = v[kSectLeftMargin];
  page.rightMargin = v[kSectRightMargin];
  page.topMargin = v[kSectTopMargin];
  page.bottomMargin = v[kSectBottomMargin];
  page.headerDistance = v[kSectHeaderDistance];
  page.footerDistance = v[kSectFooterDistance];
  page.titlePage = v[kSectTitlePage] != 0;
  page.suppressEndnotes = v[kSectEndnotesHere] == 0;

  TSectFormat& format = section.format;
  // The default count of 0 becomes one column, and a larger count than the record has columns for
  // is cut to kMaxColumns.
  format.columnCount = std::clamp(v[kSectColumnCount], 1, kMaxColumns);
  format.equalColumns = v[kSectEvenlySpaced];
  format.gap = v[kSectColumnSpacing];
  format.columns = props.columns;
  format.separatorLine = v[kSectLineBetween];

  section.pageNumberFormat = static_cast<std::int8_t>(NfcToPageNumberStyle(v[kSectPageNumberNfc]));
  // The start number counts only together with the restart flag; without it the numbering
  // continues from the section before.
  section.pageNumberStart =
      v[kSectPageNumberRestart] != 0 ? v[kSectPageNumberStart] : kContinuePageNumbers;

  // Both option sets are copied before the section is written, which keeps this correct when
  // `first` is the section being filled.
  TNoteOptions footnotes = first.footnoteOptions;
  TNoteOptions endnotes = first.endnoteOptions;
  // An undefined value leaves the first section's option in place; a defined one is converted to
  // the type of the field it goes to.
  auto take = [](std::int32_t value, auto& target) {
    if (value != kUndefined) target = static_cast<std::remove_reference_t<decltype(target)>>(value);
  };
  take(v[kSectFootnotePosition], footnotes.position);
  take(v[kSectFootnoteNfc], footnotes.numberingStyle);
  take(v[kSectFootnoteStart], footnotes.startNumber);
  take(v[kSectFootnoteRestart], footnotes.restart);
  take(v[kSectEndnoteNfc], endnotes.numberingStyle);
  take(v[kSectEndnoteStart], endnotes.startNumber);
  take(v[kSectEndnoteRestart], endnotes.restart);
  section.footnoteOptions = footnotes;
  section.endnoteOptions = endnotes;

  const std::int32_t interval = v[kSectLineNumberInterval];
  // An interval out of range turns into 0 instead of the nearest bound: 150 gives 0, not 100. The
  // distance below is treated the same way, while the restart kind is clamped.
  page.lineNumberCountBy = Within(interval, 0, 100) ? interval : 0;
  page.lineNumberRestart = static_cast<std::int8_t>(std::clamp(v[kSectLineNumbering], 0, 2));
  const std::int32_t distance = v[kSectLineNumberDistance];
  page.lineNumberDistance = Within(distance, 0, 31680) ? distance : 0;
  // The file stores the first line number less one, so 4 means 5. The sum is made in 64 bits
  // because the largest 32-bit value plus one would overflow; a result outside 1 to 32767 becomes
  // 1.
  const std::int64_t start = std::int64_t{v[kSectLineNumberStartLess1]} + 1;
  page.lineNumberStart = start >= 1 && start <= 32767 ? static_cast<std::int32_t>(start) : 1;
}

std::optional<std::int32_t> BreakKindOfBkc(std::int32_t bkc) {
  switch (bkc) {
    case 0:
      return kBreakContinuous;
    case 2:
      return kBreakNextPage;
    case 3:
      return kBreakEvenPage;
    case 4:
      return kBreakOddPage;
    // Besides 1, the new column, every unknown number ends here, so a damaged bkc leaves the break
    // kind unchanged.
    default:
      return std::nullopt;
  }
}

}  // namespace qm::doc
