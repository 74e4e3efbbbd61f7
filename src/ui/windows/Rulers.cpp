// The rulers of a document window.
#include "ui/windows/Rulers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/AttrAccess.h"
#include "core/ColorModes.h"
#include "core/Colors.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "core/TextLocalization.h"
#include "core/Units.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/NumberFormats.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/CommandDispatcher.h"
#include "editing/SectionWorkers.h"
#include "layout/Boxes.h"
#include "layout/DocumentPainting.h"
#include "layout/LayoutUnits.h"
#include "layout/SelectionFormats.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "program/OptionHooks.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/input/TableDrag.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/MenuBuilder.h"
#include "ui/windows/PrintCommand.h"

namespace qm {

namespace {

// The threshold is QtInfoMsg, so debug messages of this category stay silent until a logging rule
// turns them on. Refresh asks isDebugEnabled first and skips the marker arithmetic when nobody
// listens.
Q_LOGGING_CATEGORY(lcRulerWindow, "quilmere.window", QtInfoMsg)

int& SharedRulerTabKind() {
  // One function-local static serves the whole process, so every ruler in every window offers the
  // same tab kind. A change through one ruler therefore has to be followed by a Refresh of the
  // others, as mousePressEvent does.
  static int kind = kTabLeft;
  return kind;
}

// Marker sizes (96 pixels per inch): the indent markers, and per tab kind
// the glyph's width and the stop's offset within it.
constexpr std::int32_t kIndentMarkerWidth = 9;
// LayoutHorizontalRuler places half of the first-line marker above the band, so changing this
// height also changes how much of the band the marker covers.
constexpr std::int32_t kIndentMarkerHeight = 8;
constexpr std::int32_t kIndentBoxHeight = 6;
struct TTabGlyph {
  std::int32_t width, height, xOffset;
};
// Indexed by tab kind. The glyph's rectangle starts xOffset pixels left of the stop: a right tab
// (6 wide, offset 4) at pixel 100 covers 96 up to but not including 102. The offsets must agree
// with the strokes in DrawTabGlyph, or the area that can be grabbed drifts away from the picture.
constexpr TTabGlyph kTabGlyphs[6] = {{6, 6, 0}, {8, 6, 3}, {6, 6, 4}, {8, 6, 3}, {2, 6, 0}, {6, 5, 3}};

// The band's near and far edge, measured across the ruler: down in the horizontal one, to the
// right in the vertical one. Hit testing treats kBandBottom as the first pixel outside.
constexpr std::int32_t kBandTop = kRulerBandOffset;
constexpr std::int32_t kBandBottom = kRulerBandOffset + kRulerBandThickness;

// Scale steps by unit: labelled step (hundredths of the unit), smallest label
// distance (pixels) and subdivisions.
struct TRulerScale {
  std::int32_t step, minLabelPx, subdivisions;
};
// Indexed by RulerUnit(). Steps are in hundredths, so the third row labels every 36 units and cuts
// that span into six, with ticks 6 units apart. Paint doubles the step and reduces the
// subdivisions when the zoom leaves too little room.
constexpr TRulerScale kRulerScales[5] = {
    {100, 16, 4}, {100, 16, 8}, {3600, 20, 6}, {600, 16, 6}, {2000, 16, 10}};

// The clamp keeps a stray option value from indexing past the five rows of kRulerScales.
int RulerUnit() { return std::clamp(TOptionsSnapEnvironment().MeasurementUnit(), 0, 4); }

// Replaces the first "%s" only, and never scans the inserted value, so a value that itself holds
// "%s" does no harm. A text without the placeholder comes back as it was.
std::string WithValue(std::string text, const std::string& value) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// The colour is looked up on each call and not kept, so a changed colour scheme takes effect with
// the next repaint.
QColor RulerColor(int slot) {
  const TColor c = SchemeColor(CurrentColorMode().scheme, slot);
  return QColor(static_cast<int>(RedOf(c)), static_cast<int>(GreenOf(c)),
                static_cast<int>(BlueOf(c)));
}

QPoint RulerMarkerCentre(const TBoxRect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// Both the grab offset in RulerHitTest and the hint's place in TrackDrag count from this middle,
// so they stay consistent with each other.
std::int32_t CellBoundaryMiddle(const TRulerLayout& layout, int index) {
  const auto& cell = layout.cells[static_cast<std::size_t>(index)];
  return (cell.left + cell.right) / 2;
}

// Half-open like the boxes themselves: the right and bottom edges belong to the neighbour, so two
// boxes that touch never both claim a point.
bool Inside(const TBoxRect& r, QPoint p) {
  return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}

// The column box that holds the caret's line: -1 outside columns.
int CaretColumn(TDoc& document) {
  // Climbs from the line's own box through its parents and stops at the first with a column
  // number, so the innermost one decides. A caret without a laid-out line gives -1 as well.
  const TLine* line = LaidOutLineAt(document, document.Caret);
  for (auto* box = line ? static_cast<TBox*>(line->box) : nullptr; box; box = box->Parent) {
    if (box->Column >= 0) return box->Column;
  }
  return -1;
}

// 1 while a header is edited, 2 while a footer is, else 0.
std::int32_t EditedHeaderFooterKind(TDoc& document) {
  const TField* edited = document.EditedHeaderFooter;
  if (!edited) return 0;
  for (const auto& section : document.Sections) {
    // The edited field is found by identity among the sections' slots; its slot then tells a
    // footer from a header.
    for (int slot = 0; slot < kHeaderFooterSlots; ++slot) {
      if (section->headersFooters[static_cast<std::size_t>(slot)] != edited) continue;
      return slot == kEvenFooter || slot == kDefaultFooter || slot == kFirstFooter ? 2 : 1;
    }
  }
  // A field is being edited but no section's slot holds it; it counts as a header.
  return 1;
}

// The caret's cell box: the innermost cell around its laid-out line.
TCellBox* CaretCellBox(TDoc& document) {
  const TLine* line = LaidOutLineAt(document, document.Caret);
  for (auto* box = line ? static_cast<TBox*>(line->box) : nullptr; box; box = box->Parent) {
    if (box->Kind == kCellBox) {
      auto* cell = static_cast<TCellBox*>(box);
      // The search ends at the innermost cell box even when that one has no row or index. The
      // result is then null, not an outer cell, so callers must test for it.
      return cell->CellRow && cell->CellIndex >= 0 ? cell : nullptr;
    }
  }
  return nullptr;
}

// The laid-out cells of the row holding `cell` (on its page), left to right.
std::vector<TCellBox*> RowCellBoxes(const TCellBox& cell) {
  std::vector<TCellBox*> cells;
  if (!cell.Parent) return cells;
  // Cells of different rows can be children of the same parent, so the row pointer has to match as
  // well. Only siblings are looked at, which keeps the result to this piece of the table.
  for (TBox* box : cell.Parent->Children) {
    if (box->Kind != kCellBox) continue;
    auto* other = static_cast<TCellBox*>(box);
    if (other->CellRow == cell.CellRow && other->CellIndex >= 0) cells.push_back(other);
  }
  // Boundary numbers are derived from this order: CaptureCellBoundaries and StartCellDrag both
  // call this function and must number the cells alike.
  std::sort(cells.begin(), cells.end(),
            [](const TCellBox* a, const TCellBox* b) { return a->CellIndex < b->CellIndex; });
  return cells;
}

// The boundaries of the caret's table row in view pixels: the first from the
// row's left edge to the first cell's text, then each from one cell's text
// end to the next one's start, the last to the row's right edge. A
// boundary is at least the margin edge wide, so that it can be grabbed.
void CaptureCellBoundaries(TDoc& document, TRulerState& state) {
  const TCellBox* caretCell = CaretCellBox(document);
  if (!caretCell) return;
  const std::vector<TCellBox*> cells = RowCellBoxes(*caretCell);
  if (cells.empty()) return;
  const auto boundary = [&state](std::int32_t from, std::int32_t to) {
    // cellEdges is a fixed array, so boundaries beyond its size are dropped. The caret cell's own
    // extent is still recorded by the loop below, and the indents keep their origin in very wide
    // rows.
    if (state.cellBoundaries >= kRulerMaxCellBoundaries) return;
    // Widens a narrow boundary around its middle. With an edge of 4, a boundary from 100 to 102
    // has its middle at 101 and becomes 99 to 103.
    if (to - from < kRulerMarginEdge) {
      from = (from + to) / 2 - kRulerMarginEdge / 2;
      to = from + kRulerMarginEdge;
    }
    state.cellEdges[state.cellBoundaries][0] = from;
    state.cellEdges[state.cellBoundaries][1] = to;
    ++state.cellBoundaries;
  };
  std::int32_t previousEnd = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const TCellBox& cell = *cells[i];
    const std::int32_t left = cell.ViewOrigin().x;
    const std::int32_t right = left + cell.ViewRect.Width();
    // A row of n cells gives n + 1 boundaries: one before each cell here and the closing one after
    // the loop. For the first cell the boundary starts at the row's edge, since there is no
    // previous text end yet.
    boundary(i == 0 ? left : previousEnd, left + cell.ViewMargins.left);
    previousEnd = right - cell.ViewMargins.right;
    if (&cell == caretCell) {
      // The text's left edge in view pixels, but its width as the layout's columnWidth.
      // LayoutHorizontalRuler uses the pair as origin and column width, so that indents count from
      // the cell's text.
      state.cellContent[0] = left + cell.ViewMargins.left;
      state.cellContent[1] = cell.ContentWidth();
    }
  }
  const TCellBox& last = *cells.back();
  boundary(previousEnd, last.ViewOrigin().x + last.ViewRect.Width());
}

std::int32_t CaretPage(TDoc& document) {
  if (const TLine* line = LaidOutLineAt(document, document.Caret)) {
    if (const auto* box = static_cast<const TBox*>(line->box); box && box->Page) {
      return box->Page->PageIndex;
    }
  }
  // Without a laid-out line for the caret the paragraph's page has to do, and a negative answer
  // becomes page 0 so that the index can be passed to PageGeometry.
  return std::max(PageOfPar(document, document.Caret.paragraph), 0);
}

}  // namespace

int RulerTabKind() { return SharedRulerTabKind(); }
// Clamped because the kind is used to pick a glyph and is stored in new tab stops.
void SetRulerTabKind(int kind) { SharedRulerTabKind() = std::clamp(kind, 0, 4); }

// ---- The snapshot -----------------------------------------------------------------------

TRulerState CaptureRulerState(TDoc& document, bool vertical, std::int32_t textOffset,
                              std::int32_t length) {
  TRulerState state;
  // Refresh compares two snapshots with memcmp, so padding bytes and unused cellEdges entries need
  // known contents. Without the clearing, equal states could differ in leftovers and the ruler
  // would repaint again and again. For the same reason the struct must hold plain values only.
  std::memset(static_cast<void*>(&state), 0, sizeof state);
  const TDocView& view = ViewOf(document);
  static constexpr int kShownAttrs[4] = {kParFirstIndent, kParLeftIndent, kParRightIndent,
                                         kParTabTable};
  const std::int32_t firstPar = FirstSelectedPar(document);
  const TParFormat firstFormat = document.Par(firstPar).format;
  // Two sets of values are kept: those of the whole selection, where kUndefined means that the
  // paragraphs differ, and those of the first selected paragraph, which the layout falls back on
  // in that case. The index order (first line, left, right, tab table) is relied on by
  // LayoutHorizontalRuler and TrackDrag.
  for (int i = 0; i < 4; ++i) {
    state.shown[i] = GetAttr(view.CurrentParFormat, kShownAttrs[i]);
    state.first[i] = GetAttrOr(firstFormat, kShownAttrs[i], 0);
  }
  const std::int32_t caretPar = document.Caret.paragraph;
  // Page setup and section format are asked for separately, since the section that supplies the
  // page setup need not be looked up in the same way as the paragraph's own.
  state.page = document.PageSetupSectionOf(caretPar).pageSetup;
  state.section = document.SectionOfPar(caretPar).format;
  state.showsPages = ShowsPages(document) ? 1 : 0;
  // Outside page layout the page number and rectangle get fixed values, so that moving the caret
  // between pages does not count as a change.
  state.pageIndex = state.showsPages ? CaretPage(document) : 0;
  state.pageRect = state.showsPages ? PageGeometry(document, state.pageIndex) : TBoxRect{};
  state.zoom = view.Zoom;
  state.viewRect = ViewRect(document);
  state.unit = RulerUnit();
  state.defaultTab = document.DefaultTabWidth;
  state.sideGap = state.showsPages ? 0 : ViewSideGap(document);
  // The column is looked up only when the section has more than one; -1 makes the layout count
  // from the text area's start.
  state.column = state.section.columnCount > 1 ? CaretColumn(document) : -1;
  state.textOffset = textOffset;
  // The length takes no part in the geometry here, but being in the snapshot it makes a resized
  // ruler compare as changed.
  state.length = length;
  state.readOnly = view.PrintPreview ? 1 : 0;
  state.headerFooter = EditedHeaderFooterKind(document);
  // The vertical ruler shows no tab selector, so its snapshot holds a constant and switching the
  // kind does not repaint it.
  state.tabKind = vertical ? 0 : RulerTabKind();
  if (!vertical) CaptureCellBoundaries(document, state);
  return state;
}

// ---- Geometry ---------------------------------------------------------------------------

namespace {

// A boundary of the vertical ruler: the page setup's value it shows and
// whether that is measured from the page's bottom.
struct TVerticalBoundary {
  // A pointer to the member lets the layout read, and a drag later write, whichever distance the
  // boundary stands for without a case for each.
  std::int32_t TPageParams::*field;
  bool fromBottom;
};

TVerticalBoundary VerticalBoundary(const TRulerState& state, bool lower) {
  // The pair brackets the area being edited: a header lies between its distance and the top
  // margin, a footer between the bottom margin and its distance, and the body between the two
  // margins.
  switch (state.headerFooter) {
    case 1:
      return lower ? TVerticalBoundary{&TPageParams::topMargin, false}
                   : TVerticalBoundary{&TPageParams::headerDistance, false};
    case 2:
      return lower ? TVerticalBoundary{&TPageParams::footerDistance, true}
                   : TVerticalBoundary{&TPageParams::bottomMargin, true};
    default:
      return lower ? TVerticalBoundary{&TPageParams::bottomMargin, true}
                   : TVerticalBoundary{&TPageParams::topMargin, false};
  }
}

// The vertical ruler's zones: the page's top margin, its text height and its
// bottom margin.
TRulerLayout LayoutVerticalRuler(TDoc& document, const TRulerState& state) {
  TRulerLayout layout;
  layout.vertical = true;
  const TPageParams& page = state.page;
  const auto py = [&](std::int32_t twips) { return TwipsToPixelsY(document, twips); };
  // Page and view rectangles share one coordinate system; their difference is the page's place in
  // the view, and textOffset carries it over to the ruler's own pixels.
  const std::int32_t start = state.textOffset + state.pageRect.top - state.viewRect.top;
  layout.zoneStart = start;
  // The boundaries a drag moves: the margins, or around an edited header
  // its distance and the top margin, around a footer the bottom margin and
  // its distance.
  const TVerticalBoundary upper = VerticalBoundary(state, false);
  const TVerticalBoundary lower = VerticalBoundary(state, true);
  const auto fromTop = [&](const TVerticalBoundary& b) {
    const std::int32_t value = page.*(b.field);
    // Values kept from the bottom are turned into distances from the top. On a page 16838 twips
    // high, a bottom margin of 1134 lies at 15704.
    return b.fromBottom ? page.pageHeight - value : value;
  };
  layout.textStart = start + py(fromTop(upper));
  // The maxima keep zoneStart to zoneEnd in order even when the margins overlap, so that no span
  // gets a negative length.
  layout.textEnd = std::max(layout.textStart, start + py(fromTop(lower)));
  layout.zoneEnd = std::max(layout.textEnd, start + py(page.pageHeight));
  layout.origin = layout.textStart;
  layout.columnWidth = page.pageHeight - page.topMargin - page.bottomMargin;
  return layout;
}


TRulerLayout LayoutHorizontalRuler(TDoc& document, const TRulerState& state) {
  TRulerLayout layout;
  const TPageParams& page = state.page;
  const TBoxPoint origin{state.viewRect.left, state.viewRect.top};
  const auto px = [&](std::int32_t twips) { return TwipsToPixelsX(document, twips); };
  // The same four figures describe both views: where the zone starts, the width of the part before
  // the text, the text, and the whole. The code after the branch need not know which view it is.
  std::int32_t start = 0, first = 0, text = 0, total = 0;
  if (state.showsPages) {
    start = state.textOffset + state.pageRect.left - origin.x;
    first = px(page.leftMargin);
    text = px(page.pageWidth - page.leftMargin - page.rightMargin);
    total = px(page.pageWidth);
  } else {
    // Outside page layout the text gets a margin of 360 twips on either side in place of the
    // page's. That margin is subtracted here and added again as `first`, so textStart falls
    // exactly on the view's text edge.
    start = state.textOffset + state.sideGap - origin.x - px(360);
    first = px(360);
    // The whole width is converted once and the two margins are taken off in pixels, so the parts
    // add up to the total without a rounding gap. At 15 twips per pixel, a 12240 page with margins
    // of 1440 gives 672 - 2 * 24 = 624 pixels of text.
    text = px(page.pageWidth - page.leftMargin - page.rightMargin + 720) - 2 * first;
    total = text + 2 * first;
  }
  layout.zoneStart = start;
  layout.textStart = start + first;
  layout.textEnd = std::max(layout.textStart, start + first + text);
  layout.zoneEnd = std::max(layout.textEnd, start + total);

  // Indents and tabs count from the caret's column.
  const std::int32_t textWidth = page.pageWidth - page.leftMargin - page.rightMargin;
  layout.origin = layout.textStart;
  layout.columnWidth = textWidth;
  // Only the origin and width move to the caret's column. textStart and textEnd keep spanning the
  // full text area, which the gaps below are measured from.
  if (state.column >= 0 && state.section.columnCount > 1) {
    const TColumn column = GetColumnExtent(state.section, page, state.column);
    layout.origin = layout.textStart + px(column.left);
    layout.columnWidth = column.width;
  }
  // In a table they count from the caret's cell, whose boundaries show.
  const auto fromView = [&](std::int32_t x) { return state.textOffset + x - origin.x; };
  // Comes after the column case and overrides it: inside a table the cell is the narrower frame,
  // also when the table stands in a column.
  if (state.cellBoundaries > 0) {
    layout.origin = fromView(state.cellContent[0]);
    layout.columnWidth = state.cellContent[1];
    for (std::int32_t i = 0; i < state.cellBoundaries; ++i)
      layout.cells.push_back({fromView(state.cellEdges[i][0]), fromView(state.cellEdges[i][1])});
  }
  // Mixed values show the first selected paragraph's.
  layout.mixedFirst = state.shown[0] == kUndefined;
  layout.mixedLeft = state.shown[1] == kUndefined;
  layout.mixedRight = state.shown[2] == kUndefined;
  layout.tabsMixed = state.shown[3] == kUndefined;
  // The first-line indent is relative to the left one, so the two are taken from the same source.
  // Mixing the selection's left indent with one paragraph's first-line indent would show a
  // position that no paragraph has.
  const bool useFirst = layout.mixedFirst || layout.mixedLeft;
  layout.left = useFirst ? state.first[1] : state.shown[1];
  // Stored as an absolute position from here on: a left indent of 720 with a first-line indent of
  // -360 puts the marker at 360. Code that writes the attribute must subtract the left indent
  // again.
  layout.firstLine = layout.left + (useFirst ? state.first[0] : state.shown[0]);
  layout.right = layout.mixedRight ? state.first[2] : state.shown[2];
  const std::int32_t tabTable = layout.tabsMixed ? state.first[3] : state.shown[3];
  // Table 0 and indexes outside the manager's range both leave the list empty, which the ruler
  // shows as default tabs only.
  if (tabTable > 0 && tabTable < SharedTabManager().Count()) {
    const TTabTable& table = SharedTabManager().Table(tabTable);
    layout.tabs.assign(table.begin(), table.end());
  }
  // Markers: the first line hangs from the band's top, the left and right
  // markers stand on its bottom, the left box below the left marker.
  const auto marker = [](std::int32_t x, std::int32_t top, std::int32_t height) {
    // The box is centred on x: 9 wide at x = 100 it runs from 96 up to 105, with pixel 100 in the
    // middle. RulerHitTest recovers x by adding the same half width, so both must round alike.
    return TBoxRect{x - kIndentMarkerWidth / 2, top, x - kIndentMarkerWidth / 2 + kIndentMarkerWidth,
                    top + height};
  };
  const std::int32_t firstX = layout.origin + px(layout.firstLine);
  const std::int32_t leftX = layout.origin + px(layout.left);
  // The right indent counts inward from the column's far edge, so a larger value moves the marker
  // to the left and a negative one moves it past the column.
  const std::int32_t rightX = layout.origin + px(layout.columnWidth - layout.right);
  // Half of each marker lies outside the band, so that the band's middle
  // rows stay free for the margin boundaries and column edges below them.
  layout.markers[0] = marker(firstX, kBandTop - kIndentMarkerHeight / 2, kIndentMarkerHeight);
  // The marker's foot stands two pixels below the band, and the left box continues from there. The
  // two rectangles touch without overlapping, which lets the hit test tell them apart.
  const std::int32_t standTop = kBandBottom + 2 - kIndentMarkerHeight;
  layout.markers[1] = marker(leftX, standTop, kIndentMarkerHeight);
  layout.markers[2] = marker(leftX, standTop + kIndentMarkerHeight, kIndentBoxHeight);
  layout.markers[3] = marker(rightX, standTop, kIndentMarkerHeight);
  for (const std::uint32_t packed : layout.tabs) {
    // The stored alignment is clamped for the glyph only; the packed stop itself stays untouched,
    // so its kind survives a drag.
    const int kind = std::clamp(TabAlignmentOf(packed), 0, 4);
    const TTabGlyph& glyph = kTabGlyphs[kind];
    const std::int32_t x = layout.origin + px(TabPosition(packed)) - glyph.xOffset;
    // Filled in the order of layout.tabs, so that the index of a hit rectangle is also the index
    // of the stop.
    layout.tabRects.push_back({x, kBandBottom - glyph.height - 1, x + glyph.width, kBandBottom - 1});
  }
  // Column gaps in page layout.
  if (state.showsPages && state.section.columnCount > 1) {
    // Equal columns have one common spacing, so their gaps offer no edges or handles to drag and
    // only show where they are.
    layout.gapHandles = state.section.equalColumns == 0;
    const int count = std::min(ColumnCountOf(state.section), kMaxColumns);
    // n columns have n - 1 gaps; gap i lies between columns i and i + 1, and the drag code uses
    // the same index for both columns.
    for (int i = 0; i + 1 < count; ++i) {
      const TColumn here = GetColumnExtent(state.section, page, i);
      const TColumn next = GetColumnExtent(state.section, page, i + 1);
      layout.gaps.push_back(
          {layout.textStart + px(here.left + here.width), layout.textStart + px(next.left)});
    }
  }
  return layout;
}


// The margin zones and boundaries along the ruler, in the order in which
// later ones win: the first zone, the second, the first boundary, the
// second (codes in that order).
void RulerMarginHit(const TRulerLayout& layout, std::int32_t along, int& code,
                    const std::array<int, 4>& codes) {
  const std::int32_t edge = kRulerMarginEdge;
  const std::pair<std::int32_t, std::int32_t> spans[4] = {
      {layout.zoneStart, layout.textStart - edge},
      {layout.textEnd + edge, layout.zoneEnd},
      {layout.textStart - edge, layout.textStart},
      {layout.textEnd, layout.textEnd + edge}};
  for (std::size_t i = 0; i < 4; ++i) {
    // There is no early exit: a later span overwrites an earlier one, so where the text is so
    // narrow that spans meet, the second boundary wins. The code stays as it was when no span
    // matches.
    if (along >= spans[i].first && along < spans[i].second) code = codes[i];
  }
}

}  // namespace

TRulerLayout LayoutRuler(TDoc& document, const TRulerState& state, bool vertical) {
  return vertical ? LayoutVerticalRuler(document, state) : LayoutHorizontalRuler(document, state);
}

// Tests run from the least to the most specific target and later hits overwrite earlier ones:
// text, margins, tab selector, cell boundaries, gaps, indent markers and finally tab stops. Moving
// a block changes what can be grabbed where things overlap. `offset` is the distance from the
// target's reference point to the pointer, which a drag subtracts so that the target does not
// jump.
TRulerHitResult RulerHitTest(const TRulerLayout& layout, const TRulerState& state, QPoint point) {
  TRulerHitResult hit;
  const std::int32_t along = layout.vertical ? point.y() : point.x();
  const std::int32_t across = layout.vertical ? point.x() : point.y();
  const bool inBand = across >= kBandTop && across < kBandBottom;
  if (layout.vertical) {
    // Without pages there are no margins to show along the vertical ruler, and the empty result
    // stands.
    if (!state.showsPages) return hit;
    if (along >= layout.textStart && along < layout.textEnd) hit.code = kRulerHitText;
    RulerMarginHit(layout, along, hit.code,
                   {kRulerHitTopMarginZone, kRulerHitBottomMarginZone, kRulerHitTopMargin,
                    kRulerHitBottomMargin});
    return hit;
  }
  if (along >= layout.textStart && along < layout.textEnd) {
    // Above and below the band the text still counts for double clicks, but with a code of its
    // own, so a press there adds no tab.
    hit.code = inBand ? kRulerHitText : kRulerHitOffText;
  }
  if (state.showsPages && inBand) {
    RulerMarginHit(layout, along, hit.code,
                   {kRulerHitLeftMarginZone, kRulerHitRightMarginZone, kRulerHitLeftMargin,
                    kRulerHitRightMargin});
  }
  if (point.x() >= 0 && point.x() < kBandBottom && point.y() >= 0 && point.y() < kBandBottom)
    hit.code = kRulerHitTabSelector;
  for (std::size_t i = 0; i < layout.cells.size(); ++i) {
    const auto& cell = layout.cells[i];
    // The first boundary that contains the pointer wins, which matters once narrow boundaries have
    // been widened towards each other.
    if (!inBand || along < cell.left || along >= cell.right) continue;
    hit.code = kRulerHitCellBoundary;
    hit.index = static_cast<int>(i);
    hit.offset = along - CellBoundaryMiddle(layout, static_cast<int>(i));
    break;
  }
  for (std::size_t i = 0; i < layout.gaps.size(); ++i) {
    const auto& gap = layout.gaps[i];
    // The catch area reaches kRulerGapEdge past either side, over the columns' ends, so that an
    // edge can be grabbed from outside the gap too.
    if (!inBand || along < gap.left - kRulerGapEdge || along >= gap.right + kRulerGapEdge)
      continue;
    hit.index = static_cast<int>(i);
    hit.code = kRulerHitColumnGap;
    // Equal columns stop at the plain gap code. It has a hint and reacts to a double click, but
    // StartDrag has no case for it.
    if (!layout.gapHandles) break;
    const std::int32_t middle = (gap.left + gap.right) / 2;
    if (along < gap.left) {
      hit.code = kRulerHitGapLeftEdge;
      hit.offset = along - gap.left;
    } else if (along >= gap.right) {
      hit.code = kRulerHitGapRightEdge;
      hit.offset = along - gap.right;
    } else if (std::abs(along - middle) <= kRulerGapHandle / 2 + 1 && across > kBandTop &&
               across < kBandBottom - 1) {
      hit.code = kRulerHitGapHandle;
      hit.offset = along - middle;
    }
    break;
  }
  // In print preview the markers and tab stops are not drawn, so they must not be found either.
  // Everything tested before this line is still reported.
  if (state.readOnly) return hit;
  static constexpr int kMarkerCodes[4] = {kRulerHitFirstIndent, kRulerHitLeftIndent,
                                          kRulerHitLeftBox, kRulerHitRightIndent};
  for (int i = 0; i < 4; ++i) {
    if (!Inside(layout.markers[i], point)) continue;
    hit.code = kMarkerCodes[i];
    // Measured from the marker's middle, the pixel that stands for the indent. Grabbing the marker
    // two pixels to the right of it gives 2, which TrackDrag takes off again.
    hit.offset = along - (layout.markers[i].left + kIndentMarkerWidth / 2);
    break;
  }
  // Tested last, so a tab stop under an indent marker is the one that gets picked.
  for (std::size_t i = 0; i < layout.tabRects.size(); ++i) {
    if (!Inside(layout.tabRects[i], point)) continue;
    hit.code = kRulerHitTab;
    hit.index = static_cast<int>(i);
    break;
  }
  return hit;
}

std::string RulerHint(const TRulerLayout& layout, const TRulerState& state,
                      const TRulerHitResult& hit, bool previewShown, std::int32_t preview) {
  const TPageParams& page = state.page;
  const auto measure = [&](std::int32_t twips) { return FormatMeasure(twips); };
  // With mirrored margins the left margin is the inside one on odd pages.
  const bool mirrored = page.mirrorMargins > 0;
  // pageIndex counts from 0, so an even index is an odd page number: index 0 is page 1. There the
  // left margin is the inside one, and on page 2 the right margin is.
  const bool oddPage = state.pageIndex % 2 == 0;
  const auto side = [&](bool left, const char* plain, const char* inside, const char* outside) {
    if (!mirrored) return std::string(plain);
    return std::string(left == oddPage ? inside : outside);
  };
  switch (hit.code) {
    case kRulerHitTabSelector:
      return UiText(kTxtTabSelectorSwitch);
    case kRulerHitLeftMarginZone:
      return WithValue(side(true, "Page left margin (%s)", "Page inside margin (%s)",
                            "Page outside margin (%s)"),
                       measure(page.leftMargin));
    case kRulerHitLeftMargin:
      return side(true, "Change page left margin", "Change page inside margin",
                  "Change page outside margin");
    case kRulerHitText:
      // The hint names the position of the previewed glyph, not the pointer's, since snapping may
      // separate them. With no preview there is no hint.
      return previewShown ? WithValue(UiText(kTxtAddNewTabPosition), measure(preview)) : "";
    case kRulerHitRightMargin:
      return side(false, "Change page right margin", "Change page inside margin",
                  "Change page outside margin");
    case kRulerHitRightMarginZone:
      return WithValue(side(false, "Page right margin (%s)", "Page inside margin (%s)",
                            "Page outside margin (%s)"),
                       measure(page.rightMargin));
    case kRulerHitFirstIndent: {
      // firstLine is absolute, so the left indent is subtracted to get the attribute's value: 360
      // - 720 = -360 reads as an outdent of 360 twips, shown without its sign.
      const std::int32_t value = layout.firstLine - layout.left;
      std::string text = WithValue(value < 0 ? "First line outdent (%s)" : "First line indent (%s)",
                                   measure(std::abs(value)));
      if (layout.mixedFirst)
        text +=
            " (selected paragraphs have not the same value of first line indent/outdent each)";
      return text;
    }
    case kRulerHitLeftIndent:
    case kRulerHitLeftBox: {
      std::string text = WithValue("Left indent (%s)", measure(layout.left));
      if (layout.mixedLeft) text += " (selected paragraphs have not the same value of left indent each)";
      return text;
    }
    case kRulerHitRightIndent: {
      std::string text = WithValue("Right indent (%s)", measure(layout.right));
      if (layout.mixedRight)
        text += " (selected paragraphs have not the same value of right indent each)";
      return text;
    }
    case kRulerHitTab:
      // Relies on hit.index coming from a layout with the same tabs; both have to be made from the
      // same snapshot.
      return WithValue("Tab position (%s)",
                       measure(TabPosition(layout.tabs[static_cast<std::size_t>(hit.index)])));
    case kRulerHitTopMarginZone:
      return WithValue("Top margin (%s)",
                       measure(state.headerFooter == 1 ? page.headerDistance : page.topMargin));
    case kRulerHitTopMargin:
      return "Change top margin";
    case kRulerHitBottomMarginZone:
      return WithValue("Bottom margin (%s)",
                       measure(state.headerFooter == 2 ? page.footerDistance : page.bottomMargin));
    case kRulerHitBottomMargin:
      return "Change bottom margin";
    case kRulerHitColumnGap: {
      const TColumn column = GetColumnExtent(state.section, page, hit.index);
      const TColumn next = GetColumnExtent(state.section, page, hit.index + 1);
      return WithValue("Column spacing: %s", measure(next.left - column.left - column.width));
    }
    case kRulerHitGapLeftEdge:
    case kRulerHitGapRightEdge:
      return "Resize columns";
    case kRulerHitGapHandle:
      return "Change column spacing";
    default:
      return "";
  }
}

// ---- The control ------------------------------------------------------------------------

TRuler::TRuler(TDoc& document, bool vertical, QWidget* parent)
    : QWidget(parent), doc_(document), vertical_(vertical) {
  // Qt no longer erases the widget before painting, so Paint has to fill the whole rectangle
  // first, or old pixels would show through.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Move events are needed without a pressed button too: the cursor shape and the tab preview
  // depend on them.
  setMouseTracking(true);
  // A click on the ruler leaves the keyboard focus where it was, so typing goes on in the
  // document.
  setFocusPolicy(Qt::NoFocus);
  if (vertical)
    setFixedWidth(kRulerThickness);
  else
    setFixedHeight(kRulerThickness);
}

// The hint window is created without a parent, so Qt does not delete it with the ruler. It may
// still be null, which delete allows.
TRuler::~TRuler() { delete hintWindow_; }

TRulerLayout TRuler::Layout() {
  return LayoutRuler(doc_, state_, vertical_);
}

// Only marks the snapshot as stale. Nothing is redrawn until Refresh or a paint event takes a new
// one.
void TRuler::Invalidate() { valid_ = false; }

void TRuler::Refresh() {
  // During a drag state_ holds the values from its start, which TrackDrag computes from. Replacing
  // it midway would move the starting point under the user's hand, so changes wait until the drag
  // has ended.
  if (locked_ || drag_.kind != 0) return;
  const TRulerState now =
      CaptureRulerState(doc_, vertical_, textOffset_, vertical_ ? height() : width());
  // Callers may refresh as often as they like: an unchanged snapshot costs one capture and one
  // comparison, but no repaint. With valid_ cleared the repaint takes place even if the values are
  // equal.
  if (valid_ && std::memcmp(&now, &state_, sizeof now) == 0) return;
  state_ = now;
  valid_ = true;
  ++repaints_;
  update();
  if (!vertical_ && lcRulerWindow().isDebugEnabled()) {
    // Where the markers stand on the screen, for the checks that drag them.
    const TRulerLayout layout = Layout();
    const QPoint text = mapToGlobal(QPoint(layout.textStart, 0));
    const QPoint firstLine = mapToGlobal(RulerMarkerCentre(layout.markers[0]));
    qCDebug(lcRulerWindow).noquote()
        << QString("ruler: text %1-%2 at %3; first line %4 at %5,%6; left %7; cm %8 px; tabs %9")
               .arg(text.x())
               .arg(text.x() + layout.textEnd - layout.textStart)
               .arg(text.y())
               .arg(layout.firstLine - layout.left)
               .arg(firstLine.x())
               .arg(firstLine.y())
               .arg(layout.left)
               .arg(ToPixels(567))
               .arg(layout.tabs.size());
  }
}

std::int32_t TRuler::ToTwips(std::int32_t pixels) const {
  return vertical_ ? PixelsToTwipsY(doc_, pixels) : PixelsToTwipsX(doc_, pixels);
}

std::int32_t TRuler::ToPixels(std::int32_t twips) const {
  return vertical_ ? TwipsToPixelsY(doc_, twips) : TwipsToPixelsX(doc_, twips);
}

std::int32_t TRuler::Snap(std::int32_t twips, std::int32_t home, bool freely) const {
  // Alt passes `freely` and gets the exact position. Otherwise the grid applies, with `home` as
  // the value the drag began at or kNoSnapValue when there is none.
  if (freely) return twips;
  const TOptionsSnapEnvironment environment;
  return SnapToGrid(twips, home, {}, false, environment);
}

// ---- Painting ---------------------------------------------------------------------------

void TRuler::paintEvent(QPaintEvent*) {
  {
    // The ruler as it was: the document is laid out for the printer.
    QPainter snapshot(this);
    if (PaintPrintSnapshot(*this, snapshot)) return;
  }
  if (!valid_) {
    // A paint event can arrive before the first Refresh or after Invalidate, so the snapshot is
    // taken here when needed. No update() follows, because the painting is already under way.
    state_ = CaptureRulerState(doc_, vertical_, textOffset_, vertical_ ? height() : width());
    valid_ = true;
  }
  QPainter painter(this);
  // While dragging, the picture comes from the drag's own layout with the moved marker or
  // boundary; state_ would still show the old place.
  TRulerLayout layout = drag_.kind != 0 ? drag_.layout : Layout();
  Paint(painter, layout);
}

namespace {

// A label of the scale: the value in the unit, without trailing zeros.
QString ScaleLabel(std::int32_t hundredths) {
  // Labels carry no sign: they count away from the origin on both sides. 200 gives "2", 250 gives
  // "2.5" and 125 gives "1.25".
  const std::int32_t value = std::abs(hundredths);
  if (value % 100 == 0) return QString::number(value / 100);
  return QString::number(value / 100.0, 'f', value % 10 == 0 ? 1 : 2);
}

void DrawTabGlyph(QPainter& painter, int kind, std::int32_t x, std::int32_t bottom,
                  const QColor& color) {
  // x is the stop's position; the glyph stands on `bottom`.
  const std::int32_t h = kTabGlyphs[std::clamp(kind, 0, 4)].height;
  // The stem is two pixels wide and starts at the stop's position; the foot's direction then tells
  // the kinds apart. A kind without a case below is drawn as a bare stem.
  painter.fillRect(x, bottom - h, 2, h, color);
  switch (kind) {
    case kTabLeft:
      painter.fillRect(x, bottom - 2, 6, 2, color);
      break;
    case kTabRight:
      painter.fillRect(x - 4, bottom - 2, 6, 2, color);
      break;
    case kTabCentre:
      painter.fillRect(x - 3, bottom - 2, 8, 2, color);
      break;
    case kTabDecimal:
      painter.fillRect(x - 3, bottom - 2, 8, 2, color);
      painter.fillRect(x + 3, bottom - h + 1, 2, 2, color);
      break;
    default:
      break;
  }
}

void DrawPentagon(QPainter& painter, const TBoxRect& r, bool down, const QColor& fill,
                  const QColor& edge) {
  // Box edges are exclusive on the right and bottom, while the pen draws on its coordinates, so
  // one is taken off to keep the outline inside the rectangle.
  const double l = r.left, rt = r.right - 1, t = r.top, b = r.bottom - 1;
  const double mid = (l + rt) / 2, tip = (t + b) / 2;
  QPolygonF shape;
  if (down)
    shape << QPointF(l, t) << QPointF(rt, t) << QPointF(rt, tip) << QPointF(mid, b)
          << QPointF(l, tip);
  else
    shape << QPointF(mid, t) << QPointF(rt, tip) << QPointF(rt, b) << QPointF(l, b)
          << QPointF(l, tip);
  painter.setPen(edge);
  painter.setBrush(fill);
  painter.drawPolygon(shape);
}

}  // namespace

void TRuler::Paint(QPainter& painter, const TRulerLayout& layout) {
  const QColor background = RulerColor(kColorRulerBackground);
  const QColor margins = RulerColor(kColorRulerMargins);
  const QColor core = RulerColor(kColorRulerCore);
  const QColor text = RulerColor(kColorRulerText);
  const QColor tabColor = RulerColor(kColorRulerTab);
  const QColor grayed = RulerColor(kColorRulerGrayedTab);
  const QColor newTab = RulerColor(kColorRulerNewTab);
  painter.fillRect(rect(), background);
  // Turns a stretch along the ruler into a rectangle across the band, so the same calls paint both
  // directions.
  const auto band = [&](std::int32_t from, std::int32_t to) {
    return vertical_ ? QRect(kBandTop, from, kRulerBandThickness, to - from)
                     : QRect(from, kBandTop, to - from, kRulerBandThickness);
  };
  // Outside page layout the horizontal ruler leaves the zones beside the text in the background
  // colour, as there are no page margins to show.
  if (vertical_ || state_.showsPages) {
    painter.fillRect(band(layout.zoneStart, layout.textStart), margins);
    painter.fillRect(band(layout.textEnd, layout.zoneEnd), margins);
  }
  painter.fillRect(band(layout.textStart, layout.textEnd), core);

  // The scale from the origin outwards.
  const TRulerScale& scale = kRulerScales[std::clamp(state_.unit, 0, 4)];
  // The step doubles until two labels are far enough apart: at a small zoom a step of 100 becomes
  // 200, then 400. The upper limit ends the loop even if the conversion keeps giving zero pixels.
  std::int32_t step = scale.step;
  const auto stepPx = [&](std::int32_t hundredths) {
    return ToPixels(UserUnitsToTwips(hundredths, state_.unit));
  };
  while (stepPx(step) < scale.minLabelPx && step < 1000000) step *= 2;
  std::int32_t subdivisions = scale.subdivisions;
  // Too dense ticks are thinned, six going straight to two and other counts halving: 8, 4, 2, 1 or
  // 10, 5, 2, 1. At 1 only labels remain.
  while (subdivisions > 1 && stepPx(step) / subdivisions < kRulerMinTickPx)
    subdivisions = subdivisions == 6 ? 2 : subdivisions / 2;
  QFont font = QApplication::font();
  font.setPixelSize(9);
  painter.setFont(font);
  painter.setPen(text);
  // At least one pixel, since the loop's limits divide by it.
  const std::int32_t labelledPx = std::max(stepPx(step), 1);
  const bool halfTicks = state_.unit == kUnitCm || state_.unit == kUnitInch || state_.unit == kUnitMm;
  const std::int32_t from = layout.zoneStart - layout.origin;
  const std::int32_t to = layout.zoneEnd - layout.origin;
  // Integer division rounds towards zero, so one extra step on either side covers a label or its
  // ticks that begin just beyond the zone. What falls outside is skipped below.
  for (std::int32_t k = from / labelledPx - 1; k <= to / labelledPx + 1; ++k) {
    // Each position is converted from the full distance instead of adding up a rounded pixel step,
    // so errors do not grow along the ruler.
    const std::int32_t at = layout.origin + stepPx(step * k);
    if (k != 0 && at > layout.zoneStart && at < layout.zoneEnd) {
      const QString label = ScaleLabel(step * k);
      if (vertical_) {
        // Turned a quarter, read from the bottom up.
        painter.save();
        painter.translate(kBandTop + kRulerBandThickness / 2.0, at);
        painter.rotate(-90);
        painter.drawText(QRectF(-12, -kRulerBandThickness / 2.0, 24, kRulerBandThickness),
                         Qt::AlignCenter, label);
        painter.restore();
      } else {
        painter.drawText(QRect(at - 12, kBandTop, 24, kRulerBandThickness), Qt::AlignCenter,
                         label);
      }
    }
    for (std::int32_t s = 1; s < subdivisions; ++s) {
      const std::int32_t tick = layout.origin + stepPx(step * k + step * s / subdivisions);
      if (tick <= layout.zoneStart || tick >= layout.zoneEnd) continue;
      // A longer tick marks the middle, which exists only for an even number of subdivisions: with
      // 8 it is the fourth, with 5 there is none.
      const bool half = halfTicks && s * 2 == subdivisions;
      const std::int32_t length = half ? 5 : 2;
      const std::int32_t middle = kBandTop + kRulerBandThickness / 2;
      if (vertical_)
        painter.fillRect(middle - length / 2, tick, length, 1, text);
      else
        painter.fillRect(tick, middle - length / 2, 1, length, text);
    }
  }
  // Indents, tabs, columns, table cells and the selector belong to the horizontal ruler only.
  if (vertical_) return;

  // The caret's table row: its cell boundaries.
  for (const auto& cell : layout.cells) painter.fillRect(band(cell.left, cell.right), margins);
  // Column gaps: their edges and, for unequal columns, a dotted handle.
  for (const auto& gap : layout.gaps) {
    painter.fillRect(band(gap.left, gap.right), margins);
    if (!layout.gapHandles) continue;
    const std::int32_t middle = (gap.left + gap.right) / 2;
    for (std::int32_t y = kBandTop + 2; y < kBandBottom - 2; y += 2)
      painter.fillRect(middle - kRulerGapHandle / 2, y, kRulerGapHandle, 1, text);
  }
  if (!state_.readOnly) {
    // Indent markers; while dragged the old places show in the grayed colour.
    const bool mixed = layout.mixedFirst || layout.mixedLeft || layout.mixedRight;
    const QColor fill = mixed ? grayed : background;
    if (drag_.kind == 2) {
      // Layout() still works from state_, which a drag does not change for indents, so it gives
      // the markers' places before the drag.
      const TRulerLayout before = Layout();
      for (int i = 0; i < 4; ++i) {
        if (i == 2)
          painter.fillRect(QRect(before.markers[i].left, before.markers[i].top,
                                 before.markers[i].Width(), before.markers[i].Height()),
                           grayed);
        else
          DrawPentagon(painter, before.markers[i], i == 0, grayed, grayed);
      }
    }
    DrawPentagon(painter, layout.markers[0], true, fill, text);
    DrawPentagon(painter, layout.markers[1], false, fill, text);
    DrawPentagon(painter, layout.markers[3], false, fill, text);
    const TBoxRect& box = layout.markers[2];
    painter.setPen(text);
    painter.setBrush(fill);
    painter.drawRect(box.left, box.top, box.right - box.left - 1, box.bottom - box.top - 1);
    // Tab stops, the default tab ticks after the last one, the preview.
    for (std::size_t i = 0; i < layout.tabs.size(); ++i) {
      const std::uint32_t packed = layout.tabs[i];
      DrawTabGlyph(painter, TabAlignmentOf(packed), layout.origin + ToPixels(TabPosition(packed)),
                   kBandBottom - 1, layout.tabsMixed ? grayed : tabColor);
    }
    const std::int32_t lastStop = layout.tabs.empty() ? 0 : TabPosition(layout.tabs.back());
    if (state_.defaultTab > 0 && ToPixels(state_.defaultTab) >= kRulerMinDefaultTabPx &&
        !layout.tabsMixed) {
      // The first default stop is the next multiple after the last custom one. With a default of
      // 720 and a last stop at 1000, 1000 / 720 + 1 = 2 gives 1440; a last stop exactly at 1440
      // gives 2160, not a second tick at the same place.
      for (std::int32_t t = (lastStop / state_.defaultTab + 1) * state_.defaultTab;
           t <= layout.columnWidth; t += state_.defaultTab) {
        painter.fillRect(layout.origin + ToPixels(t), kBandBottom, 1, 2, text);
      }
    }
    if (previewShown_) {
      DrawTabGlyph(painter, RulerTabKind(), layout.origin + ToPixels(preview_), kBandBottom - 1,
                   newTab);
    }
  }
  // The tab selector box in the corner.
  const QRect selector(1, 1, kBandBottom - 2, kBandBottom - 2);
  painter.setPen(text);
  painter.setBrush(background);
  painter.drawRect(selector.adjusted(0, 0, -1, -1));
  const int kind = RulerTabKind();
  // A right tab's foot extends to the left of its stem, so it is shifted two pixels to look
  // centred in the box.
  DrawTabGlyph(painter, kind, selector.center().x() - 1 + (kind == kTabRight ? 2 : 0),
               selector.center().y() + 3, text);
}

// ---- The mouse --------------------------------------------------------------------------

void TRuler::SetPreview(bool shown, std::int32_t position) {
  // A hidden preview has no meaningful position, so two hidden states count as equal whatever the
  // position. This saves a repaint for each mouse move outside the text.
  if (shown == previewShown_ && (!shown || position == preview_)) return;
  previewShown_ = shown;
  preview_ = position;
  update();
}

void TRuler::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const bool freely = (event->modifiers() & Qt::AltModifier) != 0;
  if (drag_.kind != 0) {
    // The drag owns the pointer until it ends: neither the cursor shape nor the preview is
    // recomputed from what lies below.
    TrackDrag(at, freely);
    return;
  }
  if (!valid_) Refresh();
  const TRulerLayout layout = Layout();
  const TRulerHitResult hit = RulerHitTest(layout, state_, at);
  switch (hit.code) {
    case kRulerHitLeftMargin:
    case kRulerHitRightMargin:
    case kRulerHitGapLeftEdge:
    case kRulerHitGapHandle:
    case kRulerHitGapRightEdge:
      setCursor(Qt::SizeHorCursor);
      break;
    case kRulerHitTopMargin:
    case kRulerHitBottomMargin:
      setCursor(Qt::SizeVerCursor);
      break;
    default:
      unsetCursor();
      break;
  }
  // A preview appears only where a press would add a tab: over the text part of the horizontal
  // band and with no button held.
  if (vertical_ || hit.code != kRulerHitText || event->buttons() != Qt::NoButton) {
    SetPreview(false, 0);
    return;
  }
  const std::int32_t position = Snap(ToTwips(at.x() - layout.origin), kNoSnapValue, freely);
  TTabTable table(layout.tabs.begin(), layout.tabs.end());
  // The same limits as in AddTab, so the preview does not promise a stop that the click would
  // refuse: it must lie after the origin, within the column and not on an existing stop.
  SetPreview(position > 0 && position <= layout.columnWidth && !TabListContains(table, position),
             position);
}

