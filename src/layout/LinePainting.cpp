/*
 * Paints one laid-out line onto a canvas. PaintLine drops lines outside the clip, then builds a
 * TLinePaint, which works out the pixel edges of the characters, the baseline and the colours, and
 * hands it to a TLinePainter. The painter fills backgrounds, then walks the line's content stream,
 * gathering characters of one format into runs. Backgrounds come before the walk because they
 * record the colour spans that TextColorAt reads; the walk in turn queues decorations that the
 * overlays paint last. List and line numbers are label paragraphs that go through PaintLine again.
 */
#include "layout/LinePainting.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/FontManager.h"
#include "core/Formats.h"
#include "core/TabStops.h"
#include "core/Twips.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/BidiOrder.h"
#include "layout/HighlightLayers.h"
#include "layout/KeptTexts.h"
#include "layout/LayoutServices.h"
#include "layout/LayoutUnits.h"
#include "layout/LineBreaking.h"
#include "layout/LineGeometry.h"
#include "layout/LineLayout.h"
#include "layout/Overlays.h"
#include "layout/PicturePainting.h"
#include "layout/RunFont.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

constexpr TColor kDimmedGrey = 0xC0C0C0;
constexpr std::int32_t kLabelHalfPoints = 16;  // break labels: 8 points
// Pixels added to a label's width when the break character is narrower than that, which leaves 15
// on either side for the rule lines.
constexpr std::int32_t kLabelPadding = 30;
constexpr std::int32_t kFormattingMarkTwips = 60;

// The marks the "Special Symbols" mode shows in place of characters.
struct TMarkGlyph {
  char16_t character;
  char16_t mark;
};
// Both hyphens map to a plain "-", which IsMarkGlyph leaves out, so they stay in the text's own
// font while the other marks may move to another one.
constexpr std::array<TMarkGlyph, 7> kMarkGlyphs = {{
    {kSpecialParMark, 0x00B6},
    {kTextCellEnd, 0x00A4},
    {kTextRowEnd, 0x00A4},
    {kSpecialNoBreakSpace, 0x00B0},
    {kSpecialNoBreakHyphen, u'-'},
    {kSpecialOptionalHyphen, u'-'},
    {0x00A0, 0x00B0},
}};
constexpr char16_t kSpaceDot = 0x00B7;

// Indexed by the kLabel constants. Special adds a section's break type, 0 to 3, to
// kLabelSectionContinuous, so the four section labels must stay together and in break type order.
constexpr std::array<const char*, 6> kBreakLabels = {
    "Page Break",
    "Column Break",
    "Section Break (Continuous)",
    "Section Break (Next Page)",
    "Section Break (Even Page)",
    "Section Break (Odd Page)",
};

// Tab leaders by leader kind; kind 0 draws none.
constexpr std::array<char16_t, 5> kLeaderGlyphs = {0, u'.', u'-', u'_', u'.'};

// Rounds halves up for values of zero or more; the product is 64-bit so that it can't overflow.
// Percent(240, 80) is 192, but Percent(12, 4) is 0, which is why callers that need a visible size
// take at least 1.
std::int32_t Percent(std::int32_t value, std::int32_t percent) {
  return static_cast<std::int32_t>((std::int64_t{value} * percent + 50) / 100);
}

// The upper-case form that measuring used (Turkish and Azeri dotted i).
char16_t UpperCased(char16_t c, std::int32_t language) {
  // The low ten bits name the language without its region, so 0x041F gives 0x1F.
  const std::int32_t primary = language & 0x3FF;
  if (primary == 0x1F || primary == 0x2C) {
    if (c == u'i') return 0x0130;
    if (c == 0x0131) return u'I';
  }
  // Half of a surrogate pair is no character by itself, so it has no upper case here. A result
  // that doesn't fit one UTF-16 unit is dropped as well, because the caller replaces units one for
  // one.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const UChar32 upper = u_toupper(c);
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

char16_t MarkOf(char16_t c, bool spaceDots) {
  if (c == u' ') return spaceDots ? kSpaceDot : u' ';
  for (const TMarkGlyph& glyph : kMarkGlyphs) {
    if (glyph.character == c) return glyph.mark;
  }
  return c;
}

// Judges the glyph and not where it came from, so a pilcrow or degree sign typed as ordinary text
// counts as a mark too.
bool IsMarkGlyph(char16_t c) {
  if (c == kSpaceDot) return true;
  return std::any_of(kMarkGlyphs.begin(), kMarkGlyphs.end(),
                     [&](const TMarkGlyph& glyph) { return glyph.mark == c && c != u'-'; });
}

// The character drawn for a text or special character: spaces as U+0020,
// the special hyphens as "-", or the marks of the "Special Symbols" mode.
char16_t ShownChar(char16_t c, bool symbols, bool spaceDots) {
  // Plain and no-break spaces get their marks first; the remaining space characters then fall back
  // to an ordinary blank, so only those three kinds of space can be told apart on screen.
  if (symbols) {
    if (c == u' ' || c == 0x00A0 || c == kSpecialNoBreakSpace) return MarkOf(c, spaceDots);
    if (IsSpaceChar(c)) return u' ';
    return MarkOf(c, spaceDots);
  }
  if (c == kSpecialNoBreakHyphen || c == kSpecialOptionalHyphen) return u'-';
  if (IsSpaceChar(c) || c == 0x00A0) return u' ';
  return c;
}

// Sixteen layout units make one pixel at 100 % zoom: 160 units at 150 % are 160 * 150 / 1600 = 15
// pixels. A zoom below 1 counts as 1, so the factor is never zero or negative.
std::int32_t ZoomUnits(const TDoc& doc, std::int32_t units) {
  return MulDivHalfUp(units, std::max(ViewOf(doc).Zoom, 1), 1600);
}

}  // namespace

// Gives the baseline in pixels below the line's top. Exact spacing, stored as a negative value,
// ignores the font and puts the baseline at 80 % of the pitch: -240 gives 192 twips below the
// space above. Otherwise the line's ascent decides, less a cut for multiples under single spacing.
std::int32_t BaselineOffset(const TLine& line) {
  const TPar& par = *line.paragraph;
  const TDoc& doc = *par.document;
  // Positions are converted from the top of the line's coordinates and then subtracted, instead of
  // converting the distance itself, so the rounding agrees with that of the line's own top.
  const std::int32_t top = TwipsToPixelsY(doc, line.top);
  const std::int32_t space = SpaceAbove(line);
  std::int32_t value = GetAttr(par.format, kParLineSpacing);
  bool multiple = GetAttrOr(par.format, kParLineSpacingMultiple, 1) == 1;
  // The capital's line is spaced exactly by its drop cap, whatever its
  // paragraph's spacing: its baseline stands where the lowering expects it.
  if (line.flags & kLineDropCapLine) {
    const TField* dropCap = par.document->DropCapOfPar(par.Index());
    if (dropCap && dropCap->dropCap && dropCap->dropCap->lineSpacing != 0) {
      value = -std::abs(dropCap->dropCap->lineSpacing);
      multiple = false;
    }
  }
  if (value != kUndefined && !multiple && value < 0) {
    return TwipsToPixelsY(doc, line.top + space + Percent(-value, 80)) - top;
  }
  std::int32_t offset = TwipsToPixelsY(doc, line.top + space) - top + ZoomUnits(doc, line.ascent);
  // Spacing under single (240) squeezes lines by raising the baseline in proportion. With a value
  // of 180 and a text ascent of 16 pixels it moves up by 16 * 60 / 240 = 4.
  if (value != kUndefined && multiple && value < 240) {
    offset -= static_cast<std::int32_t>(std::int64_t{ZoomUnits(doc, line.textAscent)} *
                                        (240 - value) / 240);
  }
  return offset;
}

namespace {

// The paragraph's own shading wins over that of the table cell around it. No value means that
// nothing but the page lies behind the text, which callers treat differently from a white
// background.
std::optional<TColor> ParagraphBackground(const TPar& par, const TLine& line) {
  const std::int32_t shading = GetAttr(par.format, kParShading);
  if (shading != kUndefined && shading >= 0) return static_cast<TColor>(shading) & 0xFFFFFF;
  const TBox* box = BoxOfLine(line);
  TBox* cell = box ? const_cast<TBox*>(box)->EnclosingCell() : nullptr;
  if (cell && cell->Kind == kCellBox) {
    const auto* record = static_cast<TCellBox*>(cell)->CellRecord;
    // A value with anything in its top byte isn't a plain colour and is passed over.
    if (record && record->shading != kNoShading && record->shading < 0x01000000u) {
      return record->shading;
    }
  }
  return std::nullopt;
}

// A character drawn at x; a mirrored one shows its mirror image's glyph
// (a bracket in right-to-left text) and still reads as itself.
struct TPlacedGlyph {
  char32_t c = 0;
  std::int32_t x = 0;
  bool mirrored = false;
};

// A run's drawing font.
struct TDrawFont {
  TSharedFont* font = nullptr;
  std::int32_t ascent = 0;  // the full-size font's
  std::int32_t descent = 0;
};

// Takes the format by value, so clearing small capitals here leaves the caller's format alone.
// With reducedCaps false the result is the font for capitals and digits; with true, a
// small-capitals format gives the reduced font used for lower-case letters.
TDrawFont SelectDrawFont(const TDoc& doc, TFontFormat format, bool reducedCaps) {
  if (!reducedCaps) format[kCharSmallCaps] = 0;
  const TRunFont& run =
      SelectRunFont(doc, format, kRunFontZoomed | kRunFontRaised | kRunFontSmallCaps);
  return {run.font, run.ascent, run.descent};
}

// Holds the state of one walk over a line. Characters wait as a pending run, runStart_ and
// runCount_, until Flush draws them, and DrawRun reads format_ for the whole run. A change to
// format_ must therefore come after Flush, or characters already gathered would take the new look.
class TLinePainter {
 public:
  explicit TLinePainter(TLinePaint& paint)
      : s_(paint), text_(paint.par), options_(ViewOptions()) {}

