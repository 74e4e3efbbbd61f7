/*
 * Turns the formatting analysis kept in the document into a flat list of display elements (text,
 * toggles, colours, links) for a panel, or into a plain text dump. Building first settles the
 * scope, then runs the analysis over that scope's fragment, and only then writes the sections,
 * which read the analysis straight from the document. Links carry an index into the fragment list
 * that grows beside the elements, so a click can be traced back to ranges of text. When a
 * formatting comparison is under way, its prompts or results replace the whole report and no
 * analysis is run.
 */
#include "editing/RevealReport.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "core/AttrAccess.h"
#include "core/FormatDescription.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/Languages.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "editing/FormattingWorkers.h"
#include "editing/RevealFormatting.h"
#include "layout/HeadingFolding.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/StoryRanges.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

// Put before glyph links and inside language names so that a line does not break there; the text
// dump shows it as a tilde.
constexpr char16_t kRevealNbsp = 0xA0;
// Description modes: the common line, and the value lines (which also name
// switches that are off).
constexpr unsigned kRevealCommonMode = kDescribeColorMarks | kDescribeFrench;
constexpr unsigned kRevealValueMode = kDescribeOffValues | kDescribeColorMarks | kDescribeFrench;
// These numbers serve three purposes at once: index into the headings, bit position in the
// expanded sections mask, and id of the heading's link. Renumbering one means changing the
// headings table and the meaning of stored masks with it.
constexpr int kSectionFont = 0;
constexpr int kSectionPar = 1;
constexpr int kSectionStyles = 2;
constexpr int kSectionLanguage = 3;
constexpr int kSectionObjects = 4;
constexpr int kSectionFields = 5;
constexpr int kSectionUnused = 6;
constexpr int kSectionBroken = 7;

const char16_t* const kSectionHeadings[] = {
    u"Font formatting", u"Paragraph formatting", u"Styles", u"Language",
    u"Objects and special characters", u"Fields", u"Unused styles", u"Broken bookmark links"};

// This table and the four after it are indexed by the scope that RevealScope returns: 0 document,
// 1 header, 2 footer, 3 selection, 4 caret. The order of the entries has to follow those values.
const char16_t* const kFormattedWith[] = {
    u"\rThe document is formatted with ", u"\rThe active header is formatted with ",
    u"\rThe active footer is formatted with ", u"\rThe selection is formatted with ",
    u"\rThe text at current cursor position is formatted with "};
const char16_t* const kIncludes[] = {
    u"\rThe document includes:\r", u"\rThe active header includes:\r",
    u"\rThe active footer includes:\r", u"\rThe selection includes:\r",
    u"\rThe text at current cursor position includes:\r"};
const char16_t* const kMarkedAs[] = {
    u"\rThe document is marked as belonging to the ",
    u"\rThe active header is marked as belonging to the ",
    u"\rThe active footer is marked as belonging to the ",
    u"\rThe selection is marked as belonging to the ",
    u"\rThe text at current cursor position is marked as belonging to the "};
const char16_t* const kNoObjects[] = {
    u"\rThe document contains no objects or special characters.",
    u"\rThe active header contains no objects or special characters.",
    u"\rThe active footer contains no objects or special characters.",
    u"\rThe selection contains no objects or special characters.",
    u"\rThe text at current cursor position contains no objects or special characters."};
const char16_t* const kScopeNames[] = {u"the document", u"the active header",
                                       u"the active footer", u"the selection",
                                       u"the text at current cursor position"};

// The object kinds in report order (drop caps before hyperlinks), each with
// its name and the code the object record lists it under (-1: found
// elsewhere).
struct TRevealObjectKind {
  // Added to the base link id and used in the expansion key, so it identifies the kind whatever
  // its place in the table. Drop caps have 20 but stand before hyperlinks with 19, because the
  // table order alone decides the order of the lines.
  int kind;
  const char16_t* name;
  // Compared with the kind of the pairs in the specials record. Entries with -1 are matched by
  // their kind number in ObjectsSection instead, so a new one needs a branch there or its count
  // stays 0 and no line appears.
  int code;
};
constexpr TRevealObjectKind kObjectKinds[] = {
    {0, u"section breaks", 3},         {1, u"column breaks", 6},
    {2, u"page breaks", 8},            {3, u"line breaks", 7},
    {4, u"tab characters", 9},         {5, u"nonbreaking spaces", 11},
    {6, u"nonbreaking hyphens", 12},   {7, u"long dashes", 0x2014},
    {8, u"short dashes", 0x2013},      {9, u"Em spaces", 0x2003},
    {10, u"En spaces", 0x2002},        {11, u"thin spaces", 0x2005},
    {12, u"optional hyphens", 15},     {13, u"inline pictures", 10},
    {14, u"floating pictures", -1},    {15, u"horizontal lines", 1000},
    {16, u"tables", -1},               {17, u"footnote references", -1},
    {18, u"endnote references", -1},   {20, u"drop caps", -1},
    {19, u"hyperlinks", -1}};

// Sets the three common fields; link id and text are filled in by the callers that need them.
TRevealElement Element(TRevealElement::TKind kind, std::int32_t number = 0,
                       TRevealColor color = TRevealColor::kDefault) {
  TRevealElement element;
  element.kind = kind;
  element.number = number;
  element.color = color;
  return element;
}

std::u16string U16(std::string_view text) { return Utf8ToUtf16(text); }
std::u16string Number(std::int64_t value) { return Utf8ToUtf16(std::to_string(value)); }

// How the font and the paragraph sections differ.
struct TFormatSection {
  int section;
  // Index of the record in the document's analysis that the section reads.
  int record;
  // The one attribute kind the section skips, because language and paragraph style are reported in
  // sections of their own.
  int leftOut;
  // Link ids by what they act on: the common line, a value's whole fragment, one range of it, or
  // all paragraphs of a style. The number carried by the link is a fragment index, except for the
  // common link, which carries none, and the style link, which carries the style's index.
  std::int32_t commonLink, groupLink, rangeChangeLink, rangeRemoveLink, removeLink, includeLink,
      wholeStyleLink, styleLink;
  // Keeps the expansion keys of the two sections apart even if a font and a paragraph description
  // happened to read the same.
  const char16_t* keyPrefix;
};
constexpr TFormatSection kFontSection{kSectionFont,
                                      kRevealChars,
                                      kCharLanguage,
                                      kRevealLinkFontScope,
                                      kRevealLinkFontGroup,
                                      kRevealLinkFontRange,
                                      kRevealLinkFontRangeRemove,
                                      kRevealLinkFontRemove,
                                      kRevealLinkFontInclude,
                                      kRevealLinkFontStyleWhole,
                                      kRevealLinkFontStyle,
                                      u"font/"};
constexpr TFormatSection kParSection{kSectionPar,
                                     kRevealPars,
                                     kParStyle,
                                     kRevealLinkParScope,
                                     kRevealLinkParGroup,
                                     kRevealLinkParRange,
                                     kRevealLinkParRangeRemove,
                                     kRevealLinkParRemove,
                                     kRevealLinkParInclude,
                                     kRevealLinkParStyleWhole,
                                     kRevealLinkParStyle,
                                     u"par/"};

using TPair = TRevealedFormatting::TPair;

// A character or paragraph format holding one revealed value; a left indent
// brings its first-line indent along and a line spacing its kind, so that
// each is described with its partner.
void AddPairTo(const TPair& pair, int record, TFontFormat& chars, TParFormat& pars) {
  // Repeated calls on the same pair of formats add up, which is how several values come to share
  // one description. Only the format that matches the record is written; the other one stays as it
  // was.
  if (record == kRevealChars) {
    chars[pair.kind] = pair.value;
    return;
  }
  SetAttr(pars, pair.kind, pair.value);
  if (pair.kind == kParLeftIndent) SetAttr(pars, kParFirstIndent, pair.secondKey);
  if (pair.kind == kParLineSpacing) SetAttr(pars, kParLineSpacingMultiple, pair.secondKey);
}

