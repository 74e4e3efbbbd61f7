// Page rows on the view canvas, the canvas size, the view origin, the zoom
// and its fit modes, the text width of views without pages, visible pages
// and repaint requests.
#include "layout/ViewGeometry.h"

#include <algorithm>
#include <chrono>

#include "canvas/Canvas.h"
#include "core/Errors.h"
#include "core/Twips.h"
#include "document/ContentStream.h"
#include "document/DocWindow.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/CaretAndScroll.h"
#include "layout/DocumentPainting.h"
#include "layout/LayoutServices.h"
#include "layout/LayoutUnits.h"
#include "layout/LineGeometry.h"
#include "layout/Pages.h"
#include "layout/SelectionQueries.h"
#include "layout/TableLayout.h"

namespace qm {
namespace {

// The extra width views without pages give the text beyond its own.
constexpr std::int32_t kDraftExtraWidth = 720;
// What hidden space between pages keeps of a page above and below its text.
constexpr std::int32_t kHiddenSpaceKept = 100;
constexpr std::int32_t kHiddenSpaceRowGap = 2;
constexpr std::int32_t kHiddenSpaceFirstGap = 5;
constexpr std::int32_t kMinZoom = 10;
constexpr std::int32_t kMaxZoom = 500;
// The document is drawn centred in views without pages (flag 107); a new
// window layout is asked for (flag 15).

enum TExtent : int {
  kWidestPage = 0,
  kWidestText = 1,
  kTallestPage = 2,
  kPagePixelWidth = 3,
  kPagePixelHeight = 4,
  kZoomedWidth = 5,
  kZoomedHeight = 6,
  kWidestTextAgain = 7,
};

bool PageLayoutView(const TDoc& doc) { return doc.ViewMode == 0; }

std::int32_t FitMargin() { return 2 * ViewOptions().pageGap; }

bool HidesSpaceBetweenPages(const TDoc& doc, const TDocView& view) {
  return PageLayoutView(doc) && ViewOptions().hideSpaceBetweenPages && !view.PrintPreview;
}

bool SpotlightCentred(const TDocView& view) {
  return view.SpotlightOn && ViewOptions().spotlight.centre;
}

// The text width of views without pages, twips: the break width of the
// wrap-to-window view, else the widest text of the sections.
std::int32_t DraftTextWidth(TDoc& doc) { return ComputeLayoutWidth(doc)[0]; }

// Space the scrolling modes keep above the first and below the last row.
std::int32_t SpaceAbove(const TDoc& doc, int mode, std::int32_t h) {
  switch (mode) {
    case 0:
      return PageLayoutView(doc) ? 0 : h / 10;
    case 1:
      return h / 2;
    case 2:
      return 9 * h / 10;
    default:
      return 0;
  }
}

std::int32_t SpaceBelow(const TDoc& doc, int mode, std::int32_t h) {
  switch (mode) {
    case 0:
      return 9 * h / 10;
    case 1:
      return h / 2;
    case 2:
      return PageLayoutView(doc) ? 0 : h / 10;
    default:
      return 0;
  }
}

std::int32_t ContentTop(const TBox& box) { return box.Bounds.top + box.Margins.top; }
std::int32_t ContentBottom(const TBox& box) { return box.Bounds.bottom - box.Margins.bottom; }

// Moves the page's children and shape rectangles up by the page's hidden top.
void ApplyHiddenTop(TDoc& doc, TDocView& view, TPage& page, std::int32_t hiddenTop) {
  std::int32_t& stored = view.HiddenTopOffsets[&page];
  if (hiddenTop != stored) {
    const std::int32_t shift = hiddenTop - stored;
    for (TBoxRect& shape : page.ShapeRects) {
      shape.top -= shift;
      shape.bottom -= shift;
    }
    stored = hiddenTop;
  }
  if (hiddenTop == 0) return;
  const std::int32_t pixels = TwipsToPixelsY(doc, hiddenTop);
  for (TBox* child : page.Children) {
    child->ViewRect.top -= pixels;
    child->ViewRect.bottom -= pixels;
  }
}

// Hidden space between pages: a page keeps only the part around its text.
std::int32_t HiddenSpaceHeight(TDoc& doc, TDocView& view, TPage& page, bool lastPage) {
  if (page.IsEmpty()) {
    page.ShapeRects.clear();
    return -2;
  }
  // Headers and footers are not shown at the page's ends.
  for (TBox** box : {&page.HeaderBox, &page.FooterBox}) {
    TBox* area = *box;
    if (!area || page.Children.empty()) continue;
    if (area != page.Children.front() && area != page.Children.back()) continue;
    page.RemoveChild(area);
    *box = nullptr;
  }
  if (page.Children.empty()) return -2;
  const std::int32_t hiddenTop = std::max(0, ContentTop(*page.Children.front()) - kHiddenSpaceKept);
  std::int32_t height =
      std::min(ContentBottom(*page.Children.back()) + kHiddenSpaceKept, page.Height()) - hiddenTop;
  if (lastPage && doc.Flag(kFlagPaginationComplete)) {
    height = std::max(height, page.Height() - hiddenTop);
  }
  ApplyHiddenTop(doc, view, page, hiddenTop);
  return height;
}

// Views without pages show only the text: the page is cut to its children.
std::int32_t DraftHeight(TDoc& doc, TDocView& view, TPage& page) {
  if (page.Children.empty()) return 0;
  const std::int32_t hiddenTop = ContentTop(*page.Children.front());
  std::int32_t height = ContentBottom(*page.Children.back()) - hiddenTop;
  for (const TBoxRect& shape : page.ShapeRects) height = std::max(height, shape.bottom);
  ApplyHiddenTop(doc, view, page, hiddenTop);
  return height;
}

// A laid-out page's slot height in pixels.
std::int32_t PageSlotHeight(TDoc& doc, TDocView& view, TPage& page, bool lastPage) {
  std::int32_t height = 0;
  if (!PageLayoutView(doc)) {
    height = DraftHeight(doc, view, page);
  } else if (HidesSpaceBetweenPages(doc, view)) {
    height = HiddenSpaceHeight(doc, view, page, lastPage);
  } else {
    height = page.Height();
  }
  if (height <= 0) return height;
  return TwipsToPixelsY(doc, height) - (PageLayoutView(doc) ? 0 : 1);
}

std::int32_t PagesAcross(TDoc& doc, std::int32_t clientWidth, std::int32_t pageWidth,
                         std::int32_t gap) {
  if (!PageLayoutView(doc)) return 1;
  if (ViewOptions().oneColumnOfPages && doc.ZoomFit != 4) return 1;
  if (doc.ZoomFit == 4) return 2;
  if (doc.ZoomFit >= 1 && doc.ZoomFit <= 3) return 1;
  const std::int32_t fit = (clientWidth - gap) / std::max(pageWidth + gap, 1);
  return std::max(1, std::min(fit, PageCount(doc)));
}

class TRowBuilder {
 public:
  TRowBuilder(TDoc& doc, TDocView& view, std::int32_t left, std::int32_t spaceAbove)
      : doc_(doc), view_(view), left_(left), spaceAbove_(spaceAbove) {}

