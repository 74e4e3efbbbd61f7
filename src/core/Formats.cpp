/*
 * Holds the standard character and paragraph formats, combines formats attribute by attribute, and
 * stores distinct character formats and border sets once so that a number can stand for them. The
 * standard formats belong to the current program state, while the two pools are shared by all
 * program states and only grow. Interning a value returns its number, and the matching lookup
 * turns that number back into the value. The rest fills, compares and limits page setups, works
 * out where section columns lie, and compares positions with a small tolerance.
 */
#include "core/Formats.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"

namespace qm {
namespace {

constexpr std::int32_t kEnglishUS = 1033;

// Default values of the character slots; the font is filled in at start-up.
constexpr std::array<std::int32_t, kCharSlotCount> kDefaultCharSlots = {
    0, 24, 0, 0,          0,          0, 0,   kAutoColor, -1, 0, 0,         0,
    0, 0,  0, kAutoColor, kAutoColor, 0, 100, 0,          0,  0, kEnglishUS};

TFontFormat MakeCharFormat(std::int32_t every) {
  TFontFormat format;
  format.slots.fill(every);
  return format;
}

// Every attribute first gets the value of rest, then the listed pairs overwrite theirs, so the
// listed values win whatever their order.
TParFormat MakeParFormat(std::initializer_list<std::pair<int, std::int32_t>> values,
                         std::int32_t rest) {
  TParFormat format;
  for (int i = 0; i < kParAttrCount; ++i) SetAttr(format, i, rest);
  for (auto [index, value] : values) SetAttr(format, index, value);
  return format;
}

// The standard formats of one program state. Members are initialised in the order they are
// declared, and tablePar copies defaultPar, so it has to stay below it.
struct Templates {
  TFontFormat defaultChar{kDefaultCharSlots};
  // The font of new text (SetDefaultFontAndLanguage).
  std::int32_t defaultFontReference = 0;
  TFontFormat allUndefinedChar = MakeCharFormat(kUndefined);
  // Font and size are undefined here, so a defined font or size differs from this format in a
  // slot-by-slot comparison.
  TFontFormat writerReferenceChar = [] {
    TFontFormat format{kDefaultCharSlots};
    format[kCharFont] = kUndefined;
    format[kCharSize] = kUndefined;
    format[kCharLanguage] = 0;
    return format;
  }();
  // The attributes listed are those for which 0 would be wrong: line spacing 0 is no single
  // spacing, outline level 0 is a heading, and shading 0 is the colour black.
  TParFormat defaultPar = MakeParFormat({{kParLineSpacing, 240},
                                         {kParLineSpacingMultiple, 1},
                                         {kParOutlineLevel, 9},
                                         {kParShading, kAutoColor}},
                                        0);
  TParFormat allUndefinedPar = MakeParFormat({}, kUndefined);
  TParFormat tablePar = [this] {
    TParFormat format = defaultPar;
    SetAttr(format, kParTableLevel, 1);
    return format;
  }();
  // The position is the widow-control value, 0 or 1, which WriterReferenceParFormat uses to
  // choose.
  TParFormat writerReferencePar[2] = {WriterParFormat(0), WriterParFormat(1)};

  static TParFormat WriterParFormat(std::int32_t widowControl) {
    return MakeParFormat({{kParFirstIndent, kUndefined},
                          {kParLeftIndent, kUndefined},
                          {kParRightIndent, kUndefined},
                          {kParAlignment, kUndefined},
                          {kParLineSpacing, 240},
                          {kParLineSpacingMultiple, 1},
                          {kParOutlineLevel, 9},
                          {kParWidowControl, widowControl}},
                         0);
  }
};

Templates& TheTemplates() { return ProgramState().Part<Templates>(); }

// The character-format intern table, with a hash index so that interning
// stays fast however many formats a document brings.
struct CharFormatHash {
  // Hashes the raw bytes of the slots. That agrees with CharFormatEqual because the record is
  // exactly 23 four-byte integers with no padding, so equal slots mean equal bytes.
  std::size_t operator()(const TFontFormat& format) const {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(format.slots.data()), sizeof format));
  }
};
struct CharFormatEqual {
  bool operator()(const TFontFormat& a, const TFontFormat& b) const { return SameCharFormat(a, b); }
};