// Builds one report and is then thrown away. It holds references to the document, options,
// services and report, so all four have to outlive it. Elements and fragments are only ever
// appended, which keeps the indices already written into links valid.
class TReportBuilder {
 public:
  TReportBuilder(TDoc& document, const TRevealReportOptions& options,
                 const TRevealReportServices& services, TRevealReport& report)
      : doc_(document), options_(options), services_(services), out_(report) {}

  // The order matters: the scope picks the fragment, the analysis has to be run on that fragment
  // before any section reads it, and the styles have to be collected before the formatting
  // sections group their values by style.
  void Build() {
    out_.scope = RevealScope(doc_, options_.wholeScope);
    scope_ = out_.scope;
    // A comparison in progress takes over the whole panel, so the analysed fragment and the common
    // formats of the report are left unset.
    if (doc_.Extras.comparison.state != 0) return BuildComparison();
    // Applies to a selection or a bare caret only. A row end holds no text whose formatting could
    // be described, so a dimmed explanation is the entire report; for the whole scope the position
    // of the caret is irrelevant.
    if (scope_ >= 3 && CaretAtRowEnd(doc_)) {
      Color(TRevealColor::kDimmed);
      Text(U16(FormatUiText(kTxtFormattingInformationUnavailableBecause,
                            UiText(kTxtReasonSelectedFragmentActiveDocumentContainsOnly))));
      Color(TRevealColor::kDefault);
      return;
    }
    out_.analysed = RevealScopeFragment(doc_, scope_);
    RevealFormatting(doc_, out_.analysed,
                     {.styleRelative = options_.directOnly, .absoluteRunFormat = true});
    // Copied into the report in full. The common lines strip default values from their own copies,
    // so the report keeps the complete formats.
    out_.commonChars = doc_.Reveal.commonChars;
    out_.commonPars = doc_.Reveal.commonPars;
    FindStyles();

    // The checkbox and its label sit inside one link, so either of them can be clicked.
    OpenLink(kRevealLinkDirectOnly);
    Add(Element(TRevealElement::kCheck, options_.directOnly ? 1 : 0));
    Text(U16(UiText(kTxtReportOnlyDirectFormattingI)));
    CloseLink();

    FormatSection(kFontSection);
    FormatSection(kParSection);
    StylesSection();
    LanguageSection();
    ObjectsSection();
  }

 private:
  // ---- Elements --------------------------------------------------------------------

