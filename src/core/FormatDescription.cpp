// Describing character and paragraph formats in words.
#include "core/FormatDescription.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "core/TextLocalization.h"
#include "core/Units.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// The position in this table is the value that UnderlineStyleIndex returns, so the order has to
// follow that function's numbering. Moving or dropping an entry would put the wrong words to every
// style after it.
constexpr std::array<TUiText, 18> kUnderlineNames = {
    kTxtDescribeNotUnderline,          kTxtDescribeSingleUnderline,
    kTxtDescribeWordUnderline,         kTxtDescribeDoubleUnderline,
    kTxtDescribeDottedUnderline,       kTxtDescribeThickUnderline,
    kTxtDescribeDashUnderline,         kTxtDescribeDashDotUnderline,
    kTxtDescribeDashDotDotUnderline,   kTxtDescribeWaveUnderline,
    kTxtDescribeThickDottedUnderline,  kTxtDescribeThickDashUnderline,
    kTxtDescribeThickDashDotUnderline, kTxtDescribeThickDashDotDotUnderline,
    kTxtDescribeHeavyWaveUnderline,    kTxtDescribeLongDashUnderline,
    kTxtDescribeDoubleWaveUnderline,   kTxtDescribeThickLongDashUnderline};

// Simple on/off character slots with their two texts.
struct TToggle {
  // A CharSlot in the two character tables and a ParAttr in kParToggles. The numberings overlap (2
  // is kCharBold but also kParLineSpacing), so a table must be read with its own kind of format.
  int slot;
  TUiText on, off;
};
// Separate from kCharEffects because DescribeChar places strike, underline and underline colour
// between the two groups. Within a table, the order of the rows is the order of the words in the
// description.
constexpr TToggle kCharToggles[] = {
    {kCharBold, kTxtDescribeBold, kTxtDescribeNotBold},
    {kCharItalic, kTxtDescribeItalic, kTxtDescribeNotItalic},
};
constexpr TToggle kCharEffects[] = {
    {kCharSmallCaps, kTxtDescribeSmallCaps, kTxtDescribeNoSmallCaps},
    {kCharAllCaps, kTxtDescribeAllCaps, kTxtDescribeNoAllCaps},
    {kCharShadow, kTxtDescribeShadow, kTxtDescribeNoShadow},
    {kCharOutline, kTxtDescribeOutline, kTxtDescribeNoOutline},
    {kCharEmboss, kTxtDescribeEmboss, kTxtDescribeNoEmboss},
    {kCharEngrave, kTxtDescribeEngrave, kTxtDescribeNoEngrave},
};
// These rows are read through GetAttr, since paragraph attributes are packed in several widths and
// cannot be indexed like character slots.
constexpr TToggle kParToggles[] = {
    {kParKeepWithNext, kTxtDescribeKeepWithNext, kTxtDescribeNoKeepWithNext},
    {kParKeepTogether, kTxtDescribeKeepTogether, kTxtDescribeNoKeepTogether},
    {kParPageBreakBefore, kTxtDescribePageBreakBefore, kTxtDescribeNoPageBreakBefore},
    {kParWidowControl, kTxtDescribeWidowControl, kTxtDescribeNoWidowControl},
    {kParNoHyphenation, kTxtDescribeDoNotHyphenate, kTxtDescribeDoNotHyphenateOff},
};

// Collects the parts of one description and formats the values inside them. The Describe functions
// call Add for each part in reading order, and Text gives the finished string. It keeps a
// reference to the context, not a copy, so the context must outlive it; the separator is copied.
class TDescription {
 public:
  TDescription(std::string_view separator, unsigned flags, const TDescribeContext& context)
      : separator_(separator), flags_(flags), context_(context) {}

