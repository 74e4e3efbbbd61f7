// Floating shape placement against margins, page, column and paragraph, and
// the wrap rectangle and region of bands that lines avoid.
#include "layout/ShapePlacement.h"

#include <algorithm>
#include <cstdlib>

#include "core/Twips.h"
#include "core/Units.h"
#include "document/Paragraph.h"
#include "layout/PolygonBands.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Turns a floating shape's stored offsets, references and alignments into a rectangle on the page,
// and shapes' rectangles into the area text must avoid. ApplyAlignment settles the references
// first and then places each axis by itself; ApplyAnchorReference undoes the same references for a
// dragged shape, so a change to one needs the matching change in the other. WrapPolygonBounds and
// BuildWrapRegion start from placedRect, which must be set before them, and the region stays
// cached on the shape. The handle and outline functions work in pixels on a view rectangle and
// leave the shape as it is.
constexpr std::int32_t kRefMargin = 0, kRefPage = 1, kRefColumn = 2, kRefCharacter = 3;
constexpr std::int32_t kRefLeftMargin = 4, kRefRightMargin = 5, kRefInside = 6, kRefOutside = 7;
// Vertically 2 and 3 are paragraph and line, 4 and 5 the top and bottom margins.
constexpr std::int32_t kRefParagraph = 2, kRefLine = 3, kRefTopMargin = 4, kRefBottomMargin = 5;
// These values index the four-entry tables in PlaceX and PlaceY, so their order must match the
// order of the entries there.
constexpr std::int32_t kPosAbsolute = 0, kPosStart = 1, kPosCentre = 2, kPosEnd = 3;

// Region coordinates are whole multiples of this; 2000 twips are 250 units.
constexpr std::int32_t kRegionUnitTwips = 8;

bool FollowsText(std::int32_t reference) {
  return reference == kRefColumn || reference == kRefCharacter;
}

// Outside page layout the shape takes the alignment nearest to where it
// sits in the text width, and stands at its paragraph's top.
std::int32_t NearestAlignment(const TShapeRect& rect, std::int32_t textWidth, bool topBottom) {
  // Distances are compared without sign, so a shape hanging 200 twips out of the left edge is as
  // near to it as one standing 200 twips inside.
  const std::int32_t fromLeft = std::abs(rect.left);
  const std::int32_t fromRight = std::abs(textWidth - rect.right);
  // The centre competes for top-and-bottom wrapping alone; otherwise its distance is the largest
  // integer and cannot win. In a text width of 9000, a shape from 4000 to 5000 is 4000 from either
  // edge and 0 from the centre, so it is centred when it wraps top and bottom and goes to the
  // start when it does not.
  const std::int32_t fromCentre =
      topBottom ? std::abs((rect.left + rect.right) / 2 - textWidth / 2) : 0x7FFFFFFF;
  // Both comparisons are strict, so a shape equally far from left and right does not go to the
  // end.
  if (fromRight < fromLeft && fromRight < fromCentre) return kPosEnd;
  if (fromRight < fromCentre || fromCentre >= fromLeft) return kPosStart;
  return kPosCentre;
}

