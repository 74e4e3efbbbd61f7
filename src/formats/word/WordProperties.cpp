// The Word reader's properties: what each SPRM does to the character and
// paragraph records, the formatting runs found through the bin tables and
// FKP pages, and the formats wanted for the text and written into it.
#include <algorithm>

#include "core/AttrAccess.h"
#include "core/text/CodePages.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "formats/word/WordReaderImpl.h"
#include "formats/word/WordTextEvents.h"

namespace qm::doc {
namespace {

using enum TSprm;

// In these slots 128 and 129 refer to the paragraph style instead of being values; in the others,
// such as a colour or a font, the same numbers are taken literally.
constexpr int kToggleSlots[] = {kCharBold,      kCharItalic,  kCharStrike, kCharDoubleStrike,
                                kCharSmallCaps, kCharAllCaps, kCharShadow, kCharOutline,
                                kCharEmboss,    kCharEngrave};
constexpr std::int32_t kSameAsStyle = 128;
constexpr std::int32_t kOppositeOfStyle = 129;
constexpr std::int32_t kHyperlinkSti = 85;

bool IsToggleSlot(int slot) {
  return std::find(std::begin(kToggleSlots), std::end(kToggleSlots), slot) !=
         std::end(kToggleSlots);
}

// These tests compare enumerators, so they hold only while TSprm keeps its character, paragraph
// and table groups together and in this order. A new SPRM put outside its group's bounds would be
// skipped by the walks below or sent to the wrong handler.
bool IsCharSprm(TSprm sprm) { return sprm >= kCFRMarkDel && sprm <= kCPbiGrf; }
bool IsParSprm(TSprm sprm) { return sprm >= kPIstd && sprm <= kPHugePapx2; }
bool IsTableSprm(TSprm sprm) { return sprm >= kTJc90 && sprm < kCount; }

// The model's border sides in the order top, left, bottom, right, between.
constexpr int kSidesInSprmOrder[] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight,
                                     kBorderInside};

std::int32_t ParBool(std::uint32_t operand) {
  return TDocOpeningContext::ToggleToParValue(static_cast<std::int32_t>(operand));
}

}  // namespace

void TWordReader::ClearCharRecord(TCharRecord& record) { record.fill(kUndefined); }

void TWordReader::ClearParRecord(TParRecord& record) {
  ClearParFormat(record.format);
  record.rowEnd = record.dropCap = record.dropCapDistance = kUndefined;
  record.row.Reset();
}

// ---- Character SPRMs ----------------------------------------------------------------------

void TWordReader::SetCharToggle(TCharRecord& record, int slot, std::int32_t value) {
  // Any other value replaces what is there: 1 followed by 129 leaves 129, which MergeCharToggles
  // works out later.
  std::int32_t& target = record[static_cast<std::size_t>(slot)];
  // A second "opposite of the style" cancels the first.
  target = value == kOppositeOfStyle && target == kOppositeOfStyle ? kUndefined : value;
}

