// List numbering: numbers each list paragraph from the earlier numbered
// paragraphs of its list and renders its label paragraph.
#include "document/ListNumbering.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unordered_set>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/text/NumberText.h"
#include "core/Twips.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/LineBreakerInterface.h"
#include "document/NumberFormats.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"

namespace qm {
namespace {

// Labels are one line whatever their length.
constexpr std::int32_t kLabelWidth = 1 << 24;
// The picture bullet stands at this share of the font's pixel height.
constexpr std::int32_t kPictureBulletPercent = 85;
// What a bullet's label does not take from the paragraph's end format: it
// keeps its own weight, slant, strike, caps, position, spacing and kerning.
constexpr int kBulletClearedSlots[] = {
    kCharBold,    kCharItalic,           kCharStrike,  kCharDoubleStrike, kCharSmallCaps,
    kCharAllCaps, kCharVerticalPosition, kCharSpacing, kCharKerning};

// Negating the smallest 32-bit value would overflow, so that value maps to the largest positive
// one.
std::int32_t Magnitude(std::int32_t n) {
  if (n == std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::max();
  return n < 0 ? -n : n;
}

// The paragraph's character format after its last character; the default
// format while no layout is installed to read the stream.
TFontFormat EndFormat(TPar& paragraph) {
  if (ILineBreaker* breaker = LineBreaker()) return breaker->ParCharFormatAt(paragraph, kToTheEnd);
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  return format;
}

// An index outside the document falls back to paragraph 0. The mask keeps the low ten bits of the
// language identifier, its primary language: 0x0407 gives 0x07, so regional variants share their
// number words.
std::uint16_t PrimaryLanguageAtEnd(TDoc& document, std::int32_t paragraph) {
  if (paragraph < 0 || paragraph >= document.ParCount()) paragraph = 0;
  std::int32_t language = EndFormat(document.Par(paragraph))[kCharLanguage];
  if (language == kUndefined) language = DefaultCharFormat()[kCharLanguage];
  return static_cast<std::uint16_t>(language & 0x3FF);
}

// An undefined or negative level counts as level 0 and one past the end as the last level, so the
// result can index the list's levels directly.
int ClampedLevel(const TPar& paragraph) {
  const std::int32_t level = GetAttr(paragraph.format, kParListLevel);
  if (level == kUndefined || level < 0) return 0;
  return level >= kListLevelCount ? kListLevelCount - 1 : level;
}

// The number of level k shown in a label of a paragraph at another level:
// the last numbered paragraph of level k, unless a higher level came after
// it and level k restarts; else level k's start value.
std::int32_t OtherLevelNumber(const TAutoList& list, int k) {
  const TListLevel& level = list.Level(k);
  // The search is bounded by fillCount, not by the vector's size: entries beyond it are left from
  // an earlier renumbering pass and may be out of date.
  for (std::int32_t i = list.fillCount - 1; i >= 0; --i) {
    const TPar& entry = *list.numberedPars[static_cast<std::size_t>(i)];
    if (entry.effectiveListLevel == k) return entry.listNumber;
    // With items at levels 0, 1, 1, 0 before it, a level 2 label asking for level 1 meets the last
    // level 0 item first and gets level 1's start value. With noRestart on level 1 the search goes
    // on and returns the second level 1 item's number.
    if (entry.effectiveListLevel < k && !level.noRestart) break;
  }
  return level.startValue;
}

// The paragraph's own number at level e.
std::int32_t OwnNumber(const TAutoList& list, int e) {
  const TListLevel& level = list.Level(e);
  std::int32_t number = level.startValue;
  bool deeper = false;
  // The nearest earlier item of the same level decides, and deeper items in between are passed
  // over. If a list opens with a level 1 item, the level 0 item after it finds no sibling but a
  // deeper one, so with start value 1 it gets 2.
  for (std::int32_t i = list.fillCount - 1; i >= 0; --i) {
    const TPar& entry = *list.numberedPars[static_cast<std::size_t>(i)];
    if (entry.effectiveListLevel == e) return entry.listNumber + 1;
    if (entry.effectiveListLevel > e) deeper = true;
    if (entry.effectiveListLevel < e && !level.noRestart) break;
  }
  // Deeper items before any item of this level stand under the parent item
  // they imply, which counts.
  return deeper ? number + 1 : number;
}

// With legal numbering an upper Roman II of another level is shown as 2, while leading-zero and
// bullet styles stay as they are.
std::int32_t LegalStyle(std::int32_t style, bool legal) {
  if (!legal || style == kNumberingLeadingZero || IsBulletStyle(style)) return style;
  return kNumberingDecimal;
}

// The label text of a list paragraph: its level text with every placeholder
// replaced, walking from the end as the placeholders' numbers are found.
std::u16string LabelText(TDoc& document, std::int32_t p, TPar& paragraph, const TAutoList& list,
                         int e) {
  const TListLevel& own = list.Level(e);
  std::u16string text = own.levelText;
  // Preset for level texts that hold no placeholder of their own level, such as a plain bullet:
  // the item then keeps the start value, which later calls of OwnNumber and OtherLevelNumber read
  // from it.
  paragraph.listNumber = own.startValue;
  bool ownKnown = false;
  // Going backwards, a replacement shifts just the units already visited, so inserted digits are
  // not examined again and i stays valid. At level 1, the text of unit 0, a full stop and unit 1
  // becomes "2.4" when the last level 0 number is 2 and the last level 1 number is 3.
  for (std::size_t i = text.size(); i-- > 0;) {
    const char16_t c = text[i];
    // A unit below kListLevelCount is a placeholder whose value is the level to show; other units
    // are literal text.
    if (c >= kListLevelCount) continue;
    const int k = c;
    std::u16string number;
    if (k == e) {
      // The paragraph joins numberedPars after its label is built, so OwnNumber sees just the
      // items before it. One search serves repeated placeholders of this level.
      if (!ownKnown) paragraph.listNumber = OwnNumber(list, e);
      ownKnown = true;
      const std::int32_t style = own.legal && own.numberingStyle != kNumberingLeadingZero
                                     ? kNumberingDecimal
                                     : own.numberingStyle;
      number = NumberToText(document, p, paragraph.listNumber, style);
    } else {
      const TListLevel& other = list.Level(k);
      number = NumberToText(document, p, OtherLevelNumber(list, k),
                            LegalStyle(other.numberingStyle, own.legal != 0));
    }
    text.replace(i, 1, number);
  }
  return text;
}

// Appends the visible units of a label text: tabs become tab objects and
// other controls, which a paragraph's text cannot hold, are dropped.
void AppendLabelText(TPar& label, std::u16string_view text) {
  std::u16string run;
  for (const char16_t c : text) {
    if (c == kSpecialTab) {
      // The collected run must go out before the tab to keep the order: "1", tab, "A" becomes a
      // text, a tab object and a second text.
      if (!run.empty()) label.AppendText(run);
      run.clear();
      label.AppendTag(kTagSpecialChar, kSpecialTab);
    } else if (c >= 0x20) {
      run.push_back(c);
    }
  }
  if (!run.empty()) label.AppendText(run);
}

// Returns a percentage that fits the picture to the font. Size is in half-points, 144 to the inch:
// size 48 at 96 DPI is 32 pixels, so a picture 16 pixels high needs 200 percent, of which 85
// percent gives 170. A vertical scale of zero or less counts as 100.
std::int32_t PictureScale(const TDoc& document, const TShape& picture, std::int32_t size) {
  const TShapeProps& props = picture.props;
  const std::int32_t heightTwips = static_cast<std::int32_t>(
      MulDiv(props.naturalHeight, props.scaleY > 0 ? props.scaleY : 100, 100));
  const std::int32_t pictureHeight = TwipsToPixels(heightTwips, document.DpiY);
  // A picture with no pixel height would make the division below divide by zero.
  if (pictureHeight <= 0) return 100;
  const std::int64_t fontHeight = MulDiv(size, document.DpiY, 144);
  return static_cast<std::int32_t>(
      MulDiv(MulDiv(fontHeight, 100, pictureHeight), kPictureBulletPercent, 100));
}

// The label content of a list paragraph, resolved, in a scratch paragraph.
void BuildLabel(TAutoListPar& scratch, TPar& paragraph, const TListLevel& level,
                const std::u16string& text, bool picture) {
  // Nothing to show and nothing to follow: the scratch paragraph stays empty, and UpdateLabel
  // compares or stores it as an empty label.
  if (text.empty() && level.followChar == kFollowNothing) return;
  TFontFormat base = EndFormat(paragraph);
  base[kCharUnderline] = 0;
  if (IsBulletStyle(level.numberingStyle)) {
    for (const int slot : kBulletClearedSlots) base[slot] = 0;
  }
  if (picture) {
    // The level's own size wins over the paragraph's end size, as it does for a text number in the
    // merge below.
    const std::int32_t size =
        level.charFormat[kCharSize] != kUndefined ? level.charFormat[kCharSize] : base[kCharSize];
    scratch.pictureScale = PictureScale(*paragraph.document, *level.pictureBullet, size);
  }
  TFontFormat numberFormat = base;
  MergeCharFormat(numberFormat, level.charFormat);
  const TFontFormat& defaults = DefaultCharFormat();
  if (!text.empty()) {
    // Content starts out in the default format, so a tag is written just for the slots where the
    // number's format differs.
    for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
      if (numberFormat[slot] != defaults[slot]) scratch.AppendTag(slot, numberFormat[slot]);
    }
    // The text serves here only to enter this branch; the shape tag is written in its place.
    if (picture) {
      scratch.AppendTag(kTagShape, level.pictureBullet->Ref());
    } else {
      AppendLabelText(scratch, text);
    }
  }
  if (level.followChar != kFollowNothing) {
    // The following tab or space returns to the paragraph's own format, starting from whatever was
    // in effect before it: the number's format, or the defaults when no number was written. If the
    // level makes the number bold and the paragraph is not, bold is switched off here. Size is
    // left out, so the follower keeps the size already in effect.
    const TFontFormat& before = text.empty() ? defaults : numberFormat;
    for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
      if (slot != kCharSize && base[slot] != before[slot]) scratch.AppendTag(slot, base[slot]);
    }
    if (level.followChar == kFollowTab) {
      scratch.AppendTag(kTagSpecialChar, kSpecialTab);
    } else {
      scratch.AppendText(u" ");
    }
  }
  scratch.ResolveFormats();
}

// Indents and tab stops are compared with the paragraph because UpdateLabel copies them from
// there. A change in them moves the label even when its content is the same, and so must count as
// a difference.
bool SameLabel(const TAutoListPar& label, const TAutoListPar& fresh, const TPar& paragraph,
               std::uint8_t alignment) {
  for (const int attr : {kParFirstIndent, kParLeftIndent, kParTabTable}) {
    if (GetAttr(label.format, attr) != GetAttr(paragraph.format, attr)) return false;
  }
  return label.length == fresh.length && label.content == fresh.content &&
         label.labelAlignment == alignment;
}

// A layout unit is a sixteenth of a pixel. At 96 DPI, 160 units are 10 pixels, or 150 twips.
std::int32_t UnitsToTwips(const TDoc& document, std::int32_t units) {
  return static_cast<std::int32_t>(MulDiv(units, 1440, std::int64_t{16} * document.DpiX));
}

// Draws a centred or right-aligned number left of the number position by
// the share of its width the alignment asks; a following tab keeps the
// width it has from the number position.
void AlignLabel(TAutoListPar& label, const TListLevel& level, ILineBreaker& breaker) {
  // Works on positions the breaker has already measured, so the label must be laid out first;
  // without a line there is nothing to shift.
  if (label.lines.empty()) return;
  const TLine& line = *label.lines.front();
  const std::int32_t count = line.charCount;
  const bool tab = level.followChar == kFollowTab;
  // A following tab is the last character, so the number ends where the tab starts. A following
  // space is counted in the width.
  const std::int32_t textEnd = tab ? count - 1 : count;
  const std::int32_t width = breaker.PositionAt(line, textEnd) - breaker.PositionAt(line, 0);
  // UpdateLabel does not call this for left alignment, so what is not right-aligned is centred. A
  // number 320 units wide moves by 320 when right-aligned and by 160 when centred.
  label.labelOffset = level.numberAlignment == kNumberRight ? width : width / 2;
  if (!tab) {
    // A line of count characters has count + 1 positions, the last being its end, hence the
    // inclusive bound.
    for (std::int32_t i = 0; i <= count; ++i)
      breaker.SetPositionAt(line, i, breaker.PositionAt(line, i) - label.labelOffset);
    return;
  }
  // The tab's own width, measured alone from the number position.
  TByteBuffer content = label.content;
  // Content, length and format are set aside while the label holds a lone tab for measuring. They
  // must be put back before the function ends, or the number would be lost.
  const std::int32_t length = label.length;
  const TParFormat format = label.format;
  label.content.clear();
  label.length = 0;
  // A centred number reaches half its width past the number position, so its tab starts that much
  // further right and the measuring indent moves with it. A right-aligned number ends at the
  // number position and needs no shift.
  if (level.numberAlignment == kNumberCentred) {
    SetAttr(label.format, kParFirstIndent,
            GetAttrOr(label.format, kParFirstIndent, 0) +
                UnitsToTwips(*label.document, label.labelOffset));
  }
  label.AppendTag(kTagSpecialChar, kSpecialTab);
  label.ClearLines(true, kLabelWidth);
  std::int32_t tabWidth = 0;
  if (!label.lines.empty()) {
    const TLine& alone = *label.lines.front();
    tabWidth = breaker.PositionAt(alone, 1) - breaker.PositionAt(alone, 0);
  }
  label.content = std::move(content);
  label.length = length;
  label.format = format;
  // The resolved mark was earned by the tab-only content; clearing it has the restored content
  // resolved again for the layout that follows.
  label.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  label.ClearLines(true, kLabelWidth);
  if (label.lines.empty()) return;
  // The relayouts replaced the label's lines, so the line read at the top must not be used any
  // more.
  const TLine& laid = *label.lines.front();
  for (std::int32_t i = 0; i < laid.charCount; ++i)
    breaker.SetPositionAt(laid, i, breaker.PositionAt(laid, i) - label.labelOffset);
  // The loop above stops before the end position, which is set here from the already shifted start
  // of the tab. If the number began at 0 and was 320 wide, right alignment puts it at -320 to 0
  // and the tab ends at tabWidth.
  breaker.SetPositionAt(laid, laid.charCount,
                        breaker.PositionAt(laid, laid.charCount - 1) + tabWidth);
}

// Keeps the label object and drops its content. Its length of 0 stops RenumberLists from coming
// back here on later passes, so the paragraph is laid out again once and not each time.
void EmptyLabel(TDoc& document, std::int32_t p, TPar& paragraph) {
  TAutoListPar& label = *paragraph.listLabel;
  label.ClearLines(false);
  label.content.clear();
  label.length = 0;
  label.labelOffset = 0;
  document.MarkRelayoutFrom(p);
  paragraph.ClearLines(false);
  document.Extras.listLabelsChanged = true;
}

// Makes the label on first use; the paragraph owns it. The label starts from the paragraph's
// format, but its paragraph alignment is set to 0 so that a centred or right-aligned paragraph
// does not move the number; AlignLabel handles the number's own alignment.
TAutoListPar& LabelOf(TDoc& document, TPar& paragraph) {
  if (!paragraph.listLabel) {
    auto label = std::make_unique<TAutoListPar>(&document);
    label->flags = kParIsListLabel;
    label->labelOwner = &paragraph;
    label->format = paragraph.format;
    SetAttr(label->format, kParAlignment, 0);
    paragraph.listLabel = std::move(label);
  }
  return *paragraph.listLabel;
}

void UpdateLabel(TDoc& document, std::int32_t p, TPar& paragraph, const TListLevel& level,
                 TAutoListPar& fresh, bool hasText) {
  TAutoListPar& label = LabelOf(document, paragraph);
  // An unchanged label ends the work here, so renumbering the whole document lays out again just
  // the paragraphs whose labels differ. Past this point the content of fresh is moved out and must
  // not be read.
  if (SameLabel(label, fresh, paragraph, level.numberAlignment)) return;
  label.ClearLines(false);
  label.content = std::move(fresh.content);
  label.length = fresh.length;
  label.pictureScale = fresh.pictureScale;
  label.labelAlignment = level.numberAlignment;
  label.labelOffset = 0;
  label.ResolveFormats();
  for (const int attr : {kParFirstIndent, kParLeftIndent, kParTabTable})
    CopyAttr(label.format, attr, paragraph.format);
  if (ILineBreaker* breaker = LineBreaker()) {
    label.ClearLines(true, kLabelWidth);
    // Without text there is no number whose width could be shifted, just a following tab or space.
    if (label.length > 0 && hasText && level.numberAlignment != kNumberLeft)
      AlignLabel(label, level, *breaker);
  }
  document.MarkRelayoutFrom(p);
  paragraph.ClearLines(false);
  document.Extras.listLabelsChanged = true;
}

// An empty paragraph, or one that IsCoveredPar reports inside a table, is skipped by the count:
// the next item continues from the last numbered one. The table level is tested first so that
// paragraphs outside tables avoid the lookup.
bool TakesNoNumber(TDoc& document, std::int32_t p, const TPar& paragraph) {
  if (paragraph.length == 0) return true;
  const std::int32_t tableLevel = GetAttr(paragraph.format, kParTableLevel);
  return tableLevel != kUndefined && tableLevel != 0 && IsCoveredPar(document, p);
}

void NumberParagraph(TDoc& document, std::int32_t p, TPar& paragraph, TAutoList& list) {
  const int e = list.IsSingleLevel() ? 0 : ClampedLevel(paragraph);
  // Must be stored before the paragraph enters numberedPars, since the number searches compare
  // this level and not the one in the paragraph's format.
  paragraph.effectiveListLevel = static_cast<std::uint8_t>(e);
  const TListLevel& level = list.Level(e);
  std::u16string text = LabelText(document, p, paragraph, list, e);
  const bool picture = level.pictureBullet != nullptr;
  // A picture bullet replaces the level text, but a non-empty text is still needed for BuildLabel
  // to write the shape and for UpdateLabel to align it. LabelText has run by now, so listNumber is
  // set all the same.
  if (picture) text = u"*";
  TAutoListPar fresh(&document);
  fresh.flags = kParIsListLabel;
  BuildLabel(fresh, paragraph, level, text, picture);
  UpdateLabel(document, p, paragraph, level, fresh, !text.empty());
  const auto fill = static_cast<std::size_t>(list.fillCount);
  // Slots from an earlier pass are overwritten before the vector grows; fillCount alone tells how
  // many entries belong to this pass.
  if (fill < list.numberedPars.size()) {
    list.numberedPars[fill] = &paragraph;
  } else {
    list.numberedPars.push_back(&paragraph);
  }
  ++list.fillCount;
}

}  // namespace