// Each table lists the left edge for absolute, start, centre and end in turn. ApplyAlignment
// raises a negative posh to 0 beforehand and the first test takes values above 3, which keeps the
// index within the table.
std::int32_t PlaceX(std::int32_t posh, std::int32_t ref, std::int32_t x, std::int32_t w,
                    const TPlacementFrame& f) {
  const std::int32_t pw = f.pageWidth, l = f.leftMargin, r = f.rightMargin;
  // An unknown alignment leaves the offset as it is, counted from the page's left edge with no
  // reference added.
  if (posh > kPosEnd) return x;
  if (ref == kRefMargin) {
    // The centre lies between the margins, not on the page. With a page of 12240, margins of 1440
    // and a width of 2000, it gives (1440 + 12240 - 1440 - 2000) / 2 = 5120, and the end gives
    // 8800.
    const std::int32_t at[] = {x + l, l, (l + pw - r - w) / 2, pw - r - w};
    return at[posh];
  }
  if (ref == kRefPage) {
    // Left and right against the page mean its edges, as interchange files do.
    const std::int32_t at[] = {x, 0, (pw - w) / 2, pw - w};
    return at[posh];
  }
  if (ref == kRefLeftMargin) {
    // The strip from the page's edge to the margin is the reference. With a margin of 1440 and a
    // width of 400 the centre is at 520 and the end at 1040; a shape wider than the margin gets a
    // negative left here.
    const std::int32_t at[] = {x, 0, (l - w) / 2, l - w};
    return at[posh];
  }
  if (ref == kRefRightMargin) {
    // The same strip at the right edge: on a page of 12240 with a margin of 1440 and a width of
    // 400, the centre is 12240 - 520 - 400 = 11320.
    const std::int32_t at[] = {x + pw - r, pw - r, pw - (r - w) / 2 - w, pw - w};
    return at[posh];
  }
  // Column and character references end up here, as does a reference not handled above. The right
  // indent also counts for an end alignment in a table paragraph outside page layout, while the
  // left indent counts in page layout alone and centring ignores both.
  const bool indents = f.pageLayout || (posh == kPosEnd && f.tableParagraph);
  const std::int32_t at[] = {x, f.pageLayout ? f.leftIndent : 0, (f.layoutWidth - w) / 2,
                             f.layoutWidth - w - (indents ? f.rightIndent : 0)};
  return at[posh] + f.columnLeft;
}

// Built like PlaceX, but the margin reference uses the margins including header and footer, while
// the top and bottom margin strips use the section's plain margins.
std::int32_t PlaceY(std::int32_t posv, std::int32_t ref, std::int32_t y, std::int32_t h,
                    const TPlacementFrame& f) {
  const std::int32_t ph = f.pageHeight, t = f.topMargin, b = f.bottomMargin;
  const std::int32_t tt = f.topWithHeader, bb = f.bottomWithFooter;
  if (posv > kPosEnd) return y;
  if (ref == kRefMargin) {
    const std::int32_t at[] = {y + tt, tt, (tt + ph - bb - h) / 2, ph - bb - h};
    return at[posv];
  }
  if (ref == kRefPage) {
    const std::int32_t at[] = {y, 0, (ph - h) / 2, ph - h};
    return at[posv];
  }
  if (ref == kRefTopMargin) {
    const std::int32_t at[] = {y, 0, (t - h) / 2, t - h};
    return at[posv];
  }
  if (ref == kRefBottomMargin) {
    const std::int32_t at[] = {y + ph - b, ph - b, ph - (b - h) / 2 - h, ph - h};
    return at[posv];
  }
  // Against a paragraph, start means the same as the stored offset, while centre and end measure
  // from the paragraph's top and not from its height. A shape 600 high at a paragraph top of 3000
  // is centred at 2700 and ends at 2400, standing wholly above that top.
  const std::int32_t at[] = {y, y, -h / 2, -h};
  return at[posv] + f.paragraphTop;
}

// The references a shape uses: column and paragraph in tables and outside
// page layout, else the stored ones with inside and outside resolved.
TPositionRefs EffectiveRefs(const TShapeProps& props, const TPlacementFrame& frame) {
  // The vertical alignment is kept even though both references are replaced; ApplyAlignment itself
  // drops it outside page layout.
  if (frame.tableParagraph || !frame.pageLayout) {
    return {kRefColumn, props.Get(kPropPosV), kRefParagraph};
  }
  return ResolveMarginReference(
      frame, {props.Get(kPropPosRelH), props.Get(kPropPosV), props.Get(kPropPosRelV)});
}

}  // namespace

