/*
 * Paints a laid-out box tree onto a canvas. PaintBox clips to one box, paints it by its kind and
 * recurses through PaintChildren, each child standing at its parent's canvas position plus its own
 * ViewRect. Scope objects lay out page headers and footers and lend repeated table header rows to
 * a table part just before the children are painted, and undo this afterwards. A table's borders
 * are collected once its cells are painted, merged by pixel position and drawn from weakest to
 * strongest. A fragment narrows a repaint to the lines it touches, and offscreen rendering
 * bypasses the clip tests and leaves out the screen-only marks.
 */
#include "layout/BoxPainting.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/ProgramState.h"
#include "core/Twips.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/AnchorMark.h"
#include "layout/BoxFiller.h"
#include "layout/HighlightLayers.h"
#include "layout/LineGeometry.h"
#include "layout/LinePainting.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/PicturePainting.h"
#include "layout/TableHandlePainting.h"
#include "layout/TableLayout.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kGridGrey = 0x808080;
// Height of the rule above notes and, in offscreen rendering, the width of the line between
// columns.
constexpr std::int32_t kSeparatorTwips = 16;
// Two inches at 1440 twips to the inch; a narrower note area shortens the rule.
constexpr std::int32_t kSeparatorWidthTwips = 2880;
// A border of style none still takes this nominal thickness, which gives its gridline a middle to
// be drawn on.
constexpr std::int32_t kNoneBorderTwips = 10;
// Lines this far outside the clip are still painted: their ink may reach in.
constexpr std::int32_t kLineSlack = 5;
// Pixels a repaint band may reach below its line, as far as the box's content bottom allows.
constexpr std::int32_t kBandSlack = 3;

// Wraps the callback in a type of its own, since the program state is asked for its parts by type.
struct TInstalledHeaderFooterFieldUpdate {
  THeaderFooterFieldUpdate update;
};

// Returns a reference, so that the setter and the painting code share one callback; it may be
// empty and is tested before it is called.
THeaderFooterFieldUpdate& FieldUpdate() {
  return ProgramState().Part<TInstalledHeaderFooterFieldUpdate>().update;
}

// True while rendering offscreen: boxes and lines are then painted whatever the clip, and
// highlights, dimming, gridlines, handles and the anchor mark are left out.
bool Direct(const TDoc& doc) { return doc.Flag(kFlagOffscreenRendering); }

// Horizontal lengths must go through PxX and vertical ones through PxY, because the two
// resolutions of a document can differ.
std::int32_t PxX(const TDoc& doc, std::int32_t twips) {
  return TwipsToPixels(twips, ViewOf(doc).Zoom, doc.DpiX);
}
std::int32_t PxY(const TDoc& doc, std::int32_t twips) {
  return TwipsToPixels(twips, ViewOf(doc).Zoom, doc.DpiY);
}

TColor PageColor() { return ColorManager().DrawingPalette().Color(kColorPageBackground); }
TColor TextColor() { return ColorManager().DrawingPalette().Color(kColorAutoText); }

// Undefined is not the same as none: an undefined border has no thickness, while a none border is
// defined and can show as a gridline.
bool IsDefined(const TBorder& border) { return border.style != kUndefined; }

// Thickness in pixels, at least 1 for a defined border, so that rounding cannot make it vanish: 10
// twips at 96 dpi without zoom are only two thirds of a pixel. `vertical` means the border runs
// down the page, so its thickness is measured horizontally.
std::int32_t BorderPixels(const TDoc& doc, const TBorder& border, bool vertical) {
  if (!IsDefined(border)) return 0;
  const std::int32_t twips = border.style == kNoBorder ? kNoneBorderTwips : border.width;
  return std::max(1, vertical ? PxX(doc, twips) : PxY(doc, twips));
}

// ---- Lines ---------------------------------------------------------------------------

std::int32_t LineTop(const TBox& box, const TLine& line, std::int32_t y) {
  // The line's top is in twips below the content top, while the view margin is already in pixels,
  // so only the former is converted.
  return y + box.ViewMargins.top + PxY(*box.Doc, line.top);
}

// Only the answer of SelectionSpan matters here; the span it writes to `first` and `last` is
// dropped.
bool LineMeetsFragment(const TLine& line, const TCompoundFragment& fragment) {
  int first = 0, last = 0;
  if (SelectionSpan(line, fragment, first, last)) return true;
  // A caret or a range that only touches the line still repaints it.
  TDocRange range;
  GetLineRange(line, range);
  for (const TDocRange& r : fragment.Ranges()) {
    if (PosInRangeInclusive(r.start, range) || PosInRangeInclusive(r.end, range)) return true;
  }
  return false;
}