// entries gives the format for an offset and offsets gives the offset for a format.
// InternCharFormat adds to both together; an entry missing from the map would be stored again
// under a second offset.
struct CharFormatTable {
  std::vector<TFontFormat> entries;
  std::unordered_map<TFontFormat, std::int32_t, CharFormatHash, CharFormatEqual> offsets;
};

// An intern pool, not state: an offset always names the same format, and the
// documents of every program state keep theirs valid.
CharFormatTable& TheCharFormatTable() {
  static CharFormatTable table;
  return table;
}

// An intern pool like the character formats.
std::vector<TBorderSet>& TheBorderSets() {
  // The pool starts with the set without borders, so that set has index 0, which kParBorderSet
  // uses for "none". InternBorderSet finds it there for any set whose borders all have the style
  // kNoBorder.
  static std::vector<TBorderSet> sets = [] {
    TBorderSet none;
    InitBorderSet(none);
    return std::vector<TBorderSet>{none};
  }();
  return sets;
}

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
  // A file may give bounds that cross; the lower bound wins then.
  return std::max(low, std::min(value, high));
}

}  // namespace

// ---- Character formats -------------------------------------------------------

void ClearCharFormat(TFontFormat& format) { format.slots.fill(kUndefined); }

void SetDefaultCharFormat(TFontFormat& format) { format = TheTemplates().defaultChar; }

// The font slot of defaultChar stays 0, "no font", and the default font is kept beside it. This
// variant puts the two together, where SetDefaultCharFormat leaves the font at 0.
void SetDefaultCharFormatWithFont(TFontFormat& format) {
  format = TheTemplates().defaultChar;
  format[kCharFont] = TheTemplates().defaultFontReference;
}

void SetDefaultBoldCharFormat(TFontFormat& format) {
  SetDefaultCharFormatWithFont(format);
  format[kCharBold] = 1;
}

bool IsCharFormatEmpty(const TFontFormat& format) {
  return std::all_of(format.slots.begin(), format.slots.end(),
                     [](std::int32_t value) { return value == kUndefined; });
}

bool HasUndefinedCharAttr(const TFontFormat& format) {
  return std::any_of(format.slots.begin(), format.slots.end(),
                     [](std::int32_t value) { return value == kUndefined; });
}

bool SameCharFormat(const TFontFormat& a, const TFontFormat& b) { return a.slots == b.slots; }

// Fills gaps only: what format already defines stays. MergeCharFormat works the other way round
// and lets the defined slots of source win.
void CompleteCharFormat(TFontFormat& format, const TFontFormat& source) {
  for (int i = 0; i < kCharSlotCount; ++i) {
    if (format[i] == kUndefined) format[i] = source[i];
  }
}

void MergeCharFormat(TFontFormat& format, const TFontFormat& source) {
  for (int i = 0; i < kCharSlotCount; ++i) {
    if (source[i] != kUndefined) format[i] = source[i];
  }
}

// Slots that differ become undefined, which reads as "mixed". Starting from the first format of a
// range and calling this for each further one leaves what they all share; a slot that has become
// undefined stays so.
void KeepCommonCharAttrs(TFontFormat& format, const TFontFormat& other) {
  for (int i = 0; i < kCharSlotCount; ++i) {
    if (format[i] != other[i]) format[i] = kUndefined;
  }
}

// Leaves only the differences from other. CompleteCharFormat with the same other puts the removed
// values back.
void RemoveEqualCharAttrs(TFontFormat& format, const TFontFormat& other) {
  for (int i = 0; i < kCharSlotCount; ++i) {
    if (format[i] == other[i]) format[i] = kUndefined;
  }
}

std::int32_t InternCharFormat(const TFontFormat& format) {
  CharFormatTable& table = TheCharFormatTable();
  const auto found = table.offsets.find(format);
  if (found != table.offsets.end()) return found->second;
  // The offset is the position of the new entry times the entry size, so it must be taken before
  // push_back. The third distinct format gets 2 * kCharFormatEntrySize.
  const auto offset = static_cast<std::int32_t>(table.entries.size()) * kCharFormatEntrySize;
  table.entries.push_back(format);
  table.offsets.emplace(format, offset);
  return offset;
}

// The offset must come from InternCharFormat, as it is not checked. Adding a format can move the
// entries in memory, so keep the offset or a copy rather than this reference across further
// interning.
const TFontFormat& InternedCharFormat(std::int32_t offset) {
  return TheCharFormatTable().entries[static_cast<std::size_t>(offset / kCharFormatEntrySize)];
}