  // The separator is written in front of a part only when some text is already there, so the
  // result neither starts nor ends with one and a single part stands alone.
  void Add(const std::string& part) {
    if (!text_.empty()) text_ += separator_;
    text_ += part;
  }
  // With the French flag a value's own blanks become no-break spaces, so
  // that a value never breaks apart at the end of a line.
  std::string Value(std::string text) const {
    if (!(flags_ & kDescribeFrench)) return text;
    // The no-break space takes two bytes in UTF-8 where the blank took one, so the search resumes
    // two bytes further on. In "12 pt" the blank at 2 becomes bytes 2 and 3, and the search goes
    // on at 4.
    for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 2))
      text.replace(at, 1, "\xC2\xA0");
    return text;
  }
  // Takes a length in twips and writes it in the unit of the context. Callers pass positive
  // lengths where the wording already tells the direction, as with an outdent.
  std::string Measure(std::int32_t twips) const {
    return Value(FormatMeasure(twips, context_.unit, context_.decimalSeparator));
  }
  std::string Points() const { return Value(UiText(kTxtUnitPt)); }
  // Writes value / divisor with at most two decimals and no trailing zeros, working in whole
  // hundredths to avoid floating point. With divisor 20, 20 gives "1", 30 gives "1.5", 25 gives
  // "1.25" and 21 gives "1.05".
  std::string TrimmedNumber(std::int32_t value, std::int32_t divisor) const {
    const std::int32_t hundredths = MulDiv(value, 100, divisor);
    std::string text = std::to_string(std::abs(hundredths) / 100);
    const int fraction = std::abs(hundredths) % 100;
    if (fraction != 0) {
      text += context_.decimalSeparator + std::to_string(fraction / 10);
      if (fraction % 10 != 0) text += std::to_string(fraction % 10);
    }
    // The sign is added from the hundredths because the digits come from the absolute value: -5 /
    // 20 is -25 hundredths, whose whole part 0 could not carry a minus. The result is "-0.25".
    return (hundredths < 0 ? "-" : "") + text;
  }
  std::string Color(std::uint32_t color) const {
    // Without a colorName callback the colour is written as its decimal number, so a part is still
    // produced.
    std::string name = context_.colorName ? context_.colorName(color) : std::to_string(color);
    name = Value(name);
    // The marks go on after Value has run, so the blank behind the second mark stays an ordinary
    // one even with the French flag. Colour 255 named "Red" becomes 0x13, 255, 0x13, a blank and
    // "Red".
    if (flags_ & kDescribeColorMarks) name = "\x13" + std::to_string(color) + "\x13 " + name;
    return name;
  }
  unsigned Flags() const { return flags_; }
  const TDescribeContext& Context() const { return context_; }
  // The French spacing is applied once to the joined text, so it also covers the separators and
  // the fixed wording, which Value does not see. text_ itself stays unchanged.
  std::string Text() const { return flags_ & kDescribeFrench ? InsertFrenchSpaces(text_) : text_; }

 private:
  std::string separator_;
  unsigned flags_;
  const TDescribeContext& context_;
  std::string text_;
};