  // The top of the row a slot would open; call only for a row's first slot.
  std::int32_t NextRowTop() const {
    const bool first = view_.RowTops.empty();
    const std::int32_t base = first ? spaceAbove_ : view_.RowTops.back() + rowHeight_;
    const std::int32_t gap = ViewOptions().pageGap;
    if (HidesSpaceBetweenPages(doc_, view_)) {
      return base + (first ? kHiddenSpaceFirstGap : kHiddenSpaceRowGap);
    }
    if (PageLayoutView(doc_)) return base + gap;
    if (!first) return base;
    return base + (LaysOutAsTable(doc_, doc_.StoryStart(kStoryMain)) ? 2 * gap : gap);
  }

  // Places a slot of the height and width; returns its rectangle.
  TBoxRect Place(std::int32_t slot, std::int32_t width, std::int32_t height, std::int32_t step) {
    if (slot % view_.PagesAcross == 0) {
      view_.RowTops.push_back(NextRowTop());
      rowHeight_ = 0;
      x_ = left_;
    }
    rowHeight_ = std::max(rowHeight_, height);
    const std::int32_t top = view_.RowTops.back();
    const TBoxRect rect{x_, top, x_ + width, top + height};
    x_ += step;
    view_.DocHeight = top + rowHeight_;
    return rect;
  }

  std::int32_t RowHeight() const { return rowHeight_; }