// With a fragment this takes two passes: the first gathers a band for each touched line, the
// second paints each line whose rectangle meets a band. An untouched neighbour that overlaps a
// band is thus painted again too, or its part inside the band would be lost.
void PaintLines(TBox& box, ICanvas& canvas, std::int32_t x, std::int32_t y,
                const TCompoundFragment* fragment) {
  TDoc& doc = *box.Doc;
  const TBoxRect clip = canvas.ClipRect();
  std::vector<TBoxRect> bands;
  if (fragment) {
    const std::int32_t contentBottom = y + box.ViewRect.Height() - box.ViewMargins.bottom;
    for (const TLine* line : box.Lines) {
      if (!LineMeetsFragment(*line, *fragment)) continue;
      const std::int32_t top = LineTop(box, *line, y);
      // The slack stops at the content bottom, but the line's own height is kept in full. A 20
      // pixel line at 100 with the content ending at 122 gives 122; with the content ending at 110
      // it gives 120.
      const std::int32_t bottom = std::min(top + HeightPixels(*line) + kBandSlack,
                                           std::max(contentBottom, top + HeightPixels(*line)));
      const TBoxRect band{x, top, x + box.ViewRect.Width(), bottom};
      bands.push_back(band);
      AddPaintedRect(doc, band);
    }
    if (bands.empty()) return;
  }
  for (TLine* line : box.Lines) {
    const std::int32_t top = LineTop(box, *line, y);
    const std::int32_t bottom = top + HeightPixels(*line);
    // Offscreen rendering skips no line here, just as PaintBox skips no box for it.
    if (!Direct(doc) && (bottom + kLineSlack < clip.top || top - kLineSlack > clip.bottom))
      continue;
    if (fragment) {
      const TBoxRect rect{x, top, x + box.ViewRect.Width(), bottom};
      if (std::none_of(bands.begin(), bands.end(),
                       [&](const TBoxRect& b) { return RectsMeet(b, rect); })) {
        continue;
      }
    }
    PaintLine(*line, canvas, x, kAllPasses, top);
  }
}

// ---- Cells and tables --------------------------------------------------------

bool CellColorSet(std::uint32_t color) { return color != kNoShading && color < 0x01000000u; }

// Highlight rectangles are recorded before the shading is looked at, so a selected cell without
// shading is highlighted as well. A cell counts as covered by a layer when its end position lies
// in that layer's fragment.
void PaintCellShading(TCellBox& cell, ICanvas& canvas, const TBoxRect& rect) {
  TDoc& doc = *cell.Doc;
  if (!Direct(doc)) {
    for (int layer = 0; layer < kHighlightLayerCount; ++layer) {
      const TCompoundFragment* fragment = LayerFragment(doc, layer);
      if (fragment && PosInFragment(cell.CellRange.end, *fragment)) {
        AddHighlightRect(doc, layer, rect);
      }
    }
  }
  if (!cell.CellRecord || !CellColorSet(cell.CellRecord->shading)) return;
  // The paragraph index is checked against the document first; a cell without a valid first
  // paragraph counts as not dimmed. On the screen a dimmed cell loses its shading, while offscreen
  // rendering keeps it.
  const std::int32_t first = cell.CellRange.start.paragraph;
  if (first >= 0 && first < doc.ParCount() && IsParDimmed(doc, doc.Par(first)) && !Direct(doc)) {
    return;
  }
  canvas.FillRect(rect, cell.CellRecord->shading);
}

// A stretch of one border along a table line, in pixels from the table's left or top edge; `end`
// is the first pixel after it.
struct TSegment {
  TBorder border;
  std::int32_t start = 0;
  std::int32_t end = 0;
};
using TSegmentLine = std::vector<TSegment>;

// Adds a border to a line of segments: it fills the gaps and takes over
// the parts of weaker borders it overlaps.
void MergeSegment(TSegmentLine& line, const TSegment& added) {
  TSegmentLine result;
  // The stretches of the new border that no existing border has claimed yet. It starts as one
  // piece and may be cut into several.
  std::vector<std::pair<std::int32_t, std::int32_t>> parts{{added.start, added.end}};
  for (const TSegment& existing : line) {
    const std::int32_t from = std::max(existing.start, added.start);
    const std::int32_t to = std::min(existing.end, added.end);
    // Segments that merely touch do not overlap, so the existing one stays whole.
    if (from >= to) {
      result.push_back(existing);
      continue;
    }
    // Only a strictly stronger border displaces an existing one, which keeps its ends outside the
    // overlap. A stronger 40 to 60 added over 0 to 100 leaves 0 to 40 and 60 to 100 of the old
    // border.
    if (CompareBorders(added.border, existing.border) > 0) {
      if (existing.start < from) result.push_back({existing.border, existing.start, from});
      if (to < existing.end) result.push_back({existing.border, to, existing.end});
      continue;
    }
    // The existing border wins, ties included, and the overlap is cut out of the new one. Adding a
    // weaker 50 to 150 to an existing 0 to 100 leaves only 100 to 150 of it.
    result.push_back(existing);
    std::vector<std::pair<std::int32_t, std::int32_t>> left;
    for (const auto& [a, b] : parts) {
      if (b <= from || a >= to) {
        left.emplace_back(a, b);
        continue;
      }
      if (a < from) left.emplace_back(a, from);
      if (to < b) left.emplace_back(to, b);
    }
    parts.swap(left);
  }
  for (const auto& [a, b] : parts) {
    if (a < b) result.push_back({added.border, a, b});
  }
  // The new pieces were appended last, and joining neighbours below needs the segments ordered by
  // start. They do not overlap, so the start alone decides.
  std::sort(result.begin(), result.end(),
            [](const TSegment& a, const TSegment& b) { return a.start < b.start; });
  // Neighbours of equal borders become one.
  line.clear();
  for (const TSegment& segment : result) {
    // The color is tested separately because CompareBorders returns 0 for two none or two
    // undefined borders whatever their colors.
    if (!line.empty() && line.back().end == segment.start &&
        CompareBorders(line.back().border, segment.border) == 0 &&
        line.back().border.color == segment.border.color) {
      line.back().end = segment.end;
    } else {
      line.push_back(segment);
    }
  }
}

