// The Word 97-2003 writer's property lists: the SPRMs of character runs,
// paragraphs, table rows and sections, from the model's formats.
#include <algorithm>
#include <cstdlib>

#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "formats/word/WordStructures.h"
#include "formats/word/WordWriterImpl.h"
#include "formats/OutputBuffer.h"
#include "formats/rtf/RtfWriter.h"

namespace qm::docwrite {
namespace {

using enum doc::TSprm;

// Written where no colour is chosen. The shading tests in BuildRowProps compare with it too, so a
// cell or table shaded with this value counts as unshaded.
constexpr std::uint32_t kAutomatic = 0xFF000000u;
// Counted from 1, so it names kBasicColors[7]. Shading callers exclude it, so that a pale tint
// isn't rounded to white and lost on a white page.
constexpr int kWhiteIndex = 8;

// Word's sixteen colours as 0x00BBGGRR, index 1 first.
constexpr std::uint32_t kBasicColors[16] = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF, 0xFFFFFF,
    0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};

std::uint32_t ColorRef(std::int32_t color) {
  return color == kAutoColor || !IsDefined(color) ? kAutomatic : static_cast<std::uint32_t>(color);
}

// Ten bytes: foreground, background and a pattern of 0, which lets the background show alone. The
// cell shading operands count on this size: 22 cells take 220 bytes, within the 255 that a length
// byte can state.
void AppendShd(TBytes& out, std::uint32_t background) {
  out.U32(kAutomatic);
  out.U32(background);
  out.U16(0);
}

// The line width in eighths of a point, to the nearest: readers take the
// eighths back to whole twips, and rounding down here would thin every
// width they give (2 twips, one eighth, would become none).
std::uint32_t WidthInEighths(const TBorder& border) {
  // An undefined width counts as 0. Otherwise 20 twips make 8 eighths: a width of 10 gives (80 +
  // 10) / 20 = 4. The clamp keeps the result within one byte; in Brc80 a larger value would run
  // into the style bits.
  if (!IsDefined(border.width)) return 0;
  return static_cast<std::uint32_t>(std::clamp((border.width * 8 + 10) / 20, 0, 255));
}

// Packs width, style, colour index and spacing into one byte each, from the low end. No style
// gives all ones, meaning no line. Style 1 in red, 10 twips wide with 20 twips of spacing, gives 4
// | 1 << 8 | 6 << 16 | 1 << 24 = 0x01060104.
std::uint32_t Brc80(const TBorder& border) {
  if (border.style == kNoBorder || !IsDefined(border.style)) return 0xFFFFFFFFu;
  std::uint32_t style = static_cast<std::uint32_t>(border.style) & 0xFF;
  // The short form gets a substitute style for 26 and 27. The real one follows elsewhere:
  // paragraphs repeat the border through Brc, and table rows list cell border styles under
  // kTCellBrcType.
  if (style == 26) style = 14;
  if (style == 27) style = 15;
  const std::uint32_t width = WidthInEighths(border);
  // Twips become whole points, rounded down, and must fit five bits: 50 twips give 2, while 700
  // would give 35 and are cut to 31.
  const auto spacing = static_cast<std::uint32_t>(
      std::clamp(IsDefined(border.spacing) ? border.spacing / 20 : 0, 0, 31));
  const auto color = static_cast<std::uint32_t>(NearestBasicColor(border.color));
  return width | style << 8 | color << 16 | spacing << 24;
}

// Eight bytes with the full colour. There is no value for an absent line, so callers test
// HasBorder first and either leave the side out or fill its place with zeros.
std::string Brc(const TBorder& border) {
  TBytes out;
  out.U32(ColorRef(border.color));
  out.U8(WidthInEighths(border));
  out.U8(static_cast<std::uint32_t>(border.style) & 0xFF);
  out.U16(
      static_cast<std::uint32_t>(std::max(IsDefined(border.spacing) ? border.spacing / 20 : 0, 0)));
  return out.bytes;
}

bool HasBorder(const TBorder& border) {
  return IsDefined(border.style) && border.style != kNoBorder;
}

// Outset (26) and inset (27) lines came after the short border form.
bool OutsetOrInset(const TBorder& border) { return border.style == 26 || border.style == 27; }

// Yields an empty table when there is no format, no tab attribute or no such index. Index 0 also
// reads as empty, so a format that states 0 has no stops, and BuildTabs then deletes those it
// would inherit.
const TTabTable& TabsOf(const TParFormat* format) {
  static const TTabTable none;
  if (!format) return none;
  const std::int32_t index = GetAttr(*format, kParTabTable);
  TTabManager& manager = SharedTabManager();
  if (!IsDefined(index) || index <= 0 || index >= manager.Count()) return none;
  return manager.Table(index);
}

bool HasPosition(const TTabTable& table, std::int32_t position) {
  return std::any_of(table.begin(), table.end(),
                     [&](TPackedTab packed) { return TabPosition(packed) == position; });
}

}  // namespace