// Adds a part for each defined slot it knows; undefined slots are skipped, apart from font and
// size when kDescribeDefaultFont is set. The style and language slots are not described.
void DescribeChar(const TFontFormat& format, TDescription& out) {
  const TDescribeContext& context = out.Context();
  const bool useDefault = (out.Flags() & kDescribeDefaultFont) != 0;
  const auto defined = [&format](int slot) { return format[slot] != kUndefined; };
  const std::string pt = out.Points();
  if (defined(kCharFont) || useDefault) {
    // The default name also stands in when the font is defined but the context has no fontName
    // callback, so the callback is called only when it exists.
    const std::string name =
        out.Value(defined(kCharFont) && context.fontName ? context.fontName(format[kCharFont])
                                                         : context.defaultFontName);
    out.Add(FormatUiText(kTxtDescribeFont, name));
  }
  if (defined(kCharSize) || useDefault) {
    // Sizes are in half-points, and dividing by 2.0 keeps the half: 23 is passed on as 11.5.
    const std::int32_t size = defined(kCharSize) ? format[kCharSize] : context.defaultFontSize;
    out.Add(FormatUiText(kTxtDescribeFontSize, size / 2.0, pt));
  }
  for (const TToggle& toggle : kCharToggles)
    if (defined(toggle.slot)) out.Add(UiText(format[toggle.slot] ? toggle.on : toggle.off));
  // Strike and double strike are reported as a pair. With both at 0 the text says "not strike"
  // once. With strike 0 and double strike 1 or undefined, the strike part is left out unless
  // kDescribeOffValues asks for it, so the double strike text is not preceded by a denial.
  if (defined(kCharStrike)) {
    if (format[kCharStrike] == 1)
      out.Add(UiText(kTxtDescribeStrike));
    else if (format[kCharDoubleStrike] == 0 || (out.Flags() & kDescribeOffValues))
      out.Add(UiText(kTxtDescribeNotStrike));
  }
  if (defined(kCharDoubleStrike)) {
    if (format[kCharDoubleStrike] == 1)
      out.Add(UiText(kTxtDescribeDoubleStrike));
    else if (out.Flags() & kDescribeOffValues)
      out.Add(UiText(kTxtDescribeNotDoubleStrike));
  }
  if (defined(kCharUnderline)) {
    // A negative index means that the code has no entry in kUnderlineNames, and then no part is
    // added. The test must come before the cast to an unsigned index.
    const int index = UnderlineStyleIndex(format[kCharUnderline]);
    if (index >= 0) out.Add(UiText(kUnderlineNames[static_cast<std::size_t>(index)]));
  }
  if (defined(kCharUnderlineColor))
    out.Add(FormatUiText(kTxtDescribeUnderlineColor,
                         out.Color(static_cast<std::uint32_t>(format[kCharUnderlineColor]))));
  for (const TToggle& toggle : kCharEffects)
    if (defined(toggle.slot)) out.Add(UiText(format[toggle.slot] ? toggle.on : toggle.off));
  if (defined(kCharColor))
    out.Add(FormatUiText(kTxtDescribeFontColor,
                         out.Color(static_cast<std::uint32_t>(format[kCharColor]))));
  if (defined(kCharHighlight)) {
    // The two special values are tested before Color, so they get their own words and are not
    // handed to colorName. 0xFF000000 is kAutoColor, which means "none" for a highlight; the
    // unsigned cast makes the comparison with these constants direct.
    const auto color = static_cast<std::uint32_t>(format[kCharHighlight]);
    const std::string name = color == 0xFF000000u   ? UiText(kTxtNoneInParens)
                             : color == 0xFE000000u ? UiText(kTxtAnyInParens)
                                                    : out.Color(color);
    out.Add(FormatUiText(kTxtDescribeHighlightColor, name));
  }
  if (defined(kCharVerticalPosition)) {
    const std::int32_t position = format[kCharVerticalPosition];
    out.Add(UiText(position == 1   ? kTxtDescribeSuperscript
                   : position == 2 ? kTxtDescribeSubscript
                                   : kTxtDescribeNoScripts));
  }
  if (defined(kCharScale))
    out.Add(format[kCharScale] == 100
                ? UiText(kTxtDescribeNoCharacterScaling)
                : FormatUiText(kTxtDescribeCharacterScale, format[kCharScale]));
  // Character spacing is stored in twips, 20 to the point, so 30 is written as 1.5 and a negative
  // value keeps its minus sign.
  if (defined(kCharSpacing))
    out.Add(format[kCharSpacing] == 0
                ? UiText(kTxtDescribeNormalCharacterSpacing)
                : FormatUiText(kTxtDescribeCharacterSpacing,
                               out.TrimmedNumber(format[kCharSpacing], 20), pt));
  if (defined(kCharVerticalOffset)) {
    const std::int32_t offset = format[kCharVerticalOffset];
    // The direction is told by the choice of text, so a lowered offset is negated first: -3
    // becomes 3 in the "down" wording.
    out.Add(offset == 0  ? UiText(kTxtDescribeNoVerticalOffset)
            : offset > 0 ? FormatUiText(kTxtDescribeVerticalOffsetUp, offset, pt)
                         : FormatUiText(kTxtDescribeVerticalOffsetDown, -offset, pt));
  }
  if (defined(kCharKerning))
    out.Add(format[kCharKerning] == 0
                ? UiText(kTxtDescribeNoKerning)
                : FormatUiText(kTxtDescribeKerning, format[kCharKerning] / 2, pt));
}

// Ordered like the alignment codes from kTabCentre to kTabBar, because DescribeTabs subtracts
// kTabCentre to find the text. A code added between them needs an entry here.
constexpr TUiText kTabKindTexts[] = {kTxtDescribeTabCentered, kTxtDescribeTabRight,
                                     kTxtDescribeTabDecimal, kTxtDescribeTabBar};