// Gathers the borders of the cells below one table box and draws them together. Cells sharing an
// edge report it at the same position, so their two borders merge into one line instead of being
// painted twice. `x` and `y` place the table on the canvas; the collected positions are relative
// to the table.
struct TTableBorderPainter {
  TTableBox& table;
  ICanvas& canvas;
  std::int32_t x, y;
  TColor tableColor;
  TColor gridColor;
  bool gridlines;
  // Keyed by the pixel position across the line: y for horizontal borders, x for vertical ones.
  std::map<std::int32_t, TSegmentLine> horizontal;
  std::map<std::int32_t, TSegmentLine> vertical;

  void Collect(const TBorder& border, bool isVertical, std::int32_t position, std::int32_t start,
               std::int32_t end, std::int32_t startCross, std::int32_t endCross) {
    // Undefined borders do pass: CompareBorders ranks them lowest, so they fill only what no other
    // border covers, and Draw decides whether they show.
    if (border.style == kNoBorder && !gridlines) return;
    const std::int32_t own = BorderPixels(*table.Doc, border, isVertical);
    // Each end is lengthened by half the crossing border's thickness to close the corner, but by
    // no more than half of its own. A 2 pixel border meeting a 6 pixel one grows by 1 pixel, a 6
    // pixel one by 3.
    TSegment segment{border, start - std::min(own, startCross) / 2,
                     end + std::min(own, endCross) / 2};
    MergeSegment((isVertical ? vertical : horizontal)[position], segment);
  }

  void CollectCell(const TCellBox& cell) {
    if (!cell.CellRecord || cell.Has(kBoxMerged) || cell.Has(kBoxRowEnd)) return;
    const TDoc& doc = *table.Doc;
    const TBoxPoint origin = cell.ClientToAncestor({0, 0}, &table);
    const TBoxRect r{origin.x, origin.y, origin.x + cell.ViewRect.Width(),
                     origin.y + cell.ViewRect.Height()};
    const TCellBorders& b = cell.CellRecord->borders;
    // Thickness of a crossing border for the corner extension. None counts as 0 here, although
    // BorderPixels would give it at least 1, so that a gridline does not lengthen the borders
    // meeting it.
    const auto px = [&](int side, bool isVertical) {
      const TBorder& border = b[static_cast<std::size_t>(side)];
      return border.style == kNoBorder || !IsDefined(border)
                 ? 0
                 : BorderPixels(doc, border, isVertical);
    };
    const bool pageLayout = doc.ViewMode == 0;
    Collect(b[kBorderLeft], true, r.left, r.top, r.bottom, px(kBorderTop, false),
            px(kBorderBottom, false));
    Collect(b[kBorderRight], true, r.right, r.top, r.bottom, px(kBorderTop, false),
            px(kBorderBottom, false));
    // Outside page layout view a top border needs a cell that starts in this box below the first
    // row, or a table part that is the table's start; a bottom border needs a complete cell. In
    // page layout view each part gets both.
    const bool startsHere = cell.Has(kBoxNewCell) || !cell.Has(kBoxCellPart);
    if (pageLayout || (startsHere && !cell.Has(kBoxFirstRow)) || table.Has(kBoxTableStart)) {
      Collect(b[kBorderTop], false, r.top, r.left, r.right, px(kBorderLeft, true),
              px(kBorderRight, true));
    }
    if (pageLayout || cell.Has(kBoxCellComplete)) {
      Collect(b[kBorderBottom], false, r.bottom, r.left, r.right, px(kBorderLeft, true),
              px(kBorderRight, true));
    }
  }

  // Goes through the whole subtree, so cells of nested tables are collected too. Children are
  // taken last to first, and as MergeSegment keeps the existing border when neither is stronger,
  // the later cell's border stays.
  void CollectSubtree(const TBox& box) {
    for (auto it = box.Children.rbegin(); it != box.Children.rend(); ++it) {
      const TBox& child = **it;
      if (child.Kind == kCellBox) CollectCell(static_cast<const TCellBox&>(child));
      CollectSubtree(child);
    }
  }

  void Draw(const TSegment& s, bool isVertical, std::int32_t position) {
    const TDoc& doc = *table.Doc;
    const std::int32_t width = BorderPixels(doc, s.border, isVertical);
    const std::int32_t limit = isVertical ? table.ViewRect.Height() : table.ViewRect.Width();
    const std::int32_t from = std::max(0, s.start), to = std::min(limit, s.end);
    if (from >= to) return;
    // A border on the table's last edge stands at the box's far pixel edge
    // once twips are rounded: it is kept inside, or the box's clip cuts it.
    const std::int32_t acrossLimit = isVertical ? table.ViewRect.Width() : table.ViewRect.Height();
    // Centres the border on its position and then pushes it inside the table. With a width of 3 at
    // position 100 in a table 100 wide it starts at 97; at position 0 it starts at 0 instead of
    // -1.
    const std::int32_t across = std::max(0, std::min(position - width / 2, acrossLimit - width));
    // Turns an offset across the line and a thickness into a canvas rectangle, so that the code
    // below need not tell the two directions apart.
    const auto rect = [&](std::int32_t a, std::int32_t thickness) {
      return isVertical ? TBoxRect{x + a, y + from, x + a + thickness, y + to}
                        : TBoxRect{x + from, y + a, x + to, y + a + thickness};
    };
    if (s.border.style == kNoBorder) {
      const std::int32_t middle = across + width / 2;
      const std::int32_t scale = PaintMetrics().pixelScale;
      if (Direct(doc)) {
        if (isVertical)
          DrawDottedVLine(canvas, x + middle, y + from, y + to - 1, gridColor, 1);
        else
          DrawDottedHLine(canvas, x + from, x + to - 1, gridColor, y + middle, 1);
      } else if (isVertical) {
        DrawPatternVLine(canvas, x + middle, y + from, y + to - 1, 2, gridColor, scale);
      } else {
        DrawPatternHLine(canvas, x + from, x + to - 1, 2, gridColor, y + middle, scale);
      }
      return;
    }
    // An undefined border is invisible on the screen. Offscreen it becomes nine lines one pixel
    // thick, grey level 228 in the middle and rising by 6 per pixel to 252 at both sides; what
    // falls outside the table is cut by the clip PaintBox has set.
    if (!IsDefined(s.border)) {
      if (!Direct(doc)) return;
      for (std::int32_t d = -4; d <= 4; ++d) {
        const std::uint32_t level =
            static_cast<std::uint32_t>(std::min(255, 228 + 6 * std::abs(d)));
        canvas.FillRect(rect(position + d, 1), MakeRgb(level, level, level));
      }
      return;
    }
    // A negative color is treated like the automatic one and takes the table color; of any other
    // color only the low 24 bits are used.
    const bool automatic = s.border.color == kAutoColor || s.border.color < 0;
    canvas.FillRect(rect(across, width),
                    automatic ? tableColor : static_cast<TColor>(s.border.color) & 0xFFFFFF);
  }