  void Paint();

 private:
  TLinePaint& s_;
  TPlainText text_;
  const TDisplayOptions& options_;
  TFontFormat format_{};
  // While set, format_ carries the SYMBOL field's font and symbolSavedFont_ the font to go back to
  // after one character.
  bool symbolActive_ = false;
  std::int32_t symbolSavedFont_ = 0;
  std::int32_t runStart_ = 0;
  std::int32_t runCount_ = 0;
  // Colour of the run being drawn. DrawRun sets it from the run's first character, so a run must
  // not cross a point where the colour behind the text changes.
  TColor textColor_ = 0;
  // Where right-to-left text puts each character; empty for a line that
  // shows in logical order.
  TVisualLine visual_;

  // The left edge of character k as shown, and whether its glyph is
  // mirrored (a bracket in right-to-left text).
  struct TVisualPlace {
    std::int32_t left = 0;
    bool mirrored = false;
  };
  // Falls back to the logical edge for lines without reordering and for indexes outside the
  // reordered part.
  TVisualPlace VisualAt(std::int32_t k) const {
    if (visual_.Empty() || k < 0 || k >= static_cast<std::int32_t>(visual_.left.size()))
      return {s_.X(k), false};
    const auto i = static_cast<std::size_t>(k);
    return {visual_.left[i], visual_.mirrored[i]};
  }
  char16_t TextAt(std::int32_t k) const {
    return text_.At(s_.line.firstChar + k);
  }
  bool Screen() const { return !s_.direct; }
  bool Pass(int pass) const { return (s_.pass & pass) != 0; }