void TRuler::leaveEvent(QEvent* event) {
  SetPreview(false, 0);
  QWidget::leaveEvent(event);
}

void TRuler::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    // A right click may come in the middle of a left-button drag. The drag is dropped first, so
    // that the mouse grab is released before the menu runs its own event loop.
    CancelDrag();
    if (onCancelWindowMode) onCancelWindowMode();
    QMenu menu(this);
    BuildMenu(menu, vertical_ ? "VRULER" : "RULER");
    HookMenuCommands(menu, false);
    menu.exec(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton || drag_.kind != 0) return;
  QToolTip::hideText();
  SetPreview(false, 0);
  // The hit test has to see the current document, not the state of the last repaint, or the press
  // could pick a marker that has since moved.
  Refresh();
  const TRulerLayout layout = Layout();
  const TRulerHitResult hit = RulerHitTest(layout, state_, at);
  const bool freely = (event->modifiers() & Qt::AltModifier) != 0;
  switch (hit.code) {
    case kRulerHitTabSelector:
      SetRulerTabKind((RulerTabKind() + 1) % 5);
      // The kind is shared, so the horizontal rulers of all windows are refreshed, this one
      // included. tabKind is part of the snapshot, so this is what makes them repaint.
      for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* ruler = dynamic_cast<TRuler*>(widget); ruler && !ruler->Vertical()) {
          ruler->Refresh();
        }
      }
      CommandContext().PlaySoundEvent(11000);
      return;
    case kRulerHitText:
      if (!vertical_) AddTab(at, freely);
      return;
    default:
      StartDrag(hit, at, freely);
      return;
  }
}