  void Paint() {
    CollectSubtree(table);
    struct TDrawn {
      TSegment segment;
      bool isVertical;
      std::int32_t position;
    };
    // Both directions go into one list, because drawing order depends on strength alone: a strong
    // vertical border has to cover a weaker horizontal one where they cross.
    std::vector<TDrawn> all;
    for (auto& [position, line] : horizontal) {
      for (const TSegment& s : line) all.push_back({s, false, position});
    }
    for (auto& [position, line] : vertical) {
      for (const TSegment& s : line) all.push_back({s, true, position});
    }
    // Weakest first, so that stronger borders are drawn over weaker ones.
    const auto rank = [](const TBorder& b) {
      // Compared from left to right: real borders after none and undefined ones, then style 1,
      // then width, then darkness. Width counts as 0 for borders that are not real, and negative
      // colors count as black.
      const bool defined = IsDefined(b) && b.style != kNoBorder;
      const float darkness = 1.0f - ColorLuminance(b.color < 0 ? 0 : static_cast<TColor>(b.color));
      return std::make_tuple(defined, b.style == 1, defined ? b.width : 0, darkness);
    };
    // The sort is stable, so among equal ranks horizontal borders are drawn before vertical ones,
    // each in order of position.
    std::stable_sort(all.begin(), all.end(), [&](const TDrawn& a, const TDrawn& b) {
      return rank(a.segment.border) < rank(b.segment.border);
    });
    for (const TDrawn& d : all) Draw(d.segment, d.isVertical, d.position);
  }
};

void PaintTableBorders(TTableBox& table, ICanvas& canvas, std::int32_t x, std::int32_t y) {
  TDoc& doc = *table.Doc;
  const bool direct = Direct(doc);
  const TDocView& view = ViewOf(doc);
  bool dimmed = false;
  // The whole table part is dimmed or not by its first paragraph; an index outside the document
  // means not dimmed.
  if (!direct && table.FirstPar >= 0 && table.FirstPar < doc.ParCount()) {
    dimmed = IsParDimmed(doc, doc.Par(table.FirstPar));
  }
  // Gridlines belong to the editing view: the option has no effect offscreen or in print preview,
  // where none borders are not even collected.
  TTableBorderPainter painter{table,
                              canvas,
                              x,
                              y,
                              dimmed ? ColorManager().ReadableOnPalette(kSilver) : TextColor(),
                              ColorManager().ReadableOnPalette(kGridGrey),
                              ViewOptions().gridlines && !direct && !view.PrintPreview,
                              {},
                              {}};
  painter.Paint();
}

// ---- Pages ---------------------------------------------------------------------

std::int32_t TopLine(const TPage& page) {
  // In twips from the page's top. A header box takes precedence over the margin, so the line
  // follows a header that reaches further down.
  return page.HeaderBox ? page.HeaderBox->Bounds.bottom : page.Section->pageSetup.topMargin;
}

// The counterpart for the lower edge, also from the page's top: the footer's top, or the page
// height less the bottom margin.
std::int32_t BottomLine(const TPage& page) {
  const TPageParams& setup = page.Section->pageSetup;
  return page.FooterBox ? page.FooterBox->Bounds.top : setup.pageHeight - setup.bottomMargin;
}

bool HidesWhiteSpace(const TDoc& doc) {
  return doc.ViewMode == 0 && ViewOptions().hideSpaceBetweenPages &&
         !ViewOf(const_cast<TDoc&>(doc)).PrintPreview;
}

// Moves each channel by 4, down from 64 upwards and up below it, so no channel can leave its
// range: 200 becomes 196 and 0 becomes 4. White stays white.
TColor ShiftedTowardMiddle(TColor color) {
  if (color == 0xFFFFFF) return color;
  const auto shift = [](std::uint32_t c) { return c >= 64 ? c - 4 : c + 4; };
  return MakeRgb(shift(RedOf(color)), shift(GreenOf(color)), shift(BlueOf(color)));
}