  void Backgrounds();
  void SelectionRects();
  void FormattingMark();
  void CollapsedHeadingMark();
  void Walk();
  void ApplyAttribute(int code, std::int32_t value);
  void FieldMark(const TStreamItem& item, std::int32_t k);
  void Special(char16_t c, const TStreamItem& item, std::int32_t k);
  void Flush();
  void DrawRun(std::int32_t first, std::int32_t count);
  void DrawSegment(const TDrawFont& font, TColor color, std::int32_t baseline,
                   const std::vector<TPlacedGlyph>& glyphs);
  void DrawWithEffects(const TDrawFont& font, std::int32_t baseline,
                       const std::vector<TPlacedGlyph>& glyphs);
  void Strikethrough(const TDrawFont& font, std::int32_t baseline, std::int32_t first,
                     std::int32_t count);
  void DrawMark(char16_t mark, std::int32_t k, TColor color);
  void AddDecoration(std::int32_t first, std::int32_t end, const TDrawFont& font,
                     std::int32_t baseline);
  void CompositionMark(std::int32_t first, std::int32_t count, const TDrawFont& font,
                       std::int32_t baseline);
  std::int32_t CaptureAnimatedChar(std::int32_t first, std::int32_t count, const TDrawFont& font,
                                   std::int32_t baseline);
  void TabLeader(const TStreamItem& item, std::int32_t k);
  void TabArrow(std::int32_t k, TColor color);
  void LineBreakArrow(std::int32_t k, TColor color);
  void OptionalHyphenMark(std::int32_t k, TColor color);
  void NoteReference(const TStreamItem& item, std::int32_t k);
  void Picture(const TStreamItem& item, std::int32_t k);
  void BreakLabel(std::int32_t k, int label);
  void BookmarkBracket(const TField& field, bool start, std::int32_t k);
  void IndexEntryMark(std::int32_t k);
  std::int32_t RunBaseline(const TDrawFont& full, const TFontFormat& format) const;
  TColor MarkColor() const;
  TDrawFont MarkFont(char16_t mark, const TDrawFont& running);
};

TColor TLinePainter::MarkColor() const {
  if (s_.dimmed) return kDimmedGrey;
  return ColorManager().DrawingPalette().Color(kColorSpecialSymbol);
}

void TLinePainter::Paint() {
  const bool listLabel = s_.IsListLabel();
  // Of the segments that share a row, the first alone starts the shading. A list label leaves it
  // to its owner, which has painted it by the time the label is drawn.
  if (Pass(kPassBackgrounds) && s_.background && GetAttr(s_.par.format, kParShading) >= 0 &&
      !listLabel && !(s_.line.flags & kLineDropCapLine) && &FirstSegment(s_.line) == &s_.line) {
    PaintParagraphShading(s_);
  }
  // Painted with the same passes as the line itself, and after the shading, which would otherwise
  // cover the number.
  if (ShowsListNumber(s_.line)) PaintListNumber(s_);
  if (Pass(kPassText) && s_.line.lineNumber > 0) PaintLineNumber(s_);
  // The line carries the format in force at its first character, so the walk can begin in the
  // middle of a paragraph without replaying the attributes before it.
  format_ = InternedCharFormat(s_.line.startFormat);
  if (Pass(kPassBackgrounds) && !s_.dimmed) Backgrounds();
  if (Pass(kPassBackgrounds) && Screen()) {
    SelectionRects();
    FormattingMark();
    CollapsedHeadingMark();
  }
  if (s_.doc.Flag(kFlagOffscreenRendering) && ViewOf(s_.doc).PdfExport && !listLabel &&
      !(s_.line.flags & kLineDropCapLine)) {
    AddPdfOutlineAndLinks(s_);
  }
  if (!listLabel) {
    const std::u16string_view text = text_.View();
    // The clamp keeps substr from throwing when the line's start lies beyond the text; the count
    // may run past the end, since substr shortens it.
    const auto first = static_cast<std::size_t>(std::clamp(s_.line.firstChar, 0, text_.Length()));
    visual_ = VisualOrder(text.substr(first, static_cast<std::size_t>(s_.line.charCount)), s_.xs,
                          text_.StartsRightToLeft());
  }
  Walk();
  // Must follow Walk, which fills the list of decorations that PaintDecorations draws.
  if (Pass(kPassOverlays)) {
    PaintBarTabs(s_);
    PaintDecorations(s_);
    if (MisspellingsToShow(s_)) PaintMisspellings(s_);
    PaintParagraphBorders(s_);
  }
}

// Highlights go first and field shading over them. The spans are recorded in that order too, and
// TextColorAt lets the last match win, so text is matched against the colour that is really
// visible behind it.
void TLinePainter::Backgrounds() {
  if (s_.line.flags & kLineHighlighted) PaintHighlights(s_);
  const int shading = options_.fieldShading;
  const bool wanted = shading == kFieldShadingAlways
                          ? !ViewOf(s_.doc).PrintPreview
                          : shading == kFieldShadingWithSymbols && s_.symbols;
  // The line's flag saves a search through the document's fields on lines already known to have
  // none; PaintFieldShading keeps it up to date.
  if (wanted && Screen() && (s_.line.flags & kLineCheckShading) && !s_.IsListLabel()) {
    PaintFieldShading(s_);
  }
}

void TLinePainter::SelectionRects() {
  if (s_.IsListLabel()) return;
  TDoc& doc = s_.doc;
  const std::int32_t paragraph = s_.par.Index();
  // A header or footer can be shown on many pages at once, so its selection is drawn only in the
  // one being edited and on the page where the editing takes place.
  if (doc.StoryOfPar(paragraph) == kStoryHeadersFooters) {
    const TField* edited = doc.EditedHeaderFooter;
    const TBox* box = BoxOfLine(s_.line);
    if (!edited || !PosInRangeInclusive(MakePos(paragraph, s_.line.firstChar), edited->Range()) ||
        !box || !box->Page || box->Page->PageIndex != doc.EditedPage) {
      return;
    }
  }
  const TBox* box = BoxOfLine(s_.line);
  // A cell selected as a whole gets no rectangles line by line.
  if (box && box->CellIsSelected()) return;
  for (int layer = 0; layer < kHighlightLayerCount; ++layer) {
    if (layer == kLayerSelection && ViewOf(doc).Paint.listNumbersSelected) continue;
    const TCompoundFragment* fragment = LayerFragment(doc, layer);
    int first = 0, last = -1;
    if (!fragment || !SelectionSpan(s_.line, *fragment, first, last)) continue;
    for (int i = first; i <= last; ++i) {
      const TDocRange& range = fragment->Range(i);
      if (IsRangeEmpty(range)) continue;
      // A range that begins or ends in another paragraph covers the line up to that side. In a
      // line of 15 characters starting at offset 20, a range from 12 to 30 gives -8 and 10,
      // clamped to 0 and 10.
      std::int32_t from = 0, to = s_.line.charCount;
      if (range.start.paragraph == paragraph) from = range.start.offset - s_.line.firstChar;
      if (range.end.paragraph == paragraph) to = range.end.offset - s_.line.firstChar;
      from = std::clamp(from, 0, s_.line.charCount);
      to = std::clamp(to, 0, s_.line.charCount);
      // An empty span is kept when the range goes on into a later paragraph. That is how an empty
      // line inside a selection shows: from and to are both 0, and right becomes left + 2, a bar
      // two pixels wide.
      if (to <= from && !(from == to && range.end.paragraph > paragraph)) continue;
      const std::int32_t left = s_.X(from);
      const std::int32_t right = std::max(s_.X(to), left + 2);
      AddHighlightRect(doc, layer, {left, s_.y, right, s_.y + s_.height});
    }
  }
}

// A square before a paragraph that keeps with the next, keeps its lines
// together, starts a page or suppresses line numbers.
void TLinePainter::FormattingMark() {
  if (!s_.symbols || !options_.paragraphMarks || s_.line.index != 0 || s_.IsListLabel()) return;
  const TParFormat& f = s_.par.format;
  const bool marked =
      IsOn(GetAttrOr(f, kParKeepWithNext, 0)) || IsOn(GetAttrOr(f, kParKeepTogether, 0)) ||
      IsOn(GetAttrOr(f, kParPageBreakBefore, 0)) || IsOn(GetAttrOr(f, kParSuppressLineNumbers, 0));
  if (!marked) return;
  const std::int32_t q = std::max(1, TwipsToPixelsY(s_.doc, kFormattingMarkTwips));
  // A hanging first line starts left of the text area, so the square moves left with it; an
  // indented one leaves it at the area's edge.
  const std::int32_t first = std::min(0, ZoomUnits(s_.doc, LinePosition(s_.line, 0)));
  // Stands two widths before the text unless that would leave the box. With x 100 and a square of
  // 4 pixels, a box offset of 20 gives 112, while an offset of 0 would give 92 and is held at 102.
  const std::int32_t left =
      std::max(s_.x + s_.boxOffset + first - 2 * q, s_.x + std::max(2, q / 3));
  const TTextBand band = TextBandOf(s_);
  const std::int32_t top = (band.top + band.bottom - q) / 2;
  s_.canvas.FillRect({left, top, left + q, top + q}, MarkColor());
}

void TLinePainter::CollapsedHeadingMark() {
  if (s_.line.index != 0 || s_.IsListLabel() || s_.doc.EditedHeaderFooter) return;
  if (GetAttrOr(s_.par.format, kParCollapsed, 0) == 0) return;
  const std::int32_t size = PaintMetrics().headingMarker;
  const TTextBand band = TextBandOf(s_);
  const std::int32_t right = s_.X(0) - 2;
  const std::int32_t top = (band.top + band.bottom - size) / 2;
  const TBoxRect square{right - size, top, right, top + size};
  const TColor red = ColorManager().ReadableOnPalette(0x0000FF);
  s_.canvas.FillRect(square, ColorManager().DrawingPalette().Color(kColorPageBackground));
  FrameRect(s_.canvas, square, red);
  // The extra 1 turns the exclusive right edge into a pixel column. For a square of 11 pixels
  // ending at 50 the columns are 39 to 49, and middleX is 44, their centre.
  const std::int32_t middleY = top + size / 2, middleX = right - size / 2 - 1;
  s_.canvas.FillRect({square.left + 2, middleY, square.right - 2, middleY + 1}, red);
  s_.canvas.FillRect({middleX, square.top + 2, middleX + 1, square.bottom - 2}, red);
}

// Steps through the stream with k as the index of the next character in the line. Attribute and
// field tags take no place and leave k alone; text and special characters advance it by one. For
// "ab", a bold tag and "c", the tag flushes the run (0, 2) and the end of the line flushes (2, 1).
void TLinePainter::Walk() {
  const TPar& par = s_.par;
  // Widened before adding, so the sum of offset and length can't wrap in a narrower type.
  const std::size_t end = std::size_t{s_.line.streamOffset} + s_.line.streamLength;
  TContentWalker walker(par.content, s_.line.streamOffset);
  std::int32_t k = 0;
  textColor_ = TextColorAt(s_, format_, 0);
  for (TStreamItem item; walker.Offset() < end && walker.Next(item);) {
    if (item.isTag && IsAttrCode(item.code)) {
      Flush();
      ApplyAttribute(item.code, item.value);
      continue;
    }
    if (item.isTag && IsFieldMarkCode(item.code)) {
      FieldMark(item, k);
      continue;
    }
    // Tested after the attribute and field branches, so tags behind the last character still take
    // effect.
    if (k >= s_.line.charCount) break;
    const char16_t c = PlainTextUnit(item);
    if (item.isTag) {
      // Special draws by itself or starts its own run, so the text before it has to be out first.
      Flush();
      Special(c, item, k);
      ++k;
      continue;
    }
    // A per-character font starts a run of its own.
    const std::size_t index = static_cast<std::size_t>(s_.line.firstChar + k);
    // The list of fonts may be shorter than the text, and 0 stands for no font of its own. A
    // SYMBOL field's font takes precedence over it.
    if (index < par.charFonts.size() && par.charFonts[index] != 0 && !symbolActive_ &&
        format_[kCharFont] != par.charFonts[index]) {
      Flush();
      format_[kCharFont] = par.charFonts[index];
    }
    // Spaces of special widths are drawn as a plain blank, so each gets a run of its own and its
    // laid-out width separates it from its neighbours.
    if (IsSpaceChar(c) && c != u' ' && c != 0x00A0) {
      Flush();
      runStart_ = k;
      runCount_ = 1;
      Flush();
    } else {
      if (runCount_ == 0) runStart_ = k;
      ++runCount_;
    }
    ++k;
    // A SYMBOL field's font serves one character.
    if (symbolActive_) {
      // The character has to be drawn before the saved font returns, because DrawRun takes the
      // font from format_.
      Flush();
      format_[kCharFont] = symbolSavedFont_;
      symbolActive_ = false;
    }
  }
  Flush();
}

void TLinePainter::ApplyAttribute(int code, std::int32_t value) {
  // A font change between a SYMBOL field's start and its character is meant for the text after it.
  // It goes into the saved font, so it neither replaces the symbol font nor gets lost when that
  // font is put back.
  if (code == kCharFont && symbolActive_) {
    symbolSavedFont_ = value;
    return;
  }
  format_[code] = value;
  if (code == kCharColor || code == kCharHighlight) textColor_ = TextColorAt(s_, format_, 0);
}

// Field marks have no width; this only changes how the next characters look or draws a sign at
// their edge. A reference that leads to no object is ignored.
void TLinePainter::FieldMark(const TStreamItem& item, std::int32_t k) {
  TField* field = ObjectFromRef<TField>(item.value);
  if (!field) return;
  const bool start = item.code == kTagFieldStart;
  if (field->kind == kFieldField && field->fieldType == kFieldTypeSymbol && start) {
    std::u16string fontName;
    ParseSymbolField(field->text, fontName);
    if (!fontName.empty()) {
      Flush();
      // If a second SYMBOL field starts before the first has met its character, format_ already
      // holds a symbol font. The test keeps the ordinary font from being overwritten by it.
      if (!symbolActive_) symbolSavedFont_ = format_[kCharFont];
      format_[kCharFont] = FindOrAddFont(fontName).ref;
      symbolActive_ = true;
    }
    return;
  }
  if (field->kind == kFieldField && field->fieldType == kFieldTypeXE && start && s_.symbols &&
      Screen() && Pass(kPassBackgrounds)) {
    Flush();
    IndexEntryMark(k);
    return;
  }
  if (field->kind == kFieldBookmark && !(field->flags & kFieldHiddenBookmark) && s_.symbols &&
      Screen() && Pass(kPassBackgrounds)) {
    Flush();
    BookmarkBracket(*field, start, k);
    return;
  }
  // Field shading can begin or end here. Ending the run makes the next one pick its colour afresh,
  // where otherwise text on both sides would share the colour of the run's first character.
  if (s_.line.flags & kLineCheckShading) {
    Flush();
    textColor_ = TextColorAt(s_, format_, k);
  }
}

// Draws the character at index k, with no run pending when it is called. Walk advances k
// afterwards, whether or not something was drawn.
void TLinePainter::Special(char16_t c, const TStreamItem& item, std::int32_t k) {
  const TColor marks = MarkColor();
  switch (c) {
    case kSpecialParMark:
    case kTextCellEnd:
    case kTextRowEnd:
      if (s_.symbols) DrawMark(MarkOf(c, false), k, TextColorAt(s_, format_, k));
      return;
    case kTextSectionBreak: {
      if (!s_.symbols || !Pass(kPassBackgrounds)) return;
      const TSection* section = ObjectFromRef<TSection>(item.value);
      // Clamped so that the label index stays inside kBreakLabels; a break without a section is
      // labelled as a next-page break.
      const std::int32_t kind = section ? std::clamp(section->format.breakType, 0, 3) : 1;
      BreakLabel(k, kLabelSectionContinuous + kind);
      return;
    }
    case kSpecialColumnBreak:
    case kSpecialPageBreak:
      if (s_.symbols && Pass(kPassBackgrounds)) {
        BreakLabel(k, c == kSpecialPageBreak ? kLabelPageBreak : kLabelColumnBreak);
      }
      return;
    case kSpecialLineBreak:
      if (s_.symbols && Pass(kPassBackgrounds)) LineBreakArrow(k, marks);
      return;
    case kSpecialTab:
      if (s_.symbols && Pass(kPassBackgrounds)) TabArrow(k, marks);
      if (Pass(kPassBackgrounds)) TabLeader(item, k);
      // Underlining goes on under a tab.
      if (format_[kCharUnderline] > 0 && format_[kCharUnderline] != kUndefined) {
        // DrawRun doesn't see tabs, so their underline has to be queued here, on the baseline that
        // text of the same format would have.
        const TDrawFont font = SelectDrawFont(s_.doc, format_, true);
        AddDecoration(k, k + 1, font, RunBaseline(font, format_));
      }
      return;
    case kSpecialNoBreakSpace:
    case kSpecialNoBreakHyphen:
      runStart_ = k;
      runCount_ = 1;
      Flush();
      return;
    case kSpecialOptionalHyphen:
      // An optional hyphen has width only where the layout shows it. Elsewhere its two edges
      // coincide and no hyphen is drawn, though the symbols mode still marks the spot.
      if (s_.X(k + 1) > s_.X(k)) {
        runStart_ = k;
        runCount_ = 1;
        Flush();
      }
      if (s_.symbols && Pass(kPassOverlays)) OptionalHyphenMark(k, marks);
      return;
    case kSpecialNoteRefMark:
      NoteReference(item, k);
      return;
    case kTextPicture:
      if (Pass(kPassBackgrounds)) Picture(item, k);
      return;
    default:
      return;
  }
}

// Does nothing without a pending run, so callers may use it freely before any change of state.
void TLinePainter::Flush() {
  if (runCount_ <= 0) return;
  DrawRun(runStart_, runCount_);
  runCount_ = 0;
}

// Applies the vertical offset first, then the shift for raised (1) or lowered (2) text. The font
// passed in must be the already reduced one, because the full font's measures are worked back from
// it. Values of y grow downwards, so raising subtracts.
std::int32_t TLinePainter::RunBaseline(const TDrawFont& full, const TFontFormat& format) const {
  std::int32_t baseline = s_.baseline;
  const std::int32_t raise = format[kCharVerticalOffset];
  if (raise != 0 && raise != kUndefined)
    baseline -= TwipsToPixelsY(s_.doc, VerticalOffsetTwips(raise));
  const std::int32_t position = format[kCharVerticalPosition];
  if ((position != 1 && position != 2) || !full.font) return baseline;
  const TSharedFont& reduced = *full.font;
  if (position == 1) {
    // Scales the reduced ascent up to the full font's and lines up the two tops. If the reduced
    // ascent were 10 and the full one 20, the baseline would rise by 10.
    std::int64_t above = std::int64_t{reduced.Ascent()} * 100 / kRaisedPercent;
    if (IsOn(format[kCharSmallCaps])) above = above * 100 / kSmallCapsPercent;
    return baseline - static_cast<std::int32_t>(above) + reduced.Ascent();
  }
  return baseline + reduced.Descent() * 100 / kRaisedPercent - reduced.metrics.internalLeading;
}

TDrawFont TLinePainter::MarkFont(char16_t mark, const TDrawFont& running) {
  const TSharedFont* font = running.font;
  // A symbol font may show an unrelated picture under the mark's code, and another font may lack
  // the mark; both send it to the default font, with the size and style of the text kept.
  if (font && !font->Scaled().Face().Metrics().symbol && font->Scaled().HasGlyph(mark)) {
    return running;
  }
  TFontFormat defaults;
  SetDefaultCharFormatWithFont(defaults);
  TFontFormat format = format_;
  format[kCharFont] = defaults[kCharFont];
  return SelectDrawFont(s_.doc, format, false);
}

// Draws one run of equal format in three steps: it splits the run into pieces of one font, draws
// each piece with its effects, then queues underlines and strikes the text through. Both the
// colour and the baseline are settled once for the whole run.
void TLinePainter::DrawRun(std::int32_t first, std::int32_t count) {
  const TFontFormat format = format_;
  const std::int32_t language = RunLanguage(format);
  const bool allCaps = IsOn(format[kCharAllCaps]);
  const bool smallCaps = IsOn(format[kCharSmallCaps]);
  const TDrawFont full = SelectDrawFont(s_.doc, format, false);
  const std::int32_t baseline = RunBaseline(full, format);
  textColor_ = TextColorAt(s_, format, first);

  // Pieces of one font: small capitals switch between the reduced font for
  // lower-case letters and the full one; marks may need another font.
  std::vector<TPlacedGlyph> glyphs;
  TDrawFont current = full;
  const auto flushPiece = [&] {
    // Left to right, as readers of the page expect a run's glyphs.
    if (!visual_.Empty()) {
      std::stable_sort(glyphs.begin(), glyphs.end(),
                       [](const auto& a, const auto& b) { return a.x < b.x; });
    }
    if (!glyphs.empty()) DrawWithEffects(current, baseline, glyphs);
    glyphs.clear();
  };
  const std::int32_t blanked = CaptureAnimatedChar(first, count, full, baseline);
  for (std::int32_t k = first; k < first + count; ++k) {
    const char16_t c = TextAt(k);
    // The second half of a pair was drawn together with the first.
    if (IsLowSurrogate(c) && k > first && IsHighSurrogate(TextAt(k - 1))) continue;
    if (k == blanked) continue;
    char16_t shown = ShownChar(c, s_.symbols, options_.spaceDots);
    TDrawFont font = full;
    // A letter whose upper case differs is drawn as a reduced capital, the others at full size.
    // "Ab1" in small capitals thus becomes three pieces: A full, B reduced and 1 full.
    if (smallCaps && UpperCased(shown, language) != shown) {
      font = SelectDrawFont(s_.doc, format, true);
      shown = UpperCased(shown, language);
    } else if (allCaps || smallCaps) {
      shown = UpperCased(shown, language);
    }
    if (s_.symbols && IsMarkGlyph(shown)) font = MarkFont(shown, font);
    if (font.font != current.font) {
      flushPiece();
      current = font;
    }
    char32_t code = shown;
    if (IsHighSurrogate(c) && IsLowSurrogate(TextAt(k + 1))) {
      // Joins the two halves into one code point: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      code = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (TextAt(k + 1) - 0xDC00);
    }
    const TVisualPlace place = VisualAt(k);
    glyphs.push_back({code, place.left, place.mirrored});
  }
  // The hyphen of an automatic hyphenation point ends the line.
  const bool lastOfLine = first + count == s_.line.charCount;
  if (lastOfLine && (s_.line.flags & kLineHyphenBreak) && full.font) {
    flushPiece();
    current = full;
    // The laid-out width includes the hyphen, so it is placed back from the line's right edge:
    // with the edge at 300 and a hyphen 5 pixels wide it stands at 295. It takes the full font
    // even after reduced capitals.
    glyphs.push_back({U'-', s_.X(s_.line.charCount) - full.font->CharWidth(u'-')});
  }
  flushPiece();

  if (format[kCharUnderline] > 0 && format[kCharUnderline] != kUndefined) {
    AddDecoration(first, first + count, full, baseline);
  }
  CompositionMark(first, count, full, baseline);
  if (Pass(kPassOverlays)) Strikethrough(full, baseline, first, count);
}

// The part of the run that shows the input method's composition string is
// underlined with red dots.
void TLinePainter::CompositionMark(std::int32_t first, std::int32_t count, const TDrawFont& font,
                                   std::int32_t baseline) {
  const TDoc& doc = s_.doc;
  if (!Screen() || ViewOf(doc).ImeComposition.empty() ||
      ViewOf(doc).ImeCompositionPos.paragraph != s_.par.Index()) {
    return;
  }
  // Both ends are counted from the line's start and cut to the run, so a composition spread over
  // several lines or runs gets a mark in each. One of 4 units at offset 18, in a line starting at
  // 20, covers -2 to 2 and is marked from 0 to 2.
  const std::int32_t start = ViewOf(doc).ImeCompositionPos.offset - s_.line.firstChar;
  const std::int32_t end = start + static_cast<std::int32_t>(ViewOf(doc).ImeComposition.size());
  const std::int32_t from = std::max(first, start), to = std::min(first + count, end);
  if (from >= to) return;
  AddDecoration(from, to, font, baseline);
  // The flag goes to the decoration that AddDecoration has just appended.
  s_.decorations.back().composition = true;
}

// The character the typing animation waits for is left out of the run; its
// look and a rectangle around it are handed to the animation. Returns its
// index in the line, or -1.
std::int32_t TLinePainter::CaptureAnimatedChar(std::int32_t first, std::int32_t count,
                                               const TDrawFont& font, std::int32_t baseline) {
  TTypingAnimation& animation = ViewOf(s_.doc).TypingAnimation;
  // Acts in state 2 alone and leaves state 3 behind, so the character is handed over once and
  // later paints draw it as ordinary text until the state changes again.
  if (!Screen() || !Pass(kPassText) || animation.State != 2 || !font.font ||
      animation.Position.paragraph != s_.par.Index()) {
    return -1;
  }
  const std::int32_t k = animation.Position.offset - s_.line.firstChar;
  if (k < first || k >= first + count) return -1;
  const std::int32_t left = s_.X(k), right = s_.X(k + 1);
  const std::int32_t top = baseline - font.font->Ascent();
  const std::int32_t bottom = baseline + font.font->Descent();
  const std::int32_t width = right - left, height = bottom - top;
  animation.Format = InternCharFormat(format_);
  animation.Color = textColor_;
  animation.Code = TextAt(k);
  // Leaves room around the character: 3 widths to the left and 11 to the right, 12 heights above
  // and 14 below. A character from 100 to 110 gives a rectangle from 400 - 330 = 70 to 70 + 150 =
  // 220.
  const std::int32_t rectLeft = 4 * left - 3 * right, rectTop = 13 * top - 12 * bottom;
  animation.Rect = {rectLeft, rectTop, rectLeft + 15 * width, rectTop + 27 * height};
  // The character's place inside that rectangle, 3 widths in and 12 heights down.
  animation.OriginX = left - rectLeft;
  animation.OriginY = top - rectTop;
  animation.State = 3;
  return k;
}

// Glyphs of this painter reach the canvas through here, so its leaders, labels and marks stay
// undrawn in a call without the text pass, even where their other parts are painted.
void TLinePainter::DrawSegment(const TDrawFont& font, TColor color, std::int32_t baseline,
                               const std::vector<TPlacedGlyph>& glyphs) {
  if (!font.font || !Pass(kPassText)) return;
  TGlyphRun run;
  run.font = font.font;
  run.color = color;
  run.baseline = baseline;
  const platform::IFontFace& face = font.font->Scaled().Face();
  for (const TPlacedGlyph& glyph : glyphs) {
    // The glyph may be the mirror image, but chars keeps the character itself, so the run still
    // carries the real text.
    run.glyphs.push_back(face.GlyphIndex(glyph.mirrored ? u_charMirror(glyph.c) : glyph.c));
    run.x.push_back(glyph.x);
    run.chars.push_back(glyph.c);
  }
  s_.canvas.DrawGlyphs(run);
}

// Builds effects from shifted copies, the lowest layer first. A shadow can go with each of the
// others, but an outline shuts out embossing and engraving.
void TLinePainter::DrawWithEffects(const TDrawFont& font, std::int32_t baseline,
                                   const std::vector<TPlacedGlyph>& glyphs) {
  if (!font.font) return;
  const TFontFormat& f = format_;
  const std::int32_t em = font.font->Scaled().EmPixels();
  const auto shifted = [&](std::int32_t dx) {
    std::vector<TPlacedGlyph> moved = glyphs;
    for (auto& glyph : moved) glyph.x += dx;
    return moved;
  };
  const bool outline = IsOn(f[kCharOutline]);
  if (IsOn(f[kCharShadow])) {
    // At least one pixel, however small the font: an em of 50 gives 2 and an em of 12 rounds to 0
    // and is raised to 1. An outline widens the glyph by a pixel, so the shadow moves out by one
    // more to stay visible.
    const std::int32_t d = std::max(1, Percent(em, 4)) + (outline ? 1 : 0);
    DrawSegment(font, kDimmedGrey, baseline + d, shifted(d));
  }
  if (outline) {
    // Eight copies around the glyph form the rim; the copy in the page's colour then clears the
    // middle and must come last.
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
      for (std::int32_t dx = -1; dx <= 1; ++dx) {
        if (dx != 0 || dy != 0) DrawSegment(font, textColor_, baseline + dy, shifted(dx));
      }
    }
    DrawSegment(font, ColorManager().DrawingPalette().Color(kColorPageBackground), baseline,
                glyphs);
    return;
  }
  const bool emboss = IsOn(f[kCharEmboss]), engrave = IsOn(f[kCharEngrave]);
  if (emboss || engrave) {
    DrawSegment(font, kEmbossGrey, baseline, glyphs);
    // The text lies over a grey copy, moved up and left for embossing, down and right for
    // engraving.
    const std::int32_t d = std::max(1, Percent(em, 2)) * (emboss ? -1 : 1);
    DrawSegment(font, textColor_, baseline + d, shifted(d));
    return;
  }
  DrawSegment(font, textColor_, baseline, glyphs);
}

