// What layout keeps for each laid-out line beyond the line record itself:
// the x position of every character boundary, the line's start in whole
// pixels for the widths cache, and the last note references met on it; and
// the line flags that layout sets.
//
// The line record (document/Lines.h) has no room for them yet, so they live
// here, keyed by the line. The breaker replaces a line's entry whenever it
// fills the line, so a pooled line that is used again never shows an old
// entry; entries of pooled lines stay until then.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Lines.h"

namespace qm {

class TField;

// Line flags set by layout (the document's own flags share the same set).
enum TLineLayoutFlag : std::uint32_t {
  kLineHyphenBreak = 0x1,    // ends at an automatic hyphenation point, hyphen included
  kLinePainting = 0x2,       // being painted
  kLineFittedPicture = 0x4,  // holds an inline picture scaled to fit the page
  kLineRuleLine = 0x8,       // holds a horizontal rule
  kLineCheckShading = kLineNew,
  kLineSectionBreakLine = 0x20,
  kLineHighlighted = 0x40,
  kLineSegment = kLineBesideObstacles,
  kLineBandStart = kLineFirstSegmentOfRow,
  kLineFirstBand = kLineFirstRowSegment,
  kLineLastBand = kLineLastRowSegment,
  kLineTopSet = kLinePlacedByObstacleMode,
  // Box filling placed the next line beside this one, or this line beside
  // the one before: a paragraph holding only a section break in page layout
  // view shares the row of the line above. Such a carry-over line belongs
  // to the paragraph before its own for Home and is never a stop of Up and
  // Down.
  kLineHasBeside = 0x1000,
  kLineBeside = 0x2000,
  kLineBreakBeforeEnd = 0x4000,  // a page break before the paragraph's last character
  kLineWidthsValid = 0x8000,     // the paragraph's widths cache holds this line's widths
  kLineDropCapLine = kLineDropCap,
};

struct TLineLayout {
  // charCount + 1 positions in layout units, relative to the left edge of
  // the paragraph's text area: position 0 before the first character,
  // position k after k characters.
  std::vector<std::int32_t> positions;
  // Position 0 in whole pixels at 100 % zoom, as the widths cache derives it.
  std::int32_t startX = 0;
  TField* footnoteRef = nullptr;
  TField* endnoteRef = nullptr;
};

// The line's entry, made empty when it has none.
TLineLayout& LineLayoutOf(const TLine& line);
// The line's entry or none.
const TLineLayout* FindLineLayout(const TLine& line);
// Position i of the line in layout units; 0 for a line never broken.
std::int32_t LinePosition(const TLine& line, std::int32_t i);
void ForgetLineLayout(const TLine& line);
std::size_t LineLayoutCount();

}  // namespace qm