std::u16string NumberToText(TDoc& document, std::int32_t paragraph, std::int32_t number,
                            std::int32_t style) {
  switch (style) {
    case kNumberingDecimal:
    case kNumberingUpperRoman:
    case kNumberingLowerRoman:
    case kNumberingUpperLetter:
    case kNumberingLowerLetter:
      return FormatNumber(number, style);
    case kNumberingOrdinal:
      // Ordinals and number words are built from the magnitude, so -3 reads like 3; the sign is
      // dropped.
      return Utf8ToUtf16(OrdinalText(Magnitude(number), PrimaryLanguageAtEnd(document, paragraph)));
    case kNumberingCardinalText:
      return Utf8ToUtf16(
          NumberInWords(Magnitude(number), PrimaryLanguageAtEnd(document, paragraph)));
    case kNumberingOrdinalText:
      return Utf8ToUtf16(
          OrdinalInWords(Magnitude(number), PrimaryLanguageAtEnd(document, paragraph)));
    case kNumberingLeadingZero: {
      char digits[16];
      // Pads to at least two digits: 7 gives "07", 123 stays "123" and -7 gives "-07". The longest
      // 32-bit number takes 11 characters and the terminator, which fits the buffer.
      std::snprintf(digits, sizeof digits, "%.2d", number);
      return Utf8ToUtf16(digits);
    }
    default:
      // Styles not listed above give an empty text, so their placeholder disappears from the
      // label.
      return {};
  }
}

