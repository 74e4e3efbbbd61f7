// Turning a window point into the hit record.
#include "layout/DocHitTest.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "canvas/Canvas.h"
#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/Twips.h"
#include "core/Units.h"
#include "document/ContentStream.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "layout/AnchorMark.h"
#include "layout/HeadingFolding.h"
#include "layout/LayoutUnits.h"
#include "layout/LineGeometry.h"
#include "layout/LineLayout.h"
#include "layout/LinePainting.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ShapePlacement.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"

namespace qm {

namespace {

// These values are passed to FindFieldAt as its kind argument and have to agree with the numbers
// it takes.
constexpr std::uint8_t kLookupField = 0;
constexpr std::uint8_t kLookupNoteText = 2;
constexpr std::uint8_t kLookupNoteRef = 3;
constexpr std::uint8_t kLookupNoteMark = 4;

// The factor is a whole number: 96 and 144 dpi both give 1, 192 gives 2, and the maximum keeps it
// at 1 below 96.
std::int32_t Scaled(const TDoc& doc, std::int32_t value) {
  return value * std::max(1, doc.DpiX / 96);
}

// Right and bottom edges are excluded, so two rectangles that touch never both hold a point, and
// an empty or inverted one holds none.
bool Inside(const TBoxRect& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Just the size is taken from ViewRect; the place comes from ViewOrigin(), which puts the box in
// the same canvas coordinates as the point.
TBoxRect ViewRectOf(const TBox& box) {
  const TBoxPoint o = box.ViewOrigin();
  return {o.x, o.y, o.x + box.ViewRect.Width(), o.y + box.ViewRect.Height()};
}

// Step 3: the page under the canvas point, or the gap above one.
void FindPage(TDoc& doc, std::int32_t x, std::int32_t y, TDocHitInfo& hit) {
  auto& pages = Pages(doc);
  const auto count = static_cast<std::int32_t>(pages.size());
  if (count == 0) return;
  // One page more than the visible ones is tried at either end, held to the existing pages: with
  // five pages and 0 to 1 visible, pages 0 to 2 are tried.
  const std::int32_t first = std::clamp(FirstVisiblePage(doc) - 1, 0, count - 1);
  const std::int32_t last = std::clamp(LastVisiblePage(doc) + 1, 0, count - 1);
  const bool draft = doc.ViewMode != 0;
  const bool whiteSpaceShown = !ViewOptions().hideSpaceBetweenPages;
  for (std::int32_t p = first; p <= last; ++p) {
    const TBoxRect r = pages[static_cast<std::size_t>(p)]->ViewRect;
    if (!draft && !ViewOf(doc).PrintPreview) {
      const bool nearTop = r.top <= Scaled(doc, hit::kFirstPageGap);
      const std::int32_t gap =
          Scaled(doc, whiteSpaceShown && nearTop ? hit::kFirstPageGap : hit::kPageGap);
      // The page's own top row counts as gap, because this test comes before the page test. The
      // return leaves pageHint unset, so HitTest looks up no boxes or text.
      if (x >= r.left && x < r.right && y >= r.top - gap && y <= r.top) {
        hit.InPageGap = true;
        return;
      }
    }
    const bool vertically = y >= r.top && y < r.bottom;
    // Draft view ignores the horizontal position, so a point beside a page still belongs to it.
    if (vertically && (draft || (x >= r.left && x < r.right))) {
      hit.Pos.pageHint = p;
      return;
    }
  }
  // In draft view a point that met no page goes to the last page, or to the first when it lies
  // above the first page's top.
  if (draft) hit.Pos.pageHint = y >= pages.front()->ViewRect.top ? count - 1 : 0;
}

// The outermost box of the header/footer story that holds the box.
TBox* OutermostHeaderFooterBox(TBox* box) {
  // Starting with the box itself makes it the answer when nothing on the way up to the page
  // belongs to that story; a null box gives null.
  TBox* outer = box;
  for (TBox* b = box; b && b->Kind != kPageBox; b = b->Parent) {
    if (b->Story == kStoryHeadersFooters) outer = b;
  }
  return outer;
}

// Step 4b: the box under the point and the one whose lines give the text.
void FindBoxes(TDoc& doc, TPage& page, TBoxPoint at, TStorySet stories, const THitContext& context,
               TDocHitInfo& hit) {
  // While a selection is being made, the story of its anchor replaces the caller's set, so
  // dragging over a footnote or header does not carry the selection into another story. A story
  // number outside 0..7 leaves the set as it was.
  if (context.selecting) {
    const int story = doc.StoryOfPar(doc.SelectionAnchor.paragraph);
    if (story >= 0 && story < 8) stories = StoryBit(story);
  }
  if (stories != kNoStories) {
    hit.Box = page.BoxAtPoint(at.x, at.y, stories, true);
    hit.LineBox = page.BoxAtPoint(at.x, at.y, stories, false);
  } else if (doc.EditedHeaderFooter) {
    hit.Box = page.BoxAtPoint(at.x, at.y, kNoStories, true);
    if (hit.Box && hit.Box->Story == kStoryHeadersFooters) {
      TBox* outer = OutermostHeaderFooterBox(hit.Box);
      if (outer == page.HeaderBox || outer == page.FooterBox) {
        const bool edited =
            (outer == page.HeaderBox && page.HeaderField == doc.EditedHeaderFooter) ||
            (outer == page.FooterBox && page.FooterField == doc.EditedHeaderFooter);
        // LineBox is set just for the header or footer being edited. Over the body or another
        // header it stays null, so HitTest finds no text position there.
        if (edited) hit.LineBox = page.BoxAtPoint(at.x, at.y, StoryBit(kStoryHeadersFooters), false);
      }
    }
    return;
  } else {
    hit.Box = page.BoxAtPoint(at.x, at.y, kNoStories, true);
    // Outside header editing, a header or footer is reported as the box but gives no lines, so its
    // text is not hit.
    if (hit.Box && hit.Box->Story != kStoryHeadersFooters) {
      hit.LineBox = page.BoxAtPoint(at.x, at.y, kNoStories, false);
    }
  }
  // The two searches can end in unrelated boxes. The lines are then looked for again inside Box,
  // with the point made relative to it, and the first result stays if that finds nothing.
  if (hit.LineBox && hit.Box && hit.LineBox != hit.Box && !hit.LineBox->HasAncestor(hit.Box)) {
    const TBoxPoint origin = hit.Box->ClientToPage({0, 0});
    if (TBox* inner = hit.Box->BoxAtPoint(at.x - origin.x, at.y - origin.y, stories, false)) {
      hit.LineBox = inner;
    }
  }
}

// Cell borders: depth first from the last child; the first found wins.
bool FindCellBorder(TDoc& doc, TBox& box, std::int32_t x, std::int32_t y, TDocHitInfo& hit) {
  // Children come before the box itself, so a cell of a nested table is found before the cell
  // around it.
  for (auto it = box.Children.rbegin(); it != box.Children.rend(); ++it) {
    if (FindCellBorder(doc, **it, x, y, hit)) return true;
  }
  // A cell continued from another page or column has its borders there.
  const bool continued = box.Has(kBoxCellPart) && !box.Has(kBoxNewCell);
  if (box.Kind != kCellBox || box.Has(kBoxRowEnd | kBoxMerged) || continued) return false;
  const TBoxRect r = ViewRectOf(box);
  const std::int32_t inset = Scaled(doc, hit::kCellInset);
  // The strip reaches one inset to either side of the border and is tested before the side
  // borders, so the bottom wins in the corners.
  if (x >= r.left && x < r.right && y >= r.bottom - inset && y < r.bottom + inset) {
    // Only a cell that ends in this box offers its bottom border.
    if (!box.Has(kBoxCellComplete)) return false;
    hit.BorderKind = kCellBottomBorder;
    // The grab distance is what must be added to the pointer to get the border: a bottom at 100
    // with the pointer at 98 gives 2.
    hit.GrabDY = r.bottom - y;
  } else {
    const std::int32_t top = r.top + inset;
    // The side strips leave out one inset at top and bottom, and a very low cell still keeps one
    // row.
    const std::int32_t height = std::max(1, r.Height() - 2 * inset);
    if (y < top || y >= top + height) return false;
    // Right is tested before left, which decides in a cell so narrow that the two strips overlap.
    if (x >= r.right - inset && x < r.right + inset) {
      hit.BorderKind = kCellRightBorder;
      hit.GrabDX = r.right - x;
    } else if (x >= r.left - inset && x < r.left + inset) {
      hit.BorderKind = kCellLeftBorder;
      hit.GrabDX = r.left - x;
    } else {
      return false;
    }
  }
  hit.BorderCell = &box;
  return true;
}

// A paragraph number outside the document reads as not dimmed, so callers need not check it first.
bool FirstParDimmed(TDoc& doc, std::int32_t paragraph) {
  return paragraph >= 0 && paragraph < doc.ParCount() && IsParDimmed(doc, doc.Par(paragraph));
}

std::int32_t CellPar(const TBox& cell) {
  return cell.Kind == kCellBox ? static_cast<const TCellBox&>(cell).CellRange.start.paragraph
                               : kNone;
}

// The marker that inserts a row at a row's top edge, or below the last
// row, when the point is at the table's left edge there.
void FindInsertMarker(TDoc& doc, const TTableBox& table, std::int32_t x, std::int32_t y,
                      const THitContext& context, TDocHitInfo& hit) {
  // A marker already showing stays while the pointer is on it. Its square lies left of the table,
  // where the test at the row's edge below could fail and make it vanish under the pointer.
  if (context.currentMarker && context.currentMarker->kind != 0 &&
      Inside(context.currentMarker->rect, x, y)) {
    hit.Marker = *context.currentMarker;
    return;
  }
  const std::int32_t reach = Scaled(doc, hit::kMarkerReach);
  const std::int32_t size = Scaled(doc, hit::kMarkerSize);
  const std::int32_t edge = Scaled(doc, hit::kCellInset);
  // The square ends at the table's left edge and is centred on the row border. A null row stands
  // for a new row below the last one.
  const auto marker = [&](std::int32_t left, std::int32_t at, TTableRow* row) {
    hit.Marker.kind = 1;
    hit.Marker.rect = {left - size, at - size / 2, left, at + size / 2};
    hit.Marker.row = row;
  };
  std::vector<const TCellBox*> cells;
  // Direct children are gathered, so rows of tables nested in cells do not take part.
  for (const TBox* child : table.Children) {
    if (child->Kind == kCellBox && !child->Has(kBoxRowEnd | kBoxMerged)) {
      cells.push_back(static_cast<const TCellBox*>(child));
    }
  }
  // Rows from the last: the first whose top lies near the point decides.
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    const TCellBox& cell = **it;
    const TBoxRect r = ViewRectOf(cell);
    if (std::abs(r.top - y) > reach) continue;
    const TCellBox* first = &cell;
    // The first cell listed with the same row gives the row's left edge, since the cell near the
    // point may be in the middle of the row.
    for (const TCellBox* other : cells) {
      if (other->CellRow == cell.CellRow) {
        first = other;
        break;
      }
    }
    const std::int32_t left = ViewRectOf(*first).left;
    if (x >= left - edge && x <= left) marker(left, r.top, cell.CellRow);
    // The search ends here even when the pointer is too far left or right, so a point near a row's
    // top is not tried against the table's bottom.
    return;
  }
  // The marker below the last row needs the table's real end; a part that continues elsewhere has
  // none.
  if (!table.Has(kBoxTableEnd) || cells.empty()) return;
  const TCellBox* lowest = cells.front();
  for (const TCellBox* cell : cells) {
    const TBoxRect r = ViewRectOf(*cell), best = ViewRectOf(*lowest);
    // Among cells that end equally low the leftmost wins, so the marker sits at the row's start.
    if (r.bottom > best.bottom || (r.bottom == best.bottom && r.left < best.left)) lowest = cell;
  }
  const TBoxRect low = ViewRectOf(*lowest);
  if (x < low.left - edge || x > low.left || std::abs(y - low.bottom) > reach) return;
  marker(low.left, low.bottom, nullptr);
  std::int32_t right = low.right;
  for (const TCellBox* cell : cells) {
    const TBoxRect r = ViewRectOf(*cell);
    // Cells that share the lowest bottom set how far the line runs; with cells from 50 to 250 its
    // length is 202.
    if (r.bottom == low.bottom) right = std::max(right, r.right);
  }
  hit.Marker.lineLength = right - low.left + 2;
}

// Step 4c: cells, their zones and borders, the table and its handles.
void FindTableParts(TDoc& doc, TPage& page, std::int32_t x, std::int32_t y,
                    const THitContext& context, TDocHitInfo& hit) {
  const std::int32_t inset = Scaled(doc, hit::kCellInset);
  hit.Cell = hit.Box->EnclosingCell();
  if (hit.Cell && hit.Box->CellIsSelected() && Inside(ViewRectOf(*hit.Cell), x, y)) {
    hit.InSelection = true;
  }
  if (hit.Cell && !FirstParDimmed(doc, CellPar(*hit.Cell))) {
    const TBoxRect r = ViewRectOf(*hit.Cell);
    // The zones begin one inset inside the cell and are two insets deep, which leaves the
    // outermost strip to the border search below.
    hit.InCellZone =
        Inside({r.left + inset, r.top + inset, r.left + 3 * inset, r.bottom - inset}, x, y);
    hit.InColumnZone = hit.Cell->Has(kBoxFirstRow) &&
                       Inside({r.left + inset, r.top + inset, r.right, r.top + 3 * inset}, x, y);
  }
  if (hit.Box->Kind == kTableBox &&
      !FirstParDimmed(doc, static_cast<const TTableBox&>(*hit.Box).FirstPar)) {
    // The point is in the table but in none of its cells. Going from the last child, the first
    // cell level with the point and more than the margin to its right stands for the row.
    for (auto it = hit.Box->Children.rbegin(); it != hit.Box->Children.rend(); ++it) {
      if ((*it)->Kind != kCellBox) continue;
      const TBoxRect r = ViewRectOf(**it);
      if (x < r.left - Scaled(doc, 5) && y >= r.top && y < r.bottom) {
        hit.InRowZone = true;
        hit.Cell = *it;
        break;
      }
    }
  }
  // The search starts at the page rather than at the box found, because a border strip reaches
  // past its cell and the point may already lie in a neighbour.
  FindCellBorder(doc, page, x, y, hit);
  if (hit.BorderCell && FirstParDimmed(doc, CellPar(*hit.BorderCell))) {
    hit.BorderKind = kNoCellBorder;
    hit.BorderCell = nullptr;
  }
  // The table the mouse was over keeps it within a wider margin.
  const std::int32_t mx = Scaled(doc, hit::kTableMarginX);
  const std::int32_t my = Scaled(doc, hit::kTableMarginY);
  // Keeping a table is easier than entering it: the current one has a margin on all four sides,
  // while a new one found below has it just left and right. This keeps the handles from flickering
  // at the edge.
  if (TBox* current = context.currentTable; current && current->Page == &page) {
    const TBoxRect r = ViewRectOf(*current);
    if (Inside({r.left - mx, r.top - my, r.right + mx, r.bottom + my}, x, y)) hit.Table = current;
  }
  TBox* enclosing = hit.Box->EnclosingTable();
  if (!hit.Table && enclosing) {
    const TBoxRect r = ViewRectOf(*enclosing);
    if (Inside({r.left - mx, r.top, r.right + mx, r.bottom}, x, y)) hit.Table = enclosing;
  }
  if (hit.Table && FirstParDimmed(doc, static_cast<TTableBox&>(*hit.Table).FirstPar)) {
    hit.Table = nullptr;
  }
  if (!hit.Table) return;
  const auto& table = static_cast<const TTableBox&>(*hit.Table);
  const TBoxPoint origin = hit.Table->ClientToView(0, 0);
  const TBoxRect extent = {origin.x + table.ViewExtent.left, origin.y + table.ViewExtent.top,
                           origin.x + table.ViewExtent.right, origin.y + table.ViewExtent.bottom};
  // The handles are stored relative to the table's client area, so they are shifted into canvas
  // coordinates before the test.
  const auto shifted = [&](const TBoxRect& h) {
    return TBoxRect{origin.x + h.left, origin.y + h.top, origin.x + h.right, origin.y + h.bottom};
  };
  if (doc.ViewMode == 0 && table.Has(kBoxTableStart) && Inside(shifted(table.MoveHandle), x, y)) {
    hit.OnTableMoveHandle = true;
    // The offsets have opposite signs in the two cases: for moving, x + GrabDX is the table's left
    // edge; for sizing, x - GrabDX is its right edge. Code that uses them must know which handle
    // was hit.
    hit.GrabDX = extent.left - x;
    hit.GrabDY = extent.top - y;
  }
  if (table.Has(kBoxTableEnd) && Inside(shifted(table.ResizeHandle), x, y)) {
    hit.OnTableSizeHandle = true;
    hit.GrabDX = x - extent.right;
    hit.GrabDY = y - extent.bottom;
  }
  // The move handle takes precedence over a marker at the same corner.
  if (!hit.OnTableMoveHandle) FindInsertMarker(doc, table, x, y, context, hit);
}

// ---- Floating shapes, their handles and wrap points ----


bool IsSelectedShape(const TDoc& doc, const TShape* shape) {
  return std::find(doc.SelectedShapes.begin(), doc.SelectedShapes.end(), shape) !=
         doc.SelectedShapes.end();
}

// Shapes are compared by address; null means that no page lists this one.
TPage* PageShowingShape(TDoc& doc, const TShape& shape) {
  for (TPage* page : Pages(doc)) {
    if (std::find(page->Shapes.begin(), page->Shapes.end(), &shape) != page->Shapes.end()) {
      return page;
    }
  }
  return nullptr;
}

TShapeRect AsShapeRect(const TBoxRect& r) { return {r.left, r.top, r.right, r.bottom}; }
TBoxRect AsBoxRect(const TShapeRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Within `tolerance` of the segment from a to b (the projection held to
// the segment's ends).
bool NearSegment(std::int32_t x, std::int32_t y, std::pair<std::int32_t, std::int32_t> a,
                 std::pair<std::int32_t, std::int32_t> b, std::int32_t tolerance) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  const double length2 = dx * dx + dy * dy;
  double t = 0;
  // t is the nearest place on the segment, from 0 at a to 1 at b. A segment without length keeps t
  // at 0 and measures to a.
  if (length2 > 0) t = std::clamp(((x - a.first) * dx + (y - a.second) * dy) / length2, 0.0, 1.0);
  const double ex = a.first + t * dx - x, ey = a.second + t * dy - y;
  // Squares are compared, so no root is needed. From (0, 0) to (10, 0), the point (14, 3) is held
  // to the end b and gives 16 + 9 = 25, just within a tolerance of 5.
  return ex * ex + ey * ey <= static_cast<double>(tolerance) * tolerance;
}

// Step 2: the points and edges of the wrap outline being edited; the
// highest-numbered point and edge win.
void FindWrapPoint(TDoc& doc, std::int32_t vx, std::int32_t vy, TDocHitInfo& hit) {
  const TDocView& view = ViewOf(doc);
  // The outline can be hit when exactly one shape is selected and it is the one being edited,
  // outside print preview.
  if (doc.SelectedShapes.size() != 1 || view.PrintPreview) return;
  TShape* shape = doc.SelectedShapes.front();
  if (view.EditedShape != shape) return;
  TPage* page = PageShowingShape(doc, *shape);
  if (!page) return;
  const TBoxRect rect = ShapeViewRect(doc, *page, *shape);
  const auto points = WrapPolygonPixels(*shape, AsShapeRect(rect), nullptr);
  if (points.size() < 2) return;
  const std::int32_t half = Scaled(doc, hit::kWrapPointSquare) / 2;
  const std::int32_t tolerance = Scaled(doc, hit::kWrapEdgeTolerance);
  TBoxPoint edgePoint{};
  // The decrement in the condition starts n at the last but one point, so n + 1 is a valid index:
  // five points give segments 3 down to 0. The last point serves just as the end of a segment.
  for (std::size_t n = points.size() - 1; n-- > 0;) {
    const auto [px, py] = points[n];
    if (hit.WrapVertex < 0 && std::abs(vx - px) <= half && std::abs(vy - py) <= half) {
      hit.WrapVertex = static_cast<std::int32_t>(n);
    }
    if (hit.WrapSegment == 0 && NearSegment(vx, vy, points[n], points[n + 1], tolerance)) {
      // Segments are counted from 1 because 0 means none, whereas vertices are counted from 0 and
      // a negative number means none.
      hit.WrapSegment = static_cast<std::int32_t>(n) + 1;
      // The place on the edge is kept in polygon units relative to the shape's size. The maximum
      // prevents a division by zero for a shape without width or height.
      edgePoint = {MulDiv(vx - rect.left, kPolygonUnits, std::max(1, rect.Width())),
                   MulDiv(vy - rect.top, kPolygonUnits, std::max(1, rect.Height()))};
    }
  }
  // A vertex also touches its two segments, so it is looked at first and supplies the stored
  // corner instead of the pointer's place.
  if (hit.WrapVertex >= 0) {
    const std::vector<std::pair<std::int32_t, std::int32_t>> square{
        {kPolygonUnits, 0}, {kPolygonUnits, kPolygonUnits}, {0, kPolygonUnits}, {0, 0}};
    const auto& stored = shape->props.HasCustomWrapPolygon() ? shape->props.wrapPolygon : square;
    // The modulus keeps the index within the stored points when the drawn outline has more of
    // them.
    const auto& [x, y] = stored[static_cast<std::size_t>(hit.WrapVertex) % stored.size()];
    hit.WrapPoint = {x, y};
  } else if (hit.WrapSegment > 0) {
    hit.WrapPoint = edgePoint;
  }
}

// Step 4a: the topmost floating shape of the current story under the
// point, and the sizing handle of a selected one. True when the point lies
// on the border of the selected shape found.
bool FindShapes(TDoc& doc, TPage& page, std::int32_t vx, std::int32_t vy, TDocHitInfo& hit) {
  // While a header or footer is edited, shapes answer only on the page where it is being edited.
  if (doc.EditedHeaderFooter && doc.EditedPage != page.PageIndex) return false;
  const TDocRange story = CurrentStoryRange(doc);
  const std::int32_t tolerance = Scaled(doc, hit::kWrapEdgeTolerance);
  bool onBorder = false;
  // Going backwards finds the shape on top, as later ones lie over earlier ones. Shapes without a
  // paragraph, or anchored in another story, are passed over.
  for (auto it = page.Shapes.rbegin(); it != page.Shapes.rend(); ++it) {
    TShape* shape = *it;
    if (!shape->paragraph) continue;
    if (!PosInRangeInclusive(MakePos(shape->paragraph->Index(), shape->charIndex), story)) continue;
    const TBoxRect r = ShapeViewRect(doc, page, *shape);
    if (!Inside(r, vx, vy)) continue;
    hit.Shape = shape;
    const TBoxRect inner{r.left + tolerance, r.top + tolerance, r.right - tolerance,
                         r.bottom - tolerance};
    // The border is the outer strip of tolerance pixels, and it counts for a selected shape only.
    onBorder = IsSelectedShape(doc, shape) && !Inside(inner, vx, vy);
    break;
  }
  const std::int32_t size = PaintMetrics().shapeHandle;
  // Handles are looked for in a pass of their own, so a selected shape's handle is found even when
  // another shape covers it; hit.Shape and hit.HandleShape can therefore differ.
  for (auto it = page.Shapes.rbegin(); it != page.Shapes.rend(); ++it) {
    TShape* shape = *it;
    if (!IsSelectedShape(doc, shape)) continue;
    const TSizingHandles handles = SizingHandles(AsShapeRect(ShapeViewRect(doc, page, *shape)),
                                                 size, ViewOf(doc).EditedShape == shape);
    for (std::uint8_t n = 1; n <= 8; ++n) {
      const bool present = (handles.present >> n) & 1u;
      // There is no break, so the handle with the highest number wins where squares overlap on a
      // small shape.
      if (present && Inside(AsBoxRect(handles.squares[n]), vx, vy)) hit.ShapeHandle = n;
    }
    if (hit.ShapeHandle) {
      hit.HandleShape = shape;
      break;
    }
  }
  return onBorder;
}

// Step 8: the in-line picture's box on its line and, when it is the one
// selected object, the handle nearest the point.
void FindInlineObject(TDoc& doc, const TLine& line, TBoxPoint origin, std::int32_t caretJ,
                      std::int32_t vx, std::int32_t vy, TDocHitInfo& hit) {
  TShape* shape = ShapeAt(doc, hit.CaretPos);
  hit.InlineShape = shape;
  if (!shape) return;
  const std::int32_t left = origin.x + ZoomedX(line, caretJ);
  const std::int32_t right = std::max(left, origin.x + ZoomedX(line, caretJ + 1));
  const std::int32_t bottom = origin.y + TwipsToPixelsY(doc, line.top) + BaselineOffset(line);
  const auto [width, height] = shape->DisplayedSize();
  // The laid-out width decides, as the picture is painted.
  const auto pixels = static_cast<std::int32_t>(std::min<std::int64_t>(
      std::int64_t{right - left} * std::max(height, 0) / std::max(width, 1), 1 << 20));
  hit.InlineRect = {left, bottom - pixels, right, bottom};
  if (!hit.InSelection || !ObjectSelected(doc) || shape->props.fitToBox ||
      shape->IsHorizontalLine()) {
    return;
  }
  const std::int32_t size = Scaled(doc, hit::kObjectHandle);
  const TBoxRect& r = hit.InlineRect;
  const std::int32_t xs[] = {r.left, (r.left + r.right - size) / 2, r.right - size};
  const std::int32_t ys[] = {r.top, (r.top + r.bottom - size) / 2, r.bottom - size};
  // Handles run row by row from the top left, leaving out the middle; entry 0 is a filler because
  // numbering starts at 1.
  constexpr std::pair<int, int> kPlaces[9] = {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {0, 1},
                                              {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  std::int32_t nearest = 0x7FFFFFFF;
  for (std::uint8_t n = 1; n <= 8; ++n) {
    // The sensitive area is twice the handle's size around the same centre: a handle of 8 at 100
    // answers from 96 to 111 and is measured from 104.
    const std::int32_t hx = xs[kPlaces[n].first] - size / 2;
    const std::int32_t hy = ys[kPlaces[n].second] - size / 2;
    if (!Inside({hx, hy, hx + 2 * size, hy + 2 * size}, vx, vy)) continue;
    const std::int32_t distance = std::abs(vx - (hx + size)) + std::abs(vy - (hy + size));
    // On a small picture several areas overlap, so the nearest centre decides, and on a tie the
    // higher number.
    if (distance <= nearest) {
      nearest = distance;
      hit.ObjectHandle = n;
    }
  }
}

// Step 5: the line of LineBox at the point.
TLine* FindLine(TBox& lineBox, std::int32_t y) {
  const TDoc& doc = *lineBox.Doc;
  TLine* found = nullptr;
  const std::size_t count = lineBox.Lines.size();
  for (std::size_t i = count; i-- > 0;) {
    TLine* line = lineBox.Lines[i];
    if (i == 0 || TwipsToPixelsY(doc, line->top) <= y) {
      found = line;
      break;
    }
  }
  return found;
}

TField* LookUp(TDoc& doc, const TDocPos& at, const TFieldTypeSet* excluded, std::uint8_t type,
               std::uint8_t kind, bool leftOfChar) {
  TDocRange range;
  TField* field = FindFieldAt(doc, at, &range, excluded, type, kind);
  // A range starting exactly here does not hold a point left of the character.
  if (field && leftOfChar && ComparePos(range.start, at) == 0) return nullptr;
  return field;
}

// Steps 6 to 9: within the line.
void HitLine(TDoc& doc, TLine& line, std::int32_t x, std::int32_t y, const THitContext& context,
             TDocHitInfo& hit) {
  TBox& box = *BoxOfLine(line);
  const TBoxPoint origin = LineBoxContentOrigin(line);
  const std::int32_t paragraph = line.paragraph->Index();
  hit.InLineHorizontally = true;
  // LineX counts from the left edge of the box's margin, while lx below counts from where the text
  // starts.
  hit.LineX = x - (origin.x - box.ViewMargins.left);
  const std::int32_t lx = x - origin.x;
  // The widths must be in place before ZoomedX is asked for a boundary.
  EnsureWidths(line);
  const std::int32_t startX = ZoomedX(line, 0);
  // The paragraph's mark ends its last line: no boundary after it.
  const bool lastLine = line.firstChar + line.charCount >= line.paragraph->length;
  // On a last line of 6 characters including the mark the last boundary is 5; any other line of 6
  // keeps 6.
  const std::int32_t lastBoundary = std::max(line.charCount - (lastLine ? 1 : 0), 0);
  const std::int32_t endX = ZoomedX(line, lastBoundary);
  std::int32_t target = lx;
  // Beyond either end the target moves to that end, so a position is still found while the flag
  // tells that the point was outside the text.
  if (lx > endX) {
    target = endX;
    hit.InLineHorizontally = false;
  } else if (lx < startX) {
    hit.InLineHorizontally = false;
    target = startX;
    const bool number = ShowsListNumber(line);
    const std::int32_t bar =
        Scaled(doc, number ? hit::kSelectionBarWithNumber : hit::kSelectionBar);
    // Just left of the text there is a dead strip, wider or narrower depending on a list number,
    // before the selection bar begins.
    if (startX - lx > bar) hit.InSelectionBar = true;
    const std::int32_t labelLeft = startX - ListLabelPixelWidth(doc, line);
    if (number && context.clickableListNumbers) hit.OnListNumber = lx > labelLeft;
    if (context.collapsibleHeadings && IsNumberingLine(line) &&
        IsCollapsibleHeading(doc, paragraph)) {
      const std::int32_t button = Scaled(doc, hit::kCollapseMarker);
      // The button starts one and a half widths left of the label, or less where the margin is
      // narrower, so it does not leave the box.
      const std::int32_t m = labelLeft - std::min(box.ViewMargins.left, button * 3 / 2);
      if (lx > m && lx < m + button) hit.OnCollapseMarker = hit.InSelectionBar = true;
    }
  }
  const std::int32_t lineTop = origin.y + TwipsToPixelsY(doc, line.top);
  // Both ends are included, so the row where the next line begins still counts as on this one.
  hit.InLineVertically = y - lineTop >= 0 && y - lineTop <= HeightPixels(line);
  const bool onLine = hit.InLineVertically && hit.InLineHorizontally;

  std::int32_t j = 0;
  while (j <= lastBoundary && ZoomedX(line, j) < target) ++j;
  // If no boundary reaches the target, the positions stay unset and the caller sees a hit without
  // a paragraph.
  if (j > lastBoundary) return;
  const std::int32_t boundary = ZoomedX(line, j);
  // CaretPos names the character under the point, Pos the nearest boundary. With boundaries 0, 10
  // and 20 and the target at 17, j is 2, caretJ is 1 and posJ is 2.
  const std::int32_t caretJ = j > 0 && boundary > target ? j - 1 : j;
  hit.CaretPos = TDocPos{paragraph, line.firstChar + caretJ, hit.Pos.pageHint, line.index};
  if (onLine && PosInFragmentInclusive(hit.CaretPos, doc.Selection) && !context.listSelection) {
    // The test above includes the ends of a range, so a selection starting at the next line's
    // first character would match at the end of this one. Such ranges are ruled out here.
    bool allAfterLine = true;
    const std::int32_t lineEnd = line.firstChar + line.charCount;
    for (const TDocRange& r : doc.Selection.Ranges()) {
      if (r.start.paragraph != paragraph || r.start.offset < lineEnd) allAfterLine = false;
    }
    if (!allAfterLine && HasSelection(doc)) hit.InSelection = true;
  }
  std::int32_t posJ = j;
  if (j > 0) {
    const std::int32_t left = ZoomedX(line, j - 1);
    // The comparison is strict, so a point exactly in the middle of a character goes to its right
    // boundary.
    if (target - left < boundary - target) posJ = j - 1;
  }
  hit.Pos.paragraph = paragraph;
  hit.Pos.offset = line.firstChar + posJ;
  hit.Pos.lineHint = line.index;
  hit.CharPos = hit.Pos;
  // The character left of the boundary found; at the start of the line there is none, and the
  // first one is taken.
  hit.CharPos.offset = j > 0 ? line.firstChar + j - 1 : line.firstChar;
  const char16_t left = GetChar(doc, paragraph, hit.CharPos.offset);
  if (left == kTextPicture) {
    // An object is selected as one unit; white space is never selected alone.
  } else if (IsNonWordChar(left) == kNonWordChar && !IsNonSpaceSeparator(left)) {
    hit.CharPos.offset = kUndefined;
  }
  hit.Word = WordAt(doc, hit.Pos);
  // The word's end is excluded: a word at offset 10 with 4 characters holds 13 but not 14.
  hit.InWord =
      onLine && hit.Word.count > 0 && hit.Pos.offset < hit.Word.pos.offset + hit.Word.count;
  const std::int32_t caretCharX = ZoomedX(line, caretJ);
  hit.OnInlineObject =
      onLine && lx > caretCharX && GetChar(doc, paragraph, hit.CaretPos.offset) == kTextPicture;
  if (hit.OnInlineObject) FindInlineObject(doc, line, origin, caretJ, x, y, hit);

  // The heading needs the right height alone and is set before the horizontal test, so it is
  // reported beside the line as well.
  if (!hit.InLineVertically) return;
  const std::int32_t level = GetAttr(line.paragraph->format, kParOutlineLevel);
  const bool body = level == kUndefined || level < 0 || level >= 9;
  // Levels 0 to 8 count as headings. One that is folded away under another heading is not
  // reported, nor is one outside story 0.
  if (doc.StoryOfPar(paragraph) == 0 && !body && CollapsedHeadingOf(doc, paragraph) == kNone) {
    hit.Heading = paragraph;
  }
  if (!hit.InLineHorizontally) return;
  // In the left half of the character the point is nearer to the boundary before it, so LookUp
  // drops a field that starts right there. For a character from 20 to 30 this holds below 25.
  const bool leftOfCaretChar = lx < caretCharX + (ZoomedX(line, caretJ + 1) - caretCharX) / 2;
  TFieldTypeSet excluded;
  excluded.set(8);
  excluded.set(13);
  excluded.set(kFieldTypeHyperlink);
  // Hyperlinks are excluded here because the next call asks for them alone; so a point can report
  // both a link and another field.
  hit.Field = LookUp(doc, hit.CaretPos, &excluded, kAnyFieldType, kLookupField, leftOfCaretChar);
  hit.Hyperlink =
      LookUp(doc, hit.CaretPos, nullptr, kFieldTypeHyperlink, kLookupField, leftOfCaretChar);
  hit.NoteText = LookUp(doc, hit.CaretPos, nullptr, kAnyFieldType, kLookupNoteText, false);
  // Note references are looked up by the character left of the point; where that is white space
  // CharPos is undefined, and the character under the point is used.
  const TDocPos refAt = hit.CharPos.offset == kUndefined ? hit.CaretPos : hit.CharPos;
  hit.NoteRef = LookUp(doc, refAt, nullptr, kAnyFieldType, kLookupNoteRef, false);
  const int story = doc.StoryOfPar(paragraph);
  if (story == 1 || story == 2) {
    hit.NoteMark = LookUp(doc, refAt, nullptr, kAnyFieldType, kLookupNoteMark, false);
  }
}

// Step 12.
bool OutsideSpotlight(TDoc& doc, const TDocHitInfo& hit) {
  if (!IsSpotlightOn(doc)) return false;
  // With the spotlight on, a point without paragraph or page, or above or below its line, counts
  // as outside without looking at the range.
  if (!hit.HasParagraph() || hit.Pos.pageHint < 0 || !hit.InLineVertically) return true;
  const TDocRange& lit = ViewOf(doc).Paint.paintedSpotlightRange;
  return !PosInRangeInclusive(hit.Pos, lit);
}

}  // namespace

bool TDocHitInfo::OnLink() const { return Hyperlink || (Field && RefFieldIsHyperlink(*Field)); }

TBoxRect ShapeViewRect(const TDoc& document, const TPage& page, const TShape& shape) {
  // Each edge is converted by itself instead of adding a converted width, so shapes that share an
  // edge in twips share it in pixels too.
  const TShapeRect& r = shape.placedRect;
  const auto px = [&](std::int32_t twips) {
    return TwipsToPixels(twips, ViewOf(document).Zoom, document.DpiX);
  };
  const auto py = [&](std::int32_t twips) {
    return TwipsToPixels(twips, ViewOf(document).Zoom, document.DpiY);
  };
  const TBoxPoint o{page.ViewRect.left, page.ViewRect.top};
  return {o.x + px(r.left), o.y + py(r.top), o.x + px(r.right), o.y + py(r.bottom)};
}

// The result tells whether the point lies outside the spotlight, not whether anything was found;
// the findings are in hit, which is reset first. The coordinates are the window's, and the view
// origin is added to get canvas coordinates.
bool HitTest(TDoc& document, std::int32_t x, std::int32_t y, TDocHitInfo& hit, TStorySet stories,
             const THitContext& context) {
  hit = TDocHitInfo{};
  CheckEditedShape(document);
  if (!context.keyboardMenu) {
    FindWrapPoint(document, x + ViewOf(document).ViewOrigin.x, y + ViewOf(document).ViewOrigin.y, hit);
  }
  if (context.keyboardMenu) {
    // A menu opened from the keyboard has no point, so the caret supplies the position and its
    // page, and the searches by point are skipped.
    hit.Pos = document.Caret;
  } else {
    FindPage(document, x + ViewOf(document).ViewOrigin.x, y + ViewOf(document).ViewOrigin.y, hit);
  }
  bool onShapeBorder = false;
  auto& pages = Pages(document);
  if (hit.Pos.pageHint >= 0 && hit.Pos.pageHint < static_cast<std::int32_t>(pages.size())) {
    TPage& page = *pages[static_cast<std::size_t>(hit.Pos.pageHint)];
    const std::int32_t vx = x + ViewOf(document).ViewOrigin.x;
    const std::int32_t vy = y + ViewOf(document).ViewOrigin.y;
    if (TBoxRect mark; !context.keyboardMenu && UpdateAnchorMark(page, mark)) {
      hit.OnAnchorMark = Inside(mark, vx, vy);
    }
    if (!context.keyboardMenu) onShapeBorder = FindShapes(document, page, vx, vy, hit);
    if (!context.keyboardMenu) {
      // BoxAtPoint expects a point relative to the page, unlike the other searches here, which
      // take canvas coordinates.
      FindBoxes(document, page, {vx - page.ViewRect.left, vy - page.ViewRect.top}, stories, context,
                hit);
      if (hit.Box) FindTableParts(document, page, vx, vy, context, hit);
    }
    if (hit.LineBox && !context.keyboardMenu) {
      const TBoxPoint content = LineBoxContentOrigin(*hit.LineBox->Lines.front());
      if (TLine* line = FindLine(*hit.LineBox, vy - content.y)) {
        HitLine(document, *line, vx, vy, context, hit);
      }
    } else if (context.keyboardMenu) {
      hit.CaretPos = document.Caret;
      hit.InSelection = HasSelection(document);
      hit.InLineVertically = hit.InLineHorizontally = true;
      hit.Word = WordAt(document, hit.Pos);
    }
  }
  // A shape behind the text gives way to the text over it.
  const bool overText = hit.InLineVertically && hit.InLineHorizontally;
  // This has to wait until HitLine has told whether the point is over text. The border of a
  // selected shape, or a held Alt key, still lets the shape behind be taken.
  if (hit.Shape && hit.Shape->PaintsBehindText() && overText && !onShapeBorder &&
      !context.altHeld) {
    hit.Shape = nullptr;
  }
  const auto& withText = ViewOf(document).AnchoredShapes;
  // A shape listed in AnchoredShapes counts as part of the selection even where the point is not
  // over selected text.
  if (hit.Shape && std::find(withText.begin(), withText.end(), hit.Shape) != withText.end()) {
    hit.CaretPos = hit.Pos;
    hit.InSelection = true;
  }
  // Comes last because it reads the position and the line flag set above.
  hit.OutsideSpotlight = OutsideSpotlight(document, hit);
  return hit.OutsideSpotlight;
}

}  // namespace qm