void TRuler::AddTab(QPoint at, bool freely) {
  // WarnIfReadOnly runs only when the view itself is editable, so a press in print preview stays
  // without a message.
  if (state_.readOnly || doc_.WarnIfReadOnly()) return;
  const TRulerLayout layout = Layout();
  TTabTable table(layout.tabs.begin(), layout.tabs.end());
  if (static_cast<int>(table.size()) >= kMaxTabStops) {
    UserInterface().MessageBox(UiText(kTxtTooManyTabStops), TMsgKind::kInformation, kBtnOK);
    return;
  }
  const std::int32_t position = Snap(ToTwips(at.x() - layout.origin), kNoSnapValue, freely);
  // Positions at or before the origin, beyond the column or on an existing stop are ignored
  // without a message; the document stays as it was.
  if (position <= 0 || position > layout.columnWidth || TabListContains(table, position)) return;
  TabListAddStop(table, position, RulerTabKind(), kLeaderNone);
  // Paint takes the table's last entry as the rightmost stop when it starts the default tabs, so
  // the new stop must not simply stay at the end.
  TabListSort(table);
  const int index = SharedTabManager().Share(table);
  // The command gets the shared table's index, not a pointer to a table: the number is only
  // carried in the pointer argument and must not be dereferenced.
  PerformEx(doc_, dcFormatTabs, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)),
            doc_.DefaultTabWidth);
  CommandContext().PlaySoundEvent(11060);
  Refresh();
}

