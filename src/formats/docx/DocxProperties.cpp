// The DOCX reader's paragraph and run property readers ("w:pPr", "w:rPr"),
// which styles, numbering levels, table styles and the body share.
#include <algorithm>

#include "core/AttrAccess.h"
#include "core/Files.h"
#include "core/Fonts.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "formats/docx/DocxReaderImpl.h"
#include "formats/docx/DocxRunFormat.h"
#include "formats/docx/OoxmlNames.h"

namespace qm {
namespace {

// Reads the children of "w:pPr" and "w:rPr" into a paragraph or character format. An element
// number is first looked up in a table of on/off properties, and the rest go through a switch; a
// value that is missing or cannot be read mostly leaves its attribute as it was, so that it can
// still be inherited. Lengths are held within 31680 twips either way. The reader's members supply
// the context: whether a style is being read, the lists and styles that ids refer to, and the
// theme fonts, which must be known before the properties that use them.
std::int32_t Clamp16(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, -31680, 31680));
}

void SetIntAttr(TParFormat& format, int attr, const TXML& element, std::string_view name) {
  if (const auto value = DocxIntAttr(element, name)) SetAttr(format, attr, Clamp16(*value));
}

// A plain on/off property needs just a row here. Rows go through ToggleValue, which gives a
// special value inside styles; widow control is stored as a bare 0 or 1 and so has its own case in
// the switch.
constexpr std::pair<int, int> kParToggles[] = {
    {kWKeepNext, kParKeepWithNext},
    {kWKeepLines, kParKeepTogether},
    {kWPageBreakBefore, kParPageBreakBefore},
    {kWContextualSpacing, kParNoSpaceSameStyle},
    {kWSuppressAutoHyphens, kParNoHyphenation},
    {kWSuppressLineNumbers, kParSuppressLineNumbers},
};

constexpr std::pair<int, int> kCharToggles[] = {
    {kWB, kCharBold},        {kWI, kCharItalic},
    {kWStrike, kCharStrike}, {kWDstrike, kCharDoubleStrike},
    {kWCaps, kCharAllCaps},  {kWSmallCaps, kCharSmallCaps},
    {kWShadow, kCharShadow}, {kWOutline, kCharOutline},
    {kWEmboss, kCharEmboss}, {kWImprint, kCharEngrave},
};

// Gives -1 for an element that is not in the table. Callers test for >= 0, because 0 can be a real
// attribute number.
template <std::size_t N>
int Mapped(const std::pair<int, int> (&table)[N], int element) {
  for (const auto& [from, to] : table) {
    if (from == element) return to;
  }
  return -1;
}

void ReadIndents(TParFormat& format, const TXML& element) {
  // "w:start" and "w:end" are used when the left or right form is missing or does not read as a
  // number.
  if (!DocxIntAttr(element, "w:left")) {
    SetIntAttr(format, kParLeftIndent, element, "w:start");
  } else {
    SetIntAttr(format, kParLeftIndent, element, "w:left");
  }
  if (!DocxIntAttr(element, "w:right")) {
    SetIntAttr(format, kParRightIndent, element, "w:end");
  } else {
    SetIntAttr(format, kParRightIndent, element, "w:right");
  }
  SetIntAttr(format, kParFirstIndent, element, "w:firstLine");
  // Read after the first line indent, so a hanging indent wins when both are given. It is stored
  // as a negative first line: 360 becomes -360. Widening to 64 bits first keeps the negation from
  // overflowing.
  if (const auto hanging = DocxIntAttr(element, "w:hanging"))
    SetAttr(format, kParFirstIndent, Clamp16(-std::int64_t{*hanging}));
}

// The stored values are 0 left, 1 centre, 2 right and 3 justified. An unknown word changes
// nothing.
void ReadAlignment(TParFormat& format, const TXML& element) {
  const std::string value = DocxVal(element);
  if (value == "both" || value == "distribute") {
    SetAttr(format, kParAlignment, 3);
  } else if (value == "center") {
    SetAttr(format, kParAlignment, 1);
  } else if (value == "left" || value == "start") {
    SetAttr(format, kParAlignment, 0);
  } else if (value == "right" || value == "end") {
    SetAttr(format, kParAlignment, 2);
  }
}

