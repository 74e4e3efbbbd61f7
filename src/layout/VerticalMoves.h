// Up and Down as the window shows the text: the line above or below the
// caret's found through the layout tree (the next line of the caret's box,
// else the nearest box of lines above or below it on its page, then on the
// pages before or after), so that the caret goes from a table cell to the
// cell above it, from a column to the text under the section and across
// pages, keeping its horizontal place across lines of other lengths.
#pragma once

#include <climits>
#include <cstdint>

#include "document/Lines.h"
#include "document/Positions.h"

namespace qm {

class TDoc;

// The horizontal place that a series of Up and Down presses keeps.
struct TVerticalGoal {
  static constexpr std::int32_t kNone = INT32_MIN;
  // Pixels at the zoom from the left of the line's box content, as the
  // line's own positions measure it.
  std::int32_t x = kNone;
  // That box content's left, pixels from its page's left edge.
  std::int32_t boxLeft = 0;
  // The first paragraph of the table whose row end held the caret's line,
  // so that Up and Down go from row end to row end; -1 for none.
  std::int32_t table = -1;

  bool IsSet() const { return x != kNone; }
  void Clear() { *this = TVerticalGoal{}; }
  // The goal in pixels from the page's left edge.
  std::int32_t PageX() const { return x + boxLeft; }
};

// The goal of a caret standing at `offset` on a line placed in a box.
TVerticalGoal GoalAtLine(TLine& line, std::int32_t offset);

// Which lines a visual search may take.
enum class TLineScope : std::uint8_t {
  kCaretSide,   // the edited header or footer while one is edited, else every other story
  kCaretStory,  // only the story of the line searched from
};

// The line a visual Up (`down` false) or Down reaches from the placed line,
// or none. Lays out further pages when Down finds nothing on those laid out.
TLine* VisualNeighbour(TDoc& document, TLine& from, bool down, const TVerticalGoal& goal,
                       TLineScope scope = TLineScope::kCaretSide);

// The segment of a band split around an obstacle that the goal falls in,
// else the nearest, the first of equals.
TLine& SegmentAtGoal(TLine& line, const TVerticalGoal& goal);

// The position of the line nearest to the goal. The last position allowed
// stands before the paragraph's mark or a break that ends the line unless a
// selection is being extended; an extending move also compares the goal
// with the line's own positions, whatever box the line stands in.
TDocPos PosAtGoal(TLine& line, const TVerticalGoal& goal, bool extending);

}  // namespace qm