// Prepares one of six kinds: 1 a page boundary, 2 an indent, 3 a tab stop, 4 a column edge, 5 a
// gap handle, 6 a table cell boundary. Everything is gathered in a local TDrag and stored in drag_
// only once it is known to be valid, so a target that cannot be dragged leaves no trace.
void TRuler::StartDrag(const TRulerHitResult& hit, QPoint at, bool freely) {
  TDrag drag;
  drag.layout = Layout();
  const TPageParams& page = state_.page;
  drag.startFirst = drag.first = drag.layout.firstLine;
  drag.startLeft = drag.left = drag.layout.left;
  drag.startRight = drag.right = drag.layout.right;
  switch (hit.code) {
    case kRulerHitLeftMargin:
    case kRulerHitRightMargin:
    case kRulerHitTopMargin:
    case kRulerHitBottomMargin: {
      drag.kind = 1;
      if (hit.code == kRulerHitLeftMargin || hit.code == kRulerHitRightMargin) {
        // `sub` numbers the boundary: 0 left, 1 right, 2 top, 3 bottom. `far` tells that the value
        // counts from the page's right or bottom edge, which reverses the direction in TrackDrag.
        drag.sub = hit.code == kRulerHitLeftMargin ? 0 : 1;
        drag.field = drag.sub == 0 ? &TPageParams::leftMargin : &TPageParams::rightMargin;
        drag.far = drag.sub == 1;
      } else {
        drag.sub = hit.code == kRulerHitTopMargin ? 2 : 3;
        const TVerticalBoundary boundary = VerticalBoundary(state_, drag.sub == 3);
        drag.field = boundary.field;
        drag.far = boundary.fromBottom;
      }
      drag.start = drag.value = page.*(drag.field);
      break;
    }
    case kRulerHitFirstIndent:
    case kRulerHitLeftIndent:
    case kRulerHitLeftBox:
    case kRulerHitRightIndent:
      drag.kind = 2;
      // Needs the four indent codes to be consecutive in the order first line, left, left box,
      // right. The resulting 0 to 3 also index layout.markers.
      drag.sub = hit.code - kRulerHitFirstIndent;
      drag.grab = hit.offset;
      break;
    case kRulerHitTab:
      drag.kind = 3;
      drag.index = hit.index;
      drag.start = drag.value = TabPosition(drag.layout.tabs[static_cast<std::size_t>(hit.index)]);
      break;
    case kRulerHitGapLeftEdge:
    case kRulerHitGapRightEdge:
    case kRulerHitGapHandle: {
      drag.kind = hit.code == kRulerHitGapHandle ? 5 : 4;
      drag.sub = hit.code;
      drag.index = hit.index;
      drag.grab = hit.offset;
      // The widths are edited in a copy; state_.section keeps the original, which TrackDrag goes
      // back to on each move.
      drag.columns = state_.section;
      if (drag.columns.equalColumns != 0) ExpandColumnWidths(drag.columns, page);
      drag.columns.equalColumns = 0;
      const TColumn& c = drag.columns.columns[static_cast<std::size_t>(hit.index)];
      drag.start = drag.value = c.width * 100000 + c.spaceAfter;
      break;
    }
    case kRulerHitCellBoundary:
      // The table may refuse the drag. Returning before drag_ is set means that no mouse grab has
      // to be undone.
      if (!StartCellDrag(drag, hit, at)) return;
      break;
    default:
      return;
  }
  if (drag.kind == 1) drag.layout = Layout();
  // From here on Refresh does nothing, because drag_.kind is set. This has to come before the
  // callback and TrackDrag, which reads drag_.
  drag_ = drag;
  if (onDragging) onDragging(true);
  // Move and release events now arrive even when the pointer leaves the ruler, which dragging a
  // tab off it depends on. CommitDrag and CancelDrag release the grab.
  grabMouse();
  // Snapped, the press itself leaves the value where it was: a click is no
  // change.
  TrackDrag(at, freely);
}