// Fills the four margin strips and then the four corners in a slightly different shade. The eight
// rectangles do not overlap, and nothing is painted when the margin color equals the page color.
void PaintMarginShading(TPage& page, ICanvas& canvas, std::int32_t x, std::int32_t y) {
  TDoc& doc = *page.Doc;
  const TColor margin = ColorManager().DrawingPalette().Color(kColorPageMargin);
  if (margin == PageColor()) return;
  const TPageParams& setup = page.Section->pageSetup;
  const auto [leftMargin, rightMargin] = SideMarginsOf(setup, page.PageIndex);
  const std::int32_t w = page.ViewRect.Width(), h = page.ViewRect.Height();
  const std::int32_t left = PxX(doc, leftMargin), right = w - PxX(doc, rightMargin);
  std::int32_t top = PxY(doc, TopLine(page)), bottom = PxY(doc, BottomLine(page));
  // The top and bottom strips and the corners become empty, and the side strips run the full
  // height of the page.
  if (HidesWhiteSpace(doc) || doc.EditedHeaderFooter) {
    top = 0;
    bottom = h;
  }
  canvas.FillRect({x + left, y, x + right, y + top}, margin);
  canvas.FillRect({x + left, y + bottom, x + right, y + h}, margin);
  canvas.FillRect({x, y + top, x + left, y + bottom}, margin);
  canvas.FillRect({x + right, y + top, x + w, y + bottom}, margin);
  const TColor corner = ShiftedTowardMiddle(margin);
  canvas.FillRect({x, y, x + left, y + top}, corner);
  canvas.FillRect({x + right, y, x + w, y + top}, corner);
  canvas.FillRect({x, y + bottom, x + left, y + h}, corner);
  canvas.FillRect({x + right, y + bottom, x + w, y + h}, corner);
}

// Draws four patterned lines around the text area, each set outward by a small gap so that it does
// not touch the text, and each running across the whole page.
void PaintTextBoundaries(TPage& page, ICanvas& canvas, std::int32_t x, std::int32_t y) {
  TDoc& doc = *page.Doc;
  if (HidesWhiteSpace(doc) || doc.EditedHeaderFooter) return;
  const TPageParams& setup = page.Section->pageSetup;
  const auto [leftMargin, rightMargin] = SideMarginsOf(setup, page.PageIndex);
  const std::int32_t gap = PaintMetrics().smallGap;
  const std::int32_t scale = PaintMetrics().pixelScale;
  const std::int32_t w = page.ViewRect.Width(), h = page.ViewRect.Height();
  const TColor color = ColorManager().DrawingPalette().Color(kColorPageMarginBorder);
  const std::int32_t top = y + PxY(doc, TopLine(page)) - gap;
  const std::int32_t bottom = y + PxY(doc, BottomLine(page)) + gap;
  const std::int32_t left = x + PxX(doc, leftMargin) - gap;
  const std::int32_t right = x + w - PxX(doc, rightMargin) + gap;
  DrawPatternHLine(canvas, x, x + w - 1, 4, color, top, scale);
  DrawPatternHLine(canvas, x, x + w - 1, 4, color, bottom, scale);
  DrawPatternVLine(canvas, left, y, y + h - 1, 4, color, scale);
  DrawPatternVLine(canvas, right, y, y + h - 1, 4, color, scale);
}

TBoxRect ShapeRect(const TPage& page, std::size_t index, std::int32_t x, std::int32_t y) {
  const TDoc& doc = *page.Doc;
  const TShape& shape = *page.Shapes[index];
  // The page's own rectangle for the shape is preferred; the one stored in the shape serves only
  // when the page's list is shorter than its shapes.
  TBoxRect twips = index < page.ShapeRects.size() ? page.ShapeRects[index]
                                                  : TBoxRect{shape.pageRect[0], shape.pageRect[1],
                                                             shape.pageRect[2], shape.pageRect[3]};
  // A shape without a known place gives a default rectangle, which the callers drop as empty.
  if (twips.left == kUndefined || twips.top == kUndefined) return {};
  return {x + PxX(doc, twips.left), y + PxY(doc, twips.top), x + PxX(doc, twips.right),
          y + PxY(doc, twips.bottom)};
}

// Floating shapes of one layer (0 behind the text, 1 in front) and one
// pass (header and footer shapes, or the others).
void PaintShapes(TPage& page, ICanvas& canvas, std::int32_t x, std::int32_t y, int layer,
                 bool headerFooterPass) {
  // Sorts indices instead of the shapes, because ShapeRect needs the index to find the matching
  // entry of ShapeRects.
  std::vector<std::size_t> order(page.Shapes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return CompareShapesForDrawing(*page.Shapes[a], *page.Shapes[b]) < 0;
  });
  for (std::size_t i : order) {
    const TShape& shape = *page.Shapes[i];
    if ((shape.layer == kHeaderFooterLayer) != headerFooterPass) continue;
    if (shape.PaintsBehindText() != (layer == 0)) continue;
    const TBoxRect rect = ShapeRect(page, i, x, y);
    if (IsRectEmpty(rect)) continue;
    DrawShapePicture(canvas, *page.Doc, shape, rect, 0);
  }
}