// Adds up the differences of the three colour bytes and keeps the smallest sum; on a tie the lower
// index stays. The result is 1 to 16, or 0 for automatic, undefined and other negative colours.
// 0x0000F0 is 15 away from 0x0000FF and gives 6.
int NearestBasicColor(std::int32_t color, int excluded) {
  if (color == kAutoColor || !IsDefined(color) || color < 0) return 0;
  const auto value = static_cast<std::uint32_t>(color);
  int best = 0;
  int bestDistance = 0x7FFFFFFF;
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t candidate = kBasicColors[i];
    // An excluded colour is still taken on an exact match. With white excluded, 0xF0F0F0 goes to
    // 16 at a distance of 144, though white is only 45 away, while 0xFFFFFF itself still gives 8.
    if (i + 1 == excluded && candidate != value) continue;
    int distance = 0;
    for (int shift = 0; shift < 24; shift += 8)
      distance += std::abs(static_cast<int>((value >> shift) & 0xFF) -
                           static_cast<int>((candidate >> shift) & 0xFF));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i + 1;
    }
  }
  return best;
}

bool IsBasicColor(std::int32_t color) {
  // Tells whether the index alone keeps the colour. Index 0 does so just for automatic and
  // undefined; other negative values also map to 0 but return false.
  const int index = NearestBasicColor(color);
  return index == 0 ? (color == kAutoColor || !IsDefined(color))
                    : kBasicColors[index - 1] == static_cast<std::uint32_t>(color);
}

std::vector<std::string> TabChangeOperands(const std::vector<std::int32_t>& deleted,
                                           const std::vector<std::pair<std::int32_t, int>>& added) {
  // Each operand holds at most 64 positions each way, and its length byte
  // counts at most 255 bytes: 2 count bytes, 2 per deletion, 3 per addition.
  constexpr std::size_t kMaxEachWay = 64;
  constexpr std::size_t kMaxBytes = 255;
  std::vector<std::string> operands;
  std::size_t d = 0, a = 0;
  while (d < deleted.size() || a < added.size()) {
    const std::size_t dels = std::min(kMaxEachWay, deleted.size() - d);
    // With 64 deletions there is room for (255 - 2 - 128) / 3 = 41 additions; with none the room
    // is 84 and the limit of 64 decides. Room never falls to 0, so each round moves forward.
    const std::size_t room = (kMaxBytes - 2 - 2 * dels) / 3;
    const std::size_t adds = std::min({kMaxEachWay, added.size() - a, room});
    TBytes operand;
    operand.U8(static_cast<std::uint32_t>(dels));
    for (std::size_t i = 0; i < dels; ++i) operand.U16(static_cast<std::uint32_t>(deleted[d + i]));
    operand.U8(static_cast<std::uint32_t>(adds));
    for (std::size_t i = 0; i < adds; ++i)
      operand.U16(static_cast<std::uint32_t>(added[a + i].first));
    // Descriptors form a run of their own behind the positions, not pairs with them, hence the
    // second pass over the same additions.
    for (std::size_t i = 0; i < adds; ++i)
      operand.U8(static_cast<std::uint32_t>(added[a + i].second));
    operands.push_back(std::move(operand.bytes));
    d += dels;
    a += adds;
  }
  return operands;
}

// ---- Characters -------------------------------------------------------------------------------

void TWordWriter::BuildCharProps(const TFontFormat& format, TGrpprl& out) const {
  // Undefined slots write nothing, and the run keeps what its style gives. A slot that holds 0 is
  // written, since that is how a run switches off a property of its style.
  auto flag = [&](int slot, doc::TSprm sprm) {
    if (IsDefined(format[slot])) out.Sprm8(sprm, static_cast<std::uint32_t>(format[slot]));
  };
  auto word = [&](int slot, doc::TSprm sprm) {
    if (IsDefined(format[slot])) out.Sprm16(sprm, static_cast<std::uint32_t>(format[slot]));
  };
  if (IsDefined(format[kCharFont])) {
    const auto found = fontNumbers_.find(format[kCharFont]);
    // NumberFonts must have filled fontNumbers_ before. A font without a number falls back to 0,
    // the Times New Roman entry which that method puts first.
    const std::uint32_t number =
        found != fontNumbers_.end() ? static_cast<std::uint32_t>(found->second) : 0;
    out.Sprm16(kCRgFtc0, number);
    out.Sprm16(kCRgFtc2, number);
  }
  word(kCharSize, kCHps);
  flag(kCharBold, kCFBold);
  flag(kCharItalic, kCFItalic);
  flag(kCharStrike, kCFStrike);
  flag(kCharDoubleStrike, kCFDStrike);
  flag(kCharUnderline, kCKul);
  if (IsDefined(format[kCharUnderlineColor]))
    out.Sprm32(kCCvUl, ColorRef(format[kCharUnderlineColor]));
  flag(kCharSmallCaps, kCFSmallCaps);
  flag(kCharAllCaps, kCFCaps);
  flag(kCharOutline, kCFOutline);
  flag(kCharShadow, kCFShadow);
  flag(kCharEmboss, kCFEmboss);
  flag(kCharEngrave, kCFImprint);
  if (IsDefined(format[kCharColor])) {
    // The index serves readers that know only sixteen colours. The exact colour comes after it, so
    // that it prevails where both are understood.
    out.Sprm8(kCIco, static_cast<std::uint32_t>(NearestBasicColor(format[kCharColor])));
    out.Sprm32(kCCv, ColorRef(format[kCharColor]));
  }
  if (IsDefined(format[kCharHighlight])) {
    const std::int32_t color = format[kCharHighlight];
    const int index = NearestBasicColor(color, kWhiteIndex);
    // Highlighting can name only a basic colour or none, so it is used when nothing is lost:
    // 0x00FFFF is exactly index 7. A colour such as 0x00FFFE becomes character shading instead.
    const bool exact = index == 0 ? color == kAutoColor || color < 0
                                  : kBasicColors[index - 1] == static_cast<std::uint32_t>(color);
    if (exact) {
      out.Sprm8(kCHighlight, static_cast<std::uint32_t>(index));
    } else {
      out.Sprm(kCShd);
      out.U8(10);
      AppendShd(out, ColorRef(color));
    }
  }
  flag(kCharVerticalPosition, kCIss);
  word(kCharScale, kCCharScale);
  word(kCharSpacing, kCDxaSpace);
  // The file counts half-points, so the model's value is doubled: 3 becomes 6.
  if (IsDefined(format[kCharVerticalOffset]))
    out.Sprm16(kCHpsPos, static_cast<std::uint32_t>(format[kCharVerticalOffset] * 2));
  word(kCharKerning, kCHpsKern);
  if (IsDefined(format[kCharLanguage])) {
    out.Sprm16(kCRgLid0_80, static_cast<std::uint32_t>(format[kCharLanguage]));
    out.Sprm16(kCRgLid0, static_cast<std::uint32_t>(format[kCharLanguage]));
  }
}

