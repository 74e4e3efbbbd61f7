// Aligning and justifying a broken line, and giving it its height.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/AttrAccess.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "layout/LayoutServices.h"
#include "layout/LayoutUnits.h"
#include "layout/LineBreaking.h"
#include "layout/LineGeometry.h"

namespace qm {
namespace {

// A nonbreaking space before one of these keeps its width in justified text.
constexpr std::u16string_view kNoStretchBefore = u"!,.:;?";

enum TAlignment : std::int32_t {
  kAlignLeft = 0,
  kAlignCentre = 1,
  kAlignRight = 2,
  kAlignJustify = 3
};

// The alignment a horizontal rule on the line asks for (left unless 1 or 2).
std::int32_t RuleAlignment(const TLine& line) {
  const TPar& par = *line.paragraph;
  const std::size_t end = std::size_t{line.streamOffset} + line.streamLength;
  TContentWalker walker(par.content, line.streamOffset);
  // The offset is tested before the next item is read, so a rule on the following line does not
  // count. The first rule found decides.
  for (TStreamItem item; walker.Offset() < end && walker.Next(item);) {
    if (!item.isTag || item.code != kTagShape) continue;
    const TShape* shape = ObjectFromRef<TShape>(item.value);
    if (!shape || !shape->IsHorizontalLine()) continue;
    const std::int32_t alignment = shape->props.Get(kPropAlignHR, kAlignLeft);
    return alignment == kAlignCentre || alignment == kAlignRight ? alignment : kAlignLeft;
  }
  return kAlignLeft;
}

// Relies on the codes of the paragraph mark and the breaks lying in one unbroken range.
bool IsEndMarkOrBreak(char16_t c) { return c >= kSpecialParMark && c <= kSpecialPageBreak; }

// While the paragraph has no lines yet, no line counts as its last.
bool IsLastLine(const TLine& line) {
  const auto& lines = line.paragraph->lines;
  return !lines.empty() && line.index >= static_cast<std::int32_t>(lines.size()) - 1;
}

void Justify(const TLine& line, std::u16string_view text, std::vector<std::int32_t>& positions,
             std::int32_t end, std::int32_t free) {
  // Spreads the free width over the line's stretchable spaces. Spaces at the line's start keep
  // their width, and so does everything up to the last tab, since stretching there would pull text
  // off its tab stop.
  const std::int32_t first = line.firstChar;
  std::int32_t from = 0;
  while (from < end && TextUnitAt(text, first + from) == u' ') ++from;
  for (std::int32_t k = end - 1; k >= from; --k) {
    if (TextUnitAt(text, first + k) == kSpecialTab) {
      from = k + 1;
      break;
    }
  }
  const bool noBreakToo = LayoutOptions().justifyNonBreakingSpaces;
  const auto stretchable = [&](std::int32_t k) {
    const char16_t c = TextUnitAt(text, first + k);
    if (c == u' ') return true;
    if (!noBreakToo || c != kSpecialNoBreakSpace) return false;
    const char16_t next = TextUnitAt(text, first + k + 1);
    return kNoStretchBefore.find(next) == std::u16string_view::npos;
  };
  std::int32_t total = 0;
  for (std::int32_t k = from; k < end - 1; ++k) total += stretchable(k);
  if (total == 0) return;
  std::int32_t seen = 0, shift = 0;
  for (std::int32_t k = from; k < line.charCount; ++k) {
    // Each shift is worked out from the total, so rounding errors do not add up: 10 units over
    // three spaces give 3, 7 and 10. Marks and spaces from the end on move by the full amount.
    if (k < end - 1 && stretchable(k)) shift = MulDivHalfUp(free, ++seen, total);
    positions[static_cast<std::size_t>(k) + 1] += shift;
  }
}

}  // namespace

void TLineBreaker::ApplyAlignmentTo(TLine& line, TLineLayout& layout,
                                    std::u16string_view text) {
  // Moves the positions in place, so it must run once on a freshly broken line: a second run would
  // shift a centred line again.
  TPar& par = *line.paragraph;
  TDoc& document = *par.document;
  // A drop cap's line takes its height from the drop cap's line spacing and is not aligned.
  if (line.flags & kLineDropCapLine) {
    const TField* dropCap = document.DropCapOfPar(par.Index());
    line.height = dropCap && dropCap->dropCap ? std::abs(dropCap->dropCap->lineSpacing) : 0;
    line.height += SpaceAbove(line);
    return;
  }

  auto& positions = layout.positions;
  const std::int32_t alignment = (line.flags & kLineRuleLine)
                                     ? RuleAlignment(line)
                                     : GetAttrOr(par.format, kParAlignment, kAlignLeft);
  if (alignment != kAlignLeft && line.charCount > 0 &&
      positions.size() == static_cast<std::size_t>(line.charCount) + 1) {
    // Marks and breaks are cut off first, then the spaces they followed, so that neither counts as
    // text to be aligned.
    std::int32_t end = line.charCount;
    while (end > 0 && IsEndMarkOrBreak(TextUnitAt(text, line.firstChar + end - 1))) --end;
    while (end > 0 && TextUnitAt(text, line.firstChar + end - 1) == u' ') --end;
    std::int32_t limit = line.width;
    if ((line.flags & kLineSegment) && line.rightLimit > 0)
      limit = std::min(limit, line.rightLimit);
    // Text that already reaches past the limit gets no free width, so it is not moved to the left.
    const std::int32_t free =
        std::max(0, TwipsToSixteenthsX(limit, document) - positions[static_cast<std::size_t>(end)]);
    if (alignment == kAlignCentre || alignment == kAlignRight) {
      const std::int32_t shift = alignment == kAlignCentre ? free / 2 : free;
      for (std::int32_t& x : positions) x += shift;
    } else if (alignment == kAlignJustify && !IsLastLine(line)) {
      // A line ended by a manual break is usually short; stretching it is left to the option.
      const bool endsWithLineBreak = TextUnitAt(text, line.firstChar + line.charCount - 1) == kSpecialLineBreak;
      if (LayoutOptions().justifyLineWithManualBreak || !endsWithLineBreak) {
        Justify(line, text, positions, end, free);
      }
    }
  }

  // A label taller than the text raises the line. This has to come before the height is computed
  // from the ascents.
  if (ShowsListNumber(line) && !NoWidthLimit(&document) && !par.listLabel->lines.empty()) {
    const TLine& label = *par.listLabel->lines.front();
    line.ascent = std::max(line.ascent, label.ascent);
    line.textAscent = std::max(line.textAscent, label.textAscent);
  }
  line.height = LineHeightTwips(par, document, line.ascent, line.descent, line.textAscent);
  // Space below the paragraph belongs to its last line, or to the lines flagged as its last band.
  if (IsLastLine(line) || (line.flags & kLineLastBand)) {
    line.height += par.BottomBorderSpace() + par.spacingBelow;
  }
  line.height += SpaceAbove(line);
}

}  // namespace qm
