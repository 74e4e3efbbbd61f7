// Queries on laid-out lines: character boundaries in pixels (through the
// paragraph's widths cache, measured once per zoom and corrected so that
// text drawn at the zoom stays with the laid-out positions), hit-testing,
// line heights and the space above a line, segments, breaks and notes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/Lines.h"
#include "document/Positions.h"

namespace qm {

class TDoc;
class TPar;

// Text is drawn through DirectWrite's own layout; never, as that path is
// not built: lines are always drawn at the widths cache's positions.
bool UsesDirectWriteLayout(const TDoc& document);

// Position i in whole pixels at 100 % zoom, and at the document's zoom.
std::int32_t PositionPixels(const TLine& line, std::int32_t i);
std::int32_t ZoomedX(const TLine& line, std::int32_t i);

// Measures the line's characters at the document's zoom into its
// paragraph's widths cache, unless the cache holds them for this zoom.
void EnsureWidths(TLine& line);
// The x of boundary n (before character n of the line) in pixels at 100 %.
std::int32_t CharX(TLine& line, std::int32_t n);
// The boundary nearest to x (pixels at 100 %), a tie going right; beyond
// the last boundary the line's count (less one on the paragraph's last line,
// whose last character is its end mark; never below 0).
std::int32_t CharIndexAtX(TLine& line, std::int32_t x);
// The boundaries nearest to the ends of a horizontal span in zoomed pixels
// (either order): first nearest the left end (a tie going right), last
// nearest the right end (a tie going left); both 0 for an empty span.
void CharSpanInXRange(const TLine& line, std::int32_t x1, std::int32_t x2, std::int32_t& first,
                      std::int32_t& last);
// The line's characters as a range of its paragraph; the hints stay as they were.
void GetLineRange(const TLine& line, TDocRange& range);

// Twips of a line with these metrics (layout units) under the paragraph's
// line spacing, before the space above and below.
std::int32_t LineHeightTwips(const TPar& paragraph, const TDoc& document, std::int32_t ascent,
                             std::int32_t descent, std::int32_t textAscent);
// Twips between the line's top and its text: the paragraph's space before
// and its top (or between) border, on the lines that carry them.
std::int32_t SpaceAbove(const TLine& line);
// The line's height in pixels at the zoom, never 0; one more when it falls
// short of the next line's top (pass the next line of its box).
std::int32_t HeightPixels(const TLine& line, const TLine* nextInBox = nullptr);

// The line begins the paragraph's numbered text.
bool IsNumberingLine(const TLine& line);
bool ShowsListNumber(const TLine& line);
// The width in zoomed pixels of the list label painted left of the line's
// text, 0 when the line shows none.
std::int32_t ListLabelPixels(const TLine& line);

// The first and last segment of the line's band (the line itself without
// wrap segments).
TLine& FirstSegment(TLine& line);
TLine& LastSegment(TLine& line);
bool EndsWithPageBreak(const TLine& line);
bool IsLoneBreakLine(const TLine& line);
// The text ranges of the notes whose references stand on the line
// (footnotes, or endnotes), neighbouring paragraphs merged.
void CollectNoteRanges(const TLine& line, bool endnotes, TCompoundFragment& fragment);

// Units before the first zero, looking at no more than byteLength / 2.
std::size_t WideStrLenBounded(const char16_t* buffer, std::size_t byteLength);
// The n differences of consecutive positions.
void PositionsToWidths(const std::int32_t* positions, std::int32_t* widths, std::int32_t n);

}  // namespace qm
