/*
 * Turns laid-out positions, kept in sixteenths of a pixel at 100 %, into whole pixels, and answers
 * line queries on height, space above, bands, breaks and notes. EnsureWidths is the centre of the
 * pixel work: it runs the shared line breaker again at the zoom, corrects the result against the
 * layout and stores one width per character in the paragraph, from which CharX and CharIndexAtX
 * read. CharSpanInXRange and ListLabelPixels bypass that cache and scale the laid-out positions
 * directly. The breaker's running state is shared with layout, so each new measurement must leave
 * it as it was.
 */
#include "layout/LineGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/LineBreakerInterface.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "layout/KeptTexts.h"
#include "layout/LayoutServices.h"
#include "layout/LayoutUnits.h"
#include "layout/LineBreaking.h"
#include "layout/LineLayout.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// A drawn character boundary may drift this far (1/1600 pixel at the zoom)
// from its laid-out place before the character before it gives or takes a pixel.
constexpr std::int64_t kDriftLimit = 1600;

bool IsPageOrColumnBreak(char16_t c) { return c == kSpecialColumnBreak || c == kSpecialPageBreak; }

TDoc& DocOf(const TLine& line) { return *line.paragraph->document; }

// The key of the widths cache: the zoom in the low half, the layout zoom in the high.
std::int32_t WidthsKey(const TDoc& document) {
  // Both zooms share one number so that a change of either makes the stored key differ: zoom 150
  // with layout zoom 150 gives 150 + 150 * 65536 = 9830550.
  return (std::max(ViewOf(document).Zoom, 1) & 0xFFFF) | (LayoutZoom(document) << 16);
}

// Saves what measuring at the zoom changes of the breaker's running state
// and puts it back.
class TMeasuringAtZoom {
 public:
  // The initialisers read the old state before the body changes it. The two settings are
  // remembered only as on or off for this document, so a nested use for the same document leaves
  // them on when the inner one ends.
  explicit TMeasuringAtZoom(TDoc& document)
      : breaker_(TheLineBreaker()),
        running_(breaker_.Running()),
        font_(breaker_.RunFont()),
        atZoom_(MeasuringAtZoom(&document) ? &document : nullptr),
        noLimit_(NoWidthLimit(&document) ? &document : nullptr) {
    SetMeasuringAtZoom(&document);
    SetNoWidthLimit(&document);
  }
  ~TMeasuringAtZoom() {
    SetMeasuringAtZoom(atZoom_);
    SetNoWidthLimit(noLimit_);
    breaker_.SetRunning(running_);
    breaker_.SetRunFont(font_);
  }
  // A copy would put the saved state back a second time, possibly over newer state.
  TMeasuringAtZoom(const TMeasuringAtZoom&) = delete;
  TMeasuringAtZoom& operator=(const TMeasuringAtZoom&) = delete;

 private:
  // Must stay declared before running_ and font_: members are initialised in declaration order,
  // and both are read through this reference.
  TLineBreaker& breaker_;
  TLineBreaker::TRunning running_;
  TRunFont font_;
  const TDoc* atZoom_;
  const TDoc* noLimit_;
};

// The line measured again at the document's zoom: its boundaries in whole
// pixels at the zoom.
std::vector<std::int32_t> MeasureAtZoom(TLine& line, std::u16string_view text,
                                        std::int32_t startX) {
  TPar& par = *line.paragraph;
  TDoc& document = *par.document;
  TMeasuringAtZoom measuring(document);
  TLineBreaker& breaker = TheLineBreaker();
  // Breaking and aligning write to the line they are given, so they work on a copy with its own
  // layout record; the real line keeps its laid-out positions.
  TLine scratch = line;
  TLineLayout scratchLayout;
  TLineBreaker::TRunning running;
  // The breaker carries its format over from the line before. Since this line is measured alone,
  // the format it began with has to be set first, together with the matching font and the
  // paragraph's tabs.
  running.format = InternedCharFormat(line.startFormat);
  breaker.SetRunning(running);
  breaker.SetRunFont(SelectRunFont(document, running.format, kMeasuringRunFontFlags));
  SharedTabManager().SelectParTabs(par.format, document.DefaultTabWidth);
  TLineCursor cursor{static_cast<std::int32_t>(line.streamLength), line.streamOffset};
  breaker.BreakLineInto(scratch, scratchLayout, cursor, text, nullptr, startX);
  // The hyphen of a hyphenated line is no character of the text, so its width is added to the last
  // boundary. This comes before the alignment, which must count the hyphen as part of the line.
  if ((line.flags & kLineHyphenBreak) && breaker.RunFont().font) {
    scratchLayout.positions.back() += breaker.RunFont().font->CharWidth(u'-');
  }
  breaker.ApplyAlignmentTo(scratch, scratchLayout, text);
  // A member of a local is not moved by itself on return; std::move spares a copy of the vector.
  return std::move(scratchLayout.positions);
}

}  // namespace