void TLinePainter::Strikethrough(const TDrawFont& font, std::int32_t baseline, std::int32_t first,
                                 std::int32_t count) {
  const bool single = IsOn(format_[kCharStrike]);
  const bool twice = IsOn(format_[kCharDoubleStrike]);
  if ((!single && !twice) || !font.font) return;
  std::int32_t end = first + count;
  const bool lastLine = !s_.par.lines.empty() && s_.par.lines.back() == &s_.line;
  // The last character of the paragraph's last line is its end mark, which isn't struck through.
  // If nothing else is left, no bar is drawn.
  if (lastLine && end == s_.line.charCount) --end;
  if (end <= first) return;
  TColor color = textColor_;
  const bool raised = IsOn(format_[kCharEmboss]) || IsOn(format_[kCharEngrave]);
  if (raised && color == 0xFFFFFF) color = ColorManager().DrawingPalette().Color(kColorAutoText);
  const std::int32_t ascent = font.font->Ascent();
  // Measured down from the top of the ascent. With an ascent of 20 a single bar starts 6 pixels
  // above the baseline; a double one starts 8 above, with its second bar two thicknesses lower.
  const std::int32_t top = baseline - ascent + Percent(ascent, twice ? 60 : 70);
  const std::int32_t thickness = std::max(1, Percent(ascent, 7));
  const TBoxRect bar{s_.X(first), top, s_.X(end), top + thickness};
  s_.canvas.FillRect(bar, color);
  if (twice) s_.canvas.FillRect(OffsetRect(bar, 0, 2 * thickness), color);
}