// Changes what later calls of the default getters give; formats already copied or interned keep
// their old font and language. The writer's reference format is not affected.
void SetDefaultFontAndLanguage(std::int32_t fontReference, std::int32_t language) {
  TheTemplates().defaultFontReference = fontReference;
  TheTemplates().defaultChar[kCharLanguage] = language;
}

const TFontFormat& DefaultCharFormat() { return TheTemplates().defaultChar; }
const TFontFormat& AllUndefinedCharFormat() { return TheTemplates().allUndefinedChar; }
const TFontFormat& WriterReferenceCharFormat() { return TheTemplates().writerReferenceChar; }

// ---- Paragraph formats -------------------------------------------------------

void ClearParFormat(TParFormat& format) { format = TheTemplates().allUndefinedPar; }

void SetDefaultParFormat(TParFormat& format) { format = TheTemplates().defaultPar; }

// Compares with the all-undefined record as a whole, which covers the different undefined markers
// of the 8, 16 and 32-bit attributes at once.
bool IsParFormatEmpty(const TParFormat& format) {
  return SameParFormat(format, TheTemplates().allUndefinedPar);
}

bool SameParFormat(const TParFormat& a, const TParFormat& b) { return a.bytes == b.bytes; }

// The paragraph counterpart of CompleteCharFormat; OverrideParFormat corresponds to
// MergeCharFormat. CopyAttr moves one attribute between the packed records.
void CompleteParFormat(TParFormat& format, const TParFormat& source) {
  for (int i = kParAttrCount - 1; i >= 0; --i) {
    if (IsAttrUndefined(format, i)) CopyAttr(format, i, source);
  }
}

void OverrideParFormat(TParFormat& format, const TParFormat& source) {
  for (int i = kParAttrCount - 1; i >= 0; --i) {
    if (!IsAttrUndefined(source, i)) CopyAttr(format, i, source);
  }
}

void KeepCommonParAttrs(TParFormat& format, const TParFormat& other) {
  for (int i = kParAttrCount - 1; i >= 0; --i) {
    if (GetAttr(format, i) != GetAttr(other, i)) ClearAttr(format, i);
  }
}

void RemoveEqualParAttrs(TParFormat& format, const TParFormat& other) {
  // Attributes from the right indent up stand on their own and are cleared one by one. The loop
  // stops before the first four, whose meaning depends on each other and which are handled in
  // pairs below.
  for (int i = kParAttrCount - 1; i >= kParRightIndent; --i) {
    if (GetAttr(format, i) == GetAttr(other, i)) ClearAttr(format, i);
  }
  auto sameAttr = [&](int index) { return GetAttr(format, index) == GetAttr(other, index); };
  // Spacing and its multiple flag go together or stay together. If both formats hold 240 but only
  // one treats it as a multiple, clearing the equal number would leave a flag without its value.
  if (sameAttr(kParLineSpacing) && sameAttr(kParLineSpacingMultiple)) {
    ClearAttr(format, kParLineSpacing);
    ClearAttr(format, kParLineSpacingMultiple);
  }
  // The first-line indent is relative to the left indent, so the pair is cleared only when both
  // match. A first-line indent of 0 on both sides may go alone: with left indents 720 and 360, the
  // first is cleared and 720 stays.
  if (sameAttr(kParFirstIndent) && sameAttr(kParLeftIndent)) {
    ClearAttr(format, kParFirstIndent);
    ClearAttr(format, kParLeftIndent);
  } else if (GetAttr(format, kParFirstIndent) == 0 && GetAttr(other, kParFirstIndent) == 0) {
    ClearAttr(format, kParFirstIndent);
  }
}

const TParFormat& DefaultParFormat() { return TheTemplates().defaultPar; }
const TParFormat& AllUndefinedParFormat() { return TheTemplates().allUndefinedPar; }
const TParFormat& TableParFormat() { return TheTemplates().tablePar; }
const TParFormat& WriterReferenceParFormat(bool widowControl) {
  return TheTemplates().writerReferencePar[widowControl ? 1 : 0];
}

// ---- Page setup --------------------------------------------------------------

void SetDefaultPageSetup(TPageParams& page) {
  // Zeroing the whole record also settles any padding bytes, which SamePageParams compares too.
  std::memset(&page, 0, sizeof page);
  page.pageWidth = 12240;
  page.pageHeight = 15840;
  page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 1440;
  page.headerDistance = page.footerDistance = 720;
  // The page width less both side margins: 12240 - 1440 - 1440 twips. It has to change along with
  // them.
  page.textWidth = 9360;
  page.lineNumberStart = 1;
}