bool UsesDirectWriteLayout(const TDoc&) { return false; }

std::int32_t PositionPixels(const TLine& line, std::int32_t i) {
  return SixteenthsToPixels(LinePosition(line, i));
}

// The divisor 1600 is 16 sixteenths times 100 percent: position 160 at zoom 150 gives 160 * 150 /
// 1600 = 15 pixels.
std::int32_t ZoomedX(const TLine& line, std::int32_t i) {
  return MulDivHalfUp(LinePosition(line, i), std::max(ViewOf(DocOf(line)).Zoom, 1), 1600);
}

void EnsureWidths(TLine& line) {
  TPar& par = *line.paragraph;
  TDoc& document = *par.document;
  const std::int32_t key = WidthsKey(document);
  auto& cache = par.widthCache;
  // Slot 0 holds the key and slot i + 1 the width of the paragraph's character i, hence one entry
  // more than the length.
  const auto size = static_cast<std::size_t>(std::max(par.length, 0)) + 1;
  // The check comes before the line's own flag is trusted: a new key or length empties the whole
  // cache, so the widths of all the paragraph's lines are gone and their flags must go too.
  if (cache.size() != size || cache[0] != key) {
    cache.assign(size, 0);
    cache[0] = key;
    for (TLine* other : par.lines) other->flags &= ~kLineWidthsValid;
  }
  if (line.flags & kLineWidthsValid) return;

  const TLineLayout& own = LineLayoutOf(line);
  const std::int32_t count = line.charCount;
  const std::int32_t z = LayoutZoom(document);
  const auto laid = [&](std::int32_t i) {
    return static_cast<std::size_t>(i) < own.positions.size()
               ? own.positions[static_cast<std::size_t>(i)]
               : 0;
  };
  const std::int32_t start = laid(0);
  const TPlainText text(par);
  const std::vector<std::int32_t> zoomed =
      MeasureAtZoom(line, text.View(), MulDivHalfUp(start, z, 1600));
  // Characters for which the new measurement has no boundary keep width 0, and a boundary that
  // steps back counts as 0, so no width starts out negative.
  std::vector<std::int32_t> widths(static_cast<std::size_t>(std::max(count, 0)), 0);
  for (std::size_t k = 0; k < widths.size() && k + 1 < zoomed.size(); ++k) {
    widths[k] = std::max(0, zoomed[k + 1] - zoomed[k]);
  }
  // Kept in pixels at 100 %, because CharX adds it to a sum already scaled back from the zoom.
  LineLayoutOf(line).startX = MulDivHalfUp(start, z, std::int64_t{std::max(ViewOf(document).Zoom, 1)} * 16);

  // Each boundary drawn at the zoom stays within a pixel of its laid-out
  // place: the character before it gives or takes a pixel when it drifts.
  const bool justified = GetAttrOr(par.format, kParAlignment, 0) == 3;
  const bool justifyNoBreak = LayoutOptions().justifyNonBreakingSpaces;
  // g is the drawn boundary reached so far, in whole pixels at the zoom; it starts where the
  // laid-out line starts.
  std::int32_t g = MulDivHalfUp(start, z, 1600);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t index = line.firstChar + k;
    const char16_t c = text.At(index);
    const std::int64_t target = std::int64_t{laid(k + 1)} * z;
    const bool stretched =
        justified && (c == u' ' || (justifyNoBreak && c == kSpecialNoBreakSpace));
    // A horizontal line's width is its share of the room the layout gave
    // it (beside a floating shape, less than the column), which measuring
    // the line alone cannot know: it keeps its laid-out width.
    const bool rule = c == kTextPicture && (line.flags & kLineRuleLine);
    std::int32_t t = 0;
    std::int32_t startOfThis = g;
    if (c == kSpecialTab || stretched || rule) {
      // These widths come from the layout, not from the font, so the boundary is taken straight
      // from the laid-out place, which also clears any drift gathered before it. The lower bound g
      // keeps the width from going negative.
      t = std::max(g, MulDivHalfUp(laid(k + 1), z, 1600));
    } else {
      t = g + widths[static_cast<std::size_t>(k)];
      // Counted in 1/1600 pixel to avoid rounding. At layout zoom 100, a boundary laid out at 176
      // has target 17600; drawn at pixel 10 it drifts by 16000 - 17600 = -1600, so the previous
      // character gains a pixel and the boundary moves to 11.
      const std::int64_t drift = std::int64_t{t} * 1600 - target;
      // For the first character the reference only needs something to bind to; both branches below
      // require k > 0, and its drift is left for the next character to settle.
      auto& previous = k > 0 ? widths[static_cast<std::size_t>(k - 1)] : widths[0];
      if (k > 0 && drift <= -kDriftLimit) {
        ++previous;
        ++t;
        // The start moves along with the end, so this character keeps its measured width and only
        // the one before it changes.
        ++startOfThis;
      } else if (k > 0 && drift >= kDriftLimit && previous > 0) {
        --previous;
        --t;
        --startOfThis;
      }
    }
    widths[static_cast<std::size_t>(k)] = t - startOfThis;
    g = t;
  }
  // Copied only after the loop, since a character's width can still change while its successor is
  // handled.
  for (std::int32_t k = 0; k < count; ++k) {
    const auto at = static_cast<std::size_t>(line.firstChar + k) + 1;
    if (at < cache.size()) cache[at] = widths[static_cast<std::size_t>(k)];
  }
  line.flags |= kLineWidthsValid;
}

