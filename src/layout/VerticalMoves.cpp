// Up and Down through the layout tree.
#include "layout/VerticalMoves.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "document/Document.h"
#include "document/Paragraph.h"
#include "layout/Boxes.h"
#include "layout/LineGeometry.h"
#include "layout/LineLayout.h"
#include "layout/Pagination.h"

namespace qm {

namespace {

// A reference beyond every box of a page: the pages before the caret's are
// searched from below their last box, those after it from above their first.
constexpr std::int32_t kBeyondPage = std::numeric_limits<std::int32_t>::max() / 4;
// Pages laid out at a time when Down runs out of laid-out pages.
constexpr std::int32_t kPagesAhead = 5;

// The box content's left, pixels from its page's left; 0 for a line not placed.
std::int32_t BoxLeftOf(const TLine& line) {
  const TBox* box = BoxOfLine(line);
  if (!box) return 0;
  return box->ClientToPage({box->ViewMargins.left, 0}).x;
}

// The line's own x of position `offset` of its paragraph.
std::int32_t LineX(const TLine& line, std::int32_t offset) {
  return ZoomedX(line, offset - line.firstChar);
}

struct TSpan {
  std::int32_t top = 0, bottom = 0;  // twips, page coordinates
  std::int32_t left = 0, right = 0;  // pixels, page coordinates
};

std::int32_t SpanDistance(const TSpan& span, std::int32_t x) {
  if (x < span.left) return span.left - x;
  if (x >= span.right) return x - span.right + 1;
  return 0;
}

TSpan SpanOf(const TBox& box) {
  const TBoxPoint twips = box.ClientToAncestorTwips({0, 0}, box.Page);
  const TBoxPoint pixels = box.ClientToPage({0, 0});
  return {twips.y, twips.y + box.Height(), pixels.x, pixels.x + box.ViewRect.Width()};
}

// How a box of lines takes part in the search: a box that opens (closes)
// a table cell stands for the cell's top (bottom), so that the cells of a
// row, whose texts end at different heights, are met together and the one
// under the goal wins.
TSpan SearchSpanOf(const TBox& box) {
  TSpan span = SpanOf(box);
  const TBox* cell = box.Parent;
  if (!cell || cell->Kind != kCellBox || cell->Children.empty()) return span;
  const TSpan cellSpan = SpanOf(*cell);
  if (cell->Children.front() == &box) span.top = cellSpan.top;
  if (cell->Children.back() == &box) span.bottom = cellSpan.bottom;
  span.left = cellSpan.left;
  span.right = cellSpan.right;
  return span;
}

const TBox* RowEndOf(const TBox& box) {
  for (const TBox* b = &box; b && b->Kind != kPageBox; b = b->Parent) {
    if (b->Kind == kCellBox) return b->Has(kBoxRowEnd) ? b : nullptr;
  }
  return nullptr;
}

std::int32_t TableOf(const TBox& box) {
  for (const TBox* b = &box; b && b->Kind != kPageBox; b = b->Parent) {
    if (b->Kind == kTableBox) return static_cast<const TTableBox*>(b)->FirstPar;
  }
  return -1;
}

bool InCoveredCell(const TBox& box) {
  for (const TBox* b = &box; b && b->Kind != kPageBox; b = b->Parent) {
    if (b->Has(kBoxMerged)) return true;
  }
  return false;
}

// The box lies in the header or footer area being edited, on the edited page.
bool InEditedArea(const TDoc& doc, const TBox& box) {
  const TPage* page = box.Page;
  if (!page || page->PageIndex != doc.EditedPage) return false;
  for (const TBox* b = &box; b && b != page; b = b->Parent) {
    if (b == page->HeaderBox) return page->HeaderField == doc.EditedHeaderFooter;
    if (b == page->FooterBox) return page->FooterField == doc.EditedHeaderFooter;
  }
  return false;
}

struct TSearch {
  const TDoc* doc = nullptr;
  const TBox* from = nullptr;
  bool down = false;
  std::int32_t reference = 0;  // twips
  std::int32_t goalX = 0;      // pixels, page coordinates
  TLineScope scope = TLineScope::kCaretSide;
  std::uint8_t story = kAnyStory;
  // -1: every box but those of row ends; else only row ends of that table.
  std::int32_t rowEndsOf = -1;