  void Add(TRevealElement element) { out_.elements.push_back(std::move(element)); }
  // Neighbouring pieces of text are merged into the last element, so a run of calls with nothing
  // between them yields a single text element. Empty text adds nothing, and callers may pass an
  // empty description without checking it.
  void Text(std::u16string_view text) {
    if (text.empty()) return;
    if (!out_.elements.empty() && out_.elements.back().kind == TRevealElement::kText) {
      out_.elements.back().text += text;
      return;
    }
    TRevealElement element = Element(TRevealElement::kText);
    element.text = text;
    Add(std::move(element));
  }
  // Bold is a toggle: the same element turns it on and off. Calls therefore have to come in pairs,
  // and an early return between the two would leave the rest of the report bold. Indents and
  // centring work the same way.
  void Bold() { Add(Element(TRevealElement::kBold)); }
  void BoldText(std::u16string_view text) {
    Bold();
    Text(text);
    Bold();
  }
  // A colour stays in force until the next colour element, so each use is followed by a return to
  // the default.
  void Color(TRevealColor color) { Add(Element(TRevealElement::kTextColor, 0, color)); }
  void Band(TRevealColor color) { Add(Element(TRevealElement::kBand, 0, color)); }
  void Indent() { Add(Element(TRevealElement::kIndent)); }
  void Glyph(std::int32_t glyph) { Add(Element(TRevealElement::kGlyph, glyph)); }
  // The value travels in the element's number and the data in its text. Each opened link needs a
  // CloseLink before the next one is opened; the data is used for the expansion key, which the
  // handler of the click has to know.
  void OpenLink(std::int32_t id, std::int32_t value = 0, std::u16string data = {}) {
    TRevealElement link = Element(TRevealElement::kLinkStart, value);
    link.id = id;
    link.text = std::move(data);
    Add(std::move(link));
  }
  void CloseLink() { Add(Element(TRevealElement::kLinkEnd)); }
  void Link(std::int32_t id, std::int32_t value, std::u16string_view text) {
    OpenLink(id, value);
    Text(text);
    CloseLink();
  }
  void GlyphLink(std::int32_t id, std::int32_t value, std::int32_t glyph,
                 std::u16string data = {}) {
    OpenLink(id, value, std::move(data));
    Glyph(glyph);
    CloseLink();
  }
  // A description with its colour marks turned into colour samples.
  void Description(std::u16string_view text) {
    // A colour is written as decimal digits between two marks. For "red", mark, "255", mark, "
    // text" this adds the text "red", a swatch with 255, and the text "text". A mark without a
    // partner ends the loop, and the remainder, mark included, goes out as plain text.
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t mark = text.find(u'\x13', at);
      if (mark == std::u16string_view::npos) break;
      const std::size_t close = text.find(u'\x13', mark + 1);
      if (close == std::u16string_view::npos) break;
      Text(text.substr(at, mark - at));
      // Parsed as a 64-bit number and then narrowed, so a colour above the signed 32-bit range
      // keeps its low 32 bits instead of being clamped. Text without leading digits gives 0.
      const std::string digits = Utf16ToUtf8(text.substr(mark + 1, close - mark - 1));
      Add(Element(TRevealElement::kSwatch,
                  static_cast<std::int32_t>(std::strtoll(digits.c_str(), nullptr, 10))));
      at = close + 1;
      // The swatch takes the place of the one space that follows the closing mark; further spaces
      // are kept.
      if (at < text.size() && text[at] == u' ') ++at;
    }
    Text(text.substr(at));
  }

  // Returns the index that links carry to name the fragment. Equal fragments are not shared: each
  // call stores another copy.
  std::int32_t AddFragment(const TCompoundFragment& fragment) {
    out_.fragments.push_back(fragment);
    return static_cast<std::int32_t>(out_.fragments.size() - 1);
  }
  // Wraps a single range as a fragment, so that links to one range and links to many use the same
  // list. The count is cleared first, so that nothing a new fragment may already hold stays beside
  // the range.
  std::int32_t AddRange(const TDocRange& range) {
    TCompoundFragment fragment;
    fragment.SetCount(0);
    fragment.Insert(0, range);
    return AddFragment(fragment);
  }

  // One bit per section number: a mask of 5 has bits 0 and 2 set, so font formatting and styles
  // are open and the others show their heading only.
  bool Expanded(int section) const { return (options_.expandedSections >> section) & 1; }
  // The keys live in the document and outlast the report, so a line stays open after a rebuild as
  // long as it produces the same key again.
  bool KeyExpanded(const std::u16string& key) const {
    const auto& keys = doc_.Extras.revealExpandedKeys;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }
  bool WholeOrSelection() const { return scope_ <= 3; }

  // Without a describe callback the result is empty. CommonLine and Differences take an empty
  // description as nothing to report and leave their text out.
  std::u16string Describe(const TFontFormat* chars, const TParFormat* pars, unsigned mode) const {
    if (!services_.describe) return {};
    return U16(services_.describe(chars, pars, ", ", mode));
  }

  // The warning after a description naming a font this system lacks.
  void FontNote(const TFontFormat& format) {
    // No note when the format does not set a font, when the reference is 0, or when the font is
    // not registered; the warning is only for a registered font marked as not available.
    if (format[kCharFont] == kUndefined || format[kCharFont] == 0) return;
    const TRegFont* font = RegFontByRef(format[kCharFont]);
    if (!font || font->available) return;
    // When the font is the only value set, the description just before has nothing else in it and
    // a short note is enough. With other values beside it the note names the font, so that it is
    // clear what the warning refers to.
    bool fontOnly = true;
    for (int slot = 0; slot < kCharSlotCount; ++slot)
      if (slot != kCharFont && format[slot] != kUndefined) fontOnly = false;
    Text(u" ");
    Color(TRevealColor::kWarning);
    Text(fontOnly ? U16(UiText(kTxtRevealUnavailable))
                  : U16(FormatUiText(kTxtRevealFontUnavailable, Utf16ToUtf8(font->name))));
    Color(TRevealColor::kDefault);
  }

  // Draws two links with the same id, the expander sign outside the bold and the title inside it,
  // so a click on either one toggles the section. The colon appears only when content follows.
  void Heading(int section) {
    const bool expanded = Expanded(section);
    OpenLink(section);
    Add(Element(TRevealElement::kExpander, expanded ? 1 : 0));
    CloseLink();
    Bold();
    OpenLink(section);
    Text(kSectionHeadings[section]);
    if (expanded) Text(u":");
    CloseLink();
    Bold();
  }

  // Sections 0 to 4 open below a rule; true when the content follows.
  bool OpenSection(int section) {
    // The extra line break sets the section off from what stands above it and is left out at the
    // very top of a report.
    if (!out_.elements.empty()) Text(u"\r");
    Text(u"\r");
    Band(TRevealColor::kDefault);
    Add(Element(TRevealElement::kRule));
    Text(u"\r");
    Heading(section);
    // The heading has been written by now, so a caller that gets false has nothing left to do but
    // return.
    if (!Expanded(section)) return false;
    Text(u"\r");
    return true;
  }

  // "N fragment(s)" inside a fragment link.
  void FragmentCount(int count) {
    BoldText(Number(count));
    Text(count == 1 ? u" fragment" : u" fragments");
  }

  // The expand or collapse link of a multi-range fragment and, expanded,
  // its ranges; `extra` adds the links after each range's.
  template <class Extra>
  void Ranges(const TCompoundFragment& fragment, const std::u16string& key, Extra extra) {
    // A single range needs no list, since the line's own link leads to it already. Ranges of a
    // collapsed line are not added to the report's fragments, so fragment indices shift when a
    // line is opened and hold for one report only.
    if (fragment.Count() < 2) return;
    const bool expanded = KeyExpanded(key);
    Text(std::u16string(1, kRevealNbsp));
    GlyphLink(expanded ? kRevealLinkCollapse : kRevealLinkExpand, 0,
              expanded ? kRevealGlyphCollapse : kRevealGlyphExpand, key);
    if (!expanded) return;
    Text(u":");
    for (int r = 0; r < fragment.Count(); ++r) {
      Text(u"\r      ");
      const std::int32_t range = AddRange(fragment.Range(r));
      OpenLink(kRevealLinkRange, range);
      Text(u"#");
      BoldText(Number(r + 1));
      CloseLink();
      extra(range);
    }
  }

  // ---- Styles of the scope ---------------------------------------------------------

  // Each paragraph style used in the scope with its paragraphs there, joined
  // as the analysis joins runs, so that a value carried by all of a style's
  // paragraphs has exactly this fragment.
  void FindStyles() {
    // Keyed by style index while collecting. The parts have to arrive in document order, because
    // each new one is compared only with the last range of its style.
    std::map<std::int32_t, TCompoundFragment> found;
    for (const TDocRange& range : out_.analysed.Ranges()) {
      ForEachRevealedPart(
          doc_, range,
          [&](std::int32_t rowEnd) {
            // The extension looks at the paragraph before the row end, so paragraph 0 has to be
            // kept out.
            if (rowEnd > 0) ExtendOverRowEnd(found, rowEnd);
          },
          [&](std::int32_t p, const TDocRange& part) {
            const std::int32_t style = GetAttr(doc_.Par(p).format, kParStyle);
            TCompoundFragment& fragment = found[style];
            // Growing the last range instead of adding another is what lets StylePart recognise a
            // value that covers a whole style by comparing two fragments for equality.
            if (fragment.Count() > 0 && Joins(fragment.LastRange(), part)) {
              fragment.LastRange().end = part.end;
            } else {
              // A fragment that holds nothing but one empty range is cleared before the insertion,
              // so that this range is not counted among the style's fragments.
              if (fragment.Count() == 1 && IsRangeEmpty(fragment.Range(0))) fragment.SetCount(0);
              fragment.Insert(fragment.Count(), part);
            }
          });
    }
    // Paragraphs may carry a style index outside the style table; those have no name to show and
    // are dropped here, before the names are compared for sorting.
    for (auto& [style, fragment] : found) {
      if (style < 0 || style >= doc_.Styles.Count()) continue;
      styles_.push_back({style, std::move(fragment)});
    }
    std::sort(styles_.begin(), styles_.end(), [&](const auto& a, const auto& b) {
      return AsciiLowered(StyleName(a.style)) < AsciiLowered(StyleName(b.style));
    });
  }

  // A range that stops at the end of the cell just before the row end is stretched over the row
  // end. With paragraph 7 of length 5 and a row end at 8, a range ending at (7, 5) then ends at
  // the end of paragraph 8, so a part starting in paragraph 9 can join it. Styles whose last range
  // ends elsewhere stay untouched.
  void ExtendOverRowEnd(std::map<std::int32_t, TCompoundFragment>& found, std::int32_t rowEnd) {
    const std::int32_t before = rowEnd - 1;
    for (auto& [style, fragment] : found) {
      if (fragment.Count() == 0) continue;
      TDocRange& last = fragment.LastRange();
      if (last.end.paragraph == before && last.end.offset == doc_.Par(before).length)
        last.end = MakePos(rowEnd, doc_.Par(rowEnd).length);
    }
  }

  // Two parts join when the first reaches the end of its paragraph, the second starts at offset 0,
  // and no paragraph lies between them other than one row end. If the last range ends in paragraph
  // 7 and 8 is a row end, a part starting at 9 still joins. Parts of different stories stay
  // separate even when their paragraph numbers follow each other.
  bool Joins(const TDocRange& last, const TDocRange& part) const {
    if (part.start.offset != 0 || last.end.offset != doc_.Par(last.end.paragraph).length)
      return false;
    std::int32_t next = last.end.paragraph + 1;
    if (next < part.start.paragraph && IsRowEnd(doc_, next)) ++next;
    return next == part.start.paragraph &&
           doc_.StoryOfPar(last.end.paragraph) == doc_.StoryOfPar(part.start.paragraph);
  }

  // Gives an empty name for an index outside the style table, so callers can pass a paragraph's
  // style unchecked.
  std::u16string StyleName(std::int32_t style) const {
    if (style < 0 || style >= doc_.Styles.Count()) return {};
    return doc_.Styles[style].displayName;
  }

  // ---- Font and paragraph formatting -----------------------------------------------

  void FormatSection(const TFormatSection& s) {
    // Has two layouts. Without the direct-only option there is a common line and then one line per
    // value; with it the values are grouped under the paragraph styles of the scope.
    if (!OpenSection(s.section)) return;
    if (!options_.directOnly) CommonLine(s);
    // The entries point into the document's analysis, so nothing may run the analysis again until
    // the section has been written.
    std::vector<const TPair*> entries;
    for (const TPair& pair : doc_.Reveal.records[static_cast<std::size_t>(s.record)].pairs) {
      if (pair.kind == s.leftOut) continue;
      // A value found throughout the scope belongs to the common formatting and is not repeated as
      // a line. With the direct-only option there is no common line, so such values have to stay.
      if (!options_.directOnly && FragmentCovers(pair.where, out_.analysed)) continue;
      entries.push_back(&pair);
    }
    SortEntries(s, entries);
    if (!options_.directOnly) {
      if (!entries.empty()) {
        Text(kIncludes[scope_]);
        PlainLines(s, entries);
      }
      return;
    }
    bool printed = false;
    for (const TScopeStyle& style : styles_) {
      std::vector<const TPair*> own;
      // Each value goes to the style recorded with it, and since the entries are sorted already,
      // every group keeps that order.
      for (const TPair* pair : entries)
        if (pair->lastStyle == style.style) own.push_back(pair);
      if (own.empty()) continue;
      StylePart(s, style, own);
      printed = true;
    }
    if (!printed) {
      Color(TRevealColor::kDimmed);
      Text(s.section == kSectionFont ? std::u16string(u"\rNo direct font formatting. ")
                                     : U16(UiText(kTxtNoDirectParagraphFormatting)));
      Text(NoDirectSentence(s.section));
      Color(TRevealColor::kDefault);
    }
  }

  std::u16string NoDirectSentence(int section) const {
    const std::u16string kind = section == kSectionFont ? u"font" : u"paragraph";
    return u"The " + kind + u" formatting of " + kScopeNames[scope_] +
           u" completely corresponds to the " + kind +
           u" formatting of the associated paragraph style(s).";
  }

  // Sorting by kind first is required, not just neat: PlainLines starts a new band wherever the
  // kind changes. Fonts go by name without regard to ASCII case, because their value is a
  // reference whose number says nothing to a reader. The sort is stable, so equal entries keep the
  // order of the analysis.
  void SortEntries(const TFormatSection& s, std::vector<const TPair*>& entries) const {
    std::stable_sort(entries.begin(), entries.end(), [&](const TPair* a, const TPair* b) {
      if (a->kind != b->kind) return a->kind < b->kind;
      if (s.record == kRevealChars && a->kind == kCharFont) {
        const TRegFont* fa = RegFontByRef(a->value);
        // A font that is not registered counts as an empty name and therefore sorts ahead of the
        // named ones.
        const TRegFont* fb = RegFontByRef(b->value);
        return AsciiLowered(fa ? fa->name : u"") < AsciiLowered(fb ? fb->name : u"");
      }
      if (a->value != b->value) return a->value < b->value;
      return a->secondKey < b->secondKey;
    });
  }

  void CommonLine(const TFormatSection& s) {
    // Works on copies, since values equal to the defaults are removed below and the report still
    // needs the full formats.
    TFontFormat chars = out_.commonChars;
    TParFormat pars = out_.commonPars;
    std::u16string text;
    if (s.section == kSectionFont) {
      const TFontFormat& defaults = DefaultCharFormat();
      // Only slots 2 to 21 are compared with the defaults. The remaining ones stay set even at
      // their default value, except for the language, which is cleared right after.
      for (int slot = 2; slot <= 21; ++slot)
        if (chars[slot] == defaults[slot]) chars[slot] = kUndefined;
      chars[kCharLanguage] = kUndefined;
      text = Describe(&chars, nullptr, kRevealCommonMode);
    } else {
      const TParFormat& defaults = DefaultParFormat();
      for (int attr = 0; attr < kParAttrCount; ++attr) {
        // Line spacing with its kind and the alignment are mentioned even at their default values;
        // other paragraph attributes are listed only where they differ from the default.
        if (attr == kParLineSpacing || attr == kParLineSpacingMultiple || attr == kParAlignment)
          continue;
        if (GetAttr(pars, attr) == GetAttr(defaults, attr)) ClearAttr(pars, attr);
      }
      ClearAttr(pars, kParStyle);
      text = Describe(nullptr, &pars, kRevealCommonMode);
    }
    if (text.empty()) return;
    Text(kFormattedWith[scope_]);
    OpenLink(s.commonLink);
    Description(text);
    CloseLink();
    if (s.section == kSectionFont) FontNote(chars);
    Text(u".");
  }

  // The lines without the direct-only option: one per value, bands changing
  // where the attribute changes.
  void PlainLines(const TFormatSection& s, const std::vector<const TPair*>& entries) {
    // Counts changes of attribute, not lines. With kinds 3, 3, 5, 6 the first two lines have no
    // band, the line for 5 is group 1 with the header band, and the line for 6 is group 2 with the
    // panel band. If all entries share a kind, no band is set and none has to be reset.
    int group = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i > 0 && entries[i]->kind != entries[i - 1]->kind) {
        ++group;
        Text(u"\r");
        Band(group % 2 == 1 ? TRevealColor::kHeaderBand : TRevealColor::kPanelBand);
      }
      // Everything else is left undefined, so that the description names this one value and
      // nothing besides.
      TFontFormat chars = AllUndefinedCharFormat();
      TParFormat pars = AllUndefinedParFormat();
      AddPairTo(*entries[i], s.record, chars, pars);
      Line(s, entries[i]->where, chars, pars, u"");
    }
    if (group > 0) Band(TRevealColor::kDefault);
  }

  // One line of a value (or of values sharing a fragment).
  void Line(const TFormatSection& s, const TCompoundFragment& where, const TFontFormat& chars,
            const TParFormat& pars, const std::u16string& styleName) {
    const bool font = s.section == kSectionFont;
    const std::u16string description =
        font ? Describe(&chars, nullptr, kRevealValueMode) : Describe(nullptr, &pars, kRevealValueMode);
    // The style name is part of the key, so the same value under two styles opens and closes
    // separately. A line whose description changes gets a new key and no longer follows the old
    // one's expanded state.
    const std::u16string key = s.keyPrefix + description + u"/" + styleName;
    const std::int32_t fragment = AddFragment(where);
    // At a bare caret a fragment count and a list of ranges would mean nothing, so the line is the
    // description alone.
    const bool caretLine = options_.directOnly && scope_ == 4;
    // Removal is offered only for direct formatting, and for fonts only if there is text to act
    // on. At the caret, scope 4, a paragraph line gets the remove link and a font line does not;
    // with a selection, scope 3, both get it.
    const bool withRemove = options_.directOnly && (!font || WholeOrSelection());
    Text(u"\r");
    if (caretLine) {
      Description(description);
      if (font) FontNote(chars);
      Text(u".");
    } else {
      OpenLink(kRevealLinkFragment, fragment, key);
      FragmentCount(where.Count());
      CloseLink();
      Text(u" formatted with ");
      OpenLink(s.groupLink, fragment);
      Description(description);
      CloseLink();
      if (font) FontNote(chars);
    }
    if (withRemove) RemoveAndInclude(s, fragment);
    if (caretLine) return;
    // Each range gets its own change link, and a remove link under the same condition as the line
    // itself. The include link exists only for the line as a whole.
    Ranges(where, key, [&](std::int32_t range) {
      Text(std::u16string(1, kRevealNbsp));
      GlyphLink(s.rangeChangeLink, range, kRevealGlyphChange);
      if (withRemove) {
        Text(std::u16string(1, kRevealNbsp));
        GlyphLink(s.rangeRemoveLink, range, kRevealGlyphRemove);
      }
    });
  }

  // Both links carry the same fragment index. In StylePart that fragment is all of the style's
  // paragraphs, in Line it is the ranges of one value.
  void RemoveAndInclude(const TFormatSection& s, std::int32_t fragment) {
    Text(std::u16string(1, kRevealNbsp));
    GlyphLink(s.removeLink, fragment, kRevealGlyphRemove);
    Text(std::u16string(1, kRevealNbsp));
    GlyphLink(s.includeLink, fragment, kRevealGlyphInclude);
  }

  // One style of the scope with the ranges its paragraphs occupy there; FindStyles fills the list
  // and sorts it by name.
  struct TScopeStyle {
    std::int32_t style;
    TCompoundFragment fragment;
  };

  // The direct formatting of one style's paragraphs.
  void StylePart(const TFormatSection& s, const TScopeStyle& style,
                 std::vector<const TPair*> entries) {
    // The entries were passed by value, so taking out the ones that cover the whole style does not
    // affect the caller's list.
    const bool font = s.section == kSectionFont;
    const std::u16string name = StyleName(style.style);
    if (scope_ == 4) {
      Text(u"\rThere is the following direct formatting at current cursor position:\r\r");
    } else {
      TFontFormat chars = AllUndefinedCharFormat();
      TParFormat pars = AllUndefinedParFormat();
      bool whole = false;
      // The predicate does two jobs: it removes the entry and collects its value into the formats
      // described below. A value counts as covering the style only if its ranges equal the style's
      // exactly. With bold on all paragraphs and italic on one, bold joins the "entirely
      // formatted" text and italic is left for the lines after it.
      std::erase_if(entries, [&](const TPair* pair) {
        if (!pair->where.Equals(style.fragment)) return false;
        AddPairTo(*pair, s.record, chars, pars);
        whole = true;
        return true;
      });
      const std::int32_t fragment = AddFragment(style.fragment);
      Band(TRevealColor::kHeaderBand);
      Text(u"\rThe ");
      Bold();
      Link(s.styleLink, style.style, name);
      Bold();
      Text(u" ");
      Link(kRevealLinkStyleParagraphs, fragment, u"paragraphs");
      if (!whole) {
        Text(U16(UiText(kTxtIncludeFragmentsDirectFormatting)));
        Band(TRevealColor::kPanelBand);
        Indent();
      } else {
        Text(u" are ");
        Color(TRevealColor::kWarning);
        Text(u"entirely formatted");
        Color(TRevealColor::kDefault);
        Text(U16(UiText(kTxtFollowingDirectFormatting)));
        Band(TRevealColor::kPanelBand);
        Indent();
        Text(u"\r");
        OpenLink(s.wholeStyleLink, fragment);
        Description(font ? Describe(&chars, nullptr, kRevealValueMode)
                         : Describe(nullptr, &pars, kRevealValueMode));
        CloseLink();
        if (font) FontNote(chars);
        RemoveAndInclude(s, fragment);
        if (!entries.empty()) {
          // Closes the indent for the sentence about partial formatting and opens it again for the
          // lines, so the number of toggles stays even once the last one below has been added.
          Indent();
          Text(u"\r\rThe ");
          BoldText(name);
          Text(u" paragraphs are also partially formatted with the following direct formatting:\r");
          Indent();
        }
      }
    }
    MergedLines(s, entries, name);
    // Both branches above leave one indent open and the panel band on; this closes them. At the
    // caret neither was set, so toggling here would turn an indent on.
    if (scope_ != 4) {
      Indent();
      Band(TRevealColor::kDefault);
    }
  }

  // With the direct-only option values sharing a fragment share a line.
  void MergedLines(const TFormatSection& s, const std::vector<const TPair*>& entries,
                   const std::u16string& styleName) {
    // Marks values that have been put on an earlier line. If bold and italic share one fragment
    // and a size has another, the first pass writes bold and italic together and the later pass
    // writes the size. A line takes the position of its first value in the sorted list.
    std::vector<bool> done(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (done[i]) continue;
      TFontFormat chars = AllUndefinedCharFormat();
      TParFormat pars = AllUndefinedParFormat();
      for (std::size_t j = i; j < entries.size(); ++j) {
        if (done[j] || !entries[j]->where.Equals(entries[i]->where)) continue;
        AddPairTo(*entries[j], s.record, chars, pars);
        done[j] = true;
      }
      Line(s, entries[i]->where, chars, pars, styleName);
    }
  }

  // ---- Styles ----------------------------------------------------------------------

  void StylesSection() {
    if (!OpenSection(kSectionStyles)) return;
    // At the caret there is one paragraph to speak of, so its style is read directly and no
    // fragments are listed.
    if (scope_ == 4) {
      const std::int32_t style = GetAttr(doc_.Par(doc_.Caret.paragraph).format, kParStyle);
      Text(u"\rThe text at the current cursor position is formatted with the ");
      Bold();
      Link(kRevealLinkCaretStyle, style, StyleName(style));
      Bold();
      Text(U16(UiText(kTxtRevealStyleSuffix)));
    } else if (!styles_.empty()) {
      Text(kIncludes[scope_]);
      for (std::size_t i = 0; i < styles_.size(); ++i) {
        const TScopeStyle& style = styles_[i];
        // Built from the style's index and not its name, so renaming a style leaves its line open.
        const std::u16string key = u"style/" + Number(style.style);
        const std::int32_t fragment = AddFragment(style.fragment);
        Text(u"\r");
        OpenLink(kRevealLinkFragment, fragment, key);
        FragmentCount(style.fragment.Count());
        CloseLink();
        Text(u" formatted with the ");
        Bold();
        Link(kRevealLinkChooseStyle, fragment, StyleName(style.style));
        Bold();
        Text(u" style");
        Ranges(style.fragment, key, [&](std::int32_t range) {
          Text(std::u16string(1, kRevealNbsp));
          GlyphLink(kRevealLinkChooseStyleRange, range, kRevealGlyphChange);
        });
      }
    }
    // Follows in every scope, because it looks at all paragraphs of the document and not at the
    // analysed fragment.
    UnusedStyles();
  }

  // Paragraph styles no paragraph uses and from which no used style derives.
  void UnusedStyles() {
    const int count = doc_.Styles.Count();
    std::vector<bool> used(static_cast<std::size_t>(count), false);
    for (std::int32_t p = 0; p < doc_.ParCount(); ++p) {
      std::int32_t style = GetAttr(doc_.Par(p).format, kParStyle);
      // Walks from the paragraph's style up through the styles it is based on. With 5 based on 2
      // and 2 based on 0, the first such paragraph marks 5, 2 and 0, and the next one stops at 2,
      // whose ancestors are marked already. The guard allows at most as many steps as there are
      // styles, so even a circular chain ends.
      for (int guard = 0; style >= 0 && style < count && guard < count; ++guard) {
        if (used[static_cast<std::size_t>(style)] && guard > 0) break;
        used[static_cast<std::size_t>(style)] = true;
        style = doc_.Styles[style].basedOn;
      }
    }
    // Character styles are left out, since the walk above looks only at paragraph styles and can
    // tell nothing about their use.
    std::vector<std::int32_t> unused;
    for (int s = 0; s < count; ++s)
      if (!used[static_cast<std::size_t>(s)] && !doc_.Styles[s].characterStyle) unused.push_back(s);
    if (unused.empty()) return;
    std::sort(unused.begin(), unused.end(), [&](std::int32_t a, std::int32_t b) {
      return AsciiLowered(StyleName(a)) < AsciiLowered(StyleName(b));
    });
    // The names go into the report even if the list is collapsed, so they are available without
    // opening it.
    for (const std::int32_t s : unused) out_.unusedStyles.push_back(StyleName(s));
    Text(u"\r\r   ");
    Heading(kSectionUnused);
    if (!Expanded(kSectionUnused)) return;
    Indent();
    for (const std::int32_t s : unused) {
      Text(u"\r");
      Bold();
      Link(kRevealLinkUnusedStyle, s, StyleName(s));
      Bold();
      // Style 0 is listed but gets no delete link.
      if (s != 0) {
        Text(std::u16string(1, kRevealNbsp));
        GlyphLink(kRevealLinkDeleteStyle, s, kRevealGlyphDelete);
      }
    }
    // The link for deleting all is left out when style 0 is the only unused one, since no listed
    // style could be deleted then. With styles 0 and 4 unused it appears.
    if (!(unused.size() == 1 && unused[0] == 0)) {
      Text(u"\r\r");
      Link(kRevealLinkDeleteUnused, 0, u"Delete all unused styles");
    }
    Indent();
  }

  // ---- Language --------------------------------------------------------------------

  void LanguageName(std::int32_t language) {
    // The callback is optional; without it no language gets the spellchecker glyph.
    if (services_.hasSpellchecker && services_.hasSpellchecker(language)) {
      Glyph(kRevealGlyphSpellchecker);
      Text(std::u16string(1, kRevealNbsp));
    }
    // Spaces in the name are replaced so that a name of several words stays on one line with its
    // glyph.
    std::u16string name = U16(GetLanguageName(language));
    std::replace(name.begin(), name.end(), u' ', kRevealNbsp);
    Text(name);
  }

  void LanguageSection() {
    if (!OpenSection(kSectionLanguage)) return;
    // Language values sit in the same record as the font values; the font section skips them, and
    // they are picked out here.
    std::vector<const TPair*> languages;
    for (const TPair& pair : doc_.Reveal.records[kRevealChars].pairs)
      if (pair.kind == kCharLanguage) languages.push_back(&pair);
    // With at most one language there is nothing to tell apart, so a single sentence takes the
    // place of the list.
    if (languages.size() <= 1) {
      // If the analysis recorded no language, it is read from the format of the analysed fragment,
      // and an undefined result becomes 0 so that there is a number to look up.
      std::int32_t language = languages.empty()
                                  ? CharFormatOfFragment(doc_, out_.analysed)[kCharLanguage]
                                  : languages[0]->value;
      if (language == kUndefined) language = 0;
      Text(kMarkedAs[scope_]);
      OpenLink(kRevealLinkLanguage);
      LanguageName(language);
      CloseLink();
      Text(U16(UiText(kTxtRevealLanguageSuffix)));
      return;
    }
    std::stable_sort(languages.begin(), languages.end(), [](const TPair* a, const TPair* b) {
      return GetLanguageName(a->value) < GetLanguageName(b->value);
    });
    Text(kIncludes[scope_]);
    for (const TPair* pair : languages) {
      // The key uses the language's name where the style lines use a number; the prefix keeps the
      // two from meeting.
      const std::u16string key = u"lang/" + U16(GetLanguageName(pair->value));
      const std::int32_t fragment = AddFragment(pair->where);
      Text(u"\r");
      OpenLink(kRevealLinkFragment, fragment, key);
      FragmentCount(pair->where.Count());
      CloseLink();
      Text(u" associated with the ");
      OpenLink(kRevealLinkLanguageGroup, fragment);
      LanguageName(pair->value);
      CloseLink();
      Text(u" language");
      Ranges(pair->where, key, [&](std::int32_t range) {
        Text(std::u16string(1, kRevealNbsp));
        GlyphLink(kRevealLinkLanguageRange, range, kRevealGlyphChange);
      });
    }
  }

  // ---- Objects ---------------------------------------------------------------------

  void ObjectLine(std::int32_t id, const char16_t* name, const TCompoundFragment& where,
                  int count, const std::u16string& key) {
    Text(u"\r   ");
    OpenLink(id);
    Text(U16(FormatUiText(kTxtRevealLabel, Utf16ToUtf8(name))));
    BoldText(Number(count));
    CloseLink();
    Ranges(where, key, [](std::int32_t) {});
    // Sets an opened list apart from the next kind. The condition has to match the one in Ranges,
    // which lists ranges only for two or more of them and an expanded key; otherwise the break
    // would appear without a list.
    if (where.Count() > 1 && KeyExpanded(key)) Text(u"\r");
  }

  // Ranges are added as they come and not joined, so two objects standing side by side still count
  // as two and keep their own numbers.
  static TCompoundFragment FragmentOf(const std::vector<TDocRange>& ranges) {
    TCompoundFragment fragment;
    fragment.SetCount(0);
    for (const TDocRange& range : ranges) fragment.Insert(fragment.Count(), range);
    return fragment;
  }

  void ObjectsSection() {
    if (!OpenSection(kSectionObjects)) return;
    const TFormattingReveal& reveal = doc_.Reveal;
    // Indexed by note kind; the check against kEndnote below keeps the index within the two
    // entries. The object table reads them back as kind minus 17, so 17 takes the first and 18 the
    // second.
    std::vector<TDocRange> notes[2], dropCaps, hyperlinks;
    // Ordered by type name, which is also the order in which the field lines appear.
    std::map<std::u16string, std::vector<TDocRange>> fields;
    for (TField* field : reveal.objects) {
      if (field->kind == kFieldNoteReference && field->noteKind <= kEndnote) {
        notes[field->noteKind].push_back(field->Range());
      } else if (field->kind == kFieldDropCap) {
        dropCaps.push_back(field->Range());
      } else if (field->kind == kFieldField && field->fieldType == kFieldTypeHyperlink) {
        hyperlinks.push_back(field->Range());
      } else if (field->kind == kFieldField) {
        fields[FieldTypeName(*field)].push_back(field->Range());
      }
    }
    // Inline pictures are left out here because the object table counts them through their
    // character code instead.
    std::vector<TShape*> floating;
    for (TShape* shape : reveal.shapes)
      if (shape->props.wrapType != kWrapInline) floating.push_back(shape);

    bool any = false;
    for (const TRevealObjectKind& kind : kObjectKinds) {
      TCompoundFragment where;
      int count = 0;
      // The default id is the base plus the kind; hyperlinks replace it with an id of their own
      // further down.
      std::int32_t id = kRevealLinkObjectKinds + kind.kind;
      if (kind.code >= 0) {
        const TPair* pair = nullptr;
        for (const TPair& p : reveal.records[kRevealSpecials].pairs)
          if (p.kind == kind.code) pair = &p;
        if (!pair) continue;
        where = pair->where;
        count = where.Count();
      } else if (kind.kind == 14) {
        // Floating pictures are shapes and not ranges of text, so they cannot go through
        // ObjectLine, and their line and numbered list are written here.
        if (floating.empty()) continue;
        any = true;
        Text(u"\r   ");
        OpenLink(kRevealLinkShapes);
        Text(U16(FormatUiText(kTxtRevealLabel, "floating pictures")));
        BoldText(Number(static_cast<std::int64_t>(floating.size())));
        CloseLink();
        if (floating.size() > 1) {
          const std::u16string key = u"shapes";
          const bool expanded = KeyExpanded(key);
          Text(std::u16string(1, kRevealNbsp));
          GlyphLink(expanded ? kRevealLinkCollapse : kRevealLinkExpand, 0,
                    expanded ? kRevealGlyphCollapse : kRevealGlyphExpand, key);
          if (expanded) {
            Text(u":");
            for (std::size_t k = 0; k < floating.size(); ++k) {
              Text(u"\r      ");
              // The link's value is a position among the floating pictures alone, counted from 0.
              // With an inline, a floating and another floating shape, value 1 means the third
              // shape, so whoever follows the link has to skip inline ones in the same way.
              OpenLink(kRevealLinkShape, static_cast<std::int32_t>(k));
              Text(u"#");
              BoldText(Number(static_cast<std::int64_t>(k + 1)));
              CloseLink();
            }
            Text(u"\r");
          }
        }
        continue;
      } else if (kind.kind == 16) {
        where = FragmentOf(reveal.tables);
        count = where.Count();
      } else if (kind.kind == 17 || kind.kind == 18) {
        where = FragmentOf(notes[kind.kind - 17]);
        count = static_cast<int>(notes[kind.kind - 17].size());
      } else if (kind.kind == 20) {
        where = FragmentOf(dropCaps);
        count = static_cast<int>(dropCaps.size());
      } else if (kind.kind == 19) {
        where = FragmentOf(hyperlinks);
        count = static_cast<int>(hyperlinks.size());
        id = kRevealLinkHyperlinks;
      }
      // Kinds that do not occur get no line, and only those that do count towards the blank line
      // before the fields and against the "no objects" message.
      if (count == 0) continue;
      any = true;
      ObjectLine(id, kind.name, where, count,
                 kind.kind == 19 ? std::u16string(u"hlinks") : u"obj/" + Number(kind.kind));
    }

    if (!fields.empty()) {
      if (any) Text(u"\r");
      Text(u"\r   ");
      Heading(kSectionFields);
      if (Expanded(kSectionFields)) {
        Indent();
        for (const auto& [name, ranges] : fields) {
          // The map holds only names, but the link id and the expansion key need the type number,
          // so it is looked up again from the name.
          const std::int32_t type = FieldTypeNumber(name);
          const TCompoundFragment where = FragmentOf(ranges);
          Text(u"\r");
          OpenLink(kRevealLinkFieldTypes + type);
          Text(U16(FormatUiText(kTxtRevealLabel, Utf16ToUtf8(name))));
          BoldText(Number(static_cast<std::int64_t>(ranges.size())));
          CloseLink();
          Ranges(where, u"fld/" + Number(type), [](std::int32_t) {});
        }
        Indent();
      }
    }

    // Hyperlinks count as objects through the table, so this message means that neither the table
    // nor the field list produced a line.
    if (!any && fields.empty()) {
      Color(TRevealColor::kDimmed);
      Text(kNoObjects[scope_]);
      Color(TRevealColor::kDefault);
      return;
    }
    if (!reveal.brokenReferences.empty()) {
      Text(u"\r\r   ");
      // The warning colour applies to the heading alone and is reset before the list starts.
      Color(TRevealColor::kWarning);
      Heading(kSectionBroken);
      Color(TRevealColor::kDefault);
      if (Expanded(kSectionBroken)) {
        Indent();
        for (std::size_t k = 0; k < reveal.brokenReferences.size(); ++k) {
          Text(u"\r");
          OpenLink(kRevealLinkRange, AddRange(reveal.brokenReferences[k]->Range()));
          Text(u"#");
          BoldText(Number(static_cast<std::int64_t>(k + 1)));
          CloseLink();
        }
        Indent();
      }
    }
  }

  // Returns the type of the first field with that name. The names passed in were taken from the
  // same list of objects, so the 0 at the end is reached only for a name from elsewhere.
  std::int32_t FieldTypeNumber(const std::u16string& name) const {
    for (TField* field : doc_.Reveal.objects)
      if (field->kind == kFieldField && FieldTypeName(*field) == name) return field->fieldType;
    return 0;
  }

  // ---- Comparison ------------------------------------------------------------------

  void Button(std::int32_t id, std::u16string_view text, bool active) {
    // An inactive button is plain dimmed text without a link, so there is nothing to click.
    if (active) {
      Link(id, 0, text);
    } else {
      Color(TRevealColor::kDimmed);
      Text(text);
      Color(TRevealColor::kDefault);
    }
  }

  void CentredButtons(bool withOk, bool okActive) {
    // Centring and bold are toggles around the whole row of buttons; both have to be closed
    // whichever of the two rows is written.
    Text(u"\r");
    Add(Element(TRevealElement::kCenter));
    Bold();
    if (withOk) {
      Button(kRevealLinkCompareRecord, u"[    OK    ]", okActive);
      Text(u"       ");
      Button(kRevealLinkCompareEnd, U16(UiText(kTxtCompareCancelButton)), true);
    } else {
      Button(kRevealLinkCompareEnd, u"[  Close  ]", true);
    }
    Bold();
    Add(Element(TRevealElement::kCenter));
    Text(u"\r\r");
  }

  // Takes the number shown to the user, so 1 is the first fragment and any other value the second.
  // Each call stores the fragment again for its link.
  void FragmentLink(int n) {
    const TFormatComparison& comparison = doc_.Extras.comparison;
    OpenLink(kRevealLinkFragment, AddFragment(n == 1 ? comparison.first : comparison.second));
    Text(u"fragment");
    Text(std::u16string(1, kRevealNbsp));
    BoldText(u"#" + Number(n));
    CloseLink();
  }

  // State 1 waits for the first fragment and state 2 for the second; any other state shows the
  // result. State 0 does not come here, since Build checks for it first.
  void BuildComparison() {
    const TFormatComparison& comparison = doc_.Extras.comparison;
    if (comparison.state == 1 || comparison.state == 2) {
      if (comparison.state == 1) {
        Text(U16(UiText(kTxtComparePleaseSelect)));
        BoldText(u"first fragment");
        Text(U16(UiText(kTxtDocumentWhoseFormattingCompareClick)));
      } else {
        Text(u"\rThe ");
        Link(kRevealLinkFragment, AddFragment(comparison.first),
             U16(UiText(kTxtFirstSelectionFragment)));
        Text(U16(UiText(kTxtCompareRecorded)));
        BoldText(u"second fragment");
        Text(U16(UiText(kTxtDocumentWhoseFormattingComparePreviously)));
      }
      BoldText(u"OK");
      Text(u" button below.\r\rOr click the ");
      BoldText(u"Cancel");
      Text(u" button below to cancel comparing formatting.\r\r\r");
      // OK records the current selection, so it is a live link only while there is one and it is
      // not a mere row end. Cancel works at any time.
      const bool okActive = HasSelection(doc_) && !SelectionIsRowEnd(doc_);
      CentredButtons(true, okActive);
      return;
    }
    TFontFormat chars[2];
    TParFormat pars[2];
    // Both formats come through the same reduction, so attributes that take no part in a
    // comparison cannot make two fragments look different.
    ComparisonFormats(doc_, comparison.first, chars[0], pars[0]);
    ComparisonFormats(doc_, comparison.second, chars[1], pars[1]);
    if (SameCharFormat(chars[0], chars[1]) && SameParFormat(pars[0], pars[1])) {
      Text(u"\rThe selected ");
      FragmentLink(1);
      Text(u" and ");
      FragmentLink(2);
      Text(u" are identically formatted.");
    } else {
      Text(u"\r");
      BoldText(u"Formatting differences:");
      for (int n = 0; n < 2; ++n) Differences(n, chars, pars);
    }
    // Worked out separately from the differences: two fragments can have the same format and still
    // each contain a mixture, and the note is then shown below the "identically formatted"
    // sentence.
    const bool mixed[2] = {Mixed(chars[0], pars[0]), Mixed(chars[1], pars[1])};
    if (mixed[0] && mixed[1]) {
      Text(u"\r\rNote that both selected fragments include differently formatted subfragments.");
    } else if (mixed[0] || mixed[1]) {
      Text(u"\r\rNote that the selected ");
      FragmentLink(mixed[0] ? 1 : 2);
      Text(u" includes differently formatted subfragments.");
    }
    Text(u"\r\r\r\r");
    CentredButtons(false, true);
  }

  // An undefined attribute means that the fragment has no single value for it. Character style,
  // language and the attributes from kParList to kParCollapsed are passed over because
  // ComparisonFormats clears them on purpose; without these exceptions every fragment would count
  // as mixed. The two lists have to be changed together.
  static bool Mixed(const TFontFormat& chars, const TParFormat& pars) {
    for (int slot = 0; slot < kCharSlotCount; ++slot)
      if (slot != kCharStyle && slot != kCharLanguage && chars[slot] == kUndefined) return true;
    for (int attr = 0; attr < kParAttrCount; ++attr)
      if ((attr < kParList || attr > kParCollapsed) && IsAttrUndefined(pars, attr)) return true;
    return false;
  }

  void Differences(int n, const TFontFormat* chars, const TParFormat* pars) {
    // Counts from 0, while the links and texts count from 1; hence the additions of 1 below.
    const int other = 1 - n;
    // The equal values are taken out of copies, since the call for the other fragment still needs
    // both formats whole.
    TFontFormat ownChars = chars[n];
    TParFormat ownPars = pars[n];
    RemoveEqualCharAttrs(ownChars, chars[other]);
    RemoveEqualParAttrs(ownPars, pars[other]);
    // Taken out before the paragraph text is made, so that the style appears once, with a link of
    // its own, and not also inside the paragraph description.
    const std::int32_t style = GetAttr(ownPars, kParStyle);
    ClearAttr(ownPars, kParStyle);
    const std::u16string charText = Describe(&ownChars, nullptr, kRevealValueMode);
    const std::u16string parText = Describe(nullptr, &ownPars, kRevealValueMode);
    std::u16string styleText;
    if (style != kUndefined && style >= 0 && style < doc_.Styles.Count())
      styleText = U16(FormatUiText(kTxtCompareTheStyle, Utf16ToUtf8(StyleName(style))));
    // One side can be left with nothing to say, for instance when its differing values are all
    // undefined; the other side's paragraph then stands alone.
    if (charText.empty() && parText.empty() && styleText.empty()) return;
    const TFormatComparison& comparison = doc_.Extras.comparison;
    const std::int32_t fragment = AddFragment(n == 0 ? comparison.first : comparison.second);
    Text(u"\r\rThe ");
    FragmentLink(n + 1);
    Text(U16(UiText(kTxtCompareIsFormattedWith)));
    bool first = true;
    // Skips empty parts and puts a comma only between those that are written: with no paragraph
    // text, the font part and the style part are separated by one comma.
    const auto part = [&](std::int32_t id, const std::u16string& text) {
      if (text.empty()) return;
      if (!first) Text(u", ");
      first = false;
      OpenLink(id, fragment);
      Description(text);
      CloseLink();
    };
    part(kRevealLinkFontGroup, charText);
    part(kRevealLinkParGroup, parText);
    part(kRevealLinkChooseStyle, styleText);
    Text(u".");
    Indent();
    Text(u"\r\r");
    Bold();
    // The value names the fragment whose formatting is taken, the text the one it is applied to:
    // under fragment 1 the link carries 1 and its label mentions 2.
    Link(kRevealLinkCompareApply, n + 1,
         U16(FormatUiText(kTxtApplyAboveFormattingFragment, other + 1)));
    Bold();
    Indent();
  }

  TDoc& doc_;
  const TRevealReportOptions& options_;
  const TRevealReportServices& services_;
  TRevealReport& out_;
  int scope_ = 0;
  std::vector<TScopeStyle> styles_;
};

}  // namespace