// Each move computes the new value from the drag's start and the pointer, puts it into a copy of
// the snapshot and lays the ruler out again from that. The document is not touched for kinds 1 to
// 5 until CommitDrag, so cancelling needs no undo. Sounds are played only when the value changes.
void TRuler::TrackDrag(QPoint at, bool freely) {
  TPageParams& page = state_.page;
  const std::int32_t along = Along(at);
  TRulerLayout& layout = drag_.layout;
  std::int32_t linePosition = along;
  std::string text;
  std::int32_t gapLeft = -1, gapRight = -1;
  switch (drag_.kind) {
    case 1: {
      const bool across = drag_.sub < 2;
      const bool far = drag_.far;
      const std::int32_t pageExtent = across ? page.pageWidth : page.pageHeight;
      // Measured from the page edge that the value belongs to. With zoneEnd at 816 and the pointer
      // at 720, a right margin is 96 pixels, or 1440 twips at 15 twips per pixel.
      const std::int32_t fromEdge = far ? layout.zoneEnd - along : along - layout.zoneStart;
      std::int32_t value = std::max(Snap(ToTwips(fromEdge), drag_.start, freely), 0);
      const auto field = drag_.field;
      if (field == &TPageParams::headerDistance || field == &TPageParams::footerDistance) {
        // Header and footer distances have no opposite margin to respect; they are held to 40
        // percent of the page height, 6735 twips on a page of 16838.
        value = std::min(value, page.pageHeight * 40 / 100);
      } else {
        const std::int32_t other = field == &TPageParams::leftMargin    ? page.rightMargin
                                   : field == &TPageParams::rightMargin ? page.leftMargin
                                   : field == &TPageParams::topMargin   ? page.bottomMargin
                                                                        : page.topMargin;
        // Leaves at least kMinTextExtent between this margin and the opposite one. On a page 12240
        // wide with 1440 on the other side, the value may reach 10800 less that extent.
        value = std::min(value, pageExtent - other - kMinTextExtent);
      }
      // Above an edited footer the bottom margin cannot pass its distance.
      if (state_.headerFooter == 2 && field == &TPageParams::bottomMargin &&
          value < page.footerDistance)
        value = drag_.value;
      if (value != drag_.value) CommandContext().PlaySoundEvent(11020);
      drag_.value = value;
      TRulerState moved = state_;
      // state_ keeps the old value, since the next move and the opposite limit are computed from
      // it.
      moved.page.*field = value;
      layout = LayoutRuler(doc_, moved, vertical_);
      linePosition = drag_.sub == 1 || drag_.sub == 3 ? layout.textEnd : layout.textStart;
      text = FormatMeasure(value);
      break;
    }
    case 2: {
      const TPageParams& p = state_.page;
      // The offset from the grab is taken off first, so the marker's middle is what snaps. The
      // home position is the marker's own start; for the right marker it is converted into a
      // distance from the origin.
      const std::int32_t twips = Snap(ToTwips(along - drag_.grab - layout.origin),
                                      drag_.sub == 3 ? drag_.layout.columnWidth - drag_.startRight
                                      : drag_.sub == 0 ? drag_.startFirst
                                                       : drag_.startLeft,
                                      freely);
      const std::int32_t width = layout.columnWidth;
      std::int32_t first = drag_.startFirst, left = drag_.startLeft, right = drag_.startRight;
      switch (drag_.sub) {
        case 0:
          // The lower limit is negative: an indent may hang out by as much as the page margin is
          // wide. The upper limit is the column's width.
          first = std::clamp(twips, -p.leftMargin, width);
          break;
        case 1:
          // The first line keeps its absolute place here, so its relative indent changes. With the
          // first line at 360, moving the left indent from 720 to 1440 turns -360 into -1080.
          left = std::clamp(twips, -p.leftMargin, width);
          break;
        case 2:
          left = std::clamp(twips, -p.leftMargin, width);
          // The box moves both markers by the same distance and keeps the relative indent. From
          // 720 and 360, dragging to 1440 puts the first line at 1080, still 360 before the left
          // indent.
          first = drag_.startFirst + (left - drag_.startLeft);
          break;
        default:
          right = std::clamp(width - twips, -p.rightMargin, width);
          break;
      }
      if (first != drag_.first || left != drag_.left || right != drag_.right)
        CommandContext().PlaySoundEvent(11040);
      drag_.first = first;
      drag_.left = left;
      drag_.right = right;
      // The markers at their new places.
      TRulerState moved = state_;
      // The layout expects the first-line indent relative to the left one. Setting all three also
      // replaces kUndefined, so a mixed selection shows one definite set of markers during the
      // drag.
      moved.shown[0] = first - left;
      moved.shown[1] = left;
      moved.shown[2] = right;
      layout = LayoutRuler(doc_, moved);
      const int marker = drag_.sub;
      const TBoxRect& r = layout.markers[marker];
      linePosition = r.left + kIndentMarkerWidth / 2;
      text = FormatMeasure(marker == 0 ? first - left : marker == 3 ? right : left);
      break;
    }
    case 3: {
      // The stop is off once the pointer is above the ruler or more than half a thickness below
      // it; the extra room below forgives an unsteady hand. Coming back cancels the removal.
      const bool off = at.y() < 0 || at.y() >= height() + kRulerThickness / 2;
      drag_.off = off;
      std::int32_t twips = Snap(ToTwips(along - layout.origin), drag_.start, freely);
      // A stop stays within 1 and the column's width, so dragging to the left of the origin does
      // not produce position 0.
      twips = std::clamp(twips, 1, layout.columnWidth);
      TTabTable others(layout.tabs.begin(), layout.tabs.end());
      const std::uint32_t dragged = others[static_cast<std::size_t>(drag_.index)];
      others.erase(others.begin() + drag_.index);
      // On a place taken by another stop, or off the ruler, the last good value is kept. Two stops
      // can thus not be merged by dragging one over the other.
      if (!off && !TabListContains(others, twips) && twips != drag_.value) {
        drag_.value = twips;
        CommandContext().PlaySoundEvent(11080);
      }
      const TTabStop stop = UnpackTabStop(dragged);
      // Replaced in place and not sorted, even when it passes another stop, because drag_.index
      // has to keep naming the same entry until the drag ends.
      layout.tabs[static_cast<std::size_t>(drag_.index)] =
          PackTabStop(drag_.value, stop.alignment, stop.leader);
      linePosition = off ? -1 : layout.origin + ToPixels(drag_.value);
      text = off ? "" : FormatMeasure(drag_.value);
      break;
    }
    case 6:
      text = TrackCellDrag(along, freely);
      // No line of the ruler's own; the table drag draws its line in the document.
      linePosition = -1;
      break;
    default: {
      // Column edges and gaps, in twips from the text area's left.
      TSectFormat& format = drag_.columns;
      const TSectFormat& was = state_.section;
      TSectFormat start = was;
      // The original widths are rebuilt on each move instead of going on from the last result, so
      // limits and rounding cannot pile up during a long drag.
      if (start.equalColumns != 0) ExpandColumnWidths(start, page);
      start.equalColumns = 0;
      const std::size_t i = static_cast<std::size_t>(drag_.index);
      TColumn& here = format.columns[i];
      TColumn& next = format.columns[i + 1];
      const TColumn& here0 = start.columns[i];
      const TColumn& next0 = start.columns[i + 1];
      const std::int32_t left = GetColumnExtent(start, page, drag_.index).left;
      const std::int32_t pointer = ToTwips(along - drag_.grab - layout.textStart);
      if (drag_.sub == kRulerHitGapLeftEdge) {
        const std::int32_t pair = here0.width + here0.spaceAfter;
        const std::int32_t width =
            std::clamp(Snap(pointer - left, here0.width, freely), 0, pair * 4 / 5);
        here.width = width;
        here.spaceAfter = pair - width;
        text = FormatMeasure(width);
      } else if (drag_.sub == kRulerHitGapRightEdge) {
        const std::int32_t pair = here0.spaceAfter + next0.width;
        const std::int32_t gap = std::clamp(
            Snap(pointer - left - here0.width, here0.spaceAfter, freely), 0, pair * 4 / 5);
        // Gap and next column share a fixed sum, so the columns further right stay put. With a gap
        // of 720 before a column of 4000, widening the gap to 1000 leaves the column 3720.
        here.spaceAfter = gap;
        next.width = pair - gap;
        text = FormatMeasure(next.width);
      } else {
        const std::int32_t pair = here0.width + next0.width;
        // Normally neither column may become narrower than 720 twips. One that already is has its
        // present width as the limit, so that the drag does not force it wider.
        const std::int32_t lowest = std::min(720, here0.width);
        const std::int32_t highest = pair - std::min(720, next0.width);
        // The handle is the gap's middle, so half the gap is taken off to reach the column's end.
        // With columns of 4000 and a gap of 720, the pointer at 5360 gives 5360 - 360 = 5000 and
        // leaves 3000 for the next one; the gap keeps its width.
        const std::int32_t width = std::clamp(
            Snap(pointer - here0.spaceAfter / 2 - left, here0.width, freely), lowest,
            std::max(lowest, highest));
        here.width = width;
        next.width = pair - width;
        text = FormatMeasure(here.width) + "     " + FormatMeasure(next.width);
      }
      const std::int32_t value = here.width * 100000 + here.spaceAfter;
      if (value != drag_.value) CommandContext().PlaySoundEvent(11020);
      drag_.value = value;
      TRulerState moved = state_;
      moved.section = format;
      layout = LayoutRuler(doc_, moved);
      const auto& gap = layout.gaps[i];
      linePosition = drag_.sub == kRulerHitGapLeftEdge    ? gap.left
                     : drag_.sub == kRulerHitGapRightEdge ? gap.right
                                                          : (gap.left + gap.right) / 2;
      if (drag_.kind == 5) {
        gapLeft = gap.left;
        gapRight = gap.right;
      }
      break;
    }
  }
  // Line and hint are touched only when one of them changes, while the position below is stored on
  // every move.
  if (linePosition != drag_.line || text != drag_.hint) {
    drag_.line = linePosition;
    if (onDragLine) onDragLine(linePosition, gapLeft, gapRight);
    // A cell boundary's line is the table's own, across the document.
    ShowDragValue(drag_.kind == 6 ? CellBoundaryMiddle(drag_.layout, drag_.index) : linePosition,
                  text);
  }
  // Kept for FollowScroll, which repeats the move when the view scrolls under a pointer that
  // stands still.
  drag_.last = at;
  drag_.lastFreely = freely;
  if (onDragMove) onDragMove(at, true);
  update();
}