  const TBox* best = nullptr;
  std::int32_t bestDistance = 0;
  std::int32_t bestSpanDistance = 0;

  bool Accepts(const TBox& box) const {
    if (&box == from || box.Has(kBoxDropCap) || InCoveredCell(box)) return false;
    if (scope == TLineScope::kCaretStory) {
      if (box.Story != story) return false;
    } else if (doc->EditedHeaderFooter) {
      if (!InEditedArea(*doc, box)) return false;
    } else if (box.Story == kStoryHeadersFooters) {
      return false;
    }
    const TBox* rowEnd = RowEndOf(box);
    if (rowEndsOf < 0) return rowEnd == nullptr;
    return rowEnd != nullptr && TableOf(*rowEnd) == rowEndsOf;
  }

  void Judge(const TBox& box) {
    if (!Accepts(box)) return;
    const TSpan span = SearchSpanOf(box);
    const std::int32_t distance = down ? span.top - reference : reference - span.bottom;
    if (distance < 0) return;
    const std::int32_t spanDistance = SpanDistance(span, goalX);
    if (best && (distance > bestDistance ||
                 (distance == bestDistance && spanDistance >= bestSpanDistance))) {
      return;
    }
    best = &box;
    bestDistance = distance;
    bestSpanDistance = spanDistance;
  }