std::int32_t CharX(TLine& line, std::int32_t n) {
  const TDoc& document = DocOf(line);
  if (UsesDirectWriteLayout(document)) return PositionPixels(line, n);
  EnsureWidths(line);
  const auto& cache = line.paragraph->widthCache;
  // An index outside the line gives the line's start or end.
  n = std::clamp(n, 0, line.charCount);
  std::int64_t sum = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    const auto at = static_cast<std::size_t>(line.firstChar + k) + 1;
    if (at < cache.size()) sum += cache[at];
  }
  // Read after EnsureWidths, which sets it along with the widths.
  const std::int32_t startX = LineLayoutOf(line).startX;
  const std::int32_t zoom = std::max(ViewOf(document).Zoom, 1);
  if (zoom == 100) return static_cast<std::int32_t>(startX + sum);
  // The sum is in zoomed pixels: 15 of them at zoom 150 become 10, added to the start.
  return startX + MulDivHalfUp(sum, 100, zoom);
}

std::int32_t CharIndexAtX(TLine& line, std::int32_t x) {
  std::int32_t before = 0;
  for (std::int32_t k = 0; k < line.charCount; ++k) {
    const std::int32_t at = CharX(line, k);
    if (at >= x) {
      if (k == 0) return 0;
      // With boundaries at 0 and 10, x = 4 is nearer the left one and gives 0, while x = 5 is a
      // tie and gives 1.
      return x - before < at - x ? k - 1 : k;
    }
    before = at;
  }
  const bool lastLine = !line.paragraph->lines.empty() && line.paragraph->lines.back() == &line;
  return std::max(0, line.charCount - (lastLine ? 1 : 0));
}

void CharSpanInXRange(const TLine& line, std::int32_t x1, std::int32_t x2, std::int32_t& first,
                      std::int32_t& last) {
  first = last = 0;
  if (x1 == x2) return;
  const std::int32_t left = std::min(x1, x2), right = std::max(x1, x2);
  const bool lastLine = !line.paragraph->lines.empty() && line.paragraph->lines.back() == &line;
  const std::int32_t limit = std::max(0, line.charCount - (lastLine ? 1 : 0));
  // Nearest boundary to `x` from `from` on; ties to the right or to the left.
  const auto nearest = [&](std::int32_t x, std::int32_t from, bool tieRight) {
    std::int32_t best = from;
    std::int64_t bestDistance = std::llabs(std::int64_t{ZoomedX(line, from)} - x);
    for (std::int32_t k = from + 1; k <= limit; ++k) {
      const std::int64_t distance = std::llabs(std::int64_t{ZoomedX(line, k)} - x);
      if (distance < bestDistance || (tieRight && distance == bestDistance)) {
        best = k;
        bestDistance = distance;
      }
    }
    return best;
  };
  // The second search starts at the first result, so last is never below first. The ties shrink
  // the span: with boundaries 0, 10 and 20, the span 5 to 15 gives 1 and 1, so characters covered
  // only by half stay out.
  first = nearest(left, 0, true);
  last = nearest(right, first, false);
}

void GetLineRange(const TLine& line, TDocRange& range) {
  const std::int32_t index = line.paragraph->Index();
  range.start.paragraph = range.end.paragraph = index;
  range.start.offset = line.firstChar;
  // The end is one past the last character: firstChar 12 with charCount 5 gives 12 to 17.
  range.end.offset = line.firstChar + line.charCount;
}