void DescribeTabs(std::int32_t table, TDescription& out) {
  const TTabManager& tabs = SharedTabManager();
  // Table 0 means no tab stops and is mentioned only with kDescribeOffValues. Negative numbers and
  // numbers past the last table add nothing, and the return keeps them away from the table lookup
  // below.
  if (table <= 0 || table >= tabs.Count()) {
    if (table == 0 && (out.Flags() & kDescribeOffValues)) out.Add(UiText(kTxtDescribeNoTabStops));
    return;
  }
  std::string list;
  for (const TPackedTab packed : tabs.Table(table)) {
    const std::string position = out.Measure(TabPosition(packed));
    const int kind = TabAlignmentOf(packed);
    // Tab stops are joined by a comma whatever separator the caller chose, since the whole list
    // forms one part. Kinds outside the range of kTabKindTexts show just their position.
    if (!list.empty()) list += ", ";
    list += kind >= kTabCentre && kind <= kTabBar
                ? out.Value(FormatUiText(kTabKindTexts[kind - kTabCentre], position))
                : position;
  }
  out.Add(FormatUiText(kTxtDescribeTabStops, list));
}

void DescribeBorders(std::int32_t index, TDescription& out) {
  if (index == 0) {
    out.Add(UiText(kTxtDescribeNoParagraphBorders));
    return;
  }
  // BorderSetByIndex does not check its index, so an unknown one has to be stopped here. Index 0
  // was handled above: it is the set without borders that the pool starts with.
  if (index < 0 || index >= BorderSetCount()) return;
  const TBorderSet& set = BorderSetByIndex(index);
  // One text for each side in the order of set.borders; the format text receives them in that same
  // order. A side without a border still gets its words, so that the five places stay filled.
  std::array<std::string, 5> sides;
  for (std::size_t side = 0; side < sides.size(); ++side) {
    const TBorder& border = set.borders[side];
    sides[side] =
        border.style == kNoBorder
            ? out.Value(UiText(kTxtDescribeNoBorder))
            : out.Value(FormatUiText(kTxtDescribeBorderWidthColor,
                                     BorderWidthText(border.width, out.Context().decimalSeparator),
                                     out.Color(static_cast<std::uint32_t>(border.color))));
  }
  out.Add(
      FormatUiText(kTxtDescribeParagraphBorders, sides[0], sides[1], sides[2], sides[3], sides[4]));
}