void TWordReader::ApplyCharSprm(const TSprmItem& sprm, TCharRecord& record) {
  auto set = [&](int index, std::int32_t value) {
    record[static_cast<std::size_t>(index)] = value;
  };
  const auto byte = static_cast<std::int32_t>(sprm.Byte());
  switch (sprm.sprm) {
    case kCFRMarkDel:
      set(kCharDeleted, byte);
      break;
    case kCFData:
      set(kCharData, byte);
      break;
    case kCFOle2:
      set(kCharOle2, byte);
      break;
    case kCFBold:
      SetCharToggle(record, kCharBold, byte);
      break;
    case kCFItalic:
      SetCharToggle(record, kCharItalic, byte);
      break;
    case kCFStrike:
      SetCharToggle(record, kCharStrike, byte);
      break;
    case kCFOutline:
      SetCharToggle(record, kCharOutline, byte);
      break;
    case kCFShadow:
      SetCharToggle(record, kCharShadow, byte);
      break;
    case kCFSmallCaps:
      SetCharToggle(record, kCharSmallCaps, byte);
      break;
    case kCFCaps:
      SetCharToggle(record, kCharAllCaps, byte);
      break;
    case kCFImprint:
      SetCharToggle(record, kCharEngrave, byte);
      break;
    case kCFEmboss:
      SetCharToggle(record, kCharEmboss, byte);
      break;
    case kCFDStrike:
      SetCharToggle(record, kCharDoubleStrike, byte);
      break;
    case kCFSpec:
      set(kCharSpecial, byte);
      break;
    case kCFObj:
      set(kCharObject, byte);
      break;
    case kCIdctHint:
      set(kCharEastAsianHint, byte);
      break;
    case kCHighlight:
      set(kCharHighlight, ColorOfIndex(sprm.Byte() & 31));
      break;
    case kCKul:
      set(kCharUnderline, IsKnownUnderline(sprm.Byte()) ? byte : 1);
      break;
    case kCIco:
      set(kCharColor, ColorOfIndex(sprm.Byte()));
      break;
    case kCIss:
      set(kCharVerticalPosition, byte);
      break;
    // The operand counts half points. The division drops the odd half towards zero, so 5 gives 2
    // and -5 gives -2.
    case kCHpsPos:
      set(kCharVerticalOffset, sprm.S16() / 2);
      break;
    case kCHpsKern:
      if (sprm.U16() == 0 || (sprm.U16() >= 2 && sprm.U16() <= 2000))
        set(kCharKerning, static_cast<std::int32_t>(sprm.U16()));
      break;
    case kCCharScale:
      if (sprm.U16() >= 1 && sprm.U16() <= 600)
        set(kCharScale, static_cast<std::int32_t>(sprm.U16()));
      break;
    case kCRgLid0_80:
      set(kCharLanguage,
          TDocOpeningContext::LanguageFromNumber(static_cast<std::int32_t>(sprm.U16())));
      break;
    // The picture bullet goes into members of the reader, not into the record, so clearing a
    // record does not reset it.
    case kCPbiGrf:
      pictureBullet_ = (sprm.U16() & 1) != 0;
      break;
    case kCPbiIBullet:
      pictureBulletIndex_ = static_cast<std::int32_t>(sprm.U32());
      break;
    case kCIstd:
      ApplyCharStyle(sprm.U16(), record);
      break;
    case kCHps:
      if (sprm.U16() >= 2 && sprm.U16() <= 2000)
        set(kCharSize, static_cast<std::int32_t>(sprm.U16()));
      break;
    // fonts_ and charsets_ run in parallel and share one index. An index past them gets the
    // default font with charset 0.
    case kCRgFtc0: {
      const std::uint32_t index = sprm.U16();
      const bool known = index < fonts_.size();
      set(kCharFont, known ? fonts_[index] : ctx_.defaultCharFormat[kCharFont]);
      set(kCharCharset, known ? charsets_[index] : 0);
      break;
    }
    case kCRgFtc1: {
      const std::uint32_t index = sprm.U16();
      set(kCharEastAsianFont,
          index < fonts_.size() ? fonts_[index] : ctx_.defaultCharFormat[kCharFont]);
      break;
    }
    case kCObjLocation:
      set(kCharObjectLocation, static_cast<std::int32_t>(sprm.U32()));
      break;
    case kCCv:
      set(kCharColor, static_cast<std::int32_t>(sprm.U32()));
      break;
    case kCCvUl:
      set(kCharUnderlineColor, static_cast<std::int32_t>(sprm.U32()));
      break;
    case kCPicLocation:
      // Word 6 gives the location behind a size byte.
      set(kCharPictureLocation, static_cast<std::int32_t>(sprm.U32(word97_ ? 0 : 1)));
      set(kCharSpecial, 1);
      break;
    // Word 97 gives two 16-bit numbers, font and character. Word 6 puts a size byte first and
    // gives the character in one byte. Both are packed with the font in the low half: font 3 and
    // character 0xB7 become 0x00B70003.
    case kCSymbol: {
      const std::uint32_t font = word97_ ? sprm.U16(0) : sprm.U16(1);
      const std::uint32_t character = word97_ ? sprm.U16(2) : sprm.Byte(3);
      set(kCharSymbol, static_cast<std::int32_t>(font | character << 16));
      set(kCharSpecial, 1);
      if (font < fonts_.size()) {
        set(kCharFont, fonts_[font]);
        set(kCharCharset, charsets_[font]);
      }
      break;
    }
    case kCDxaSpace:
      set(kCharSpacing, sprm.S16());
      break;
    case kCShd:
      // Only a clear pattern with an automatic foreground is a plain background.
      if (sprm.U32(1) == 0xFF000000u && sprm.U16(9) == 0)
        set(kCharHighlight, static_cast<std::int32_t>(sprm.U32(5)));
      break;
    default:
      break;
  }
}

void TWordReader::ApplyCharStyle(std::uint32_t identifier, TCharRecord& record) {
  if (ctx_.charStyles.Count() == 0) return;
  const TStyle& style = ctx_.charStyles[TDocOpeningContext::StyleIndexOfId(
      ctx_.charStyles, static_cast<std::int32_t>(identifier))];
  // Entries of a table of contents keep the formatting of their paragraphs.
  if (style.identifier == kHyperlinkSti && events_ && events_->InTableOfContentsResult()) return;
  TFontFormat format = style.charFormat;
  // A modifier is applied over a finished run, so the paragraph style is laid under the character
  // style here and slots set by either replace the run's. The inner max keeps the upper bound from
  // falling below 0 when there are no styles, which std::clamp does not allow.
  if (inModifier_) {
    const int parStyle = std::clamp(modifierParStyle_, 0, std::max(doc_.Styles.Count() - 1, 0));
    format = AllUndefinedCharFormat();
    if (doc_.Styles.Count() > 0)
      ResolveStyleFormat(doc_.Styles[parStyle], &format, nullptr, kResolveFromUndefined);
    MergeCharFormat(format, style.charFormat);
  }
  // Going through SetCharToggle lets an opposite in the style cancel one the record already holds.
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    if (format[slot] != kUndefined) SetCharToggle(record, slot, format[slot]);
  }
  record[kCharStyle] = static_cast<std::int32_t>(identifier);
}