void TLinePainter::AddDecoration(std::int32_t first, std::int32_t end, const TDrawFont& font,
                                 std::int32_t baseline) {
  TDecoration decoration;
  decoration.first = first;
  decoration.end = end;
  decoration.baseline = baseline;
  decoration.ascent = font.font ? font.font->Ascent() : font.ascent;
  decoration.descent = font.font ? font.font->Descent() : font.descent;
  // Copied, because format_ will have moved on to later text by the time the overlays are painted.
  decoration.format = format_;
  s_.decorations.push_back(decoration);
}

void TLinePainter::DrawMark(char16_t mark, std::int32_t k, TColor color) {
  const TDrawFont running = SelectDrawFont(s_.doc, format_, false);
  const TDrawFont font = MarkFont(mark, running);
  // The baseline comes from the text's font even if the mark uses another, so the mark stands
  // level with the text.
  DrawSegment(font, color, RunBaseline(running, format_), {{mark, s_.X(k)}});
}

// The leader glyphs over the tab's width, the remainder placed first (half
// of it for a centred tab).
void TLinePainter::TabLeader(const TStreamItem& item, std::int32_t k) {
  // The layout packs two values into the note: the alignment in the low four bits and the leader
  // kind in the next four. 0x30 means leader 3, an underscore.
  const int stored = item.layoutNote;
  const int alignment = stored & 0xF;
  const int leader = (stored >> 4) & 0xF;
  if (leader <= 0 || leader >= static_cast<int>(kLeaderGlyphs.size())) return;
  const char16_t glyph = kLeaderGlyphs[static_cast<std::size_t>(leader)];
  TFontFormat format = format_;
  format[kCharSmallCaps] = 0;
  const TDrawFont font = SelectDrawFont(s_.doc, format, false);
  if (!font.font) return;
  const std::int32_t advance = font.font->CharWidth(glyph);
  const std::int32_t left = s_.X(k), right = s_.X(k + 1);
  const std::int32_t width = right - left;
  if (advance <= 0 || width <= 0) return;
  const bool underline = glyph == u'_';
  std::int32_t count = width / advance;
  // The remainder goes before the first glyph, so the leader ends flush with the text after the
  // tab. A width of 103 and an advance of 10 give 10 glyphs starting at left + 3, or left + 1 for
  // a centred tab.
  std::int32_t start = left + (width - count * advance) / (alignment == kTabCentre ? 2 : 1);
  if (underline) {
    // An underscore leader has to look like one unbroken line, so it starts at the left edge with
    // about a fifth more glyphs, 12 instead of 10, to cover the remainder as well. The clip below
    // cuts off what sticks out.
    count = count + (count + 4) / 5;
    start = left;
  }
  const std::int32_t baseline = RunBaseline(font, format);
  const TClipScope clip(
      s_.canvas, {left, baseline - font.font->Ascent(), right, baseline + font.font->Descent()});
  std::vector<TPlacedGlyph> glyphs;
  for (std::int32_t i = 0; i < count; ++i) glyphs.push_back({glyph, start + i * advance});
  DrawSegment(font, TextColorAt(s_, format_, k), baseline, glyphs);
}

void TLinePainter::TabArrow(std::int32_t k, TColor color) {
  if (!Screen()) return;
  const std::int32_t left = s_.X(k), right = s_.X(k + 1);
  const TTextBand band = TextBandOf(s_);
  const std::int32_t middle = (band.top + band.bottom) / 2;
  // Half the text height but at least 6 pixels, and never wider than the tab less 2. A tab of 40
  // in a band of 20 gets a length of 10, starting 15 from its left edge; below 4 pixels the head
  // wouldn't fit.
  const std::int32_t length = std::min(right - left - 2, std::max(6, (band.bottom - band.top) / 2));
  if (length < 4) return;
  const std::int32_t x0 = left + (right - left - length) / 2;
  s_.canvas.FillRect({x0, middle, x0 + length, middle + 1}, color);
  for (std::int32_t i = 1; i <= 3; ++i) {
    // Columns 3, 5 and 7 pixels high, going left from the tip, make up the head.
    const std::int32_t x = x0 + length - 1 - i;
    s_.canvas.FillRect({x, middle - i, x + 1, middle + i + 1}, color);
  }
}