// ---- Paragraphs -------------------------------------------------------------------------------

void TWordWriter::BuildTabs(const TParFormat& format, TGrpprl& out, bool forStyle,
                           const TParFormat* styleFormat) const {
  // An undefined table means that the inherited stops hold unchanged. That differs from a defined
  // but empty one, which deletes them.
  if (!IsDefined(GetAttr(format, kParTabTable))) return;
  const TTabTable& own = TabsOf(&format);
  const TTabTable& inherited = TabsOf(styleFormat);
  std::vector<std::int32_t> deleted;
  std::vector<std::pair<std::int32_t, int>> added;
  for (const TPackedTab packed : inherited) {
    // A style restates its full set, a paragraph just the difference. With 720 and 1440 inherited
    // and 1440 and 2160 wanted, a paragraph deletes 720 and adds 2160. A style adds 1440 as well;
    // its deletion of 1440 is dropped further down.
    if (forStyle || !HasPosition(own, TabPosition(packed))) deleted.push_back(TabPosition(packed));
  }
  for (const TPackedTab packed : own) {
    if (!forStyle && std::find(inherited.begin(), inherited.end(), packed) != inherited.end())
      continue;
    const TTabStop stop = UnpackTabStop(packed);
    // Alignment takes bits 0 to 2 and leader bits 3 to 5: alignment 2 with leader 1 gives 2 | 8 =
    // 10.
    added.emplace_back(stop.position, (stop.alignment & 7) | (stop.leader & 7) << 3);
  }
  // An added stop at a deleted position replaces it: no deletion needed.
  std::erase_if(deleted, [&](std::int32_t position) {
    return std::any_of(added.begin(), added.end(),
                       [&](const auto& stop) { return stop.first == position; });
  });
  if (deleted.empty() && added.empty()) return;
  // No position is both deleted and added by now, so if several operands are needed, a deletion in
  // a later one cannot remove a stop added by an earlier one.
  for (const std::string& operand : TabChangeOperands(deleted, added))
    out.SprmVariable(kPChgTabsPapx, operand);
}