void TWordReader::ReadChpx(std::span<const std::uint8_t> grpprl, TCharRecord& record) {
  ClearCharRecord(record);
  TSprmWalker walker(grpprl, word97_);
  for (TSprmItem sprm; walker.Next(sprm);) {
    if (IsCharSprm(sprm.sprm)) ApplyCharSprm(sprm, record);
  }
}

// ---- Paragraph SPRMs ----------------------------------------------------------------------

void TWordReader::ApplyParSprm(const TSprmItem& sprm, TParRecord& record, bool styleMode) {
  TParFormat& format = record.format;
  const std::uint32_t byte = sprm.Byte();
  switch (sprm.sprm) {
    case kPIstd:
      // A definition keeps the style number as read; a paragraph gets an index into doc_.Styles,
      // which the lookups below expect.
      if (styleMode) {
        SetAttr(format, kParStyle, static_cast<std::int32_t>(sprm.U16()));
      } else {
        const int index = TDocOpeningContext::StyleIndexOfId(
            doc_.Styles, static_cast<std::int32_t>(word97_ ? sprm.U16() : sprm.U16()));
        SetAttr(format, kParStyle, index);
        // Formatting already written to the current paragraph may rest on another style and is
        // redone. A modifier acts on the wanted formats instead and leaves the content alone.
        if (!inModifier_) ResetRunFormatToStyle(index);
      }
      break;
    case kPJc80:
    case kPJc:
      SetAttr(format, kParAlignment, byte < 4 ? static_cast<std::int32_t>(byte) : 0);
      break;
    case kPFKeep:
      SetAttr(format, kParKeepTogether, ParBool(byte));
      break;
    case kPFKeepFollow:
      SetAttr(format, kParKeepWithNext, ParBool(byte));
      break;
    case kPFPageBreakBefore:
      SetAttr(format, kParPageBreakBefore, ParBool(byte));
      break;
    case kPFNoLineNumb:
      SetAttr(format, kParSuppressLineNumbers, ParBool(byte));
      break;
    case kPFNoAutoHyph:
      SetAttr(format, kParNoHyphenation, ParBool(byte));
      break;
    case kPFContextualSpacing:
      SetAttr(format, kParNoSpaceSameStyle, ParBool(byte));
      break;
    case kPFWidowControl:
      SetAttr(format, kParWidowControl, static_cast<std::int32_t>(byte));
      break;
    case kPFInTable:
      if (!doc_.Flag(kFlagTablesNotKept)) {
        SetAttr(format, kParTableLevel, static_cast<std::int32_t>(byte));
        doc_.SetFlag(kFlagHoldsTables, true);
      }
      break;
    case kPFTtp:
      record.rowEnd = static_cast<std::int32_t>(byte);
      break;
    // Turning automatic spacing off must not wipe a distance. With 240 stored, a 0 here changes
    // nothing; with kAutoSpacing stored, it becomes 0. Operands above 1 are ignored.
    case kPFDyaBeforeAuto:
    case kPFDyaAfterAuto: {
      const int attr = sprm.sprm == kPFDyaBeforeAuto ? kParSpaceBefore : kParSpaceAfter;
      if (byte == 1) {
        SetAttr(format, attr, kAutoSpacing);
      } else if (byte == 0 && GetAttr(format, attr) == kAutoSpacing) {
        SetAttr(format, attr, 0);
      }
      break;
    }
    case kPIlvl:
      SetAttr(format, kParListLevel, byte <= 8 ? static_cast<std::int32_t>(byte) : 0);
      break;
    case kPOutLvl:
      SetAttr(format, kParOutlineLevel, static_cast<std::int32_t>(byte));
      break;
    case kPIlfo:
      ApplyListOverride(sprm.U16(), record);
      break;
    case kPAnld:
    case kPNLvlAnm:
      ApplyOldNumbering(sprm, record);
      break;
    case kPDyaLine:
      SetAttr(format, kParLineSpacing, sprm.S16(0));
      SetAttr(format, kParLineSpacingMultiple, sprm.S16(2));
      break;
    case kPDxaRight80:
    case kPDxaRight:
      SetAttr(format, kParRightIndent, sprm.S16());
      break;
    case kPDxaLeft80:
    case kPDxaLeft:
      SetAttr(format, kParLeftIndent, sprm.S16());
      break;
    case kPDxaLeft180:
    case kPDxaLeft1:
      SetAttr(format, kParFirstIndent, sprm.S16());
      break;
    case kPDyaBefore:
      SetAttr(format, kParSpaceBefore, sprm.S16());
      break;
    case kPDyaAfter:
      SetAttr(format, kParSpaceAfter, sprm.S16());
      break;
    case kPChgTabsPapx:
    case kPChgTabs:
      ApplyChgTabs(sprm, record, styleMode, sprm.sprm == kPChgTabsPapx);
      break;
    // The subtraction relies on the five border SPRMs of each family standing in the enumeration
    // in the order of kSidesInSprmOrder: left minus top is 1, which picks kBorderLeft.
    case kPBrcTop10:
    case kPBrcLeft10:
    case kPBrcBottom10:
    case kPBrcRight10:
    case kPBrcBetween10:
      ApplyBorder(kSidesInSprmOrder[static_cast<int>(sprm.sprm) - static_cast<int>(kPBrcTop10)],
                  BorderFromBrc10(sprm.U16()));
      break;
    case kPBrcTop80:
    case kPBrcLeft80:
    case kPBrcBottom80:
    case kPBrcRight80:
    case kPBrcBetween80:
      ApplyBorder(kSidesInSprmOrder[static_cast<int>(sprm.sprm) - static_cast<int>(kPBrcTop80)],
                  BorderFromBrc80(sprm.U32()));
      break;
    case kPBrcTop:
    case kPBrcLeft:
    case kPBrcBottom:
    case kPBrcRight:
    case kPBrcBetween:
      ApplyBorder(
          kSidesInSprmOrder[static_cast<int>(sprm.sprm) - static_cast<int>(kPBrcTop)],
          BorderFromBrc(sprm.operand.subspan(std::min<std::size_t>(1, sprm.operand.size()))));
      break;
    case kPShd:
      // Only a clear pattern with an automatic foreground is a plain background.
      if (sprm.U32(1) == 0xFF000000u && sprm.U16(9) == 0)
        SetAttr(format, kParShading, static_cast<std::int32_t>(sprm.U32(5)));
      break;
    case kPShd80: {
      // Word 97 files give the full colours in sprmPShd.
      if (word97_) break;
      // The foreground colour is in bits 0-4, the background in 5-9 and the pattern in 10-15.
      // 0x0100 has foreground and pattern 0 and background 8, so colour index 8 becomes the
      // shading. Background indexes above 16 are ignored.
      const std::uint32_t shading = sprm.U16();
      const std::uint32_t back = (shading >> 5) & 0x1F;
      if ((shading & 0x1F) == 0 && (shading >> 10) == 0 && back <= 16)
        SetAttr(format, kParShading, ColorOfIndex(back));
      break;
    }
    case kPDcs:
      record.dropCap = static_cast<std::int32_t>(sprm.U16());
      break;
    case kPDxaFromText:
      record.dropCapDistance = sprm.S16();
      break;
    case kPHugePapx:
    case kPHugePapx2:
      ApplyHugePapx(sprm, record, styleMode);
      break;
    default:
      if (IsTableSprm(sprm.sprm) && !styleMode) ApplyTableSprm(sprm, word97_, record.row.Edit());
      break;
  }
}