  // Depth first from the last child; a box of lines is judged whole.
  void Visit(const TBox& box) {
    if (!box.Lines.empty()) {
      Judge(box);
      return;
    }
    for (auto it = box.Children.rbegin(); it != box.Children.rend(); ++it) Visit(**it);
  }
};

// Drop caps and carry-over lines are never where Up and Down stop.
bool PassedBy(const TLine& line) {
  return (line.flags & kLineDropCap) != 0 || (line.flags & kLineBeside) != 0;
}

// The line of the box whose top is nearest to the reference.
TLine* NearestLine(const TBox& box, std::int32_t reference, bool down) {
  const std::int32_t contentTop = box.ClientToAncestorTwips({0, box.Margins.top}, box.Page).y;
  TLine* best = nullptr;
  std::int64_t bestDistance = 0;
  const auto consider = [&](TLine* line) {
    if (PassedBy(*line)) return;
    const std::int64_t distance =
        std::llabs(static_cast<std::int64_t>(contentTop) + line->top - reference);
    if (!best || distance < bestDistance) {
      best = line;
      bestDistance = distance;
    }
  };
  if (down) {
    for (TLine* line : box.Lines) consider(line);
  } else {
    for (auto it = box.Lines.rbegin(); it != box.Lines.rend(); ++it) consider(*it);
  }
  return best;
}

// The line before (after) the line's band in its own box, skipping the lines
// passed by.
TLine* NextInBox(TLine& line, bool down) {
  const TBox* box = BoxOfLine(line);
  if (!box) return nullptr;
  const TLine* edge = down ? &LastSegment(line) : &FirstSegment(line);
  const auto& lines = box->Lines;
  const auto at = std::find(lines.begin(), lines.end(), edge);
  if (at == lines.end()) return nullptr;
  if (down) {
    for (auto it = at + 1; it != lines.end(); ++it) {
      if (!PassedBy(**it)) return *it;
    }
  } else {
    for (auto it = at; it != lines.begin();) {
      --it;
      if (!PassedBy(**it)) return *it;
    }
  }
  return nullptr;
}

// The nearest box of lines above or below on one page, or none.
const TBox* SearchPage(const TDoc& doc, const TPage& page, TSearch search) {
  search.best = nullptr;
  search.doc = &doc;
  if (search.rowEndsOf >= 0) {
    search.Visit(page);
    if (search.best) return search.best;
    search.rowEndsOf = -1;
  }
  search.Visit(page);
  return search.best;
}

}  // namespace

TVerticalGoal GoalAtLine(TLine& line, std::int32_t offset) {
  EnsureWidths(line);
  TVerticalGoal goal;
  goal.x = LineX(line, std::clamp(offset, line.firstChar, line.firstChar + line.charCount));
  goal.boxLeft = BoxLeftOf(line);
  if (const TBox* box = BoxOfLine(line); box && RowEndOf(*box)) goal.table = TableOf(*box);
  return goal;
}

TLine& SegmentAtGoal(TLine& line, const TVerticalGoal& goal) {
  TLine& first = FirstSegment(line);
  TLine& last = LastSegment(line);
  if (&first == &last) return line;
  const auto& lines = line.paragraph->lines;
  TLine* nearest = nullptr;
  std::int32_t nearestDistance = 0;
  for (std::int32_t i = first.index; i <= last.index; ++i) {
    TLine& segment = *lines[static_cast<std::size_t>(i)];
    EnsureWidths(segment);
    const std::int32_t left = BoxLeftOf(segment);
    const TSpan span{0, 0, left + ZoomedX(segment, 0), left + ZoomedX(segment, segment.charCount)};
    const std::int32_t distance = SpanDistance(span, goal.PageX());
    if (distance == 0) return segment;
    if (!nearest || distance < nearestDistance) {
      nearest = &segment;
      nearestDistance = distance;
    }
  }
  return *nearest;
}

TLine* VisualNeighbour(TDoc& document, TLine& from, bool down, const TVerticalGoal& goal,
                       TLineScope scope) {
  if (TLine* next = NextInBox(from, down)) return &SegmentAtGoal(*next, goal);
  const TBox* box = BoxOfLine(from);
  if (!box || !box->Page) return nullptr;

  TSearch search;
  search.from = box;
  search.down = down;
  search.goalX = goal.PageX();
  search.scope = scope;
  search.story = box->Story;
  // The caret's box stands for its cell when it opens (Up) or closes
  // (Down) the cell, so that a move leaves the row.
  const TSpan own = SearchSpanOf(*box);
  search.reference = down ? own.bottom : own.top;
  if (goal.table >= 0 && RowEndOf(*box)) search.rowEndsOf = goal.table;

  std::vector<TPage*>& pages = Pages(document);
  const std::int32_t start = box->Page->PageIndex;
  const TBox* found = SearchPage(document, *box->Page, search);
  const std::int32_t step = down ? 1 : -1;
  search.reference = down ? -kBeyondPage : kBeyondPage;
  for (std::int32_t p = start + step; !found && p >= 0; p += step) {
    if (p >= static_cast<std::int32_t>(pages.size())) {
      if (!down || document.Flag(kFlagPaginationComplete)) break;
      Paginate(document, static_cast<std::int32_t>(pages.size()),
               static_cast<std::int32_t>(pages.size()) + kPagesAhead - 1);
      if (p >= static_cast<std::int32_t>(pages.size())) break;
    }
    found = SearchPage(document, *pages[static_cast<std::size_t>(p)], search);
  }
  if (!found) return nullptr;
  const bool samePage = found->Page == box->Page;
  const std::int32_t reference = samePage ? (down ? own.bottom : own.top) : search.reference;
  TLine* line = NearestLine(*found, reference, down);
  return line ? &SegmentAtGoal(*line, goal) : nullptr;
}

TDocPos PosAtGoal(TLine& line, const TVerticalGoal& goal, bool extending) {
  EnsureWidths(line);
  const TPar& par = *line.paragraph;
  const std::int32_t end = line.firstChar + line.charCount;
  std::int32_t last = end;
  if (!extending) {
    if (line.index + 1 == par.LineCount()) {
      last = std::max(par.length - 1, line.firstChar);
    } else if (line.EndsWithBreak()) {
      last = std::max(end - 1, line.firstChar);
    }
  }
  // The goal seen from the line's box.
  const std::int32_t target = extending ? goal.x : goal.PageX() - BoxLeftOf(line);
  std::int32_t offset = last;
  for (std::int32_t i = line.firstChar; i <= last; ++i) {
    const std::int32_t x = LineX(line, i);
    if (x < target) continue;
    offset = i;
    if (i > line.firstChar && target - LineX(line, i - 1) < x - target) offset = i - 1;
    break;
  }
  TDocPos position = MakePos(par.Index(), offset);
  position.lineHint = line.index;
  return position;
}

}  // namespace qm