 private:
  TDoc& doc_;
  TDocView& view_;
  std::int32_t left_;
  std::int32_t spaceAbove_;
  std::int32_t x_ = 0;
  std::int32_t rowHeight_ = 0;
};

// The page whose measures estimated slots take: the last laid-out page, or
// the one before it when the last is empty.
TPage* MeasuringPage(const std::vector<TPage*>& pages) {
  if (pages.empty()) return nullptr;
  if (pages.back()->IsEmpty() && pages.size() > 1) return pages[pages.size() - 2];
  return pages.back();
}

std::int32_t RowLeft(TDoc& doc, const TDocView& view, std::int32_t width) {
  const std::int32_t gap = ViewOptions().pageGap;
  if (PageLayoutView(doc)) {
    if (!ViewOptions().centeredPrintLayout) return gap;
    const std::int32_t across = view.PagesAcross;
    return (view.DocWidth - (across * width + (across - 1) * gap)) / 2;
  }
  const std::int32_t side = ViewSideGap(doc);
  if (doc.ViewMode == 2 || ViewOptions().centeredDraft || doc.Flag(kFlagCentredDraft)) {
    const std::int32_t text = TwipsToPixelsY(doc, DraftTextWidth(doc) + kDraftExtraWidth);
    return (view.DocWidth - 2 * side - text) / 2 + side;
  }
  return side;
}

void ArrangeSlots(TDoc& doc, TDocView& view, std::int32_t oldHeight, std::int32_t clientHeight) {
  const std::int32_t width = view.MaxPageExtents[kZoomedWidth];
  const std::int32_t gap = ViewOptions().pageGap;
  const int mode = ScrollMode(doc);
  auto& pages = Pages(doc);
  const bool complete = doc.Flag(kFlagPaginationComplete);
  const std::int32_t spaceAbove =
      SpotlightCentred(view) ? clientHeight / 2 : SpaceAbove(doc, mode, clientHeight);
  TRowBuilder rows(doc, view, RowLeft(doc, view, width), spaceAbove);
  const std::int32_t step = width + gap;

  const TPage* measuring = MeasuringPage(pages);
  std::int32_t estimatedHeight = std::max(view.MaxPageExtents[kZoomedHeight], 1);
  if (!measuring && !doc.SectionsByStart.empty()) {
    estimatedHeight =
        std::max(TwipsToPixelsY(doc, doc.SectionsByStart.front()->pageSetup.pageHeight), 1);
  }

  const auto count = static_cast<std::int32_t>(pages.size());
  const std::int32_t first = view.BookStart ? 1 : 0;
  if (view.BookStart) rows.Place(0, 0, 0, step);
  for (std::int32_t slot = first;; ++slot) {
    const std::int32_t index = slot - first;
    if (index < count) {
      TPage& page = *pages[static_cast<std::size_t>(index)];
      page.UpdateViewRects();
      const std::int32_t height = PageSlotHeight(doc, view, page, index == count - 1);
      const std::int32_t pageWidth = TwipsToPixels(page.Width(), doc.Zoom, doc.DpiX);
      TBoxRect rect = rows.Place(slot, pageWidth, height, step);
      if (PageLayoutView(doc) && view.PagesAcross == 1 && pageWidth < width) {
        rect = OffsetRect(rect, (width - pageWidth) / 2, 0);
      }
      page.ViewRect = rect;
      if (&page == measuring) estimatedHeight = std::max(height, 1);
      continue;
    }
    if (complete) break;
    // Estimated slots go on only as far as the canvas reached before, so
    // that it never shrinks while pagination is incomplete.
    const bool firstInRow = slot % view.PagesAcross == 0;
    if (slot >= view.PagesAcross) {
      const std::int32_t top = firstInRow ? rows.NextRowTop() : view.RowTops.back();
      const std::int32_t bottom =
          top + std::max(firstInRow ? 0 : rows.RowHeight(), estimatedHeight);
      if (bottom + gap > oldHeight) break;
    }
    view.EstimatedPageRects.push_back(rows.Place(slot, width, estimatedHeight, step));
  }
  const std::int32_t below =
      SpotlightCentred(view) ? clientHeight / 2 : SpaceBelow(doc, mode, clientHeight);
  view.DocHeight += (HidesSpaceBetweenPages(doc, view) ? kHiddenSpaceFirstGap : gap) + below;
}

TPageRowsView RowsViewOf(TDoc& document) {
  const TDocView& view = ViewOf(document);
  const IDocWindow* window = document.Form();
  TPageRowsView rows;
  rows.RowTops = view.RowTops;
  rows.PagesAcross = view.PagesAcross;
  rows.OriginY = document.ViewOrigin.y;
  rows.WindowHeight = window ? window->DocAreaHeight() : 0;
  rows.FirstPageOnRight = view.BookStart;
  return rows;
}

// The sections whose first page is a new page.
std::vector<const TSection*> PageStartingSections(TDoc& doc) {
  std::vector<const TSection*> sections;
  const TSection* previous = nullptr;
  for (const TSection* section : doc.SectionsByStart) {
    if (!previous || previous->format.breakType != kBreakContinuous) sections.push_back(section);
    previous = section;
  }
  if (sections.empty() && !doc.Sections.empty()) sections.push_back(doc.Sections.back().get());
  return sections;
}

}  // namespace

std::int64_t TickCountMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

TDocView::~TDocView() { ForgetDeferredPaint(*this); }

TViewOptions& ViewOptions() {
  static TViewOptions options;
  return options;
}

TDocView& ViewOf(TDoc& document) {
  if (!document.ViewState) document.ViewState = std::make_unique<TDocView>();
  auto* view = dynamic_cast<TDocView*>(document.ViewState.get());
  Check(view != nullptr, "the document's view state is not the view's");
  return *view;
}

bool ShowsPages(const TDoc& document) { return PageLayoutView(document); }

void UpdatePageExtents(TDoc& document) {
  TDocView& view = ViewOf(document);
  if (document.Flag(kFlagSectionBoundsDirty)) document.UpdateSectionBounds();
  view.MaxPageExtents.fill(0);
  auto& e = view.MaxPageExtents;
  for (const TSection* section : PageStartingSections(document)) {
    const TPageParams& setup = section->pageSetup;
    const std::int32_t text = TextWidthOf(setup);
    e[kWidestPage] = std::max(e[kWidestPage], setup.pageWidth);
    e[kWidestText] = std::max(e[kWidestText], text);
    e[kTallestPage] = std::max(e[kTallestPage], setup.pageHeight);
    e[kPagePixelWidth] =
        std::max(e[kPagePixelWidth], TwipsToPixels(setup.pageWidth, document.DpiX));
    e[kPagePixelHeight] =
        std::max(e[kPagePixelHeight], TwipsToPixels(setup.pageHeight, document.DpiY));
    e[kZoomedWidth] =
        std::max(e[kZoomedWidth], TwipsToPixels(setup.pageWidth, document.Zoom, document.DpiX));
    e[kZoomedHeight] =
        std::max(e[kZoomedHeight], TwipsToPixels(setup.pageHeight, document.Zoom, document.DpiY));
    e[kWidestTextAgain] = std::max(e[kWidestTextAgain], text);
  }
}

std::int32_t ComputeFitZoom(TDoc& document) {
  const IDocWindow* window = document.Form();
  const std::uint8_t mode = document.ZoomFit;
  if (!window || mode == 0 || (!PageLayoutView(document) && mode != 2)) return document.Zoom;
  UpdatePageExtents(document);
  const auto& e = ViewOf(document).MaxPageExtents;
  const std::int64_t width = std::max(window->DocAreaWidth() - FitMargin(), 1);
  const std::int64_t height = std::max(window->DocAreaHeight() - FitMargin(), 1);
  std::int64_t zoom = document.Zoom;
  const auto percentOf = [](std::int64_t room, std::int32_t pixels) {
    return room * 100 / std::max(pixels, 1);
  };
  switch (mode) {
    case 1:
      zoom = percentOf(width, e[kPagePixelWidth]);
      break;
    case 2:
      zoom = percentOf(width, TwipsToPixels(e[kWidestText], document.DpiX));
      break;
    case 3:
      zoom = std::min(percentOf(width, e[kPagePixelWidth]), percentOf(height, e[kPagePixelHeight]));
      break;
    case 4:
      zoom = std::min(percentOf(width - ViewOptions().pageGap, 2 * e[kPagePixelWidth]),
                      percentOf(height, e[kPagePixelHeight]));
      break;
    default:
      break;
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(zoom, kMinZoom, kMaxZoom));
}

void SetZoom(TDoc& document, std::int32_t percent) {
  percent = std::clamp(percent, kMinZoom, kMaxZoom);
  if (percent == document.Zoom) return;
  document.Zoom = percent;
  UpdatePageExtents(document);
  UpdateViewLayout(document);
  if (!document.Flag(kFlagNoRepaintOnZoom)) Repaint(document);
}

void SetZoomFitMode(TDoc& document, std::uint8_t mode) {
  const bool changed = document.ZoomFit != mode;
  document.ZoomFit = mode;
  const std::int32_t zoom = ComputeFitZoom(document);
  if (zoom != document.Zoom || changed) {
    SetZoom(document, zoom);
    if (changed) UpdateViewLayout(document);
  }
}

void ResetLayout(TDoc& document) {
  UpdatePageExtents(document);
  ClearPages(document);
  document.SetFlag(kFlagPaginationComplete, false);
}

std::array<std::int32_t, 2> ComputeLayoutWidth(TDoc& document) {
  TDocView& view = ViewOf(document);
  if (document.Flag(kFlagLayoutWidthValid)) return view.LayoutWidths;
  std::array<std::int32_t, 2> widths{};
  const IDocWindow* window = document.Form();
  if (document.ViewMode == 2 && window) {
    const std::int32_t pixels = window->DocAreaWidth() - 2 * ViewSideGap(document);
    const std::int32_t twips = static_cast<std::int32_t>(std::int64_t{pixels} * 1440 * 100 /
                                                         (std::int64_t{std::max(document.DpiY, 1)} *
                                                          std::max(document.Zoom, 1))) -
                               kDraftExtraWidth;
    widths = {std::max(twips, 1), std::max(twips, 1)};
  } else {
    for (const auto& section : document.Sections) {
      widths[0] = widths[1] = std::max(widths[0], TextWidthOf(section->pageSetup));
    }
  }
  // The canvas is wide enough for the widest table and picture.
  for (const auto& shape : document.Shapes) {
    if (shape->IsHorizontalLine()) continue;
    const TShapeProps& props = shape->props;
    std::int32_t width = 0;
    if (props.wrapType != kWrapInline && props.floatRect[2] != kUndefined &&
        props.floatRect[0] != kUndefined) {
      width = props.floatRect[2] - props.floatRect[0];
    } else if (!props.fitToBox) {
      width = static_cast<std::int32_t>(std::int64_t{props.naturalWidth} * props.scaleX / 100);
    }
    widths[0] = std::max(widths[0], width);
  }
  for (std::int32_t p = 0; document.Flag(kFlagHoldsTables) && p < document.ParCount(); ++p) {
    const TPar& par = document.Par(p);
    if (par.length != 1 || par.CharAt(0) != kTextRowEnd) continue;
    TContentWalker walker(par.content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag || item.code != kTagRowEnd) continue;
      const TTableRow* row = ObjectFromRef<TTableRow>(item.value);
      if (!row || row->format.cellCount <= 0) continue;
      const auto& format = row->format;
      const std::int32_t right =
          format.cells[static_cast<std::size_t>(std::min(format.cellCount, kMaxCellsPerRow) - 1)]
              .rightEdge;
      widths[0] = std::max(widths[0], right - std::min(format.leftEdge, 0));
    }
  }
  if (widths != view.LayoutWidths) {
    view.LayoutWidths = widths;
    view.LayoutWidthChanged = true;
  }
  LayoutOf(document).LayoutWidth = document.ViewMode == 2 ? widths[1] : 0;
  document.SetFlag(kFlagLayoutWidthValid, true);
  return widths;
}