// Splits the stored flags into the two switches and passes the section mask through unchanged, one
// bit per section number.
TRevealReportOptions RevealReportOptions(std::uint32_t generalFlags, std::uint8_t sections) {
  return {.wholeScope = (generalFlags & kRevealWholeScopeFlag) != 0,
          .directOnly = (generalFlags & kRevealDirectOnlyFlag) != 0,
          .expandedSections = sections};
}

// The result indexes the sentence tables, and its order is relied on elsewhere: 2 and below mean a
// whole text, 3 the selection, 4 the caret.
int RevealScope(const TDoc& document, bool wholeScope) {
  if (wholeScope) {
    const TField* edited = document.EditedHeaderFooter;
    if (!edited) return 0;
    // The edited header or footer is looked up among the footers of every section; one that is not
    // found there is taken to be a header.
    for (const auto& section : document.Sections)
      for (const int slot : {kEvenFooter, kDefaultFooter, kFirstFooter})
        if (section->headersFooters[static_cast<std::size_t>(slot)] == edited) return 2;
    return 1;
  }
  return HasSelection(document) ? 3 : 4;
}

TCompoundFragment RevealScopeFragment(TDoc& document, int scope) {
  TCompoundFragment fragment;
  if (scope <= 2) {
    AllTextFragment(document, fragment);
    // Text folded away under its heading is not reported.
    const std::vector<TDocRange> hidden = CollapsedRuns(document);
    if (!hidden.empty()) {
      // Folded runs are gathered into one fragment and subtracted in a single step, which can
      // leave the visible text in several ranges.
      TCompoundFragment folded;
      folded.SetCount(0);
      for (const TDocRange& run : hidden) folded.Insert(folded.Count(), run);
      fragment.Subtract(folded);
    }
    return fragment;
  }
  if (scope == 3) {
    fragment.Assign(document.Selection);
    return fragment;
  }
  // A bare caret is given up to one character on each side. In a paragraph of length 9, offset 5
  // gives 4 to 6, offset 0 gives 0 to 1, and offset 9 gives 8 to 9; an empty paragraph gives the
  // empty range 0 to 0.
  const TDocPos caret = document.Caret;
  const std::int32_t length = document.Par(caret.paragraph).length;
  const std::int32_t from = std::max(0, caret.offset - 1);
  const std::int32_t to = std::min(length, caret.offset + 1);
  fragment.SetRange(caret.paragraph, caret.offset == 0 ? 0 : from, caret.paragraph, to);
  return fragment;
}