// Over everything else on the page: the frame and sizing handles of each
// selected shape (the screen only).
void PaintShapeSelections(TPage& page, ICanvas& canvas, std::int32_t x, std::int32_t y) {
  TDoc& doc = *page.Doc;
  const TColor color = ColorManager().DrawingPalette().Color(kColorSelection);
  const std::int32_t size = PaintMetrics().shapeHandle;
  const std::int32_t frame = std::max(1, size / 7);
  for (std::size_t i = 0; i < page.Shapes.size(); ++i) {
    const TShape* shape = page.Shapes[i];
    if (std::find(doc.SelectedShapes.begin(), doc.SelectedShapes.end(), shape) ==
        doc.SelectedShapes.end()) {
      continue;
    }
    const TBoxRect rect = ShapeRect(page, i, x, y);
    if (IsRectEmpty(rect)) continue;
    FrameRect(canvas, rect, color);
    const std::int32_t cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    // Three by three points without the centre give eight handles, at the corners and the middles
    // of the sides.
    for (std::int32_t hx : {rect.left, cx, rect.right}) {
      for (std::int32_t hy : {rect.top, cy, rect.bottom}) {
        if (hx == cx && hy == cy) continue;
        // The far edge is derived from the near one, so an odd size keeps its full width: size 7
        // runs from 3 before the point to 4 after it.
        const TBoxRect handle{hx - size / 2, hy - size / 2, hx - size / 2 + size,
                              hy - size / 2 + size};
        FrameBorder(canvas, handle, color, frame);
        canvas.FillRect(InflateRect(handle, -frame, -frame), PageColor());
      }
    }
  }
}

void PaintNoteSeparator(TBox& area, ICanvas& canvas, std::int32_t x, std::int32_t y) {
  TDoc& doc = *area.Doc;
  const bool footnotes = area.Story == kStoryFootnotes;
  // Bit 1 of NoteSeparators stands for footnotes and bit 2 for endnotes. The rule is drawn within
  // the area's top margin, so without one there is no room for it.
  if (!(doc.NoteSeparators & (footnotes ? 1 : 2)) || area.Margins.top <= 0) return;
  if (!area.Parent || !area.Parent->Has(kBoxBody)) return;
  const std::int32_t height = std::max(1, PxY(doc, kSeparatorTwips));
  const std::int32_t contentWidth =
      area.ViewRect.Width() - area.ViewMargins.left - area.ViewMargins.right;
  const std::int32_t width = std::min(PxX(doc, kSeparatorWidthTwips), contentWidth);
  // Centres the rule in the top margin: with a margin of 20 pixels and a height of 2 it starts 9
  // pixels down.
  const std::int32_t top = y + (area.ViewMargins.top - height) / 2;
  const TColor color = Direct(doc) || ViewOf(doc).PrintPreview
                           ? TextColor()
                           : ColorManager().ReadableOnPalette(kSilver);
  canvas.FillRect({x + area.ViewMargins.left, top, x + area.ViewMargins.left + width, top + height},
                  color);
}

// Draws a line at the right edge of each column body except the block's last child, which has no
// neighbour to be separated from. A SeparatorHeight of 0 means no lines.
void PaintColumnSeparators(TBox& block, ICanvas& canvas, std::int32_t x, std::int32_t y) {
  TDoc& doc = *block.Doc;
  if (block.SeparatorHeight == 0 || block.Children.size() < 2) return;
  const bool direct = Direct(doc);
  TColor color = direct || ViewOf(doc).PrintPreview ? TextColor() : TextColor();
  if (!direct && doc.EditedHeaderFooter) color = ColorManager().ReadableOnPalette(kSilver);
  const std::int32_t height = PxY(doc, block.SeparatorHeight);
  for (std::size_t i = 0; i + 1 < block.Children.size(); ++i) {
    const TBox& body = *block.Children[i];
    if (!body.Has(kBoxBody)) continue;
    const std::int32_t edge = x + body.ViewRect.right;
    const std::int32_t top = y + body.ViewRect.top;
    // Offscreen the line has a true width in twips and is centred on the edge; on the screen it is
    // as thin as the pixel scale and lies just left of the edge.
    if (direct) {
      const std::int32_t w = std::max(1, PxX(doc, kSeparatorTwips));
      canvas.FillRect({edge - w / 2, top, edge - w / 2 + w, top + height}, color);
    } else {
      const std::int32_t w = PaintMetrics().pixelScale;
      canvas.FillRect({edge - w, top, edge, top + height}, color);
    }
  }
}

// A header or footer is laid out for the page it is painted on, and
// released afterwards, unless it is the one being edited on this page.
class THeaderFooterForPage {
 public:
  // Does nothing unless the box is a whole header or footer area on a page and the paint is a full
  // one. A repaint by fragment therefore uses whatever the area already holds.
  THeaderFooterForPage(TBox& area, bool fullPaint) : area_(area) {
    TPage* page = area.Page;
    if (!page || area.Story != kStoryHeadersFooters || !area.Has(kBoxArea) || !fullPaint) return;
    TDoc& doc = *area.Doc;
    field_ = &area == page->HeaderBox   ? page->HeaderField
             : &area == page->FooterBox ? page->FooterField
                                        : nullptr;
    if (!field_) return;
    // The area being edited on this page keeps its standing layout, and the destructor leaves it
    // alone too.
    if (field_ == doc.EditedHeaderFooter && page->PageIndex == doc.EditedPage) return;
    // The same paragraphs are being edited on another page. Laying them out here changes their
    // state, so each is saved first and restored once this page is painted.
    if (field_ == doc.EditedHeaderFooter) {
      for (std::int32_t p = field_->start.paragraph; p <= field_->end.paragraph; ++p) {
        saved_.emplace_back(p, TParState{});
        doc.Par(p).SaveState(saved_.back().second);
      }
    }
    laidOut_ = true;
    // No return may be added between here and PopFlag, or the flag would stay set.
    doc.PushFlag(kFlagNoRelayoutMarks);
    // Runs before the layout, so that the lines are broken from the text the update leaves for
    // this page.
    if (FieldUpdate()) FieldUpdate()(doc, *field_, *page);
    // The area must be empty and its fill height reset, or the new lines would be added to those
    // of an earlier layout.
    area.ReleaseChildren();
    area.FillHeight = 0;
    // A copy, because LayoutRange advances the start of the range it is given.
    TDocRange range = field_->Range();
    LayoutRange(area, range);
    if (area.Has(kBoxFooter)) {
      area.StackChildrenBottom(false);
    } else {
      area.StackChildrenTop();
    }
    // Painting uses the pixel rectangles, so they are brought up to date only after stacking has
    // settled the positions.
    area.UpdateViewRects();
    doc.PopFlag();
  }
  ~THeaderFooterForPage() {
    if (!laidOut_) return;
    // The layout made for this page is released before the saved paragraph states go back, so the
    // restored state is what remains.
    area_.ReleaseChildren();
    TDoc& doc = *area_.Doc;
    for (auto& [paragraph, state] : saved_) doc.Par(paragraph).RestoreState(state);
  }
  // A copy would release the area and restore the paragraphs a second time.
  THeaderFooterForPage(const THeaderFooterForPage&) = delete;
  THeaderFooterForPage& operator=(const THeaderFooterForPage&) = delete;