std::int32_t ViewSideGap(const TDoc& doc) {
  const std::int32_t marker = ViewOptions().rulerMarkerSize / 2 + 24;
  const std::int32_t scaled = MulDivRoundHalfUp(std::int64_t{marker} * doc.DpiX, 96);
  return std::max(0, scaled - TwipsToPixelsY(doc, 360));
}

void ClearAllParLines(TDoc& document) {
  for (auto& par : document.Pars) par->ClearLines(false);
}

void RefreshParIndices(TDoc& document, std::int32_t from) {
  const std::int32_t start = std::max(from, document.StoryEnd(kStoryMain) + 1);
  for (std::int32_t p = std::max(start, 0); p < document.ParCount(); ++p) {
    document.Pars[static_cast<std::size_t>(p)]->cachedIndex = p;
  }
}

void SetIdleDelay(TDoc& document, std::int32_t milliseconds) {
  TDocView& view = ViewOf(document);
  view.IdleDeadline = milliseconds > 0 ? TickCountMs() + milliseconds : milliseconds;
  view.IdlePending = true;
}

void ResetView(TDoc& document) {
  if (IDocWindow* window = document.Form()) window->Relayout();
  document.EditedHeaderFooter = nullptr;
  document.EditedPage = kNone;
  ClearPages(document);
  ClearAllParLines(document);
  document.SetFlag(kFlagPageStatisticsPending, true);
  document.SetFlag(kFlagPaginationComplete, false);
  document.SetFlag(kFlagLayoutWidthValid, false);
  TDocPos caret = document.Caret;
  LayOutToPos(document, caret, false);
  document.PushFlag(kFlagPaintingSuspended);
  SetCaret(document, caret, 0);
  document.PopFlag();
  if (ViewOf(document).SpotlightOn) document.SetFlag(kFlagSpotlightRecentre, true);
  Repaint(document);
}