void ReadSpacing(TParFormat& format, const TXML& element) {
  bool autoBefore = false, autoAfter = false;
  DocxBoolAttr(element, "beforeAutospacing", autoBefore);
  DocxBoolAttr(element, "afterAutospacing", autoAfter);
  // Automatic spacing takes the place of a number given beside it.
  if (autoBefore) {
    SetAttr(format, kParSpaceBefore, kAutoSpacing);
  } else if (const auto before = DocxIntAttr(element, "w:before")) {
    SetAttr(format, kParSpaceBefore, std::clamp(*before, 0, 31680));
  }
  if (autoAfter) {
    SetAttr(format, kParSpaceAfter, kAutoSpacing);
  } else if (const auto after = DocxIntAttr(element, "w:after")) {
    SetAttr(format, kParSpaceAfter, std::clamp(*after, 0, 31680));
  }
  const auto line = DocxIntAttr(element, "w:line");
  if (!line) return;
  std::int32_t spacing = std::clamp(*line, 0, 31680);
  // A line spacing of zero is read as 240, a single line under the "auto" rule. It also keeps the
  // sign used below meaningful, since zero has none.
  if (spacing == 0) spacing = 240;
  std::string rule;
  element.GetAttr("w:lineRule", rule);
  if (rule.empty() || rule == "auto") {
    SetAttr(format, kParLineSpacing, spacing);
    SetAttr(format, kParLineSpacingMultiple, 1);
  } else {
    // The sign tells the rules apart: 360 with "exact" is stored as -360, and with another fixed
    // rule such as "atLeast" as 360. Under "auto" it is 360 with the multiple flag set.
    SetAttr(format, kParLineSpacing, rule == "exact" ? -spacing : spacing);
    SetAttr(format, kParLineSpacingMultiple, 0);
  }
}

}  // namespace

// Off is 0 everywhere. On is 1 in direct formatting, but in a style it is a marker value that
// differs for character and paragraph properties, so it must not be tested against 1.
std::int32_t TDocxReader::ToggleValue(const TXML& element, bool character) const {
  if (!DocxToggle(element)) return 0;
  if (!readingStyle_) return 1;
  return character ? kStyleCharToggle : kStyleParToggle;
}

// Searches from the end, so the list added last wins when two have the same file id.
TAutoList* TDocxReader::ListById(std::int32_t id) const {
  for (auto at = doc_.ListDefs.rbegin(); at != doc_.ListDefs.rend(); ++at) {
    if ((*at)->fileListId == id) return at->get();
  }
  return nullptr;
}

int TDocxReader::StyleIndexById(const TStyleList& list, std::u16string_view id) const {
  // Without this test an empty id would match a style whose readIdentifier is empty.
  if (id.empty()) return -1;
  for (int i = list.Count() - 1; i >= 0; --i) {
    if (list[i].readIdentifier == id) return i;
  }
  return -1;
}

// Gives the paragraph format of the list level that the format refers to, or null when it has no
// list or no level. A reference of 0 means expressly no list. The result points into the list and
// is not a copy.
const TParFormat* TDocxReader::ListLevelParFormat(const TParFormat& format) const {
  const std::int32_t ref = GetAttr(format, kParList);
  const std::int32_t level = GetAttr(format, kParListLevel);
  if (ref == kUndefined || ref == 0 || level == kUndefined) return nullptr;
  const TAutoList* list = ObjectFromRef<TAutoList>(ref);
  if (!list) return nullptr;
  return &list->Level(list->EffectiveLevel(std::clamp(level, 0, kListLevelCount - 1))).parFormat;
}