void TRuler::FollowScroll() {
  if (drag_.kind == 0) return;
  // The snapshot keeps the drag's start but for the view's place.
  state_.viewRect = ViewRect(doc_);
  // Starts again from the unchanged values at the new view position; the TrackDrag after it puts
  // the dragged value back in.
  drag_.layout = LayoutRuler(doc_, state_, vertical_);
  TrackDrag(drag_.last, drag_.lastFreely);
}

std::int32_t TRuler::ToViewX(std::int32_t along) const {
  // The inverse of fromView in LayoutHorizontalRuler, for handing ruler positions to the table
  // drag, which works in view pixels.
  return along - state_.textOffset + state_.viewRect.left;
}

bool TRuler::StartCellDrag(TDrag& drag, const TRulerHitResult& hit, QPoint at) {
  TCellBox* caretCell = CaretCellBox(doc_);
  if (!caretCell) return false;
  const std::vector<TCellBox*> cells = RowCellBoxes(*caretCell);
  const auto boundary = static_cast<std::size_t>(hit.index);
  // A row of n cells has boundaries 0 to n, so an index equal to the cell count is still valid: it
  // is the right border of the last cell.
  if (cells.empty() || boundary > cells.size()) return false;
  // The first boundary is the first cell's left border, every other one the
  // right border of the cell before it.
  TCellBox& cell = *cells[boundary == 0 ? 0 : boundary - 1];
  const TBoxPoint origin = cell.ViewOrigin();
  const std::int32_t edge = boundary == 0 ? origin.x : origin.x + cell.ViewRect.Width();
  TDocHitInfo press;
  press.BorderCell = &cell;
  press.BorderKind = boundary == 0 ? kCellLeftBorder : kCellRightBorder;
  const std::int32_t pointer = ToViewX(at.x());
  // The distance from the pointer to the real border. The boundary on the ruler is a strip with
  // some width, so a press seldom falls exactly on the border.
  press.GrabDX = edge - pointer;
  auto table = std::make_shared<TTableDrag>();
  if (!StartTableDrag(doc_, press, {pointer, origin.y}, *table)) return false;
  drag.kind = 6;
  drag.index = hit.index;
  drag.table = std::move(table);
  // The width shown is the cell's left of the boundary (the first cell's
  // for the row's left edge).
  drag.sub = boundary == 0 ? 0 : 1;
  drag.start = drag.value = cell.Width();
  return true;
}

