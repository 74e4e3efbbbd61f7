// A laid-out line of a paragraph, the pool lines come from (lines are made
// and dropped on every relayout, so released lines are reused), and the
// records that paragraph layout hands to the line breaker.
#pragma once

#include <cstdint>
#include <vector>

#include "core/FormatTypes.h"

namespace qm {

class TPar;

enum TLineFlag : std::uint32_t {
  kLineNew = 0x10,
  kLineBesideObstacles = 0x80,
  kLineFirstSegmentOfRow = 0x100,
  kLineFirstRowSegment = 0x200,
  kLineLastRowSegment = 0x400,
  kLinePlacedByObstacleMode = 0x800,  // its top was set by the layout driver
  kLineDropCap = 0x10000,
};

struct TLine {
  TPar* paragraph = nullptr;
  std::uint32_t streamOffset = 0;  // first byte of the paragraph's content the line covers
  std::uint32_t streamLength = 0;
  std::int32_t firstChar = 0;
  std::int32_t charCount = 0;
  // Byte offset of the interned character format in effect at the line start.
  std::int32_t startFormat = 0;
  std::int32_t width = 0;       // twips: the width the paragraph was laid out in
  std::int32_t top = 0;         // twips
  std::int32_t height = 0;      // twips
  std::int32_t rightLimit = 0;  // twips; set for segments beside obstacles
  std::int32_t index = 0;       // line index in the paragraph
  // The number line numbering shows in the margin (box filling numbers the
  // lines); 0 for none.
  std::int32_t lineNumber = 0;
  std::int32_t row = 0;         // side-by-side segments share their row
  std::uint32_t flags = 0;
  void* box = nullptr;  // the layout box holding the line; null while not placed
  // Layout units; the breaker fills them, the segments of one row share them.
  std::int32_t ascent = 0;
  std::int32_t textAscent = 0;
  std::int32_t descent = 0;

  // The line's last character is a column, line or page break, or its last
  // but one is a page break.
  bool EndsWithBreak() const;
};

using TLineList = std::vector<TLine*>;

// A cleared line: the most recently released one, or a new one.
TLine* NewPooledLine();
// Detaches the line from its box and returns it to the pool; the caller must
// not use it afterwards.
void ReleaseLine(TLine* line);
// Releases the lines from `from` on and shortens the list to `from` entries.
void ReleaseLines(TLineList& lines, std::size_t from = 0);
int PooledLineCount();
// Frees the pooled lines (memory trimming).
void TrimLinePool();

// Where the line breaker reads next in a paragraph's content stream.
struct TLineCursor {
  std::int32_t bytesLeft = 0;  // up to the paragraph's end (or the drop cap's)
  std::uint32_t position = 0;  // byte offset of the next item
};

// A rectangle in twips, in the paragraph's coordinates; right and bottom are
// outside it.
struct TWrapRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const TWrapRect&, const TWrapRect&) = default;
};

// Both rectangles are non-empty and overlap.
bool Intersects(const TWrapRect& a, const TWrapRect& b);

// Lines of a paragraph laid out row by row around obstacles (floating
// shapes). The box filler fills obstacles, row top and right limit; the
// driver and the breaker work the rest. Values in twips.
struct TWrapContext {
  std::vector<TWrapRect> obstacles;
  std::int32_t rowTop = kUndefined;  // undefined while a place is searched
  // One per segment of the current row, left to right. The driver appends a
  // record of no extent when it starts a segment; the breaker widens it to
  // the segment's text and gives all the row's segments the row's height.
  std::vector<TWrapRect> segments;
  std::int32_t x = 0;  // left edge of the next segment; the breaker moves it
  std::int32_t rightLimit = 0;
  // What a line that could not be placed needs; the breaker raises them.
  std::int32_t probeHeight = 0;
  std::int32_t probeWidth = 1;
};

}  // namespace qm