// Works like DescribeChar for the paragraph attributes, but tests each one with IsAttrUndefined
// because the undefined marker depends on the attribute's width. Style, table level and collapsed
// state are not described.
void DescribePar(const TParFormat& format, TDescription& out) {
  const auto defined = [&format](int attr) { return !IsAttrUndefined(format, attr); };
  const auto attr = [&format](int index) { return GetAttr(format, index); };
  const std::string pt = out.Points();
  if (defined(kParFirstIndent)) {
    const std::int32_t first = attr(kParFirstIndent);
    out.Add(first == 0  ? UiText(kTxtDescribeNoFirstLineIndent)
            : first > 0 ? FormatUiText(kTxtDescribeFirstLineIndent, out.Measure(first))
                        : FormatUiText(kTxtDescribeFirstLineOutdent, out.Measure(-first)));
  }
  if (defined(kParLeftIndent)) {
    std::int32_t left = attr(kParLeftIndent);
    // A hanging first line starts left of the indent: that edge is described.
    if (defined(kParFirstIndent) && attr(kParFirstIndent) < 0) left += attr(kParFirstIndent);
    out.Add(FormatUiText(kTxtDescribeLeftIndent, out.Measure(left)));
  }
  // The number means nothing without its companion: 240 is single spacing as a multiple but 12
  // points otherwise. If either attribute is undefined, the spacing is left out.
  if (defined(kParLineSpacing) && defined(kParLineSpacingMultiple)) {
    const std::int32_t spacing = attr(kParLineSpacing);
    if (attr(kParLineSpacingMultiple)) {
      // A multiple counts 240 to the line. The three common values have names of their own, and
      // others become a factor: 300 / 240 is written as 1.25.
      out.Add(spacing == 240   ? UiText(kTxtDescribeSingleSpacing)
              : spacing == 360 ? UiText(kTxtDescribeOneAndHalfSpacing)
              : spacing == 480
                  ? UiText(kTxtDescribeDoubleSpacing)
                  : FormatUiText(kTxtDescribeSpacingMultiple, out.TrimmedNumber(spacing, 240)));
    } else {
      // The sign carries the rule: zero or less is an exact height and a positive value a minimum.
      // -240 therefore reads as exactly 12 points and 240 as at least 12 points.
      out.Add(FormatUiText(spacing < 1 ? kTxtDescribeSpacingExactly : kTxtDescribeSpacingAtLeast,
                           out.TrimmedNumber(std::abs(spacing), 20), pt));
    }
  }
  if (defined(kParRightIndent))
    out.Add(FormatUiText(kTxtDescribeRightIndent, out.Measure(attr(kParRightIndent))));
  if (defined(kParAlignment)) {
    const std::int32_t alignment = attr(kParAlignment);
    out.Add(UiText(alignment == 0   ? kTxtDescribeLeftAlignment
                   : alignment == 1 ? kTxtDescribeCenteredAlignment
                   : alignment == 2 ? kTxtDescribeRightAlignment
                                    : kTxtDescribeJustifiedAlignment));
  }
  for (const TToggle& toggle : kParToggles)
    if (defined(toggle.slot)) out.Add(UiText(attr(toggle.slot) ? toggle.on : toggle.off));
  const auto spacing = [&](int index, TUiText text) {
    if (!defined(index)) return;
    const std::int32_t value = attr(index);
    // The automatic marker is -20 and must be caught before the conversion, which would otherwise
    // turn it into -1 point. The unit is left empty because a word stands in place of the number.
    out.Add(value == kAutoSpacing ? FormatUiText(text, UiText(kTxtAuto), "")
                         : FormatUiText(text, out.TrimmedNumber(value, 20), pt));
  };
  spacing(kParSpaceBefore, kTxtDescribeSpacingBefore);
  spacing(kParSpaceAfter, kTxtDescribeSpacingAfter);
  if (defined(kParNoSpaceSameStyle))
    out.Add(UiText(attr(kParNoSpaceSameStyle) ? kTxtDescribeNoSpaceSameStyle
                                              : kTxtDescribeNoSpaceSameStyleOff));
  if (defined(kParSuppressLineNumbers))
    out.Add(UiText(attr(kParSuppressLineNumbers) ? kTxtDescribeSuppressLineNumbers
                                                 : kTxtDescribeNoSuppressLineNumbers));
  if (defined(kParOutlineLevel)) {
    const std::int32_t level = attr(kParOutlineLevel);
    // Heading levels are stored from 0 and shown from 1, so 0 reads as 1 and 8 as 9. The value 9
    // is body text and gets a name.
    out.Add(FormatUiText(kTxtDescribeOutlineLevel, level == 9 ? UiText(kTxtDescribeBodyTextLevel)
                                                              : std::to_string(level + 1)));
  }
  if (defined(kParTabTable)) DescribeTabs(attr(kParTabTable), out);
  // A paragraph outside any list adds nothing, even with kDescribeOffValues. Without a listKind
  // callback the list counts as an outline list, and an undefined level counts as 0, shown as
  // level 1.
  if (defined(kParList) && attr(kParList) != 0) {
    const int kind = out.Context().listKind ? out.Context().listKind(attr(kParList)) : 2;
    const std::int32_t level = defined(kParListLevel) ? attr(kParListLevel) : 0;
    out.Add(kind == 0   ? UiText(kTxtDescribeSimpleBulletedList)
            : kind == 1 ? UiText(kTxtDescribeSimpleNumberedList)
                        : FormatUiText(kTxtDescribeOutlineList, level + 1));
  }
  if (defined(kParBorderSet)) DescribeBorders(attr(kParBorderSet), out);
  if (defined(kParShading)) {
    const std::int32_t shading = attr(kParShading);
    // Shading without a colour is stored as a negative number, kAutoColor among them, so the sign
    // is tested while the value is still signed; the cast for Color comes afterwards.
    out.Add(shading < 0 ? UiText(kTxtDescribeNoParagraphShading)
                        : FormatUiText(kTxtDescribeParagraphShading,
                                       out.Color(static_cast<std::uint32_t>(shading))));
  }
}

}  // namespace

// Either format may be null and is then skipped; with both null the result is empty. Character
// parts come before paragraph parts, and both go through one TDescription, so the separator also
// stands between the two groups.
std::string DescribeFormat(const TFontFormat* charFormat, const TParFormat* parFormat,
                           std::string_view separator, unsigned flags,
                           const TDescribeContext& context) {
  TDescription out(separator, flags, context);
  if (charFormat) DescribeChar(*charFormat, out);
  if (parFormat) DescribePar(*parFormat, out);
  return out.Text();
}

}  // namespace qm