std::string TRuler::TrackCellDrag(std::int32_t along, bool freely) {
  TTableDrag& table = *drag_.table;
  // The vertical position is the same on each call, so only the movement along the ruler reaches
  // the table drag.
  TrackTableDrag(doc_, table, {ToViewX(along), table.start.y - table.grab.y}, kResizeNextCell,
                 freely);
  const std::int32_t moved = table.current.x - table.start.x;
  auto& shown = drag_.layout.cells[static_cast<std::size_t>(drag_.index)];
  const TRulerLayout::TGap& was = Layout().cells[static_cast<std::size_t>(drag_.index)];
  shown = {was.left + moved, was.right + moved};
  // Moving the row's left edge to the right makes the first cell narrower, so the sign turns
  // there: from 2000, a movement of 300 shows 1700, while on any other boundary it shows 2300.
  drag_.value = drag_.start + (drag_.sub == 0 ? -table.snappedDelta : table.snappedDelta);
  return FormatMeasure(drag_.value);
}

void TRuler::ShowDragValue(std::int32_t position, const std::string& text) {
  // Remembered even when the window is hidden, because TrackDrag compares the next text with it.
  drag_.hint = text;
  if (text.empty() || position < 0) {
    if (hintWindow_) hintWindow_->hide();
    return;
  }
  if (!hintWindow_) {
    hintWindow_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    // The window must not take the activation from the document window, and with it the focus,
    // while the mouse is held.
    hintWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
    hintWindow_->setObjectName(QStringLiteral("rulerHint"));
    QPalette palette = hintWindow_->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
    hintWindow_->setPalette(palette);
    hintWindow_->setAutoFillBackground(true);
    hintWindow_->setMargin(2);
  }
  hintWindow_->setText(QString::fromStdString(text));
  hintWindow_->adjustSize();
  // Twice the ruler's thickness away, which puts the hint over the document and clear of the
  // pointer on the ruler.
  QPoint place = vertical_ ? QPoint(width() * 2, position + 1) : QPoint(position + 1, height() * 2);
  // The gap handle shows two widths at once, so its hint is centred to have one on either side of
  // the line.
  if (drag_.kind == 5 && !vertical_) place.rx() = position - hintWindow_->width() / 2;
  hintWindow_->move(mapToGlobal(place));
  hintWindow_->show();
}