TPositionRefs ResolveMarginReference(const TPlacementFrame& frame, TPositionRefs refs) {
  const bool even = frame.pageIndex % 2 == 0;
  if (refs.posrelh == kRefInside)
    refs.posrelh = even ? kRefRightMargin : kRefLeftMargin;
  else if (refs.posrelh == kRefOutside)
    refs.posrelh = even ? kRefLeftMargin : kRefRightMargin;
  if (refs.posrelv == kRefInside)
    refs.posrelv = even ? kRefTopMargin : kRefBottomMargin;
  else if (refs.posrelv == kRefOutside)
    refs.posrelv = even ? kRefBottomMargin : kRefTopMargin;
  // Centre and end alignments go to the whole page. Absolute and start ones in a header go to the
  // top margin strip, whose origin is the page's top edge, so the offset is not pushed down by the
  // header's own height. In a footer those two keep the margin reference.
  if (refs.posrelv == kRefMargin && frame.headerFooter && (refs.posv > 1 || !frame.inFooter)) {
    refs.posrelv = refs.posv > 1 ? kRefPage : kRefTopMargin;
  }
  return refs;
}

// The size comes through unchanged: the axes yield a left and a top, and the stored width and
// height are added back.
TShapeRect ApplyAlignment(const TShapeRect& stored, const TShapeProps& props,
                          const TPlacementFrame& frame) {
  const std::int32_t w = stored.Width(), h = stored.Height();
  std::int32_t posh = props.Get(kPropPosH);
  std::int32_t y = stored.top;
  const TPositionRefs refs = EffectiveRefs(props, frame);
  std::int32_t posv = refs.posv;
  if (!frame.pageLayout) {
    // An alignment already chosen is kept; only an absolute or unknown one is replaced by the
    // nearest.
    if (posh == kPosAbsolute || posh > kPosEnd) {
      posh = NearestAlignment(stored, frame.layoutWidth, props.wrapType == kWrapTopBottom);
    }
    posv = kPosAbsolute;
    // With a paragraph reference and offset 0, PlaceY returns exactly the paragraph's top.
    y = 0;
  }
  // A negative value would index before the tables in PlaceX and PlaceY.
  if (posh < 0) posh = kPosAbsolute;
  if (posv < 0) posv = kPosAbsolute;
  const std::int32_t left = PlaceX(posh, refs.posrelh, stored.left, w, frame);
  const std::int32_t top = PlaceY(posv, refs.posrelv, y, h, frame);
  return {left, top, left + w, top + h};
}

TShapeRect ApplyAnchorReference(const TShapeRect& placed, TShapeProps& props,
                                const TPlacementFrame& frame) {
  std::int32_t posrelh = props.Get(kPropPosRelH);
  std::int32_t posrelv = props.Get(kPropPosRelV);
  if (posrelh == kRefCharacter || frame.tableParagraph) posrelh = kRefColumn;
  if (posrelv == kRefLine || frame.tableParagraph) posrelv = kRefParagraph;
  // The unresolved reference is written back, so an inside or outside one stays as such and is
  // resolved anew by the parity of whatever page the shape stands on later.
  props.Set(kPropPosRelH, posrelh);
  props.Set(kPropPosRelV, posrelv);
  // A dragged shape stands at the offset it was dropped at.
  props.Set(kPropPosH, kPosAbsolute);
  props.Set(kPropPosV, kPosAbsolute);
  // Resolved with an absolute vertical alignment, because that is what ApplyAlignment will find in
  // the properties afterwards; in a header this decides whether the offset counts from the page's
  // top.
  const TPositionRefs refs = ResolveMarginReference(frame, {posrelh, kPosAbsolute, posrelv});
  std::int32_t x = placed.left;
  // Each step takes off the origin PlaceX adds for an absolute offset. A left of 3000 against a
  // margin of 1440 is stored as 1560. Page and left margin references start at the page's edge and
  // need no step.
  if (refs.posrelh == kRefMargin) x -= frame.leftMargin;
  // A left of 11000 on a page of 12240 with a right margin of 1440 becomes 200, and PlaceX adds
  // the 10800 back.
  if (refs.posrelh == kRefRightMargin) x += frame.rightMargin - frame.pageWidth;
  if (FollowsText(refs.posrelh)) x -= frame.columnLeft;
  std::int32_t y = placed.top;
  if (refs.posrelv == kRefMargin) y -= frame.topWithHeader;
  if (refs.posrelv == kRefBottomMargin) y += frame.bottomMargin - frame.pageHeight;
  if (refs.posrelv == kRefParagraph || refs.posrelv == kRefLine) y -= frame.paragraphTop;
  return {x, y, x + placed.Width(), y + placed.Height()};
}