TRevealReport BuildRevealReport(TDoc& document, const TRevealReportOptions& options,
                                const TRevealReportServices& services) {
  TRevealReport report;
  // Besides filling the report this refreshes the analysis stored in the document, which is why
  // the document is not const.
  TReportBuilder(document, options, services, report).Build();
  return report;
}

// Only the last range counts, whether its start or its end is asked for; an empty fragment falls
// back to the caret's paragraph. An end on a row end steps back to the paragraph before it, and
// the clamp keeps a stale paragraph number inside the document.
std::int32_t RevealStyleOf(const TDoc& document, const TCompoundFragment& fragment, bool atEnd) {
  if (fragment.Count() == 0) return GetAttr(document.Par(document.Caret.paragraph).format, kParStyle);
  const TDocRange& last = fragment.LastRange();
  std::int32_t p = atEnd ? last.end.paragraph : last.start.paragraph;
  if (atEnd && p > 0 && IsRowEnd(document, p)) --p;
  return GetAttr(document.Par(std::clamp(p, 0, document.ParCount() - 1)).format, kParStyle);
}

void ComparisonFormats(TDoc& document, const TCompoundFragment& fragment, TFontFormat& chars,
                       TParFormat& pars) {
  chars = CharFormatOfFragment(document, fragment);
  pars = ParFormatOfFragment(document, fragment);
  // Character style, language and the list attributes are set to undefined, so they neither count
  // as differences nor show up in the descriptions. Mixed skips exactly these.
  chars[kCharStyle] = kUndefined;
  chars[kCharLanguage] = kUndefined;
  for (int attr = kParList; attr <= kParCollapsed; ++attr) ClearAttr(pars, attr);
}