void ClearPageParams(TPageParams& page) {
  std::memset(&page, 0, sizeof page);
  // The 32-bit fields and the 8-bit fields below need markers of their own width. Fields in
  // neither list keep the 0 from memset.
  for (std::int32_t* field :
       {&page.pageWidth, &page.pageHeight, &page.textAreaHeightPx, &page.leftMargin,
        &page.rightMargin, &page.topMargin, &page.bottomMargin, &page.headerDistance,
        &page.footerDistance, &page.textWidth, &page.lineNumberCountBy, &page.lineNumberDistance,
        &page.lineNumberStart}) {
    *field = kUndefined;
  }
  std::fill(std::begin(page.viewMetrics), std::end(page.viewMetrics), kUndefined);
  for (std::int8_t* field : {&page.landscape, &page.mirrorMargins, &page.facingPages,
                             &page.titlePage, &page.suppressEndnotes, &page.lineNumberRestart}) {
    *field = kUndefined8;
  }
}

// Compares raw bytes, including any padding, so it suits records that were zeroed before they were
// filled, as the two functions above do.
bool SamePageParams(const TPageParams& a, const TPageParams& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The steps build on each other: page size first, then the left and top margins, then the opposite
// margins within the space that remains. When the margins together are too wide, the right or
// bottom one gives way. textWidth is left as it is.
void ClampPageSetup(TPageParams& page) {
  constexpr std::int32_t kMinPage = 1440;
  constexpr std::int32_t kMaxPage = 31680;
  page.pageWidth = Clamp(page.pageWidth, kMinPage, kMaxPage);
  page.pageHeight = Clamp(page.pageHeight, kMinPage, kMaxPage);
  page.leftMargin = Clamp(page.leftMargin, 0, page.pageWidth - kMinTextExtent);
  page.rightMargin = Clamp(page.rightMargin, 0, page.pageWidth - kMinTextExtent - page.leftMargin);
  page.topMargin = Clamp(page.topMargin, 0, page.pageHeight - kMinTextExtent);
  page.bottomMargin =
      Clamp(page.bottomMargin, 0, page.pageHeight - kMinTextExtent - page.topMargin);
  // Header and footer may lie up to 40 percent of the page height from the edge, and the 50 rounds
  // to the nearest twip. A height of 15840 allows 6336.
  const std::int32_t maxDistance = (page.pageHeight * 40 + 50) / 100;
  page.headerDistance = Clamp(page.headerDistance, 0, maxDistance);
  page.footerDistance = Clamp(page.footerDistance, 0, maxDistance);
}

// ---- Section columns ---------------------------------------------------------

TColumn GetColumnExtent(const TSectFormat& section, const TPageParams& page, int column) {
  // A column count outside 1 to kMaxColumns and a column number outside the section are brought to
  // the nearest valid value, so the divisions by count - 1 below see at least two columns.
  const std::int32_t count = std::clamp(section.columnCount, 1, kMaxColumns);
  const int last = count - 1;
  column = std::clamp(column, 0, last);
  TColumn out{};
  if (count == 1) {
    // One column is the whole text width.
    out.width = page.textWidth;
    out.rightBoundary = page.textWidth;
    return out;
  }
  if (section.equalColumns != 0) {
    // The gaps together may take at most seven tenths of the text width, which leaves room for the
    // columns. For 9360 twips, three columns and a gap of 720, the limit is 3276 and each column
    // is (9360 - 1440) / 3 = 2640 wide.
    const std::int32_t gap = std::min(section.gap, page.textWidth * 7 / 10 / (count - 1));
    const std::int32_t width = std::max((page.textWidth - gap * (count - 1)) / count, 0);
    // With the numbers above, column 1 starts at 3360 and its left boundary is 3000, the middle of
    // the gap before it.
    out.left = column * (gap + width);
    out.width = width;
    out.spaceAfter = gap;
    out.leftBoundary = out.left - (column > 0 ? gap / 2 : 0);
  } else {
    out = section.columns[static_cast<std::size_t>(column)];
    // Only width and spaceAfter of the stored columns count. The left edge is added up from the
    // columns before, and both boundaries are computed again, so stored positions have no effect.
    out.left = 0;
    for (int i = 0; i < column; ++i) {
      const TColumn& before = section.columns[static_cast<std::size_t>(i)];
      out.left += before.width + before.spaceAfter;
    }
    out.leftBoundary = out.left;
    if (column > 0) {
      out.leftBoundary -= section.columns[static_cast<std::size_t>(column - 1)].spaceAfter / 2;
    }
  }
  out.rightBoundary = out.left + out.width;
  // Boundaries lie halfway into the gaps, but the last column ends at its own right edge because
  // no column follows it.
  if (column != last) out.rightBoundary += out.spaceAfter / 2;
  return out;
}

// ---- Borders -------------------------------------------------------------------

void InitBorderSet(TBorderSet& set) {
  for (TBorder& border : set.borders) border = {0, kNoBorder, kAutoColor, 80};
}

std::int32_t ClampBorderSpacing(std::int32_t spacing) {
  return std::clamp(spacing, 0, kMaxBorderSpacing);
}

// Two sides without a border are equal whatever width, colour or spacing they carry. The
// candidate's spacing is a separate argument because the inside border is compared with the
// spacing of the top one.
bool SameBorder(const TBorder& stored, const TBorder& candidate, std::int32_t candidateSpacing) {
  if (stored.style != candidate.style) return false;
  if (stored.style == kNoBorder) return true;
  return stored.width == candidate.width && stored.color == candidate.color &&
         stored.spacing == ClampBorderSpacing(candidateSpacing);
}

// Returns the index of an equal stored set or appends a new one. The comparison uses the same
// limited spacing that is stored; otherwise a set with too large a spacing would miss its own
// entry and be added again each time.
std::int32_t InternBorderSet(const TBorderSet& set) {
  auto& sets = TheBorderSets();
  const std::int32_t topSpacing = set.borders[kBorderTop].spacing;
  auto matches = [&](const TBorderSet& stored) {
    for (int side = kBorderLeft; side <= kBorderInside; ++side) {
      const TBorder& candidate = set.borders[static_cast<std::size_t>(side)];
      const std::int32_t spacing = side == kBorderInside ? topSpacing : candidate.spacing;
      if (!SameBorder(stored.borders[static_cast<std::size_t>(side)], candidate, spacing)) {
        return false;
      }
    }
    return true;
  };
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (matches(sets[i])) return static_cast<std::int32_t>(i);
  }
  TBorderSet stored = set;
  for (int side = kBorderLeft; side <= kBorderBottom; ++side) {
    TBorder& border = stored.borders[static_cast<std::size_t>(side)];
    border.spacing = ClampBorderSpacing(border.spacing);
  }
  // Done after the loop so that the inside border takes the top spacing already limited, as the
  // comparison above expects.
  stored.borders[kBorderInside].spacing = stored.borders[kBorderTop].spacing;
  sets.push_back(stored);
  return static_cast<std::int32_t>(sets.size()) - 1;
}