// Sides are gathered in ctx_.borderSet, which ReadPapx resets before its walk. It interns the
// whole set once at the end if bordersChanged_ was raised, so four border SPRMs make one set.
void TWordReader::ApplyBorder(int side, const TBorder& border) {
  // Border type 0 is Word's "no border". Table borders left so are given
  // their row's borders after loading; a paragraph's would be drawn as a
  // black hairline, so it is stored as no border at once.
  ctx_.borderSet.borders[static_cast<std::size_t>(side)] =
      border.style == 0 ? TBorder{0, kNoBorder, static_cast<std::int32_t>(kAutoColor), 0} : border;
  bordersChanged_ = true;
}

void TWordReader::ApplyHugePapx(const TSprmItem& sprm, TParRecord& record, bool styleMode) {
  // Huge properties that name huge properties again would never end.
  if (inHugePapx_ || !word97_) return;
  // The operand is an offset into the data stream, where a 16-bit little-endian length comes
  // before the list: bytes 0x34 0x12 announce 0x1234 bytes.
  const std::uint32_t offset = sprm.U32();
  std::uint8_t size[2];
  if (!data_->ReadAt(offset, size, 2))
    throw EFormatFailure(TFormatFailure::kDamaged, "huge paragraph properties");
  const std::vector<std::uint8_t> grpprl = ReadStreamBlock(
      *data_, std::uint64_t{offset} + 2, size[0] | size[1] << 8, "huge paragraph properties");
  inHugePapx_ = true;
  TSprmWalker walker(grpprl, true);
  for (TSprmItem item; walker.Next(item);) {
    if (IsParSprm(item.sprm) || IsTableSprm(item.sprm)) ApplyParSprm(item, record, styleMode);
  }
  inHugePapx_ = false;
}