std::string RevealReportText(const TRevealReport& report) {
  // Indexed by the numeric value of the colour, so the names have to stay in the order of the
  // enumeration.
  static const char* const kColors[] = {"default", "dimmed", "warning", "header", "panel"};
  std::string out;
  for (const TRevealElement& e : report.elements) {
    switch (e.kind) {
      case TRevealElement::kText: {
        // Works on a copy because the characters are replaced for output: line ends become
        // newlines and nonbreaking spaces become visible tildes.
        std::u16string text = e.text;
        std::replace(text.begin(), text.end(), u'\r', u'\n');
        std::replace(text.begin(), text.end(), kRevealNbsp, u'~');
        out += Utf16ToUtf8(text);
        break;
      }
      case TRevealElement::kBold: out += "*"; break;
      case TRevealElement::kTextColor:
        out += std::string("{") + kColors[static_cast<int>(e.color)] + "}";
        break;
      case TRevealElement::kBand:
        out += std::string("{band ") + kColors[static_cast<int>(e.color)] + "}";
        break;
      case TRevealElement::kRule: out += "{rule}"; break;
      case TRevealElement::kIndent: out += "{indent}"; break;
      case TRevealElement::kCenter: out += "{center}"; break;
      case TRevealElement::kGlyph: out += "{glyph " + std::to_string(e.number) + "}"; break;
      case TRevealElement::kSwatch: out += "{swatch}"; break;
      case TRevealElement::kCheck: out += e.number ? "[x] " : "[ ] "; break;
      case TRevealElement::kExpander: out += e.number ? "[-]" : "[+]"; break;
      case TRevealElement::kLinkStart: {
        out += "<" + std::to_string(e.id);
        // A value of 0 is not written, so a link to fragment 0 looks like one without a value. A
        // link with id 12, value 3 and a key k around the text x comes out as 12:3 "k"|x between
        // angle brackets.
        if (e.number != 0) out += ":" + std::to_string(e.number);
        if (!e.text.empty()) out += " \"" + Utf16ToUtf8(e.text) + "\"";
        out += "|";
        break;
      }
      case TRevealElement::kLinkEnd: out += ">"; break;
    }
  }
  return out;
}

}  // namespace qm