std::int32_t LineHeightTwips(const TPar& paragraph, const TDoc& document, std::int32_t ascent,
                             std::int32_t descent, std::int32_t textAscent) {
  const std::int32_t natural = SixteenthsToTwipsY(ascent + descent, document);
  const std::int32_t value = GetAttr(paragraph.format, kParLineSpacing);
  if (value == kUndefined) return natural;
  if (GetAttrOr(paragraph.format, kParLineSpacingMultiple, 1) == 1) {
    const std::int32_t text = SixteenthsToTwipsY(textAscent + descent, document);
    const std::int64_t extra = std::int64_t{text} * (value - 240) / 240;
    return static_cast<std::int32_t>(std::max<std::int64_t>(natural + extra, 1));
  }
  // A negative value is an exact height that ignores the content; a positive one is a minimum that
  // taller content exceeds.
  if (value < 0) return -value;
  return std::max(value, natural);
}

// A paragraph that opens with a page or column break on a line of its own is numbered on the line
// after it: the break's line is refused by the second test, and the next passes the first because
// only breaks precede it.
bool IsNumberingLine(const TLine& line) {
  const TPar& par = *line.paragraph;
  if (line.firstChar != 0 && !par.OnlyBreaksBefore(line.firstChar)) return false;
  return !(line.charCount <= 1 && line.charCount > 0 &&
           IsPageOrColumnBreak(par.CharAt(line.firstChar)));
}

bool ShowsListNumber(const TLine& line) {
  const TPar& par = *line.paragraph;
  if (!par.HasListLabel() || par.listLabel->length <= 0) return false;
  return IsNumberingLine(line) && !(line.flags & kLineDropCapLine);
}

std::int32_t ListLabelPixels(const TLine& line) {
  const TPar& par = *line.paragraph;
  if (!ShowsListNumber(line) || par.listLabel->lines.empty()) return 0;
  const TLine& label = *par.listLabel->lines.front();
  // Both ends are rounded to pixels before subtracting, so the width agrees with the label's
  // boundaries as ZoomedX gives them.
  return std::max(ZoomedX(label, label.charCount) - ZoomedX(label, 0), 0);
}

std::int32_t SpaceAbove(const TLine& line) {
  const TPar* par = line.paragraph;
  // A list label has its own paragraph; when painted it takes the space of the paragraph it
  // belongs to, so that it stands level with that text. From here par is the owner while line is
  // still the label's line.
  if (par->flags & kParIsListLabel) {
    if (!(line.flags & kLinePainting) || !par->labelOwner) return 0;
    par = par->labelOwner;
  }
  if (par->lines.empty()) return 0;
  if (!(line.flags & kLineBeside)) {
    bool carries = line.index == 0 || (line.flags & kLineFirstBand);
    // The second line carries the space when the first is a drop cap or holds nothing but a page
    // or column break.
    if (line.index == 1) {
      const TLine& zero = *par->lines.front();
      carries = carries || (zero.flags & kLineDropCapLine) ||
                (zero.charCount == 1 && IsPageOrColumnBreak(par->CharAt(line.firstChar - 1)));
    }
    if (!carries) return 0;
    const char16_t first = par->CharAt(line.firstChar);
    if (first == kTextSectionBreak || IsPageOrColumnBreak(first)) return 0;
  }
  std::int32_t space = par->spacingAbove;
  const std::int32_t borderSet = GetAttrOr(par->format, kParBorderSet, 0);
  if (borderSet > 0 && borderSet < BorderSetCount()) {
    // The group's first paragraph carries the top border, the others the
    // border between paragraphs.
    const std::int32_t index = par->Index();
    // A paragraph without an index in the document counts as the start of its own group and gets
    // the top border.
    const bool opens = index < 0 || BorderGroupForLayout(*par->document, index).first == index;
    const TBorder& top = BorderSetByIndex(borderSet).borders[opens ? kBorderTop : kBorderInside];
    if (top.style != kNoBorder) space += top.width + top.spacing;
  }
  return space;
}

std::int32_t HeightPixels(const TLine& line, const TLine* nextInBox) {
  const TDoc& document = DocOf(line);
  std::int32_t height = TwipsToPixelsY(document, line.height);
  if (nextInBox && !(line.flags & kLineDropCapLine)) {
    // Height and tops are rounded to pixels separately, which can leave a gap of one pixel between
    // touching lines. At most one pixel is added, so a wider gap stays visible.
    const std::int32_t distance =
        TwipsToPixelsY(document, nextInBox->top) - TwipsToPixelsY(document, line.top);
    if (height < distance) ++height;
  }
  return std::max(height, 1);
}