// Serves paragraphs, style sheet entries and list levels. Undefined attributes write nothing.
// styleFormat is what the format builds on: a paragraph's style, a style's base, or null for a
// style without a base and for list levels. Short forms go out ahead of the full forms that refine
// them.
void TWordWriter::BuildParProps(const TParFormat& format, TGrpprl& out, bool forStyle,
                               const TParFormat* styleFormat) const {
  auto value = [&](int attr) { return GetAttr(format, attr); };
  auto flag = [&](int attr, doc::TSprm sprm) {
    if (IsDefined(value(attr))) out.Sprm8(sprm, static_cast<std::uint32_t>(value(attr) != 0));
  };
  const std::int32_t style = value(kParStyle);
  // The style number is a bare word without an operation code, so it must come before everything
  // else. WriteLists clears the attribute, because a level's list holds SPRMs alone. An index
  // outside istdOfStyle_ becomes 0.
  if (IsDefined(style)) {
    const bool valid = style >= 0 && static_cast<std::size_t>(style) < istdOfStyle_.size();
    out.U16(valid ? static_cast<std::uint32_t>(istdOfStyle_[static_cast<std::size_t>(style)]) : 0);
  }
  if (IsDefined(value(kParListLevel)))
    out.Sprm8(kPIlvl, static_cast<std::uint32_t>(std::clamp(value(kParListLevel), 0, 8)));
  if (IsDefined(value(kParList)) && value(kParList) != 0) {
    // A list can be named only if NumberLists gave it a number; for any other reference no list
    // number is written.
    const auto* list = ObjectFromRef<TAutoList>(value(kParList));
    const auto found = list ? listNumbers_.find(list) : listNumbers_.end();
    if (found != listNumbers_.end()) out.Sprm16(kPIlfo, static_cast<std::uint32_t>(found->second));
  } else if (IsDefined(value(kParList)) && styleFormat && !forStyle) {
    // A paragraph taken out of its style's list says so.
    const std::int32_t styleList = GetAttr(*styleFormat, kParList);
    if (IsDefined(styleList) && styleList != 0) out.Sprm16(kPIlfo, 0);
  }
  if (IsDefined(value(kParFirstIndent))) {
    out.Sprm16(kPDxaLeft180, static_cast<std::uint32_t>(value(kParFirstIndent)));
    out.Sprm16(kPDxaLeft1, static_cast<std::uint32_t>(value(kParFirstIndent)));
  }
  if (IsDefined(value(kParLeftIndent))) {
    out.Sprm16(kPDxaLeft80, static_cast<std::uint32_t>(value(kParLeftIndent)));
    out.Sprm16(kPDxaLeft, static_cast<std::uint32_t>(value(kParLeftIndent)));
  }
  if (IsDefined(value(kParLineSpacing))) {
    out.Sprm(kPDyaLine);
    out.U16(static_cast<std::uint32_t>(value(kParLineSpacing)));
    const std::int32_t multiple = value(kParLineSpacingMultiple);
    // The operand's second word is 1 when the spacing is a multiple of lines and 0 when it is a
    // distance; an undefined multiple counts as 0.
    out.U16(IsDefined(multiple) && multiple != 0 ? 1 : 0);
  }
  if (IsDefined(value(kParRightIndent))) {
    out.Sprm16(kPDxaRight80, static_cast<std::uint32_t>(value(kParRightIndent)));
    out.Sprm16(kPDxaRight, static_cast<std::uint32_t>(value(kParRightIndent)));
  }
  if (IsDefined(value(kParAlignment))) {
    out.Sprm8(kPJc80, static_cast<std::uint32_t>(value(kParAlignment)));
    out.Sprm8(kPJc, static_cast<std::uint32_t>(value(kParAlignment)));
  }
  flag(kParKeepWithNext, kPFKeepFollow);
  flag(kParKeepTogether, kPFKeep);
  flag(kParPageBreakBefore, kPFPageBreakBefore);
  flag(kParWidowControl, kPFWidowControl);
  flag(kParNoHyphenation, kPFNoAutoHyph);
  auto spacing = [&](int attr, doc::TSprm sprm, doc::TSprm autoSprm) {
    if (!IsDefined(value(attr))) return;
    const bool automatic = value(attr) == kAutoSpacing;
    out.Sprm16(sprm, static_cast<std::uint32_t>(automatic ? kAutoSpacingTwips : value(attr)));
    out.Sprm8(autoSprm, automatic ? 1 : 0);
  };
  spacing(kParSpaceBefore, kPDyaBefore, kPFDyaBeforeAuto);
  spacing(kParSpaceAfter, kPDyaAfter, kPFDyaAfterAuto);
  flag(kParNoSpaceSameStyle, kPFContextualSpacing);
  flag(kParSuppressLineNumbers, kPFNoLineNumb);
  if (IsDefined(value(kParOutlineLevel))) {
    // NumberStyles stores each style's own index in its kParStyle, which is how the style is
    // recognised here. Paragraphs in styles with istd 1 to 9 leave the outline level to the style;
    // definitions state it regardless.
    const std::int32_t ownStyle = styleFormat ? GetAttr(*styleFormat, kParStyle) : kUndefined;
    const bool heading = IsDefined(ownStyle) && ownStyle >= 0 &&
                         static_cast<std::size_t>(ownStyle) < istdOfStyle_.size() &&
                         istdOfStyle_[static_cast<std::size_t>(ownStyle)] >= 1 &&
                         istdOfStyle_[static_cast<std::size_t>(ownStyle)] <= 9;
    if (!heading || forStyle)
      out.Sprm8(kPOutLvl, static_cast<std::uint32_t>(std::clamp(value(kParOutlineLevel), 0, 9)));
  }
  BuildTabs(format, out, forStyle, styleFormat);
  if (IsDefined(value(kParTableLevel)) && ctx_.TablesAsTables)
    out.Sprm8(kPFInTable, value(kParTableLevel) > 0 ? 1 : 0);
  if (IsDefined(value(kParBorderSet))) {
    const std::int32_t index = value(kParBorderSet);
    // An index out of range falls back to set 0. Sides without a line are written too, so that a
    // paragraph can switch off a border of its style.
    const TBorderSet& set = BorderSetByIndex(index > 0 && index < BorderSetCount() ? index : 0);
    static constexpr std::pair<int, doc::TSprm> kSides80[] = {{kBorderTop, kPBrcTop80},
                                                              {kBorderLeft, kPBrcLeft80},
                                                              {kBorderBottom, kPBrcBottom80},
                                                              {kBorderRight, kPBrcRight80},
                                                              {kBorderInside, kPBrcBetween80}};
    static constexpr std::pair<int, doc::TSprm> kSides[] = {{kBorderTop, kPBrcTop},
                                                            {kBorderLeft, kPBrcLeft},
                                                            {kBorderBottom, kPBrcBottom},
                                                            {kBorderRight, kPBrcRight},
                                                            {kBorderInside, kPBrcBetween}};
    // The short forms hold only basic colours and no outset or inset line:
    // a border beyond them is given again in the full form.
    bool shortFormsHold = true;
    for (const auto& [side, sprm] : kSides80) {
      const TBorder& border = set.borders[static_cast<std::size_t>(side)];
      out.Sprm32(sprm, Brc80(border));
      if (HasBorder(border) && (!IsBasicColor(border.color) || OutsetOrInset(border)))
        shortFormsHold = false;
    }
    // One border beyond the short form brings the full form for each side that has a line, not
    // just for that one.
    if (!shortFormsHold) {
      for (const auto& [side, sprm] : kSides) {
        const TBorder& border = set.borders[static_cast<std::size_t>(side)];
        if (HasBorder(border)) out.SprmVariable(sprm, Brc(border));
      }
    }
  }
  if (IsDefined(value(kParShading))) {
    TBytes shd;
    AppendShd(shd,
              value(kParShading) < 0 ? kAutomatic : static_cast<std::uint32_t>(value(kParShading)));
    out.SprmVariable(kPShd, shd.bytes);
  }
}