void UpdateViewLayout(TDoc& document) {
  IDocWindow* window = document.Form();
  if (!window) return;
  if (!document.Flag(kFlagViewLayoutFrozen)) window->Relayout();
  TDocView& view = ViewOf(document);
  const std::int32_t clientWidth = window->DocAreaWidth();
  const std::int32_t clientHeight = window->DocAreaHeight();
  const std::int32_t oldWidth = view.DocWidth;
  const std::int32_t oldHeight = view.DocHeight;
  UpdatePageExtents(document);
  const std::int32_t width = view.MaxPageExtents[kZoomedWidth];
  const std::int32_t height = view.MaxPageExtents[kZoomedHeight];
  const std::int32_t gap = ViewOptions().pageGap;

  view.PagesAcross = PagesAcross(document, clientWidth, width, gap);
  view.BookStart = PageLayoutView(document) && document.ZoomFit == 4 &&
                   ViewOptions().titlePageAlone && view.PagesAcross == 2;
  if (PageLayoutView(document)) {
    view.DocWidth = gap + (width + gap) * view.PagesAcross;
  } else {
    view.DocWidth = TwipsToPixelsY(document, DraftTextWidth(document) + kDraftExtraWidth) +
                    2 * ViewSideGap(document);
  }
  view.DocWidth = std::max(view.DocWidth, clientWidth);
  view.RowTops.clear();
  view.EstimatedPageRects.clear();
  view.DocHeight = 0;
  ArrangeSlots(document, view, oldHeight, clientHeight);
  view.DocHeight = std::max(view.DocHeight, clientHeight);
  if (!document.Flag(kFlagPaginationComplete)) view.DocHeight = std::max(view.DocHeight, oldHeight);

  TViewPoint origin = document.ViewOrigin;
  ClampViewOrigin(document, origin);
  if (origin != document.ViewOrigin && !document.Flag(kFlagScrollBarsFrozen)) {
    document.PushFlag(kFlagPaintingSuspended);
    ScrollTo(document, origin);
    document.PopFlag();
  }
  view.HorizontalScrollPage = clientWidth * 9 / 10;
  view.VerticalScrollPage = clientHeight * 9 / 10;
  if (PageLayoutView(document) && (document.ZoomFit == 3 || document.ZoomFit == 4)) {
    view.VerticalScrollPage = height + gap;
  }
  window->UpdateScrollPages();
  if (document.Flag(kFlagViewRefreshOn)) UpdateCaretPoint(document);
  if (view.DocWidth != oldWidth && document.Flag(kFlagViewLayoutFrozen)) {
    document.SetFlag(kFlagWindowLayoutRequested, true);
  }
}