void TLinePainter::LineBreakArrow(std::int32_t k, TColor color) {
  // A line break may have little or no width, so at least 11 pixels are assumed to centre the
  // 9-pixel arrow in.
  const std::int32_t left = s_.X(k), right = std::max(s_.X(k + 1), left + 11);
  const TTextBand band = TextBandOf(s_);
  const std::int32_t middle = (band.top + band.bottom) / 2;
  const std::int32_t x0 = left + (right - left - 9) / 2;
  // A bent arrow: up from the bottom right, then left, with its head.
  s_.canvas.FillRect({x0 + 8, middle - 4, x0 + 9, middle + 2}, color);
  s_.canvas.FillRect({x0 + 1, middle + 1, x0 + 9, middle + 2}, color);
  for (std::int32_t i = 1; i <= 3; ++i) {
    s_.canvas.FillRect({x0 + i, middle + 1 - i, x0 + i + 1, middle + 2 + i}, color);
  }
}

void TLinePainter::OptionalHyphenMark(std::int32_t k, TColor color) {
  const std::int32_t left = s_.X(k), right = s_.X(k + 1);
  const TTextBand band = TextBandOf(s_);
  const std::int32_t middle = (band.top + band.bottom) / 2;
  // Where the hyphen has no width the centre falls on the boundary between its neighbours, and the
  // sign straddles it by 3 pixels on either side.
  const std::int32_t center = (left + right) / 2;
  const TBoxRect bar{center - 3, middle, center + 3, middle + 1};
  s_.canvas.FillRect(bar, color);
  s_.canvas.FillRect({bar.right - 1, middle - 2, bar.right, middle}, color);
  s_.canvas.FillRect({bar.left, middle + 1, bar.left + 1, middle + 3}, color);
}

void TLinePainter::NoteReference(const TStreamItem& item, std::int32_t k) {
  const TField* reference = nullptr;
  // Looks one item ahead for the note's field, whose end tag directly follows the mark character.
  // If something else stands there, or the field has no mark text, a question mark is drawn.
  TContentWalker walker(s_.par.content, item.End());
  if (TStreamItem next; walker.Next(next) && next.isTag && next.code == kTagFieldEnd) {
    const TField* field = ObjectFromRef<TField>(next.value);
    if (field && (field->kind == kFieldNoteReference || field->kind == kFieldNoteMark)) {
      reference = field;
    }
  }
  const std::u16string mark =
      reference && !reference->markText.empty() ? reference->markText : u"?";
  const TDrawFont font = SelectDrawFont(s_.doc, format_, false);
  if (!font.font) return;
  // A symbol sequence shares the character's width among its marks.
  bool shared = false;
  if (reference && mark.size() > 1) {
    const TField* note = reference->kind == kFieldNoteReference ? reference->linked : nullptr;
    if (note) {
      // A paragraph outside the document has a negative index; the first section's options then
      // apply.
      const TSection& section = s_.doc.SectionOfPar(std::max(s_.par.Index(), 0));
      const TNoteOptions& options =
          note->noteKind == kEndnote ? section.endnoteOptions : section.footnoteOptions;
      shared = options.numberingStyle == kNumberingSymbols;
    }
  }
  const std::int32_t width = s_.X(k + 1) - s_.X(k);
  std::vector<TPlacedGlyph> glyphs;
  std::int32_t x = s_.X(k);
  for (std::size_t i = 0; i < mark.size(); ++i) {
    glyphs.push_back({mark[i], x});
    // Repeated symbols split the width the layout gave the one character: two marks in 12 pixels
    // stand 6 apart. Numbers and other marks advance by their own widths.
    x += shared ? width / static_cast<std::int32_t>(mark.size()) : font.font->CharWidth(mark[i]);
  }
  textColor_ = TextColorAt(s_, format_, k);
  DrawWithEffects(font, RunBaseline(font, format_), glyphs);
  if (format_[kCharUnderline] > 0 && format_[kCharUnderline] != kUndefined) {
    AddDecoration(k, k + 1, font, RunBaseline(font, format_));
  }
  if (s_.symbols && Screen() && Pass(kPassBackgrounds)) {
    const TTextBand band = TextBandOf(s_);
    const TBoxRect frame{s_.X(k), band.top, s_.X(k + 1), band.bottom};
    // Inverts every second pixel for a dotted frame, which needs no colour of its own to match the
    // background.
    for (std::int32_t px = frame.left; px < frame.right; px += 2) {
      s_.canvas.InvertRect({px, frame.top, px + 1, frame.top + 1});
      s_.canvas.InvertRect({px, frame.bottom - 1, px + 1, frame.bottom});
    }
    // Starts below the top row and stops above the bottom one, because a corner pixel inverted
    // twice would be back to its old colour.
    for (std::int32_t py = frame.top + 2; py < frame.bottom - 1; py += 2) {
      s_.canvas.InvertRect({frame.left, py, frame.left + 1, py + 1});
      s_.canvas.InvertRect({frame.right - 1, py, frame.right, py + 1});
    }
  }
}

void TLinePainter::Picture(const TStreamItem& item, std::int32_t k) {
  const TShape* shape = ObjectFromRef<TShape>(item.value);
  if (!shape) return;
  // The place comes from the visual order but the width from the logical edges, which is the same
  // wherever the picture is shown.
  const std::int32_t left = VisualAt(k).left, right = left + s_.X(k + 1) - s_.X(k);
  if (right <= left) return;
  std::int32_t bottom = s_.baseline;
  const std::int32_t raise = format_[kCharVerticalOffset];
  if (raise != 0 && raise != kUndefined)
    bottom -= TwipsToPixelsY(s_.doc, VerticalOffsetTwips(raise));
  if (shape->IsHorizontalLine()) {
    const std::int32_t height =
        std::max(1, TwipsToPixelsY(s_.doc, shape->props.Get(kPropHeightHR, 30)));
    // A line without a colour of its own is grey.
    const std::int32_t fill = shape->props.Get(kPropFillColor, kUndefined);
    const TColor color = fill != kUndefined && fill != kAutoColor
                             ? static_cast<TColor>(fill) & 0xFFFFFF
                             : TColor{0xA0A0A0};
    s_.canvas.FillRect({left, bottom - height, right, bottom}, s_.dimmed ? kDimmedGrey : color);
    return;
  }
  TInlinePicture picture = InlinePictureOf(*shape);
  // The lower bound of 1 keeps the division further down from dividing by zero, and the 64-bit
  // products hold the largest size times the largest scale.
  const std::int64_t width = std::clamp(picture.width, 1, kMaxPictureTwips) *
                             std::int64_t{std::clamp(picture.scaleX, 1, kMaxPictureScale)};
  const std::int64_t height = std::clamp(picture.height, 0, kMaxPictureTwips) *
                              std::int64_t{std::clamp(picture.scaleY, 1, kMaxPictureScale)};
  // The laid-out width decides; the height keeps the picture's proportions.
  const auto pixels = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{right - left} * height / width, 1 << 20));
  const TBoxRect rect{left, bottom - pixels, right, bottom};
  // Dimmed with its line: faded like the text around it.
  DrawShapePicture(s_.canvas, s_.doc, *shape, rect, s_.dimmed ? kPictureFaded : 0);
}

void TLinePainter::BreakLabel(std::int32_t k, int label) {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  format[kCharSize] = kLabelHalfPoints;
  const TDrawFont font = SelectDrawFont(s_.doc, format, false);
  if (!font.font) return;
  const std::string_view text = kBreakLabels[static_cast<std::size_t>(label)];
  std::int32_t w = 0;
  for (char c : text) w += font.font->CharWidth(static_cast<char32_t>(c));
  const std::int32_t left = s_.X(k);
  // The label is centred in the character's width, or in its own width plus padding if the
  // character is too narrow. A label of 80 pixels in a width of 200 starts 60 from the left.
  const std::int32_t f = std::max(s_.X(k + 1) - left, w + kLabelPadding);
  const std::int32_t labelLeft = left + (f - w) / 2;
  const TTextBand band = TextBandOf(s_);
  const std::int32_t middle = (band.top + band.bottom) / 2;
  // Centres the text's full height on the middle: with an ascent of 8 and a descent of 2 the
  // baseline lies 3 below it, and the text reaches 5 pixels either way.
  const std::int32_t baseline = middle + (font.font->Ascent() - font.font->Descent()) / 2;
  std::vector<TPlacedGlyph> glyphs;
  std::int32_t x = labelLeft;
  for (char c : text) {
    glyphs.push_back({static_cast<char32_t>(c), x});
    x += font.font->CharWidth(static_cast<char32_t>(c));
  }
  const TColor color = MarkColor();
  DrawSegment(font, color, baseline, glyphs);
  if (w >= f - 2) return;
  const bool section = label >= kLabelSectionContinuous;
  const std::int32_t scale = PaintMetrics().pixelScale;
  // Section breaks get a double line, page and column breaks a single one; the gap grows with the
  // display's pixel scale.
  for (const std::int32_t lineY : section
                                      ? std::vector<std::int32_t>{middle - scale, middle + scale}
                                      : std::vector<std::int32_t>{middle}) {
    DrawPatternHLine(s_.canvas, left, labelLeft - 3, 0, color, lineY, scale);
    DrawPatternHLine(s_.canvas, labelLeft + w + 2, left + f - 1, 0, color, lineY, scale);
  }
}