// Builds the paragraph's tab list by editing a starting list, then stores it as an index in the
// shared tab manager. A PAPX operand deletes exact positions; the other form carries a tolerance
// for each deletion.
void TWordReader::ApplyChgTabs(const TSprmItem& sprm, TParRecord& record, bool styleMode,
                              bool papx) {
  TTabManager& manager = SharedTabManager();
  auto tableOf = [&](std::int32_t index) {
    return index > 0 && index < manager.Count() ? manager.Table(index) : TTabTable{};
  };
  // With neither styleMode nor papx the list is not reloaded, so the edits continue from what
  // ctx_.tabs holds; ApplyModifier fills it from the wanted paragraph before its walk.
  TTabTable& list = ctx_.tabs;
  if (styleMode) {
    list = styleBase_ ? tableOf(GetAttr(styleBase_->parFormat, kParTabTable)) : TTabTable{};
  } else if (papx) {
    // The style's list is the starting point; the record's own is the fallback when the style has
    // none.
    const int style = GetAttr(record.format, kParStyle);
    const std::int32_t styleTabs = style >= 0 && style < doc_.Styles.Count()
                                       ? GetAttr(doc_.Styles[style].parFormat, kParTabTable)
                                       : kUndefined;
    list = tableOf(styleTabs > 0 ? styleTabs : GetAttr(record.format, kParTabTable));
  }
  // The operand: size byte, deletions, (tolerances,) additions with their kinds.
  const std::size_t size = sprm.operand.size();
  // Example with two deletions and one addition in a PAPX: the counts lie at 1 and 6, the
  // deletions at 2 and 4, the addition at 7 and its kind at 9, so 10 bytes are needed. The other
  // form puts two tolerances at 6 and 8, which moves the rest on by four bytes.
  std::size_t at = 1;
  const std::size_t deleted = sprm.Byte(at++);
  const std::size_t deletedAt = at;
  at += 2 * deleted;
  const std::size_t toleranceAt = at;
  if (!papx) at += 2 * deleted;
  // An operand cut short leaves the record's tab table as it was, since both length checks come
  // before the first edit.
  if (at >= size) return;
  const std::size_t added = sprm.Byte(at++);
  const std::size_t addedAt = at;
  const std::size_t kindsAt = at + 2 * added;
  if (kindsAt + added > size) return;
  for (std::size_t i = 0; i < deleted; ++i) {
    const std::int32_t position = sprm.S16(deletedAt + 2 * i);
    if (papx) {
      TabListRemove(list, position);
      continue;
    }
    // Both ends count: position 1440 with tolerance 25 removes stops from 1415 to 1465.
    const std::int32_t tolerance = std::abs(sprm.S16(toleranceAt + 2 * i));
    std::erase_if(list, [&](TPackedTab stop) {
      const std::int32_t stopAt = TabPosition(stop);
      return stopAt >= position - tolerance && stopAt <= position + tolerance;
    });
  }
  for (std::size_t i = 0; i < added; ++i) {
    const std::int32_t position = sprm.S16(addedAt + 2 * i);
    const std::uint32_t tbd = sprm.Byte(kindsAt + i);
    // The low three bits are the alignment and bits 3 and 4 the leader, unless bit 5 asks for an
    // underline: 0x0A is alignment 2 with leader 1.
    const std::uint32_t alignment = tbd & 7;
    if (alignment == kTabList) continue;
    const int leader = (tbd & 0x20) ? kLeaderUnderline : static_cast<int>((tbd >> 3) & 3);
    // Removing first makes an addition replace a stop at the same position instead of doubling it.
    TabListRemove(list, position);
    TabListAddStop(list, position, alignment <= 4 ? static_cast<int>(alignment) : kTabLeft, leader);
  }
  TabListSort(list);
  SetAttr(record.format, kParTabTable, manager.Share(list));
}

// Reads a PAPX or, in style mode, a style's paragraph list. The order matters: style values go in
// first so that the SPRMs can override them, and the left indent and the borders are settled after
// the walk, when it is known what was set.
void TWordReader::ReadPapx(std::span<const std::uint8_t> data, TParRecord& record, bool styleMode) {
  ClearParRecord(record);
  if (styleMode) {
    if (styleBase_) {
      CopyAttr(record.format, kParTabTable, styleBase_->parFormat);
    } else {
      SetAttr(record.format, kParWidowControl, 1);
    }
  } else if (!data.empty()) {
    const std::uint32_t istd = word97_ ? ReadU16(data, 0) : ReadU8(data, 0);
    const int index =
        TDocOpeningContext::StyleIndexOfId(doc_.Styles, static_cast<std::int32_t>(istd));
    if (index < doc_.Styles.Count()) {
      ResolveStyleFormat(doc_.Styles[index], nullptr, &record.format, kResolveFromUndefined);
    }
    SetAttr(record.format, kParStyle, index);
  }
  InitBorderSet(ctx_.borderSet);
  bordersChanged_ = false;
  if (data.size() > 2) {
    TSprmWalker walker(data.subspan(2), word97_);
    for (TSprmItem sprm; walker.Next(sprm);) {
      if (IsParSprm(sprm.sprm) || IsTableSprm(sprm.sprm)) ApplyParSprm(sprm, record, styleMode);
    }
  }
  if (!styleMode && !IsAttrUndefined(record.format, kParFirstIndent) &&
      IsAttrUndefined(record.format, kParLeftIndent)) {
    SetAttr(record.format, kParLeftIndent, 0);
  }
  if (bordersChanged_) SetAttr(record.format, kParBorderSet, InternBorderSet(ctx_.borderSet));
}