// Gathers what differs from the style, what the list level would override and, if row is given,
// the row's properties. The result starts with the two-byte style number. An invalid style becomes
// 0, which is there because NumberStyles leaves at least one entry in stylePars_.
std::string TWordWriter::ParagraphRunProps(const TParFormat& own, const TTableRow* row,
                                          TCellSpan span) {
  std::int32_t style = GetAttr(own, kParStyle);
  if (!IsDefined(style) || style < 0 || static_cast<std::size_t>(style) >= stylePars_.size())
    style = 0;
  const TParFormat& styleFormat = stylePars_[static_cast<std::size_t>(style)];
  TParFormat format = own;
  // The steps below deliberately put some attributes back that are dropped here as equal to the
  // style's, so they have to come after this call.
  RemoveEqualParAttrs(format, styleFormat);
  // Other programs expect a tab stop at a hanging list paragraph's indent.
  if (TParFormat withTab = own; AddListTabAtLeftIndent(withTab))
    SetAttr(format, kParTabTable, GetAttr(withTab, kParTabTable));
  // The list level's attributes would override what the paragraph holds
  // unless the paragraph states them itself.
  const std::int32_t listRef = GetAttr(own, kParList);
  if (IsDefined(listRef) && listRef != 0) {
    if (const auto* list = ObjectFromRef<TAutoList>(listRef)) {
      const std::int32_t level = GetAttr(own, kParListLevel);
      const TParFormat& levelFormat =
          list->Level(list->EffectiveLevel(IsDefined(level) ? std::clamp(level, 0, 8) : 0))
              .parFormat;
      // Suppose paragraph and style both have a left indent of 0, so it was dropped above, while
      // the level says 720: readers would show 720. Whatever both level and paragraph define is
      // therefore stated again.
      for (int attr = 0; attr < kParAttrCount; ++attr) {
        if (attr == kParStyle || attr == kParList || attr == kParListLevel) continue;
        if (IsDefined(GetAttr(levelFormat, attr)) && IsDefined(GetAttr(own, attr)))
          SetAttr(format, attr, GetAttr(own, attr));
      }
      SetAttr(format, kParList, listRef);
      if (IsDefined(level)) SetAttr(format, kParListLevel, level);
    }
  }
  SetAttr(format, kParStyle, style);
  const std::int32_t tableLevel = GetAttr(own, kParTableLevel);
  // Depth isn't kept: a level above 0 becomes 1, and a paragraph outside tables states nothing.
  ClearAttr(format, kParTableLevel);
  if (ctx_.TablesAsTables && IsDefined(tableLevel) && tableLevel > 0)
    SetAttr(format, kParTableLevel, 1);
  TGrpprl list;
  BuildParProps(format, list, false, &styleFormat);
  if (row) BuildRowProps(*row, list, span);
  if (list.Size() < kHugePapxSize) return list.bytes;
  // Too long for a page: the SPRMs go to the "Data" stream, shared by equal lists.
  const std::string sprms = list.bytes.substr(2);
  // The key leaves out the style number, so paragraphs of different styles can share a copy. The 0
  // is a placeholder, replaced by the offset before anything is appended to data_.
  auto [stored, added] = hugePapx_.try_emplace(sprms, 0);
  if (added) {
    dataUsed_ = true;
    stored->second = static_cast<std::uint32_t>(data_.Size());
    data_.U16(static_cast<std::uint32_t>(sprms.size()));
    data_.Append(sprms);
  }
  TGrpprl huge;
  huge.Append(list.bytes.substr(0, 2));
  huge.Sprm32(kPHugePapx2, stored->second);
  return huge.bytes;
}

// ---- Table rows -------------------------------------------------------------------------------