// The index must be from 0 to BorderSetCount() - 1. Interning a new set can move the stored ones,
// so do not hold the reference across it.
const TBorderSet& BorderSetByIndex(std::int32_t index) {
  return TheBorderSets()[static_cast<std::size_t>(index)];
}

int BorderSetCount() { return static_cast<int>(TheBorderSets().size()); }

void CopyCellBorders(const TCellBorders& source, TCellBorders& destination) {
  destination = source;
}

// The left border is the model for the other three, so it has to be set before the call.
void SetAllCellBorders(TCellBorders& cell) {
  cell[kBorderTop] = cell[kBorderRight] = cell[kBorderBottom] = cell[kBorderLeft];
}

// ---- Geometry tolerance (rulers and tables) ---------------------------------

bool NearlyEqual(std::int32_t a, std::int32_t b) { return std::abs(std::int64_t{a} - b) <= 3; }

// Differences of up to 3 count as none, and a larger one is returned in full, not reduced by the
// tolerance: 100 and 103 give 0, 100 and 104 give -4.
std::int32_t DeltaBeyondTolerance(std::int32_t a, std::int32_t b) {
  return NearlyEqual(a, b) ? 0 : a - b;
}

std::int32_t SnapToNearValue(std::int32_t value, std::span<const std::int32_t> values) {
  // The search runs from the end, so the last near value wins, not the nearest: 101 with the
  // values 100 and 104 gives 104. With no value near, or none at all, the input comes back
  // unchanged.
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    if (NearlyEqual(value, *it)) return *it;
  }
  return value;
}

}  // namespace qm