 private:
  TBox& area_;
  TField* field_ = nullptr;
  bool laidOut_ = false;
  std::vector<std::pair<std::int32_t, TParState>> saved_;
};

// A continued part of a table whose header rows repeat paints the header
// rows' cells of the table's first part at its top, while it is painted.
class THeaderRowsAdoption {
 public:
  // Collects the header cells from the table's first part and lends them to this part. Without
  // header rows, or on the first part itself, nothing is adopted and the destructor has nothing to
  // undo.
  explicit THeaderRowsAdoption(TBox& box) {
    if (box.Kind != kTableBox) return;
    part_ = static_cast<TTableBox*>(&box);
    if (part_->HeaderRows <= 0 || part_->Has(kBoxTableStart)) return;
    first_ = FirstTablePart(*part_);
    if (!first_ || first_ == part_) return;
    // The two parts can have different left margins, so the cells are shifted sideways by the
    // difference, in twips and in pixels. Their vertical position stays as it is in the first
    // part.
    dx_ = part_->Margins.left - first_->Margins.left;
    dxPixels_ = part_->ViewMargins.left - first_->ViewMargins.left;
    for (TBox* child : first_->Children) {
      if (child->Kind != kCellBox || child->Has(kBoxRowEnd | kBoxMerged)) continue;
      const auto* cell = static_cast<TCellBox*>(child);
      // Row numbers count from 0: with two header rows, rows 0 and 1 are taken.
      if (!cell->CellRow || cell->CellRow->rowNumber >= part_->HeaderRows) continue;
      adopted_.push_back(child);
    }
    for (TBox* cell : adopted_) Move(*cell, dx_, dxPixels_, part_);
    // The first part goes on listing the cells among its children; only their position, parent and
    // page change for the time being.
    part_->Children.insert(part_->Children.begin(), adopted_.begin(), adopted_.end());
  }
  ~THeaderRowsAdoption() {
    if (adopted_.empty()) return;
    // Removes as many children from the front as were put there, so the part's list of children
    // must not change while this object lives.
    part_->Children.erase(part_->Children.begin(),
                          part_->Children.begin() + static_cast<std::ptrdiff_t>(adopted_.size()));
    for (TBox* cell : adopted_) Move(*cell, -dx_, -dxPixels_, first_);
  }
  THeaderRowsAdoption(const THeaderRowsAdoption&) = delete;
  THeaderRowsAdoption& operator=(const THeaderRowsAdoption&) = delete;

 private:
  // The destructor calls this with negated distances and the first part as parent, which puts back
  // exactly what the constructor changed.
  static void Move(TBox& cell, std::int32_t dx, std::int32_t dxPixels, TTableBox* parent) {
    cell.Bounds.left += dx;
    cell.Bounds.right += dx;
    cell.ViewRect.left += dxPixels;
    cell.ViewRect.right += dxPixels;
    cell.Parent = parent;
    cell.Page = parent->Page;
  }

  TTableBox* part_ = nullptr;
  TTableBox* first_ = nullptr;
  std::vector<TBox*> adopted_;
  std::int32_t dx_ = 0;
  std::int32_t dxPixels_ = 0;
};

void PaintChildren(TBox& box, ICanvas& canvas, std::int32_t x, std::int32_t y,
                   const TCompoundFragment* fragment, bool headerFooterPass, bool filterStories) {
  for (TBox* child : box.Children) {
    // Applies only to a page, which calls this twice: once for the header and footer areas and
    // once for the rest.
    if (filterStories && (child->Story == kStoryHeadersFooters) != headerFooterPass) continue;
    PaintBox(*child, canvas, x + child->ViewRect.left, y + child->ViewRect.top, fragment);
  }
}

}  // namespace