TCellSpan TWordWriter::WrittenCells(std::int32_t rowEnd) const {
  TCellSpan span;
  if (story_ != kStoryMain || !IsTablePar(doc_, rowEnd)) return span;
  const TDocRange& range = options_.range;
  const std::int32_t rowStart = RowFirstPar(doc_, rowEnd);
  // A range that starts exactly at rowStart includes the first cell, so the default stands. An end
  // at rowStart does count, since the first cell is then also the last.
  if (range.start.paragraph > rowStart && range.start.paragraph < rowEnd)
    span.first = CellIndex(doc_, range.start.paragraph);
  if (range.end.paragraph >= rowStart && range.end.paragraph < rowEnd)
    span.last = CellIndex(doc_, range.end.paragraph);
  return span;
}

// Works on a copy of the written cells, so cell numbers and counts below refer to that copy and
// not to the model's row. The cell definitions come first with short borders; exact colours and
// styles follow where those lose something.
void TWordWriter::BuildRowProps(const TTableRow& row, TGrpprl& out, TCellSpan span) const {
  const TRowFormat& format = row.format;
  // The written cells, their edges moved left by the cells left out in front.
  std::vector<TCellFormat> cells;
  {
    const auto all = format.Cells();
    const int count = static_cast<int>(all.size());
    int first = std::clamp(span.first, 0, count);
    int last = std::clamp(span.last, -1, count - 1);
    // A span that selects nothing is taken as the whole row. Without any cells last is -1, and the
    // loop does nothing.
    if (first > last) first = 0, last = count - 1;
    // With a left edge of 0 and right edges 1000, 2500 and 4000, leaving out the first cell gives
    // a shift of 1000 and edges 1500 and 3000: the row starts where it did and the widths are
    // kept.
    const std::int32_t shift =
        first > 0 ? all[static_cast<std::size_t>(first - 1)].rightEdge - format.leftEdge : 0;
    for (int i = first; i <= last; ++i) {
      cells.push_back(all[static_cast<std::size_t>(i)]);
      cells.back().rightEdge -= shift;
    }
  }
  const bool wholeRow = cells.size() == format.Cells().size();
  const std::size_t n = cells.size();
  out.Sprm8(kPFTtp, 1);
  out.Sprm16(kTDxaGapHalf, static_cast<std::uint32_t>(
                               IsDefined(format.cellMargins[0]) ? format.cellMargins[0] : 0));
  // The cell definitions: count, edges, then a 20-byte record per cell.
  out.Sprm(kTDefTable);
  // One count byte, n + 1 edges of two bytes and n records make 22n + 3 bytes, and the format's
  // length is one more than that: three cells take 69 bytes and state 70.
  out.U16(static_cast<std::uint32_t>(22 * n + 4));
  out.U8(static_cast<std::uint32_t>(n));
  out.U16(static_cast<std::uint32_t>(format.leftEdge));
  for (const TCellFormat& cell : cells) out.U16(static_cast<std::uint32_t>(cell.rightEdge));
  for (const TCellFormat& cell : cells) {
    std::uint32_t flags = 0;
    if (cell.merged) flags |= 1u << 5;
    if (cell.mergeStart) flags |= 1u << 6;
    flags |= (static_cast<std::uint32_t>(cell.verticalAlignment) & 3) << 7;
    if (cell.relativeWidth) flags |= 1u << 14;
    out.U16(flags);
    out.U16(0);
    out.U32(Brc80(cell.borders[kBorderTop]));
    out.U32(Brc80(cell.borders[kBorderLeft]));
    out.U32(Brc80(cell.borders[kBorderBottom]));
    out.U32(Brc80(cell.borders[kBorderRight]));
  }
  out.Sprm16(kTDyaRowHeight, static_cast<std::uint32_t>(format.height));
  // The preferred width is that of the full row, so it would be wrong for a part of it.
  if (format.preferredWidth != 0 && wholeRow) {
    out.Sprm(kTTableWidth);
    out.U8(2);
    out.U16(static_cast<std::uint32_t>(format.preferredWidth));
  }
  {
    // The table's own borders: top, left, bottom, right, inside horizontal,
    // inside vertical; full colours when one is not a basic colour.
    static constexpr int kTableSides[] = {kTableBorderTop,     kTableBorderLeft,
                                          kTableBorderBottom,  kTableBorderRight,
                                          kTableBorderInsideH, kTableBorderInsideV};
    TBytes brc80, brc;
    bool basic = true;
    for (const int side : kTableSides) {
      const TBorder& border = format.tableBorders[static_cast<std::size_t>(side)];
      brc80.U32(Brc80(border));
      // Sides are told apart by position alone, so an absent border holds its eight bytes with
      // zeros.
      brc.Append(HasBorder(border) ? Brc(border) : std::string(8, '\0'));
      if (HasBorder(border) && !IsBasicColor(border.color)) basic = false;
    }
    out.SprmVariable(kTTableBorders80, brc80.bytes);
    if (!basic) out.SprmVariable(kTTableBorders, brc.bytes);
  }
  if (format.cannotSplit) out.Sprm8(kTFCantSplit, 1);
  if (format.headerRow) out.Sprm8(kTTableHeader, 1);
  out.Sprm16(kTJc90, static_cast<std::uint32_t>(format.alignment));
  out.Sprm16(kTJc, static_cast<std::uint32_t>(format.alignment));

  auto shaded = [](const TCellFormat& cell) {
    return cell.shading != kNoShading && cell.shading != kAutomatic;
  };
  // The shading lists end with the last shaded cell. If cells 1 and 3 of five are shaded, this
  // becomes 4, and cells 0 and 2 get unshaded fillers.
  std::size_t lastShaded = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (shaded(cells[i])) lastShaded = i + 1;
  }
  if (lastShaded > 0) {
    TBytes shd80;
    for (std::size_t i = 0; i < lastShaded; ++i) {
      const std::uint32_t index =
          shaded(cells[i]) ? static_cast<std::uint32_t>(NearestBasicColor(
                                 static_cast<std::int32_t>(cells[i].shading), kWhiteIndex))
                           : 0;
      // The background index lies above five bits of foreground, hence the 32: red, index 6, gives
      // 192. Exact colours follow at the end of the method.
      shd80.U16(index * 32);
    }
    out.SprmVariable(kTDefTableShd80, shd80.bytes);
  }
  if (format.shading != kNoShading && format.shading != kAutomatic && format.shading != 0) {
    TBytes shd;
    AppendShd(shd, format.shading);
    out.SprmVariable(kTSetShdTable, shd.bytes);
  }
  // Margins: the model keeps left, top, right, bottom; the sides go top,
  // left, bottom, right with bits 1, 2, 4, 8.
  static constexpr std::pair<std::size_t, std::uint32_t> kSides[] = {
      {1, 1}, {0, 2}, {3, 4}, {2, 8}};
  for (std::size_t i = 0; i < n; ++i) {
    for (const auto& [margin, bit] : kSides) {
      const std::int32_t width = cells[i].margins[margin];
      // A cell margin of 0 is written, as it may replace a wider one of the table. In the loop for
      // the table's own margins a 0 is left out.
      if (!IsDefined(width)) continue;
      TBytes operand;
      operand.U8(static_cast<std::uint32_t>(i));
      operand.U8(static_cast<std::uint32_t>(i + 1));
      operand.U8(bit);
      operand.U8(3);
      operand.U16(static_cast<std::uint32_t>(width));
      out.SprmVariable(kTCellPadding, operand.bytes);
    }
  }
  for (const auto& [margin, bit] : kSides) {
    const std::int32_t width = format.cellMargins[margin];
    if (!IsDefined(width) || width == 0) continue;
    TBytes operand;
    operand.U8(0);
    operand.U8(1);
    operand.U8(bit);
    operand.U8(3);
    operand.U16(static_cast<std::uint32_t>(width));
    out.SprmVariable(kTCellPaddingDefault, operand.bytes);
  }
  // The indent runs to the text and not to the cell edge, so the left margin is added: an edge of
  // -108 with a margin of 108 gives 0.
  const std::int32_t firstMargin =
      n > 0 && IsDefined(cells[0].margins[0])
          ? cells[0].margins[0]
          : (IsDefined(format.cellMargins[0]) ? format.cellMargins[0] : 0);
  out.Sprm(kTWidthIndent);
  out.U8(3);
  out.U16(static_cast<std::uint32_t>(format.leftEdge + firstMargin));

  static constexpr int kBorderOrder[] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight};
  bool insetOrOutset = false, allBasic = true;
  for (const TCellFormat& cell : cells) {
    for (const TBorder& border : cell.borders) {
      if (OutsetOrInset(border)) insetOrOutset = true;
      if (HasBorder(border) && !IsBasicColor(border.color)) allBasic = false;
    }
  }
  // The cell records hold substitutes for outset and inset. Once one occurs, the styles of all
  // cells are listed, four bytes each, because a cell is found by its place.
  if (insetOrOutset) {
    TBytes types;
    for (const TCellFormat& cell : cells) {
      for (const int side : kBorderOrder)
        types.U8(static_cast<std::uint32_t>(cell.borders[static_cast<std::size_t>(side)].style) &
                 0xFF);
    }
    out.SprmVariable(kTCellBrcType, types.bytes);
  }
  if (!allBasic) {
    static constexpr std::pair<int, doc::TSprm> kColors[] = {{kBorderTop, kTBrcTopCv},
                                                             {kBorderLeft, kTBrcLeftCv},
                                                             {kBorderBottom, kTBrcBottomCv},
                                                             {kBorderRight, kTBrcRightCv}};
    for (const auto& [side, sprm] : kColors) {
      TBytes colors;
      for (const TCellFormat& cell : cells)
        colors.U32(ColorRef(cell.borders[static_cast<std::size_t>(side)].color));
      out.SprmVariable(sprm, colors.bytes);
    }
  }
  if (lastShaded > 0) {
    // One operand holds the shading of 22 cells; the second and third
    // operations carry cells 23 to 63.
    static constexpr doc::TSprm kShd[] = {kTDefTableShd, kTDefTableShd2nd, kTDefTableShd3rd};
    static constexpr doc::TSprm kRaw[] = {kTDefTableShdRaw, kTDefTableShdRaw2nd,
                                          kTDefTableShdRaw3rd};
    for (const auto* family : {kShd, kRaw}) {
      // With 30 entries, part 0 covers cells 0 to 21 and part 1 cells 22 to 29. Each family has
      // three codes, so three parts are the limit.
      for (std::size_t part = 0; part * kShadingCellsPerOperand < lastShaded; ++part) {
        TBytes shd;
        const std::size_t from = part * kShadingCellsPerOperand;
        const std::size_t to = std::min(lastShaded, from + kShadingCellsPerOperand);
        for (std::size_t i = from; i < to; ++i)
          AppendShd(shd, shaded(cells[i]) ? cells[i].shading : kAutomatic);
        out.SprmVariable(family[part], shd.bytes);
      }
    }
  }
}