// Rewrites the current paragraph's content so that its text starts from the given style: character
// format tags go, text and other items stay, and the style's own tags are put in front.
void TWordReader::ResetRunFormatToStyle(int styleIndex) {
  // Text still pending would otherwise miss the rewrite and be appended behind it.
  FlushText();
  TPar& paragraph = *ctx_.currentPar;
  TByteBuffer kept;
  kept.reserve(paragraph.content.size());
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code <= kCharKerning) continue;
    kept.insert(kept.end(), paragraph.content.begin() + static_cast<std::ptrdiff_t>(item.offset),
                paragraph.content.begin() + static_cast<std::ptrdiff_t>(walker.Offset()));
  }
  TFontFormat styleFormat = AllUndefinedCharFormat();
  if (styleIndex >= 0 && styleIndex < doc_.Styles.Count())
    ResolveStyleFormat(doc_.Styles[styleIndex], &styleFormat, nullptr, 0);
  TByteBuffer start;
  for (int slot = 0; slot <= kCharKerning; ++slot) {
    if (styleFormat[slot] != kUndefined) AddFormatChange(start, slot, styleFormat[slot]);
  }
  kept.insert(kept.begin(), start.begin(), start.end());
  paragraph.content = std::move(kept);
  paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
}

// ---- Formatting runs ----------------------------------------------------------------------

void TWordReader::ReadBinTables() {
  papx_.bins = TBinTable(ReadTable(TFibField::kPlcfBtePapx), word97_);
  chpx_.bins = TBinTable(ReadTable(TFibField::kPlcfBteChpx), word97_);
  ClearParRecord(runPar_);
  ClearCharRecord(runChars_);
  ResolveParagraphStyle();
}

// Makes the page current in the cache. A page past the end of the stream gives false, so the
// caller keeps its present properties; a page that cannot be read or is malformed throws.
bool TWordReader::LoadFkpPage(TRunCache& cache, std::uint32_t page) {
  if (cache.pageNumber == page) return true;
  // Widened before multiplying, since a 32-bit product could wrap round to a page inside the
  // stream.
  const std::uint64_t offset = std::uint64_t{page} * kFkpPageSize;
  if (offset + kFkpPageSize > static_cast<std::uint64_t>(std::max<std::int64_t>(main_->Size(), 0)))
    return false;
  cache.page.resize(kFkpPageSize);
  if (!main_->ReadAt(static_cast<std::int64_t>(offset), cache.page.data(), kFkpPageSize))
    throw EFormatFailure(TFormatFailure::kInputOutput, "formatted disk page");
  if (!FkpPageIsWhole(cache.page, cache.kind, word97_))
    throw EFormatFailure(TFormatFailure::kDamaged, "formatted disk page");
  cache.pageNumber = page;
  // Property offsets count within a page, so a run of the old page must not be compared with one
  // of the new.
  cache.run.reset();
  return true;
}

// True means that the properties were read again, not just that a run was found. Neighbouring runs
// may point to the same properties in the page; the cache then moves to the new run but the record
// is kept.
bool TWordReader::LoadFkpRun(TRunCache& cache, std::uint32_t offset) {
  const std::optional<TFkpRun> run = FindFkpRun(cache.page, offset, cache.kind, word97_);
  if (!run) return false;
  const bool same = cache.run && cache.runProperties == run->propertyOffset;
  cache.run = run;
  cache.runProperties = run->propertyOffset;
  if (same) return false;
  const std::optional<std::span<const std::uint8_t>> properties =
      FkpRunProperties(cache.page, run->propertyOffset, cache.kind, word97_);
  if (!properties) throw EFormatFailure(TFormatFailure::kDamaged, "formatted disk page");
  if (cache.kind == TFkpKind::kChpx) {
    ReadChpx(*properties, runChars_);
  } else {
    ReadPapx(*properties, runPar_, false);
  }
  return true;
}