void TRuler::ClearDragFeedback() {
  if (hintWindow_) hintWindow_->hide();
  // Must run before drag_ is cleared: the stored line tells whether there is one to take away.
  if (drag_.line >= 0 && onDragLine) onDragLine(-1, -1, -1);
  drag_.line = -1;
}

void TRuler::CancelDrag() {
  SetPreview(false, 0);
  if (drag_.kind == 0) return;
  ClearDragFeedback();
  if (drag_.kind == 6) CancelTableDrag(doc_);
  // Cleared before the mouse is released and the callbacks run, so that code they call no longer
  // finds a drag in progress.
  drag_ = TDrag{};
  if (QWidget::mouseGrabber() == this) releaseMouse();
  if (onDragMove) onDragMove({}, false);
  if (onDragging) onDragging(false);
  // The snapshot may equal the one from before the drag, and Refresh would then skip the repaint
  // and leave the moved marker on the screen.
  valid_ = false;
  if (!locked_) Refresh();
}

void TRuler::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_.kind == 0) return;
  // The release point may differ from the last move, so it is tracked once more before the values
  // are committed.
  TrackDrag(event->position().toPoint(), (event->modifiers() & Qt::AltModifier) != 0);
  CommitDrag();
}

void TRuler::CommitDrag() {
  // A copy, because drag_ is cleared before the commands run. Refresh and the callbacks then see a
  // ruler at rest, while the values are still needed below.
  const TDrag drag = drag_;
  ClearDragFeedback();
  drag_ = TDrag{};
  if (QWidget::mouseGrabber() == this) releaseMouse();
  if (onDragMove) onDragMove({}, false);
  // Each kind has its own test for change. For a tab, being off the ruler counts by itself, since
  // its value stays at the last place on the ruler.
  const bool changed = drag.kind == 2   ? drag.first != drag.startFirst ||
                                            drag.left != drag.startLeft ||
                                            drag.right != drag.startRight
                       : drag.kind == 3 ? drag.off || drag.value != drag.start
                       : drag.kind == 6 ? drag.table->Moved()
                                        : drag.value != drag.start;
  // The table's drag takes its line away and applies the new row formats.
  if (drag.kind == 6) FinishTableDrag(doc_, *drag.table);
  if (changed && !doc_.IsReadOnly() && drag.kind != 6) {
    switch (drag.kind) {
      case 1: {
        TSectionFormatting formatting;
        formatting.what = kApplyPageSetup;
        // All page values are cleared and just the dragged one is set, so that selected sections
        // with different setups keep their other values.
        ClearPageParams(formatting.pageSetup);
        formatting.pageSetup.*(drag.field) = drag.value;
        ApplySectionFormat(doc_, kScopeSelectedSections, nullptr, formatting);
        break;
      }
      case 2: {
        TParFormat change = AllUndefinedParFormat();
        if (drag.sub == 3) {
          SetAttr(change, kParRightIndent, drag.right);
        } else {
          SetAttr(change, kParLeftIndent, drag.left);
          // Written as a pair: the drag holds the first line as an absolute position, while the
          // attribute is relative. Moving the left marker alone therefore changes both attributes.
          SetAttr(change, kParFirstIndent, drag.first - drag.left);
        }
        const TPooledFragment paragraphs = SelectionOrCaretPar(doc_);
        PerformCommand(doc_, dcFormatPars, paragraphs.get(), 0, PointerArg(&change));
        break;
      }
      case 3: {
        TTabTable table(drag.layout.tabs.begin(), drag.layout.tabs.end());
        const std::uint32_t moved = table[static_cast<std::size_t>(drag.index)];
        table.erase(table.begin() + drag.index);
        // The entry already carries its new position from TrackDrag. Leaving it out is what
        // deletes a stop that was dragged off.
        if (!drag.off) table.push_back(moved);
        TabListSort(table);
        const int index = SharedTabManager().Share(table);
        PerformEx(doc_, dcFormatTabs, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)),
                  doc_.DefaultTabWidth);
        CommandContext().PlaySoundEvent(11060);
        break;
      }
      default: {
        TSectionFormatting formatting;
        formatting.what = kApplySectionLayout;
        formatting.layout = drag.columns;
        FitColumnWidths(formatting.layout, state_.page);
        const bool single = doc_.Selection.Count() == 1;
        ApplySectionFormat(doc_, single ? kScopeSelectedSections : kScopeThisSection, nullptr,
                           formatting);
        break;
      }
    }
  }
  // A press and release without movement changes no format, and the window is told to leave its
  // current mode instead.
  if (!changed && onCancelWindowMode) onCancelWindowMode();
  if (onDragging) onDragging(false);
  valid_ = false;
  Refresh();
}

void TRuler::mouseDoubleClickEvent(QMouseEvent* event) {
  CancelDrag();
  const TRulerLayout layout = Layout();
  const TRulerHitResult hit = RulerHitTest(layout, state_, event->position().toPoint());
  switch (hit.code) {
    case kRulerHitTabSelector:
      // Qt sends a double click in place of the second press, so without this step every second
      // one of several quick clicks would be lost.
      SetRulerTabKind((RulerTabKind() + 1) % 5);
      break;
    case kRulerHitText:
    case kRulerHitTab:
    case kRulerHitOffText:
      if (!vertical_ && !doc_.IsReadOnly()) {
        TCommandValue value;
        // Tells the command which stop was hit, or kUndefined when the double click was beside the
        // stops.
        value.number = hit.code == kRulerHitTab ? hit.index : kUndefined;
        ExecuteValueCommand(209100, value);
      }
      break;
    case kRulerHitFirstIndent:
    case kRulerHitLeftIndent:
    case kRulerHitLeftBox:
    case kRulerHitRightIndent:
      ExecuteCommand(9000);
      break;
    case kRulerHitColumnGap:
    case kRulerHitGapLeftEdge:
    case kRulerHitGapHandle:
    case kRulerHitGapRightEdge:
      ExecuteCommand(15600);
      break;
    case kRulerHitCellBoundary:
      ExecuteCommand(16000);
      break;
    default:
      ExecuteCommand(260);
      break;
  }
  valid_ = false;
  Refresh();
}

bool TRuler::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The drag shows its value in a window of its own, so a tooltip is suppressed, also while
    // another widget holds the mouse. Returning true keeps the event from being handled further.
    if (drag_.kind != 0 || QWidget::mouseGrabber() != nullptr) return true;
    const TRulerLayout layout = Layout();
    const TRulerHitResult hit = RulerHitTest(layout, state_, help->pos());
    const std::string hint = RulerHint(layout, state_, hit, previewShown_, preview_);
    // An empty hint also takes away one left from the previous place, which would otherwise stay
    // next to a pointer that has moved on.
    if (hint.empty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), QString::fromStdString(hint), this);
    return true;
  }
  return QWidget::event(event);
}

}  // namespace qm
