// Placing, drawing and dragging the anchor mark of the selected shapes.
#include "layout/AnchorMark.h"

#include <algorithm>
#include <vector>

#include "canvas/Canvas.h"
#include "core/ProgramState.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/Boxes.h"
#include "layout/DocHitTest.h"
#include "layout/LayoutUnits.h"
#include "layout/LineGeometry.h"
#include "layout/LineLayout.h"
#include "layout/Pages.h"
#include "layout/ViewGeometry.h"

namespace qm {

namespace {

bool OnPage(const TPage& page, const TShape* shape) {
  return std::find(page.Shapes.begin(), page.Shapes.end(), shape) != page.Shapes.end();
}

// The paragraph whose mark the page shows, or kNone.
std::int32_t MarkedParagraph(TPage& page) {
  TDoc& doc = *page.Doc;
  const TAnchorDrag& drag = AnchorDrag();
  if (drag.document == &doc) return drag.page == page.PageIndex ? drag.paragraph : kNone;
  const auto& selected = doc.SelectedShapes;
  if (!OnPage(page, selected.front()) || !selected.front()->paragraph) return kNone;
  const TPar* par = selected.front()->paragraph;
  for (const TShape* shape : selected) {
    if (!OnPage(page, shape) || shape->paragraph != par) return kNone;
  }
  return par->Index();
}

// The line's text area: its right end and top, canvas pixels.
TBoxPoint TextAreaEnd(const TLine& line) {
  const TBox& box = *BoxOfLine(line);
  const TBoxPoint origin = box.ViewOrigin();
  const TDoc& doc = *box.Doc;
  return {origin.x + box.ViewRect.Width() - box.ViewMargins.right,
          LineBoxContentOrigin(line).y + TwipsToPixelsY(doc, line.top)};
}

// Whether distance `next` beats `current`: a line above (negative) beats
// one below, the nearer of two above wins, and the nearer of two at or
// below. Level (0) against above keeps the current choice, unless
// `aboveBeatsLevel`.
bool Nearer(std::int32_t next, std::int32_t current, bool aboveBeatsLevel) {
  if (next == current) return false;
  if (next < 0 && current < 0) return next > current;
  if (next < 0) return current > 0 || aboveBeatsLevel;
  if (current < 0) return false;
  return next < current;
}

}  // namespace

TAnchorDrag& AnchorDrag() { return ProgramState().Part<TAnchorDrag>(); }

std::int32_t ListLabelPixelWidth(const TDoc& document, const TLine& line) {
  const TPar& par = *line.paragraph;
  if (!par.listLabel || par.listLabel->lines.empty()) return 0;
  const TLine& label = *par.listLabel->lines.front();
  const std::int32_t units = LinePosition(label, label.charCount) - LinePosition(label, 0);
  return MulDivHalfUp(units, std::max(ViewOf(document).Zoom, 1), 1600);
}

bool UpdateAnchorMark(TPage& page, TBoxRect& rect) {
  TDoc& doc = *page.Doc;
  if (doc.SelectedShapes.empty()) return false;
  if (doc.EditedHeaderFooter && doc.EditedPage != page.PageIndex) return false;
  const std::int32_t paragraph = MarkedParagraph(page);
  if (paragraph < 0 || paragraph >= doc.ParCount()) return false;
  const std::int32_t index = FirstLineIndexOfPar(page, paragraph);
  TPar& par = doc.Par(paragraph);
  if (index < 0 || index >= par.LineCount()) return false;
  TLine& line = *par.lines[static_cast<std::size_t>(index)];
  if (!line.box) return false;
  EnsureWidths(line);
  const TBox& box = *BoxOfLine(line);
  const bool inTable = const_cast<TBox&>(box).EnclosingCell() != nullptr;

  const std::int32_t w = kAnchorMarkWidth * PaintMetrics().pixelScale;
  const std::int32_t h = kAnchorMarkHeight * PaintMetrics().pixelScale;
  std::int32_t x = ZoomedX(line, 0);
  if (ShowsListNumber(line)) x -= ListLabelPixelWidth(doc, line);
  // Page pixels from here on.
  const TBoxPoint content = LineBoxContentOrigin(line);
  const TBoxPoint pageOrigin{page.ViewRect.left, page.ViewRect.top};
  std::int32_t left = x - w * 8 / 3;
  if (inTable) left = std::max(left, -w / 3);
  left += content.x - pageOrigin.x;
  std::int32_t top =
      TwipsToPixelsY(doc, line.top + SpaceAbove(line)) + content.y - pageOrigin.y;
  if (!inTable) {
    left = std::clamp(left, w / 3, std::max(w / 3, page.ViewRect.Width() - w));
    top = std::clamp(top, 0, std::max(0, page.ViewRect.Height() - h));
  }
  // The mark steps left past the shapes it would cover.
  for (auto it = page.Shapes.rbegin(); it != page.Shapes.rend(); ++it) {
    const TBoxRect shape = ShapeViewRect(doc, page, **it);
    const TBoxRect r{shape.left - pageOrigin.x, shape.top - pageOrigin.y,
                     shape.right - pageOrigin.x, shape.bottom - pageOrigin.y};
    const bool overlaps = left < r.right && left + w > r.left && top < r.bottom && top + h > r.top;
    if (!overlaps) continue;
    left -= 2 * w + (std::max(left, r.left) - r.left);
    if (left < w / 3) left = w / 3;
  }
  rect = {pageOrigin.x + left, pageOrigin.y + top, pageOrigin.x + left + w, pageOrigin.y + top + h};
  return true;
}

void PaintAnchorMark(ICanvas& canvas, const TBoxRect& rect) {
  // Parts on a grid of sevenths of the width: a ring, a shaft with a cross
  // bar, and the arms curving up at the foot. No two parts overlap, as a
  // second inversion would erase the first.
  struct TPart {
    int left, top, right, bottom;
  };
  static constexpr TPart kParts[] = {
      {2, 0, 5, 1}, {2, 1, 3, 2}, {4, 1, 5, 2}, {2, 2, 5, 3},  // ring
      {3, 3, 4, 7},                                            // shaft
      {1, 3, 3, 4}, {4, 3, 6, 4},                              // cross bar
      {1, 6, 3, 7}, {4, 6, 6, 7}, {0, 5, 1, 6}, {6, 5, 7, 6},  // foot
  };
  const std::int32_t unit = std::max(1, rect.Width() / 7);
  const std::int32_t x = rect.left + (rect.Width() - 7 * unit) / 2;
  const std::int32_t y = rect.top + std::max(0, (rect.Height() - 7 * unit) / 2);
  for (const TPart& part : kParts) {
    canvas.InvertRect({x + part.left * unit, y + part.top * unit, x + part.right * unit,
                       y + part.bottom * unit});
  }
}

TLine* NearestLineAbove(TPage& page, int story, TBoxPoint point, bool anchorDrag) {
  if (story < 0 || story >= 8) return nullptr;
  TDoc& doc = *page.Doc;
  const auto candidates = [&](const TBox& box) {
    std::vector<TLine*> lines;
    for (TLine* line : box.CollectLines(StoryBit(story))) {
      if (line->box && !IsRowEnd(doc, line->paragraph->Index())) lines.push_back(line);
    }
    return lines;
  };
  std::vector<TLine*> lines;
  if (TBox* under = page.BoxAtPoint(point.x - page.ViewRect.left, point.y - page.ViewRect.top,
                                    StoryBit(story), false)) {
    lines = candidates(*under);
  }
  if (lines.empty()) lines = candidates(page);
  TLine* best = nullptr;
  std::int32_t bestD = 0, bestH = 0;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const TBoxPoint end = TextAreaEnd(**it);
    const std::int32_t d = end.y - point.y, h = end.x - point.x;
    const bool better = !best || Nearer(d, bestD, anchorDrag) ||
                        (d == bestD && Nearer(h, bestH, anchorDrag));
    if (!better) continue;
    best = *it;
    bestD = d;
    bestH = h;
  }
  return best;
}

}  // namespace qm