namespace {

// Strict comparisons let shapes that merely touch pass as apart. MoveBelowOverlappedShapes depends
// on it: a shape moved to another's bottom must no longer hit that one.
bool Overlap(const TShapeRect& a, const TShapeRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TShapeRect MovedTo(const TShapeRect& rect, std::int32_t left, std::int32_t top) {
  return {left, top, left + rect.Width(), top + rect.Height()};
}

}  // namespace

TShapeRect MoveBelowOverlappedShapes(TShapeRect rect, const std::vector<TShapeRect>& others) {
  // Every move goes below one shape's bottom, so each shape is passed once
  // at most.
  for (std::size_t moves = 0; moves <= others.size(); ++moves) {
    // The search starts over from the first shape after each move, since moving down can run into
    // one that was clear before. A shape at 0 to 100 with others at 50 to 200 and 150 to 300 goes
    // to 200 and then to 300.
    const auto hit = std::find_if(others.begin(), others.end(), [&rect](const TShapeRect& other) {
      return Overlap(rect, other);
    });
    if (hit == others.end()) break;
    rect = MovedTo(rect, rect.left, hit->bottom);
  }
  return rect;
}

TShapeRect PushInsidePage(TShapeRect rect, std::int32_t pageWidth, std::int32_t pageHeight,
                          bool limitBottom) {
  // The left and top edges win over the right and bottom ones for a shape
  // larger than the page.
  std::int32_t left = std::min(rect.left, pageWidth - rect.Width());
  // Without the limit a shape may reach past the page's bottom, but the last line still keeps it
  // from starting above the top.
  std::int32_t top = limitBottom ? std::min(rect.top, pageHeight - rect.Height()) : rect.top;
  return MovedTo(rect, std::max(left, 0), std::max(top, 0));
}

const TLine* AnchorLine(const TShape& shape) {
  const TPar* par = shape.paragraph;
  if (!par || par->LineCount() == 0) return nullptr;
  // The paragraph may have fewer lines than its text needs, so the index found is checked again
  // before it is used.
  const std::int32_t k = par->LineOfChar(shape.charIndex, 0, false);
  if (k < 0 || k >= par->LineCount()) return nullptr;
  return par->lines[static_cast<std::size_t>(k)];
}

// Moves placedRect alone: the stored offset is relative to the paragraph and stays right. The
// cached wrap region stays right too, as it is counted from the shape's own top left.
void ShiftWithText(TShape& shape, std::int32_t dy, bool inTableCell) {
  const std::int32_t posrelv = shape.props.Get(kPropPosRelV);
  if (inTableCell || (posrelv != kRefParagraph && posrelv != kRefLine)) return;
  shape.placedRect.top += dy;
  shape.placedRect.bottom += dy;
}

TShapeRect WrapRect(const TShape& shape, TShapeRect rect, std::int32_t boxWidth,
                    bool pageLayoutView) {
  const std::int32_t type = shape.WrapType(pageLayoutView);
  const TShapeProps& props = shape.props;
  const bool sides = type == kWrapSquare || type == kWrapTight || type == kWrapThrough;
  // Tight and through wrapping take the side distances here but not the top and bottom ones;
  // square takes all four. Distances are stored in EMU, 635 to a twip, so 114300 becomes 180
  // twips.
  if (sides) {
    rect.left -= props.Get(kPropWrapDistLeft) / kEmuPerTwip;
    rect.right += props.Get(kPropWrapDistRight) / kEmuPerTwip;
  }
  if (type == kWrapTopBottom || type == kWrapSquare) {
    rect.top -= props.Get(kPropWrapDistTop) / kEmuPerTwip;
    rect.bottom += props.Get(kPropWrapDistBottom) / kEmuPerTwip;
  }
  if (type == kWrapTopBottom) {
    rect.left = 0;
    rect.right = boxWidth;
  } else if (sides) {
    // Left plus right is compared with the full width, which tests the centre against the middle
    // without rounding a half away.
    const std::int32_t doubledCentre = rect.left + rect.right;
    const std::int32_t side = props.wrapSide;
    // Stretching the rectangle to the box's edge closes that side to text. With side 3 the
    // narrower side is closed: in a box 9000 wide, a rectangle from 5000 to 7000 sums to 12000, so
    // its right becomes 9000 and text runs on the left. An exactly centred one stays open on both
    // sides.
    if (side == 1 || (side == 3 && doubledCentre > boxWidth)) rect.right = boxWidth;
    if (side == 2 || (side == 3 && doubledCentre < boxWidth)) rect.left = 0;
  }
  return rect;
}

TShapeRect WrapPolygonBounds(const TShape& shape) {
  // Starting from the placed rectangle means the result can grow but not shrink, even when the
  // polygon lies well inside.
  TShapeRect bounds = shape.placedRect;
  if (!shape.props.HasCustomWrapPolygon()) return bounds;
  const TShapeRect& r = shape.placedRect;
  for (const auto& [x, y] : shape.props.wrapPolygon) {
    // The product is taken in 64 bits, as a coordinate times a width in twips can exceed 32. A
    // point at -1080 of 21600 on a shape 2000 wide lies 100 twips left of it.
    const auto px = static_cast<std::int32_t>(r.left + std::int64_t{x} * r.Width() / kPolygonUnits);
    const auto py = static_cast<std::int32_t>(r.top + std::int64_t{y} * r.Height() / kPolygonUnits);
    bounds.left = std::min(bounds.left, px);
    bounds.right = std::max(bounds.right, px);
    bounds.top = std::min(bounds.top, py);
    bounds.bottom = std::max(bounds.bottom, py);
  }
  return bounds;
}

namespace {

// Counted in region units, so 4 of them are 32 twips.
constexpr std::int32_t kNearUnits = 4;

// Equal sides join whatever the height, but nearly equal ones join only when the next band is
// thin, so a tall band does not lose its own edges. The first band's sides are kept, and the small
// difference is dropped.
bool Absorbs(const TShapeRect& r, const TShapeRect& next) {
  if (next.left == r.left && next.right == r.right) return true;
  return std::abs(next.left - r.left) <= kNearUnits &&
         std::abs(next.right - r.right) <= kNearUnits && next.Height() <= kNearUnits;
}

// Runs of nearly equal rectangles become one tall rectangle, keeping the
// count of rectangles a line must test low.
void MergeBands(std::vector<TShapeRect>& rects) {
  // Works from the second last band up to the first, so a band can absorb one below that has
  // already grown. Three bands with equal sides at 0 to 4, 4 to 8 and 8 to 12 become 4 to 12 and
  // then 0 to 12. Fewer than two bands start at 0, which keeps the unsigned index from wrapping
  // round.
  for (std::size_t i = rects.size() >= 2 ? rects.size() - 1 : 0; i-- > 0;) {
    for (std::size_t k = i + 1; k < rects.size();) {
      // Stopping here relies on the bands being ordered by their tops. The bottom tested is the
      // grown one, so a run continues as far as its bands touch.
      if (rects[k].top > rects[i].bottom) break;
      if (Absorbs(rects[i], rects[k])) {
        rects[i].bottom = rects[k].bottom;
        // The next band slides into place k, so k must not advance here.
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(k));
      } else {
        ++k;
      }
    }
  }
}

// Tight wrapping keeps text out of the gaps between the polygon's parts.
void FillGaps(std::vector<TShapeRect>& rects) {
  // Gaps are taken between the original parts from a copy; appending to the vector being walked
  // would invalidate its references and pair gaps with gaps.
  const std::vector<TShapeRect> before = rects;
  for (const TShapeRect& a : before) {
    for (const TShapeRect& b : before) {
      // Every ordered pair is visited, and this keeps the ones where a lies left of b. Parts from
      // 0 to 10 and 30 to 40 across, at 0 to 20 and 5 to 25 down, give a gap from 10 to 30 at 5 to
      // 20. A third part between them may be covered twice.
      if (a.right > b.left) continue;
      const std::int32_t top = std::max(a.top, b.top);
      const std::int32_t bottom = std::min(a.bottom, b.bottom);
      if (top < bottom && a.right < b.left) rects.push_back({a.right, top, b.left, bottom});
    }
  }
}

}  // namespace