// ---- Sections ---------------------------------------------------------------------------------

void TWordWriter::BuildSectionProps(const TSection& section, const TSection* previous,
                                   TGrpprl& out) const {
  const TPageParams& page = section.pageSetup;
  const TSectFormat& format = section.format;
  auto u = [](std::int32_t value) { return static_cast<std::uint32_t>(value); };
  if (page.landscape) out.Sprm8(kSBOrientation, 2);
  out.Sprm16(kSXaPage, u(page.pageWidth));
  out.Sprm16(kSYaPage, u(page.pageHeight));
  out.Sprm16(kSDxaLeft, u(page.leftMargin));
  out.Sprm16(kSDxaRight, u(page.rightMargin));
  out.Sprm16(kSDyaTop, u(page.topMargin));
  out.Sprm16(kSDyaBottom, u(page.bottomMargin));
  if (page.headerDistance != 720) out.Sprm16(kSDyaHdrTop, u(page.headerDistance));
  if (page.footerDistance != 720) out.Sprm16(kSDyaHdrBottom, u(page.footerDistance));
  if (page.titlePage) out.Sprm8(kSFTitlePage, 1);
  if (page.suppressEndnotes) out.Sprm8(kSFEndnote, 0);
  // Stores the columns beyond the first: 3 becomes 2, and counts below 1 are treated as one
  // column.
  if (format.columnCount != 1) out.Sprm16(kSCcolumns, u(std::max(format.columnCount, 1) - 1));
  // The model keeps the break type on the section before the break, the file on the one after it.
  // The first section has no predecessor and takes its own.
  const std::int32_t breakType = (previous ? previous : &section)->format.breakType;
  // Translates the model's 0 to 3. Code 2, a new page, is what readers assume, so it isn't
  // written.
  static constexpr std::uint32_t kBkc[] = {0, 2, 3, 4};
  const std::uint32_t bkc = kBkc[std::clamp(breakType, 0, 3)];
  if (bkc != 2) out.Sprm8(kSBkc, bkc);
  // The spacing and evenness count even with one column: they return when
  // columns are added.
  if (format.equalColumns != 1) out.Sprm8(kSFEvenlySpaced, u(format.equalColumns != 0));
  if (format.gap != 720) out.Sprm16(kSDxaColumns, u(format.gap));
  if (format.columnCount > 1) {
    for (int n = 0; n < std::min(format.columnCount, kMaxColumns); ++n) {
      const TColumn& column = format.columns[static_cast<std::size_t>(n)];
      out.Sprm(kSDxaColWidth);
      out.U8(u(n));
      out.U16(u(column.width));
      out.Sprm(kSDxaColSpacing);
      out.U8(u(n));
      out.U16(u(column.spaceAfter));
    }
    if (format.separatorLine) out.Sprm8(kSLBetween, 1);
  }
  out.Sprm8(kSNfcPgn, u(doc::PageNumberStyleToNfc(section.pageNumberFormat)));
  if (section.pageNumberStart != kContinuePageNumbers) {
    out.Sprm8(kSFPgnRestart, 1);
    out.Sprm16(kSPgnStart, u(section.pageNumberStart));
  }
  const TNoteOptions& footnotes = section.footnoteOptions;
  // Footnotes state a position for each section. The endnote position is document-wide, and
  // WriteDop writes it.
  out.Sprm8(kSFpc, u(footnotes.position));
  out.Sprm16(kSNfcFtnRef, u(footnotes.numberingStyle));
  out.Sprm16(kSNFtn, u(footnotes.startNumber));
  out.Sprm8(kSRncFtn, u(footnotes.restart));
  const TNoteOptions& endnotes = section.endnoteOptions;
  out.Sprm16(kSNfcEdnRef, u(endnotes.numberingStyle));
  out.Sprm16(kSNEdn, u(endnotes.startNumber));
  out.Sprm8(kSRncEdn, u(endnotes.restart));
  if (page.lineNumberCountBy > 0) {
    out.Sprm16(kSNLnnMod, u(page.lineNumberCountBy));
    out.Sprm8(kSLnc, u(page.lineNumberRestart));
    out.Sprm16(kSDxaLnn, u(page.lineNumberDistance));
    // The stored start counts from 0, so a first line number of 1 becomes 0.
    out.Sprm16(kSLnnMin, u(page.lineNumberStart - 1));
  }
}

}  // namespace qm::docwrite