TBoxRect ViewRect(TDoc& document) {
  const TViewPoint origin = document.ViewOrigin;
  const IDocWindow* window = document.Form();
  if (!window) return {origin.x, origin.y, origin.x, origin.y};
  return {origin.x, origin.y, origin.x + window->DocAreaWidth(),
          origin.y + window->DocAreaHeight()};
}

TBoxRect PageGeometry(TDoc& document, std::int32_t page) {
  auto& pages = Pages(document);
  if (page >= 0 && page < static_cast<std::int32_t>(pages.size())) {
    return pages[static_cast<std::size_t>(page)]->ViewRect;
  }
  const auto& estimated = ViewOf(document).EstimatedPageRects;
  if (estimated.empty()) return pages.empty() ? TBoxRect{} : pages.back()->ViewRect;
  const std::int64_t index = std::int64_t{page} - static_cast<std::int64_t>(pages.size());
  const auto last = static_cast<std::int64_t>(estimated.size()) - 1;
  return estimated[static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, last))];
}

std::int32_t FirstVisiblePage(TDoc& document) { return GetFirstVisiblePage(RowsViewOf(document)); }

std::int32_t LastVisiblePage(TDoc& document) { return GetLastVisiblePage(RowsViewOf(document)); }

void ClampViewOrigin(TDoc& document, TViewPoint& point) {
  if (document.Flag(kFlagNoOriginClamp)) return;
  const TDocView& view = ViewOf(document);
  const IDocWindow* window = document.Form();
  const std::int32_t width = window ? window->DocAreaWidth() : 0;
  const std::int32_t height = window ? window->DocAreaHeight() : 0;
  point.x = std::max(0, std::min(point.x, view.DocWidth - width));
  point.y = std::max(0, std::min(point.y, view.DocHeight - height));
}