// Tells whether the properties changed at this offset. False covers three cases: the offset is
// still in the cached run, the new run shares its properties, or no run was found, and then the
// old properties stay in force.
bool TWordReader::LookupRunProps(TRunCache& cache, std::uint32_t offset) {
  if (cache.run && offset >= cache.run->start && offset < cache.run->end) return false;
  if (!cache.fallback) {
    if (const std::optional<std::uint32_t> page = cache.bins.PageOf(offset)) {
      return LoadFkpPage(cache, *page) && LoadFkpRun(cache, offset);
    }
    // With complex_ set the bin table is the only source. Otherwise the first offset it misses
    // switches the cache over: from then on pages are taken in sequence and the table is not asked
    // again.
    if (complex_) return false;
    cache.fallback = true;
  }
  // Old files whose bin table misses pages: their pages follow one another.
  if (cache.pageNumber && LoadFkpRun(cache, offset)) return true;
  // LoadFkpRun also returns false when it found a run with unchanged properties. The run covers
  // the offset in that case, and moving to the next page would be wrong.
  if (cache.run && offset >= cache.run->start && offset < cache.run->end) return false;
  const std::uint32_t next = cache.pageNumber ? *cache.pageNumber + 1 : 0;
  return cache.pageNumber && LoadFkpPage(cache, next) && LoadFkpRun(cache, offset);
}

// Keeps the character values of the paragraph style in parStyleChars_, the layer BuildRunFormats
// puts under the run and the value a 128 goes back to. A style out of range counts as style 0.
void TWordReader::ResolveParagraphStyle() {
  parStyleChars_ = AllUndefinedCharFormat();
  const int style = GetAttr(runPar_.format, kParStyle);
  const int index = style >= 0 && style < doc_.Styles.Count() ? style : 0;
  if (doc_.Styles.Count() > 0)
    ResolveStyleFormat(doc_.Styles[index], &parStyleChars_, nullptr, kResolveFromUndefined);
}

bool TWordReader::LookupParProps(std::uint32_t offset) {
  const bool changed = LookupRunProps(papx_, offset);
  if (changed) ResolveParagraphStyle();
  return changed;
}

bool TWordReader::LookupCharProps(std::uint32_t offset) { return LookupRunProps(chpx_, offset); }

// Lays the set values of a record over format. A 128 takes the paragraph style's value, or leaves
// format alone if the style has none.
void TWordReader::MergeCharToggles(TFontFormat& format, const TCharRecord& record) const {
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    const std::int32_t value = record[static_cast<std::size_t>(slot)];
    if (value == kUndefined) continue;
    if (IsToggleSlot(slot) && value == kSameAsStyle) {
      if (parStyleChars_[slot] != kUndefined) format[slot] = parStyleChars_[slot];
    } else if (IsToggleSlot(slot) && value == kOppositeOfStyle) {
      // This flips what format holds, so the style must have been merged before: a bold style
      // gives (1 & 0x7F) ^ 1 = 0, a plain one gives 1.
      format[slot] = (format[slot] & 0x7F) ^ 1;
    } else {
      format[slot] = value;
    }
  }
}

// Builds the wanted formats in layers: defaults, paragraph style, the run's own values, then the
// modifier. kinds picks which of the paragraph, character and picture parts are rebuilt; the
// others keep their former values.
void TWordReader::BuildRunFormats(unsigned kinds) {
  if (kinds & kParKind) {
    ClearParRecord(wantedPar_);
    SetDefaultParFormat(wantedPar_.format);
    OverrideParFormat(wantedPar_.format, runPar_.format);
    for (auto member : {&TParRecord::rowEnd, &TParRecord::dropCap, &TParRecord::dropCapDistance}) {
      if (runPar_.*member != kUndefined) wantedPar_.*member = runPar_.*member;
    }
    if (runPar_.row.Get()) wantedPar_.row = runPar_.row;
  }
  if (kinds & kCharKind) {
    wantedFormat_ = ctx_.defaultCharFormat;
    wantedFormat_[kCharSize] = 20;
    wantedFormat_[kCharLanguage] = TDocOpeningContext::LanguageFromNumber(
        static_cast<std::int32_t>(fib_->U16(TFibField::kLid)));
    TCharRecord styleValues;
    ClearCharRecord(styleValues);
    std::copy(parStyleChars_.slots.begin(), parStyleChars_.slots.end(), styleValues.begin());
    MergeCharToggles(wantedFormat_, styleValues);
    MergeCharToggles(wantedFormat_, runChars_);
    // The values from kCharSpecial on lie outside the font format. They start at 0, except for the
    // two below, which use -1 for none.
    std::fill(wantedChars_.begin() + kCharSpecial, wantedChars_.end(), 0);
    wantedChars_[kCharPictureLocation] = -1;
    wantedChars_[kCharEastAsianFont] = -1;
    if (!word97_ && !charsets_.empty()) wantedChars_[kCharCharset] = charsets_.front();
    for (int value = kCharSpecial; value < kCharValueCount; ++value) {
      if (runChars_[static_cast<std::size_t>(value)] != kUndefined)
        wantedChars_[static_cast<std::size_t>(value)] = runChars_[static_cast<std::size_t>(value)];
    }
  }
  if (kinds & kPictureKind) pictureScale_ = {0, 0};
  if (!modifier_.empty()) ApplyModifier(kinds);
  if (kinds & kCharKind) {
    // Copied after the modifier so that both hold the same format. The East Asian hint below then
    // changes the font in wantedFormat_ alone.
    std::copy(wantedFormat_.slots.begin(), wantedFormat_.slots.end(), wantedChars_.begin());
    ApplyEastAsianHint();
    ChooseCodePage();
  }
}