// The result depends on the placed size, the polygon and the wrap type, so whoever changes one of
// them must clear wrapRegionValid. The reference returned is to the shape's own vector and changes
// with the next rebuild.
const std::vector<TShapeRect>& BuildWrapRegion(TShape& shape) {
  if (shape.wrapRegionValid) return shape.wrapRegion;
  const std::int64_t width = std::max(0, shape.placedRect.Width());
  const std::int64_t height = std::max(0, shape.placedRect.Height());
  // A shape too tall or a polygon with too many points is not scanned at all but wrapped as its
  // rectangle, which bounds the work.
  const bool scannable = height / kRegionUnitTwips <= limits::kMaxWrapRegionRows &&
                         shape.props.wrapPolygon.size() <= limits::kMaxWrapPolygonPoints;
  shape.wrapRegion.clear();
  // Set before the early returns, so a fallback to the rectangle is cached as well.
  shape.wrapRegionValid = true;
  const auto wholeRectangle = [&]() -> const std::vector<TShapeRect>& {
    const auto units = [](std::int64_t twips) {
      // Rounds up so that the rectangle does not fall short of the shape: 2001 twips give 251
      // units.
      return static_cast<std::int32_t>((twips + kRegionUnitTwips - 1) / kRegionUnitTwips);
    };
    shape.wrapRegion.assign(1, {0, 0, units(width), units(height)});
    return shape.wrapRegion;
  };
  if (!shape.props.HasCustomWrapPolygon() || !scannable) return wholeRectangle();
  const auto& points = shape.props.wrapPolygon;
  // Joins the division by polygon units and by region units, so a coordinate is cut to a whole
  // number once. The point 10800 on a width of 2000 gives 125 units, which is 1000 twips.
  constexpr std::int64_t kScale = std::int64_t{kPolygonUnits} * kRegionUnitTwips;
  // Points a file puts far outside the box are held near it.
  const auto unit = [](std::int32_t value) {
    // The range reaches one box size beyond either edge, so region coordinates can be negative.
    return std::clamp<std::int64_t>(value, -kPolygonUnits, 2 * kPolygonUnits);
  };
  std::vector<TBoxPoint> polygon;
  polygon.reserve(points.size());
  for (const auto& [x, y] : points) {
    polygon.push_back({static_cast<std::int32_t>(unit(x) * width / kScale),
                       static_cast<std::int32_t>(unit(y) * height / kScale)});
  }
  for (const TBoxRect& band : WindingBands(polygon)) {
    shape.wrapRegion.push_back({band.left, band.top, band.right, band.bottom});
  }
  // Merging comes before filling: it needs the bands in order, and FillGaps appends its rectangles
  // at the end.
  MergeBands(shape.wrapRegion);
  // Checked before FillGaps, whose work grows with the square of the number of bands.
  if (shape.wrapRegion.size() > limits::kMaxWrapRegionBands) return wholeRectangle();
  if (shape.props.wrapType == kWrapTight) FillGaps(shape.wrapRegion);
  return shape.wrapRegion;
}