TLine& FirstSegment(TLine& line) {
  const auto& lines = line.paragraph->lines;
  std::int32_t i = line.index;
  // Segments of a band stand next to each other with the same row, so the walk ends at the first
  // lower row. The test against the size keeps an index beyond the list from being used.
  while (i > 0 && i <= static_cast<std::int32_t>(lines.size()) &&
         lines[static_cast<std::size_t>(i - 1)]->row >= line.row) {
    --i;
  }
  // When nothing precedes it in the band, the caller's own object is returned, not the list's
  // entry.
  return i == line.index ? line : *lines[static_cast<std::size_t>(i)];
}

TLine& LastSegment(TLine& line) {
  const auto& lines = line.paragraph->lines;
  auto i = static_cast<std::size_t>(line.index);
  while (i + 1 < lines.size() && lines[i + 1]->row <= line.row) ++i;
  return i == static_cast<std::size_t>(line.index) ? line : *lines[i];
}

bool EndsWithPageBreak(const TLine& line) {
  if (line.charCount <= 0) return false;
  const TPar& par = *line.paragraph;
  const std::int32_t lastIndex = line.firstChar + line.charCount - 1;
  const char16_t last = par.CharAt(lastIndex);
  if (IsPageOrColumnBreak(last)) return true;
  // Covers a page break followed by one more character, such as the paragraph's end mark. A column
  // break in that place does not count.
  if (line.charCount > 1 && par.CharAt(lastIndex - 1) == kSpecialPageBreak) return true;
  if (last != kTextSectionBreak) return false;
  // A section break counts only for the types from next page to odd page, which relies on the
  // order of those constants; without a section the answer is false.
  const TSection* section = par.EndingSection();
  return section && section->format.breakType >= kBreakNextPage &&
         section->format.breakType <= kBreakOddPage;
}

bool IsLoneBreakLine(const TLine& line) { return line.charCount == 1 && EndsWithPageBreak(line); }

void CollectNoteRanges(const TLine& line, bool endnotes, TCompoundFragment& fragment) {
  ClearFragment(fragment);
  const TPar& par = *line.paragraph;
  std::size_t from = line.streamOffset;
  const std::size_t to = std::size_t{line.streamOffset} + line.streamLength;
  const bool afterDropCap = line.index == 1 && (par.lines.front()->flags & kLineDropCapLine);
  // Footnotes referenced in a drop cap are gathered with the line beside it, so the walk starts at
  // the paragraph's beginning; endnotes keep to the line's own stretch.
  if (afterDropCap && !endnotes) from = 0;
  bool any = false;
  TContentWalker walker(par.content, from);
  for (TStreamItem item; walker.Offset() < to && walker.Next(item);) {
    // A note is counted at the end tag of its reference, so a reference that closes on a later
    // line belongs to that line.
    if (!item.isTag || item.code != kTagFieldEnd) continue;
    const TField* reference = ObjectFromRef<TField>(item.value);
    if (!reference || reference->kind != kFieldNoteReference || !reference->linked) continue;
    const TField& note = *reference->linked;
    if ((note.noteKind == kEndnote) != endnotes) continue;
    const TDocRange range = note.Range();
    // A note starting in the paragraph right after the last range extends it: paragraphs 4 to 5
    // and then 6 become 4 to 6. LastRange is consulted only once a first note has been stored.
    if (any && range.start.paragraph == fragment.LastRange().end.paragraph + 1) {
      fragment.LastRange().end = range.end;
    } else if (any) {
      fragment.Insert(fragment.Count(), range);
    } else {
      // The first note fills the range the cleared fragment already has; inserting would leave an
      // empty one in front.
      fragment.Range(0) = range;
      any = true;
    }
  }
}

std::size_t WideStrLenBounded(const char16_t* buffer, std::size_t byteLength) {
  // An odd last byte is ignored, so 7 bytes allow 3 units; the buffer needs no terminating zero.
  const std::size_t units = byteLength / 2;
  for (std::size_t i = 0; i < units; ++i) {
    if (buffer[i] == 0) return i;
  }
  return units;
}

void PositionsToWidths(const std::int32_t* positions, std::int32_t* widths, std::int32_t n) {
  // Reads n + 1 positions: 0, 5, 12 with n = 2 gives 5 and 7. Nothing is written when n is 0 or
  // less.
  for (std::int32_t k = 0; k < n; ++k) widths[k] = positions[k + 1] - positions[k];
}

}  // namespace qm