// Character values are gathered in a record of their own and merged at the end, while paragraph
// values go straight into wantedPar_. inModifier_ is raised for the walk because it changes how
// style SPRMs act.
void TWordReader::ApplyModifier(unsigned kinds) {
  TCharRecord fresh;
  ClearCharRecord(fresh);
  modifierParStyle_ = GetAttrOr(wantedPar_.format, kParStyle, 0);
  if (kinds & kParKind) {
    const std::int32_t tabs = GetAttr(wantedPar_.format, kParTabTable);
    TTabManager& manager = SharedTabManager();
    ctx_.tabs = tabs > 0 && tabs < manager.Count() ? manager.Table(tabs) : TTabTable{};
  }
  inModifier_ = true;
  TSprmWalker walker(modifier_, word97_);
  for (TSprmItem sprm; walker.Next(sprm);) {
    if (IsCharSprm(sprm.sprm)) {
      if (kinds & kCharKind) ApplyCharSprm(sprm, fresh);
    } else if (sprm.sprm == kPicScale) {
      if (kinds & kPictureKind)
        pictureScale_ = {static_cast<std::int32_t>(sprm.U16(1)),
                         static_cast<std::int32_t>(sprm.U16(3))};
    } else if (IsParSprm(sprm.sprm) || IsTableSprm(sprm.sprm)) {
      if (kinds & kParKind) ApplyParSprm(sprm, wantedPar_, false);
    }
  }
  inModifier_ = false;
  if (kinds & kCharKind) {
    MergeCharToggles(wantedFormat_, fresh);
    for (int value = kCharSpecial; value < kCharValueCount; ++value) {
      if (fresh[static_cast<std::size_t>(value)] != kUndefined)
        wantedChars_[static_cast<std::size_t>(value)] = fresh[static_cast<std::size_t>(value)];
    }
  }
}

// Hint 1 asks for an East Asian font: the run's own if it names one, the present font if its
// charset fits, else the first fitting font of the file. If none fits, the font stays.
void TWordReader::ApplyEastAsianHint() {
  if (wantedChars_[kCharEastAsianHint] != 1) return;
  const std::int32_t eastAsian = wantedChars_[kCharEastAsianFont];
  if (eastAsian != -1 && eastAsian != kUndefined) {
    wantedFormat_[kCharFont] = eastAsian;
    return;
  }
  auto isEastAsian = [](std::int32_t charset) {
    return charset == 128 || charset == 134 || charset == 136;
  };
  const TRegFont* font = RegFontByRef(wantedFormat_[kCharFont]);
  if (font && isEastAsian(font->charset)) return;
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    if (isEastAsian(charsets_[i])) {
      wantedFormat_[kCharFont] = fonts_[i];
      return;
    }
  }
}

void TWordReader::ChooseCodePage() {
  const std::int32_t charset = wantedChars_[kCharCharset];
  // The symbol charset names no code page, so like a charset for which 0 comes back it falls to
  // the ANSI code page.
  const int codePage = charset == kSymbolCharset ? 0 : CodePageOfCharset(charset);
  codePage_ = codePage != 0 ? codePage : ansiCodePage_;
}

// Writes a tag just for slots that differ from runningFormat_, the values last written, so equal
// runs add nothing. An undefined slot is passed over and the running value stays in force.
void TWordReader::EmitCharFormat() {
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    const std::int32_t value = wantedFormat_[slot];
    if (value == kUndefined || value == runningFormat_[slot]) continue;
    AppendTag(slot, value);
    runningFormat_[slot] = value;
  }
}

// A paragraph can get its format when some text is already in it. Its own page break setting then
// survives, if it has one, while the rest is replaced; text still pending counts as well.
void TWordReader::StoreParFormat() {
  TPar& paragraph = *ctx_.currentPar;
  const bool holdsText = paragraph.length > 0 || !pendingText_.empty();
  const std::int32_t pageBreak = GetAttr(paragraph.format, kParPageBreakBefore);
  paragraph.format = wantedPar_.format;
  if (holdsText && pageBreak != kUndefined)
    SetAttr(paragraph.format, kParPageBreakBefore, pageBreak);
}

}  // namespace qm::doc