TSizingHandles SizingHandles(const TShapeRect& view, std::int32_t size, bool editingWrapPoints) {
  TSizingHandles handles;
  if (editingWrapPoints) return handles;
  // With a size of 8 the left handle starts at least 16 left of the centre and the right one at
  // least 8 right of it, so on a tiny shape both leave 4 pixels free beside the middle column.
  const std::int32_t half = size / 2;
  const std::int32_t centreX = (view.left + view.right) / 2;
  const std::int32_t centreY = (view.top + view.bottom) / 2;
  // Small shapes keep their handles apart by moving them out from the centre.
  const std::int32_t xs[] = {std::min(view.left - half + 1, centreX - 2 * size), centreX - half,
                             std::max(view.right - half - 1, centreX + size)};
  const std::int32_t ys[] = {std::min(view.top - half + 1, centreY - 2 * size), centreY - half,
                             std::max(view.bottom - half - 1, centreY + size)};
  struct TPlace {
    int column, row;
  };
  // Column and row for each handle number; entry 0 only fills the place, since handles count from
  // 1, and the middle cell has no handle.
  constexpr TPlace kPlaces[9] = {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {0, 1},
                                 {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  const bool wide = view.Width() >= 3 * size;
  const bool high = view.Height() >= 3 * size;
  for (int n = 1; n <= 8; ++n) {
    // The top and bottom handles depend on the width, the left and right ones on the height;
    // corners are always shown.
    const bool shown = (n == 2 || n == 7) ? wide : (n == 4 || n == 5) ? high : true;
    if (!shown) continue;
    handles.present |= static_cast<std::uint16_t>(1u << n);
    const std::int32_t x = xs[kPlaces[n].column], y = ys[kPlaces[n].row];
    handles.squares[static_cast<std::size_t>(n)] = {x, y, x + size, y + size};
  }
  return handles;
}

std::vector<std::pair<std::int32_t, std::int32_t>> WrapPolygonPixels(const TShape& shape,
                                                                     const TShapeRect& view,
                                                                     const TWrapPointDrag* drag) {
  const std::int32_t type = shape.WrapType(true);
  if (type != kWrapTight && type != kWrapThrough) return {};
  std::vector<std::pair<std::int32_t, std::int32_t>> points =
      shape.props.HasCustomWrapPolygon()
          ? shape.props.wrapPolygon
          : std::vector<std::pair<std::int32_t, std::int32_t>>{
                {kPolygonUnits, 0}, {kPolygonUnits, kPolygonUnits}, {0, kPolygonUnits}, {0, 0}};
  if (drag) {
    const auto count = static_cast<std::int32_t>(points.size());
    // An index outside the polygon is ignored and the outline is drawn undragged. With four
    // points, -4 inserts after the last one, on the edge that closes the outline.
    if (drag->index >= 0 && drag->index < count) {
      points[static_cast<std::size_t>(drag->index)] = {drag->x, drag->y};
    } else if (drag->index < 0 && -drag->index <= count) {
      points.insert(points.begin() + (-drag->index), {drag->x, drag->y});
    }
  }
  // Closing comes after the drag, so moving point 0 moves both ends of the outline together.
  points.push_back(points.front());
  for (auto& [x, y] : points) {
    // A point at 10800 in a view 300 pixels wide lands 150 pixels from its left.
    x = view.left + MulDiv(x, view.Width(), kPolygonUnits);
    y = view.top + MulDiv(y, view.Height(), kPolygonUnits);
  }
  return points;
}

}  // namespace qm
