// What laying out a paragraph needs of the layout engine: the line breaker,
// the running character format it measures with, and line alignment. The
// layout installs one breaker for the process; the document model reaches
// the layout only through it.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/FormatTypes.h"
#include "document/Lines.h"

namespace qm {

class TDoc;
class TPar;
class TParText;

class ILineBreaker {
 public:
  virtual ~ILineBreaker() = default;

  // Makes the format the running character format for measuring the
  // paragraph: converts its size and kerning threshold to layout units and
  // selects its font. The paragraph's tab stops are already selected.
  virtual void SetRunningFormat(const TPar& paragraph, const TFontFormat& format) = 0;
  // The running format as the document stores formats (sizes in
  // half-points), so that a new line can record it as its start format.
  virtual TFontFormat RunningFormat() const = 0;
  // The character format in effect at a character of the paragraph, read
  // from its attribute switches; kToTheEnd for the paragraph's end.
  virtual TFontFormat ParCharFormatAt(TPar& paragraph, std::int32_t charIndex) = 0;

  // Fills the line from the cursor (stream length, character count,
  // metrics) and advances the cursor past what it took; leaves the running
  // format as it stands after the line. Without a wrap context it takes at
  // least one item. With one it places the line at the context's x and row
  // top, widens the row's last segment record, moves x to where the next
  // segment may start, and may take nothing when nothing fits before the
  // right limit: it then raises the probe size to what the line needs.
  virtual void BreakLine(TLine& line, TLineCursor& cursor, const TParText& text,
                         TWrapContext* context) = 0;
  // Applies the paragraph's alignment to the line and sets its height.
  virtual void ApplyAlignment(TLine& line, const TParText& text) = 0;
  // While on, lines are measured without a width limit (the drop-cap line).
  virtual void SetDropCapMeasuring(TDoc& document, bool on) = 0;
  // The width in twips the line's characters take as last broken; 0 when
  // the breaker keeps no measure of it.
  virtual std::int32_t MeasuredWidth(const TLine&) { return 0; }
  // Position i (0..charCount) of the line in layout units as last broken;
  // 0 when the breaker keeps none.
  virtual std::int32_t PositionAt(const TLine&, std::int32_t) { return 0; }
  // Moves position i of the line: list labels draw centred and right-aligned
  // numbers left of where they were broken.
  virtual void SetPositionAt(const TLine&, std::int32_t, std::int32_t) {}
};

// The installed breaker, or none.
ILineBreaker* LineBreaker();
// Installs a breaker (none uninstalls); returns the one it replaces.
ILineBreaker* SetLineBreaker(ILineBreaker* breaker);

// The first and last paragraph index of the run of neighbouring paragraphs
// drawn inside one border together with the given paragraph. The document's
// border groups install this; until then every paragraph is a group of its own.
using TBorderGroupLookup =
    std::function<std::pair<std::int32_t, std::int32_t>(TDoc&, std::int32_t paragraph)>;
void SetBorderGroupLookup(TBorderGroupLookup lookup);
// The group as the installed lookup gives it, or the paragraph alone.
std::pair<std::int32_t, std::int32_t> BorderGroupForLayout(TDoc& document, std::int32_t paragraph);

}  // namespace qm