void TDocxReader::ReadParProps(TParFormat& format, const TXML& element, bool mergeListFormat) {
  for (const TXML* child : element.Children()) {
    const int number = DocxElementIndex(child->Tag());
    if (const int attr = Mapped(kParToggles, number); attr >= 0) {
      SetAttr(format, attr, ToggleValue(*child, false));
      continue;
    }
    switch (number) {
      case kWInd:
        ReadIndents(format, *child);
        break;
      case kWJc:
        ReadAlignment(format, *child);
        break;
      case kWSpacing:
        ReadSpacing(format, *child);
        break;
      case kWWidowControl:
        SetAttr(format, kParWidowControl, DocxToggle(*child) ? 1 : 0);
        break;
      case kWOutlineLvl:
        if (const auto level = DocxIntAttr(*child, "w:val"))
          SetAttr(format, kParOutlineLevel, std::clamp(*level, 0, 9));
        break;
      case kWPStyle: {
        std::u16string id;
        child->GetWAttrW("val", id);
        // An unknown style id falls back to style 0, whereas ReadRunProps stores -1 for an unknown
        // character style.
        SetAttr(format, kParStyle, std::max(StyleIndexById(doc_.Styles, id), 0));
        break;
      }
      case kWNumPr: {
        const TXML& numId = child->FindChild("w:numId");
        if (!numId.IsEmptyElement()) {
          const TAutoList* list = ListById(DocxIntAttrOr(numId, "w:val", 0));
          // An id without a list, as 0 normally is, stores 0, which says "no list" instead of
          // leaving the question open.
          SetAttr(format, kParList, list ? list->Ref() : 0);
        } else if (readingStyle_) {
          // In a style, numbering properties without an id take away a list set earlier; outside
          // styles the list is left alone.
          ClearAttr(format, kParList);
        }
        // The level is read whether or not an id is given, and held to the levels that a list has.
        if (const auto level = DocxIntAttr(child->FindChild("w:ilvl"), "w:val"))
          SetAttr(format, kParListLevel, std::clamp(*level, 0, kListLevelCount - 1));
        break;
      }
      case kWTabs:
        DocxReadTabs(*child, format);
        break;
      case kWPBdr:
        ReadParBorders(format, *child);
        break;
      case kWShd: {
        std::int32_t color = kUndefined;
        DocxReadShading(*child, color);
        if (color != kUndefined) SetAttr(format, kParShading, color);
        break;
      }
      case kWFramePr: {
        std::string dropCap;
        // Frame properties matter here only for drop caps. These go into members of the reader and
        // not into format.
        if (!child->GetAttr("w:dropCap", dropCap)) break;
        dropCapKind_ = dropCap == "drop" ? 1 : dropCap == "margin" ? 2 : 0;
        if (dropCapKind_ != 0) {
          // Both values are clamped before they are narrowed: 10 fits in 8 bits and 31680 in a
          // signed 16-bit number.
          dropCapLines_ =
              static_cast<std::uint8_t>(std::clamp(DocxIntAttrOr(*child, "w:lines", 0), 0, 10));
          dropCapDistance_ =
              static_cast<std::int16_t>(std::clamp(DocxIntAttrOr(*child, "w:hSpace", 0), 0, 31680));
        }
        break;
      }
      default:
        // Tested by tag in the default branch. It applies to body paragraphs outside cells and
        // other stories, and the flag marks the document's collapsed ranges as out of date.
        if (child->Tag() == "w15:collapsed" && readingBody_ &&
            ctx_.options.collapsibleHeadings == 0 && !OtherStoryOrCell()) {
          SetAttr(format, kParCollapsed, 1);
          doc_.SetFlag(kFlagCollapsedRangesDirty, true);
        }
        break;
    }
  }
  // Waits until the children have all been read, because the list and its level may come from any
  // of them and both are needed to find the level's format.
  if (!mergeListFormat) return;
  if (const TParFormat* level = ListLevelParFormat(format)) DocxMergeParFormat(format, *level);
}

void TDocxReader::ReadParBorders(TParFormat& format, const TXML& element) {
  TBorderSet set;
  InitBorderSet(set);
  // The position in this table is the index into set.borders, so the rows must not be reordered.
  const std::pair<std::string_view, std::string_view> sides[] = {{"w:left", "w:start"},
                                                                 {"w:top", ""},
                                                                 {"w:right", "w:end"},
                                                                 {"w:bottom", ""},
                                                                 {"w:between", ""}};
  for (int side = 0; side < 5; ++side) {
    const auto& [name, alternative] = sides[side];
    const TXML* border = &element.FindChild(name);
    if (border->IsEmptyElement() && !alternative.empty()) border = &element.FindChild(alternative);
    if (!border->IsEmptyElement())
      DocxReadBorder(*border, set.borders[static_cast<std::size_t>(side)]);
  }
  // The set has to be complete and clamped before it is interned, because the format stores only
  // the reference that interning returns. Sides not given keep what InitBorderSet put there.
  for (TBorder& border : set.borders) border.spacing = ClampBorderSpacing(border.spacing);
  SetAttr(format, kParBorderSet, InternBorderSet(set));
}