void ScrollTo(TDoc& document, TViewPoint point) {
  IDocWindow* window = document.Form();
  if (!window) return;
  ClampViewOrigin(document, point);
  if (point != document.ViewOrigin) {
    document.ViewOrigin = point;
    if (!document.Flag(kFlagPaintingSuspended)) Repaint(document);
  }
  window->UpdateScrollPages();
}

void Repaint(TDoc& document) {
  IDocWindow* window = document.Form();
  if (!window || document.Flag(kFlagRepaintSuspended)) return;
  window->Invalidate({0, 0, window->DocAreaWidth(), window->DocAreaHeight()});
  if (!document.Flag(kFlagPaintingSuspended)) window->RefreshRulers();
}

TBoxPoint LineBoxContentOrigin(const TLine& line) {
  const TBox* box = BoxOfLine(line);
  Check(box != nullptr, "a line that is not placed has no place in the view");
  return box->ClientToView(box->ViewMargins.left, box->ViewMargins.top);
}

TBoxRect LineViewRect(const TLine& line) {
  const TBoxPoint origin = LineBoxContentOrigin(line);
  const TBox& box = *BoxOfLine(line);
  const TDoc& doc = *line.paragraph->document;
  const std::int32_t top = origin.y + TwipsToPixelsY(doc, line.top);
  const std::int32_t width = box.ViewRect.Width() - box.ViewMargins.left - box.ViewMargins.right;
  return {origin.x, top, origin.x + std::max(width, 0), top + HeightPixels(line)};
}

void RepaintRange(TDoc& document, const TDocRange& range) {
  IDocWindow* window = document.Form();
  if (!window || document.Flag(kFlagRepaintSuspended) || IsRangeEmpty(range)) return;
  // A row's or a cell's mark is drawn across the row, and a moved Spotlight
  // dims elsewhere: the whole view is repainted.
  if ((document.Flag(kFlagHoldsTables) && RangeHasRowEndMark(document, range)) ||
      (ViewOf(document).SpotlightOn && SpotlightRangeChanged(document))) {
    Repaint(document);
    return;
  }
  bool any = false;
  TBoxRect area;
  const std::int32_t last = std::min(range.end.paragraph, document.ParCount() - 1);
  for (std::int32_t p = std::max(range.start.paragraph, 0); p <= last; ++p) {
    for (const TLine* line : document.Par(p).lines) {
      if (!line->box) continue;
      const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
      const std::int32_t to = p == range.end.paragraph ? range.end.offset : 0x7FFFFFFF;
      if (line->firstChar + line->charCount <= from || line->firstChar > to) continue;
      const TBoxRect rect = LineViewRect(*line);
      area = any ? TBoxRect{std::min(area.left, rect.left), std::min(area.top, rect.top),
                            std::max(area.right, rect.right), std::max(area.bottom, rect.bottom)}
                 : rect;
      any = true;
    }
  }
  if (!any) return;
  const TViewPoint origin = document.ViewOrigin;
  const TPixelRect inWindow{area.left - origin.x, area.top - origin.y, area.right - origin.x,
                            area.bottom - origin.y};
  if (inWindow.right <= 0 || inWindow.bottom <= 0 || inWindow.left >= window->DocAreaWidth() ||
      inWindow.top >= window->DocAreaHeight()) {
    return;
  }
  window->Invalidate(inWindow);
}

}  // namespace qm