void RenumberLists(TDoc& document) {
  std::unordered_set<TAutoList*> seen;
  for (const auto& list : document.ListDefs) {
    list->fillCount = 0;
    seen.insert(list.get());
  }
  // Paragraphs must be visited in document order, because each number is found from the items
  // already counted. Every list has its own fill count, so two interleaved lists do not disturb
  // each other.
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    TPar& paragraph = document.Par(p);
    auto* list = ObjectFromRef<TAutoList>(GetAttr(paragraph.format, kParList));
    if (!list || TakesNoNumber(document, p, paragraph)) {
      // A paragraph that left its list, or takes no number now, may still show a label from an
      // earlier pass.
      if (paragraph.listLabel && paragraph.listLabel->length > 0)
        EmptyLabel(document, p, paragraph);
      continue;
    }
    // A list the document does not hold is still counted from its first use.
    if (seen.insert(list).second) list->fillCount = 0;
    NumberParagraph(document, p, paragraph, *list);
  }
  if (!document.Flag(kFlagUpdatingAfterOperation)) document.SavePostSelection();
  document.SetFlag(kFlagListNumbersDirty, false);
  document.listsNeedRenumbering = false;
}

// Builds a sample label without touching paragraphs or counts. For a single-level list the last
// argument is a row added to the start value, so start value 1 and row 2 show 3; otherwise it is a
// level, clamped to the valid range, and the levels show their start values.
std::u16string ListLevelNumberText(TDoc& document, const TAutoList& list, int levelOrRow,
                                   std::vector<TSampleNumber>* numbers) {
  const bool single = list.IsSingleLevel();
  const int selected = single ? 0 : std::clamp(levelOrRow, 0, kListLevelCount - 1);
  const TListLevel& level = list.Level(selected);
  const std::int32_t languagePar = document.Selection.Range(0).start.paragraph;
  std::u16string text = level.levelText;
  for (std::size_t i = text.size(); i-- > 0;) {
    const char16_t c = text[i];
    if (c >= kListLevelCount) continue;
    const int k = c;
    std::int32_t number = 0;
    std::int32_t style = 0;
    if (single) {
      number = list.Level(0).startValue + levelOrRow;
      style = list.Level(0).numberingStyle;
    } else {
      const TListLevel& shown = list.Level(k);
      number = shown.startValue;
      style = IsBulletStyle(shown.numberingStyle) ? kNumberingDecimal : shown.numberingStyle;
      if (level.legal && style != kNumberingLeadingZero) style = kNumberingDecimal;
    }
    std::u16string numberText = NumberToText(document, languagePar, number, style);
    // The text is walked from its end, so the samples are collected last placeholder first.
    if (numbers) numbers->emplace_back(numberText, k);
    text.replace(i, 1, numberText);
  }
  return text;
}

std::vector<std::unique_ptr<TAutoList>> CopyAutoLists(const TDoc& document) {
  std::vector<std::unique_ptr<TAutoList>> copies;
  copies.reserve(document.ListDefs.size());
  for (const auto& list : document.ListDefs) copies.push_back(NewAutoListFrom(*list));
  return copies;
}

void RestoreAutoLists(TDoc& document, std::vector<std::unique_ptr<TAutoList>> copies) {
  Check(copies.size() <= document.ListDefs.size(), "fewer list definitions than were copied");
  // Copies are matched to definitions by index, so the order must not have changed since
  // CopyAutoLists. Assigning into the existing objects keeps pointers to them valid, and
  // definitions added after the copy are left as they are.
  for (std::size_t i = copies.size(); i-- > 0;) document.ListDefs[i]->Assign(*copies[i]);
}

// The mark stays set across renumbering passes until ClearListLabelsChanged resets it, so a caller
// can learn of changes from several passes at once.
bool ListLabelsChanged(const TDoc& document) { return document.Extras.listLabelsChanged; }
void ClearListLabelsChanged(TDoc& document) { document.Extras.listLabelsChanged = false; }

}  // namespace qm