// Writes straight into the slots of format. Highlight, shading and "xqv:hilite" share one slot, so
// the last of them that sets a value wins.
void TDocxReader::ReadRunProps(TFontFormat& format, const TXML& element) {
  for (const TXML* child : element.Children()) {
    const int number = DocxElementIndex(child->Tag());
    if (const int slot = Mapped(kCharToggles, number); slot >= 0) {
      format[slot] = ToggleValue(*child, true);
      continue;
    }
    switch (number) {
      case kWColor:
        format[kCharColor] = DocxColor(DocxVal(*child));
        break;
      case kWHighlight:
        format[kCharHighlight] = DocxHighlightColor(DocxVal(*child));
        break;
      case kWShd:
        DocxReadShading(*child, format[kCharHighlight]);
        break;
      case kWSz:
        // The size is in half points, so 2 to 2000 means 1 to 1000 points. A size outside that is
        // ignored, not clamped.
        if (const auto size = DocxIntAttr(*child, "w:val"); size && *size >= 2 && *size <= 2000)
          format[kCharSize] = *size;
        break;
      case kWKern:
      case kWKerning:
        if (const auto size = DocxIntAttr(*child, "w:val");
            size && (*size == 0 || (*size >= 2 && *size <= 2000)))
          format[kCharKerning] = *size;
        break;
      case kWU: {
        if (const auto kind = DocxUnderlineKind(DocxVal(*child))) format[kCharUnderline] = *kind;
        std::string color;
        if (child->GetAttr("w:color", color)) format[kCharUnderlineColor] = DocxColor(color);
        break;
      }
      case kWVertAlign: {
        const int keyword = DocxValKeyword(*child);
        // Any other keyword stores 0, so a run can return to the baseline against its style.
        format[kCharVerticalPosition] = keyword == kKwSuperscript ? 1
                                        : keyword == kKwSubscript ? 2
                                                                  : 0;
        break;
      }
      case kWW: {
        const std::int32_t scale = DocxIntAttrOr(*child, "w:val", 100);
        if (scale >= 1 && scale <= 600) format[kCharScale] = scale;
        break;
      }
      case kWSpacing:
        if (const auto spacing = DocxIntAttr(*child, "w:val"))
          format[kCharSpacing] = std::clamp(*spacing, -31680, 31680);
        break;
      case kWPosition:
        if (const auto position = DocxIntAttr(*child, "w:val"))
          format[kCharVerticalOffset] = std::clamp(*position, -3168, 3168) / 2;
        break;
      case kWLang: {
        const std::int32_t language = LangIdFromISOCode(DocxVal(*child));
        if (language > kNoProofLanguage) format[kCharLanguage] = language;
        break;
      }
      case kWNoProof:
        // Uses the same slot as the language, so a format holds one or the other.
        if (DocxToggle(*child)) format[kCharLanguage] = kNoProofLanguage;
        break;
      case kWRStyle: {
        std::u16string id;
        child->GetWAttrW("val", id);
        format[kCharStyle] = StyleIndexById(ctx_.charStyles, id);
        break;
      }
      case kWRFonts:
        ReadFonts(format, *child);
        break;
      default:
        // A number that cannot be read gives the automatic colour.
        if (child->Tag() == "xqv:hilite")
          format[kCharHighlight] = DocxParseInt(child->Text()).value_or(kAutoColor);
        break;
    }
  }
}

void TDocxReader::ReadFonts(TFontFormat& format, const TXML& element) {
  std::u16string name, eastAsia, theme;
  element.GetWAttrW("ascii", name);
  // The first East Asian font met is kept in the reader and serves later elements too.
  if (element.GetWAttrW("eastAsia", eastAsia) && eastAsiaFont_.empty()) eastAsiaFont_ = eastAsia;
  if (element.GetWAttrW("asciiTheme", theme)) {
    // A theme font replaces the plain name. A theme other than these two empties it, and the font
    // slot then stays as it was unless the hint below supplies a name.
    name = theme == u"minorHAnsi" ? minorFont_ : theme == u"majorHAnsi" ? majorFont_ : u"";
  }
  // The hint puts the remembered East Asian font in place of the name found so far, which need not
  // be the one this element gives.
  if (element.WAttrIs("hint", "eastAsia") && !eastAsiaFont_.empty()) name = eastAsiaFont_;
  if (!name.empty()) format[kCharFont] = FindOrAddFont(name).ref;
}

}  // namespace qm