void TLinePainter::BookmarkBracket(const TField&, bool start, std::int32_t k) {
  const TTextBand band = TextBandOf(s_);
  const std::int32_t x = s_.X(k);
  const TColor color = ColorManager().ReadableOnPalette(0x808080);
  const std::int32_t tick = start ? 2 : -2;
  // A start bracket occupies the pixels from x rightwards and an end bracket those before x. At
  // 100 they cover 100 to 102 and 97 to 99, so a bookmark ending where another starts stays
  // readable.
  const std::int32_t stem = start ? x : x - 1;
  s_.canvas.FillRect({stem, band.top, stem + 1, band.bottom}, color);
  s_.canvas.FillRect(
      {std::min(stem, stem + tick), band.top, std::max(stem, stem + tick) + 1, band.top + 1},
      color);
  s_.canvas.FillRect(
      {std::min(stem, stem + tick), band.bottom - 1, std::max(stem, stem + tick) + 1, band.bottom},
      color);
}

void TLinePainter::IndexEntryMark(std::int32_t k) {
  const TTextBand band = TextBandOf(s_);
  const std::int32_t x = s_.X(k);
  const TColor color = MarkColor();
  // Two small brackets around a dot, at the text's top.
  s_.canvas.FillRect({x, band.top, x + 1, band.top + 5}, color);
  s_.canvas.FillRect({x + 4, band.top, x + 5, band.top + 5}, color);
  s_.canvas.FillRect({x + 2, band.top + 2, x + 3, band.top + 3}, color);
}

}  // namespace

// Works out what the painting steps share, in an order that matters: the symbols and dimming
// depend on direct, the baseline on the line's spacing, and the edges on a widths cache that
// EnsureWidths must have filled.
TLinePaint::TLinePaint(TLine& paintedLine, ICanvas& target, std::int32_t xOrigin, int passes,
                       std::int32_t top)
    : line(paintedLine),
      par(*paintedLine.paragraph),
      doc(*paintedLine.paragraph->document),
      canvas(target),
      x(xOrigin),
      boxOffset(0),
      y(top),
      pass(passes),
      height(HeightPixels(paintedLine)),
      baseline(top),
      direct(doc.Flag(kFlagOffscreenRendering)),
      symbols(false),
      dimmed(false) {
  const TBox* box = BoxOfLine(line);
  if (box) boxOffset = box->ViewMargins.left;
  const TDocView& view = ViewOf(doc);
  symbols = ViewOptions().specialSymbols && !view.PrintPreview && !direct;
  // A label paragraph takes its dimming and background from the paragraph it belongs to, so the
  // number looks like the text beside it.
  const TPar* owner = (par.flags & kParIsListLabel) && par.labelOwner ? par.labelOwner : &par;
  dimmed = !direct && IsParDimmed(doc, *owner);
  if (!direct && view.SpotlightOn && !IsRangeEmpty(view.Paint.paintedSpotlightRange) &&
      !(par.flags & kParIsListLabel)) {
    TDocRange range;
    GetLineRange(line, range);
    // With the spotlight on, a line that shares nothing with the lit range is dimmed.
    dimmed = dimmed || !IntersectRanges(nullptr, range, view.Paint.paintedSpotlightRange);
  }
  background = ParagraphBackground(*owner, line);
  baseline = top + BaselineOffset(line);
  // The widths cache holds each character's advance at the zoom.
  EnsureWidths(line);
  const auto& cache = par.widthCache;
  xs.resize(static_cast<std::size_t>(std::max(line.charCount, 0)) + 1);
  // Adds up whole-pixel advances, so neighbours share an edge without gaps. From x 10, a box
  // offset of 5 and widths 7 and 8, the edges are 15, 22 and 30.
  std::int32_t at = x + boxOffset + ZoomUnits(doc, LinePosition(line, 0));
  for (std::int32_t k = 0; k <= line.charCount; ++k) {
    xs[static_cast<std::size_t>(k)] = at;
    // The advance of a character is stored one slot after its index in the paragraph. One that the
    // cache doesn't reach counts as zero wide.
    const auto index = static_cast<std::size_t>(line.firstChar + k) + 1;
    if (k < line.charCount && index < cache.size()) at += cache[index];
  }
}

// An index outside the line gives the nearest edge, so callers can ask for k + 1 behind the last
// character.
std::int32_t TLinePaint::X(std::int32_t k) const {
  if (xs.empty()) return x + boxOffset;
  return xs[static_cast<std::size_t>(
      std::clamp<std::int32_t>(k, 0, static_cast<std::int32_t>(xs.size()) - 1))];
}

bool TLinePaint::IsListLabel() const { return (par.flags & kParIsListLabel) != 0; }

bool IsParDimmed(TDoc& document, const TPar& paragraph) {
  if (document.Flag(kFlagOffscreenRendering) || ViewOf(document).PrintPreview ||
      !ViewOptions().dimInactiveHeadersFooters) {
    return false;
  }
  const std::int32_t index = paragraph.Index();
  if (index < 0) return false;
  const bool inHeadersFooters = document.StoryOfPar(index) == kStoryHeadersFooters;
  // Dims the side that isn't being edited: headers and footers while the body is, the body while a
  // header or footer is. A body paragraph compares false with false during header editing and is
  // dimmed.
  return inHeadersFooters == (document.EditedHeaderFooter == nullptr);
}

TColor DimmedColor(TColor color) {
  // Goes half of the way to white: 0 becomes 127, 192 becomes 223 and 255 stays.
  const auto lighter = [](std::uint32_t c) { return c + (255 - c) / 2; };
  return MakeRgb(lighter(RedOf(color)), lighter(GreenOf(color)), lighter(BlueOf(color)));
}

TColor TextColorAt(const TLinePaint& paint, const TFontFormat& format, std::int32_t index) {
  if (paint.dimmed) return kDimmedGrey;
  const TColorManager& colors = ColorManager();
  const TColor automatic = colors.DrawingPalette().Color(kColorAutoText);
  const std::int32_t value = format[kCharColor];
  const bool isAuto = value == kAutoColor || value == kUndefined || value < 0;
  TColor color = isAuto ? automatic : static_cast<TColor>(value) & 0xFFFFFF;
  // The background behind the character: a highlight or field shading,
  // else the paragraph's.
  std::optional<TColor> behind = paint.background;
  // Spans are half-open, and a later one replaces an earlier match. They exist only after the
  // background pass of the same paint; without them the paragraph's background counts.
  for (const TBackgroundSpan& span : paint.spans) {
    if (index >= span.first && index < span.end) behind = span.color;
  }
  const TDisplayOptions& options = ViewOptions();
  // With this option even a colour set by the user is changed until it can be read. Without it
  // such a colour is left as it is, and only automatic text adapts to a known background, starting
  // from black.
  if (options.adjustTextColors && !paint.direct && !colors.DrawsWithStandardPalette()) {
    const TColor background =
        behind ? *behind : colors.DrawingPalette().Color(kColorPageBackground);
    return ReadableColor(color, background, options.blackOrWhite ? 255 : 32);
  }
  if (isAuto && behind) return ReadableColor(0x000000, *behind, 255);
  return color;
}

// Gives the top and bottom of the text proper, without extra spacing, for highlights and marks.
// Single spacing with no space above or below returns the whole line height, so highlights on
// successive lines join up.
TTextBand TextBandOf(const TLinePaint& paint) {
  const TDoc& doc = paint.doc;
  const TLine& line = paint.line;
  const std::int32_t textHeight = ZoomUnits(doc, line.ascent + line.descent);
  const TPar& par = paint.par;
  const std::int32_t value = GetAttr(par.format, kParLineSpacing);
  const bool multiple = GetAttrOr(par.format, kParLineSpacingMultiple, 1) == 1;
  const bool single = value == kUndefined || (multiple && value == 240);
  const bool firstWithSpace = line.index == 0 && par.spacingAbove > 0;
  const bool lastWithSpace =
      !par.lines.empty() && par.lines.back() == &line && par.spacingBelow > 0;
  if (single && !firstWithSpace && !lastWithSpace) return {paint.y, paint.y + paint.height};
  std::int32_t top =
      paint.y + TwipsToPixelsY(doc, line.top + SpaceAbove(line)) - TwipsToPixelsY(doc, line.top);
  if (value != kUndefined && !multiple && value < 0) {
    // Exact spacing puts its surplus above the text: a pitch of 30 pixels with text 20 high moves
    // the top down by 10. A pitch smaller than the text moves nothing.
    top += std::max(0, TwipsToPixelsY(doc, -value) - textHeight);
  }
  return {top, std::min(top + textHeight, paint.y + paint.height)};
}

// Walks the stream by itself with its own copy of the format, because the colours must be down and
// recorded before text is drawn. Characters of one colour merge into one rectangle: with 1 and 2
// highlighted, the span is 1 to 3.
void PaintHighlights(TLinePaint& paint) {
  const TTextBand band = TextBandOf(paint);
  TFontFormat format = InternedCharFormat(paint.line.startFormat);
  const std::size_t end = std::size_t{paint.line.streamOffset} + paint.line.streamLength;
  std::int32_t k = 0, runStart = 0;
  TColor runColor = 0;
  bool inRun = false;
  const auto close = [&](std::int32_t at) {
    if (!inRun) return;
    inRun = false;
    const TColor color = paint.dimmed ? DimmedColor(runColor) : runColor;
    paint.canvas.FillRect({paint.X(runStart), band.top, paint.X(at), band.bottom}, color);
    paint.spans.push_back({runStart, at, color});
  };
  TContentWalker walker(paint.par.content, paint.line.streamOffset);
  for (TStreamItem item; walker.Offset() < end && walker.Next(item) && k < paint.line.charCount;) {
    if (item.isTag && IsAttrCode(item.code)) {
      format[item.code] = item.value;
      continue;
    }
    if (item.isTag && IsFieldMarkCode(item.code)) continue;
    const char16_t c = PlainTextUnit(item);
    if (item.isTag && c >= 2 && c <= 8) break;
    const std::int32_t highlight = format[kCharHighlight];
    const bool set = IsHighlightSet(highlight);
    const TColor color = static_cast<TColor>(highlight) & 0xFFFFFF;
    // A change of colour closes the old span first, and the same character then opens the new one,
    // so the two spans meet without overlapping.
    if (inRun && (!set || color != runColor)) close(k);
    if (set && !inRun) {
      inRun = true;
      runStart = k;
      runColor = color;
    }
    ++k;
  }
  close(k);
}