// Positive when `a` is the stronger border, negative when `b` is, 0 when neither. Undefined loses
// to anything defined, style 1 beats other styles, and then the wider, the one whose flag is 0 and
// the darker win in that order.
std::int32_t CompareBorders(const TBorder& a, const TBorder& b, const std::uint8_t* flagA,
                            const std::uint8_t* flagB) {
  const bool aUndefined = a.style == kUndefined, bUndefined = b.style == kUndefined;
  if (aUndefined || bUndefined) {
    if (aUndefined && bUndefined) return 0;
    return bUndefined ? 1 : -1;
  }
  if (a.style != b.style) return a.style == 1 ? 1 : -1;
  if (a.style == kNoBorder) return 0;
  if (a.width != b.width) return a.width > b.width ? 1 : -1;
  // The flags count only when both are given; the painting code here passes none.
  if (flagA && flagB && *flagA != *flagB) return *flagA == 0 ? 1 : -1;
  if (a.color == b.color) return 0;
  const auto luminance = [](std::int32_t color) {
    return ColorLuminance(color == kAutoColor || color < 0 ? 0 : static_cast<TColor>(color));
  };
  // Different colors of equal luminance give -1 whichever comes first, so MergeSegment leaves the
  // border already there in place.
  return luminance(b.color) > luminance(a.color) ? 1 : -1;
}

void SetHeaderFooterFieldUpdate(THeaderFooterFieldUpdate update) {
  FieldUpdate() = std::move(update);
}

const THeaderFooterFieldUpdate& HeaderFooterFieldUpdate() { return FieldUpdate(); }

// Paints the box with its top left at `x`, `y`, in canvas pixels. Without a fragment the whole box
// is painted. The order of the steps is the stacking order: shading, content, borders and
// separators, then the marks of the screen.
void PaintBox(TBox& box, ICanvas& canvas, std::int32_t x, std::int32_t y,
              const TCompoundFragment* fragment) {
  if (box.Has(kBoxMerged)) return;
  TDoc& doc = *box.Doc;
  const bool direct = Direct(doc);
  const TBoxRect rect{x, y, x + box.ViewRect.Width(), y + box.ViewRect.Height()};
  if (!direct && !RectsMeet(rect, canvas.ClipRect())) return;
  // Holds the clip found on entry, which the text boundaries below go back to before they are
  // limited to the page.
  const TClipScope clip(canvas);
  TPage* page = box.Kind == kPageBox ? static_cast<TPage*>(&box) : nullptr;
  // A page without a line of its main text gets no margin shading, nor text boundaries further
  // down. A fragment repaint leaves the shading out, since it would cover content that is not
  // painted again.
  if (page && !direct && doc.ViewMode == 0 && !ViewOf(doc).PrintPreview &&
      page->FirstLine(kNoStories) && !fragment) {
    PaintMarginShading(*page, canvas, x, y);
  }
  // A drop cap is lowered below its box's bottom so that its foot sits on a
  // later line's baseline: its box does not cut it off there.
  TBoxRect clipRect = rect;
  if (box.Has(kBoxDropCap)) clipRect.bottom = std::max(rect.bottom, canvas.ClipRect().bottom);
  canvas.SetClipRect(IntersectRects(canvas.ClipRect(), clipRect));

  // Must exist before the children are painted and lives to the end of the function, because its
  // destructor releases the children it laid out.
  const THeaderFooterForPage headerFooter(box, fragment == nullptr);
  if (box.Has(kBoxLineBox)) {
    PaintLines(box, canvas, x, y, fragment);
    // Boxes inside a line box are painted whole, even when only a fragment is repainted.
    PaintChildren(box, canvas, x, y, nullptr, false, false);
  } else if (page) {
    // Header and footer areas and their shapes first, then the rest.
    for (const bool headerFooterPass : {true, false}) {
      PaintShapes(*page, canvas, x, y, 0, headerFooterPass);
      PaintChildren(box, canvas, x, y, fragment, headerFooterPass, true);
      PaintShapes(*page, canvas, x, y, 1, headerFooterPass);
    }
  } else {
    // Shading goes under the cell's content, while the table's borders are drawn after the
    // children so that the shading of the cells cannot cover them.
    if (box.Kind == kCellBox) PaintCellShading(static_cast<TCellBox&>(box), canvas, rect);
    // Has to outlive both the children and the borders below, so that the repeated header rows get
    // their borders too.
    const THeaderRowsAdoption headerRows(box);
    PaintChildren(box, canvas, x, y, fragment, false, false);
    if (box.Kind == kTableBox) PaintTableBorders(static_cast<TTableBox&>(box), canvas, x, y);
  }

  if ((box.Story == kStoryFootnotes || box.Story == kStoryEndnotes) && box.Has(kBoxArea)) {
    PaintNoteSeparator(box, canvas, x, y);
  }
  if (box.Has(kBoxSectionBlock)) PaintColumnSeparators(box, canvas, x, y);
  if (page && !direct && doc.ViewMode == 0 && !ViewOf(doc).PrintPreview &&
      ViewOptions().textBoundaries && page->FirstLine(kNoStories)) {
    canvas.SetClipRect(IntersectRects(clip.Saved(), rect));
    PaintTextBoundaries(*page, canvas, x, y);
  }
  if (page && !direct) {
    PaintTableHandles(*page, canvas, x, y);
    PaintShapeSelections(*page, canvas, x, y);
  }
  // The mark is inverted: a repaint of some lines only leaves it as drawn.
  TBoxRect mark;
  // UpdateAnchorMark stands last in the condition, so it is called only when the mark may be
  // drawn, and it fills in `mark`.
  if (page && !direct && !fragment && !ViewOf(doc).PrintPreview && UpdateAnchorMark(*page, mark)) {
    // The mark is measured in the coordinates of the page's ViewRect; the shift carries it to
    // where the page is being painted now.
    const std::int32_t dx = x - page->ViewRect.left, dy = y - page->ViewRect.top;
    PaintAnchorMark(canvas, {mark.left + dx, mark.top + dy, mark.right + dx, mark.bottom + dy});
  }
}

}  // namespace qm