void PaintFieldShading(TLinePaint& paint) {
  // Cleared here and set again if such a field touches the paragraph, even where no part of it
  // falls on this line. With none found, later paints skip the search.
  paint.line.flags &= ~kLineCheckShading;
  const std::int32_t paragraph = paint.par.Index();
  const std::int32_t lineStart = paint.line.firstChar;
  const std::int32_t lineEnd = lineStart + paint.line.charCount;
  const TTextBand band = TextBandOf(paint);
  for (const auto& field : paint.doc.Fields) {
    if (field->kind != kFieldField || field->fieldType == kFieldTypeSymbol ||
        field->fieldType == kFieldTypeHyperlink) {
      continue;
    }
    if (field->start.paragraph > paragraph || field->end.paragraph < paragraph) continue;
    // Cuts the field to the line; one that began in an earlier paragraph starts at 0. A field from
    // 5 to 14, in a line starting at 10, shades the first four characters.
    const std::int32_t from =
        std::max(field->start.paragraph == paragraph ? field->start.offset : 0, lineStart);
    const std::int32_t to =
        std::min(field->end.paragraph == paragraph ? field->end.offset : lineEnd, lineEnd);
    paint.line.flags |= kLineCheckShading;
    if (to <= from) continue;
    const TColor color = paint.dimmed ? DimmedColor(kDimmedGrey) : kDimmedGrey;
    paint.canvas.FillRect(
        {paint.X(from - lineStart), band.top, paint.X(to - lineStart), band.bottom}, color);
    paint.spans.push_back({from - lineStart, to - lineStart, color});
  }
}

namespace {

// Paints a label paragraph's line in the painted line's place (its box and
// heights borrowed for the paint) so that the label's text ends at `right`.
void PaintLabelEndingAt(TLinePaint& paint, TLine& label, std::int32_t right) {
  // The borrowed values must not stay in the label, whose line belongs to another layout. They are
  // put back afterwards, while flags changed during the paint are kept.
  const TLine saved = label;
  label.box = paint.line.box;
  label.index = 0;
  label.top = paint.line.top;
  label.height = paint.line.height;
  // The baseline follows from the ascent, so a label in a smaller font takes over the line's and
  // stands level with its text.
  label.ascent = std::max(label.ascent, paint.line.ascent);
  label.textAscent = std::max(label.textAscent, paint.line.textAscent);
  label.descent = std::max(label.descent, paint.line.descent);
  const std::int32_t labelEnd = ZoomUnits(paint.doc, LinePosition(label, label.charCount));
  // PaintLine adds the box offset and the label's own width again, so both are taken off here. To
  // end at 200 with an offset of 20 and a label end of 30, the label is painted at 150.
  PaintLine(label, paint.canvas, right - paint.boxOffset - labelEnd, paint.pass, paint.y);
  const std::uint32_t flags = label.flags;
  label = saved;
  label.flags = flags & ~static_cast<std::uint32_t>(kLinePainting);
}

// In twips, 1440 to the inch: a quarter of an inch, and half that between columns.
constexpr std::int32_t kLineNumberDistance = 360;
constexpr std::int32_t kLineNumberDistanceInColumns = 180;
// Wide enough that the digits of a line number stay on one line.
constexpr std::int32_t kNoWidthLimit = 1 << 24;

}  // namespace

// The paragraph must have a label, since it is used without a test. The label's text ends where
// the line's own text begins.
void PaintListNumber(TLinePaint& paint) {
  TAutoListPar& label = *paint.par.listLabel;
  if (label.lines.empty()) return;
  TLine& number = *label.lines.front();
  PaintLabelEndingAt(paint, number, paint.X(0));
  const TDocPaintState& state = ViewOf(paint.doc).Paint;
  if (!paint.direct && state.listNumbersSelected &&
      PosInFragment(MakePos(paint.par.Index(), 0), paint.doc.Selection)) {
    const std::int32_t labelEnd = ZoomUnits(paint.doc, LinePosition(number, number.charCount));
    // The left side is the label's first character: with the text at 200 and a label from 0 to 30
    // pixels, the area runs from 170 to 200.
    AddUpdateRect(paint.doc, paint.X(0) - labelEnd + ZoomUnits(paint.doc, LinePosition(number, 0)),
                  paint.y, paint.X(0), paint.y + paint.height);
  }
}

// Builds a throwaway label paragraph for the number and lays it out on the spot; it has to live
// until the painting below is done. Naming the painted paragraph as its owner makes the number dim
// along with the text.
void PaintLineNumber(TLinePaint& paint) {
  const std::int32_t number = paint.line.lineNumber;
  const TSection& section = paint.doc.SectionOfPar(std::max(paint.par.Index(), 0));
  const TPageParams& setup = section.pageSetup;
  // Shows one number in every lineNumberCountBy: a value of 5 gives 5, 10, 15. Testing for zero
  // first also keeps the remainder from dividing by it.
  if (number <= 0 || setup.lineNumberCountBy <= 0 || number % setup.lineNumberCountBy != 0) {
    return;
  }
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  TAutoListPar label(&paint.doc);
  label.flags |= kParIsListLabel;
  label.labelOwner = &paint.par;
  label.AppendTag(kCharFont, format[kCharFont]);
  label.AppendTag(kCharSize, format[kCharSize]);
  const std::string digits = std::to_string(number);
  label.AppendText(std::u16string(digits.begin(), digits.end()));
  // Formats are resolved after the text and tags are in and before the layout, which measures with
  // them.
  label.ResolveFormats();
  label.Layout(0, kNoWidthLimit, nullptr);
  if (label.lines.empty()) return;
  const std::int32_t distance = setup.lineNumberDistance > 0     ? setup.lineNumberDistance
                                : section.format.columnCount < 2 ? kLineNumberDistance
                                                                 : kLineNumberDistanceInColumns;
  // Left of the box's text column (the box's margin holds it).
  PaintLabelEndingAt(
      paint, *label.lines.front(),
      paint.x + paint.boxOffset - TwipsToPixels(distance, ViewOf(paint.doc).Zoom, paint.doc.DpiX));
}

// Finds the first and last range of the fragment that share something with the line, and sets both
// to -1 if there is none. The ranges must be in document order, since the binary search and the
// end of the loop rely on it.
bool SelectionSpan(const TLine& line, const TCompoundFragment& fragment, int& first, int& last) {
  const TPar& par = *line.paragraph;
  const std::int32_t paragraph = par.Index();
  const TDocPos lineStart = MakePos(paragraph, line.firstChar);
  const TDocPos lineEnd = MakePos(paragraph, line.firstChar + line.charCount);
  const auto meets = [&](const TDocRange& range) {
    if (ComparePos(range.end, lineStart) < 0 || ComparePos(range.start, lineEnd) > 0) return false;
    if (IsRangeEmpty(range)) return false;
    // A range that ends where the line starts, or starts where it ends, shares nothing.
    return ComparePos(range.end, lineStart) > 0 && ComparePos(range.start, lineEnd) < 0;
  };
  const auto ranges = fragment.Ranges();
  // The first range that does not end before the line's paragraph.
  auto it = std::lower_bound(
      ranges.begin(), ranges.end(), paragraph,
      [](const TDocRange& range, std::int32_t p) { return range.end.paragraph < p; });
  first = -1;
  last = -1;
  for (; it != ranges.end() && it->start.paragraph <= paragraph; ++it) {
    if (!meets(*it)) continue;
    const int index = static_cast<int>(it - ranges.begin());
    if (first < 0) first = index;
    last = index;
  }
  return first >= 0;
}

// The box must be set, which is why a label's line borrows one before it comes here.
void PaintLine(TLine& line, ICanvas& canvas, std::int32_t x, int pass, std::int32_t y) {
  if (!line.paragraph || !line.box) return;
  TDoc& doc = *line.paragraph->document;
  const bool listLabel = (line.paragraph->flags & kParIsListLabel) != 0;
  // Offscreen output is painted in full. Labels skip the test as well, because their x isn't the
  // left edge of the box and the rectangle would be in the wrong place.
  if (!doc.Flag(kFlagOffscreenRendering) && !listLabel) {
    const TBox& box = *BoxOfLine(line);
    // Widened by 5 pixels so that marks reaching slightly over the line's edges are repainted too.
    const TBoxRect rect{x - 5, y - 5, x + box.ViewRect.Width() + 5, y + HeightPixels(line) + 5};
    if (!RectsMeet(rect, canvas.ClipRect())) return;
  }
  // Marks the line for the length of the paint. The block below ends the paint and its painter
  // before the mark is taken off.
  line.flags |= kLinePainting;
  {
    TLinePaint paint(line, canvas, x, pass, y);
    TLinePainter painter(paint);
    painter.Paint();
  }
  line.flags &= ~kLinePainting;
}

}  // namespace qm
