// Page rows on the view canvas, the canvas size, the view origin, visible
// pages and repaint requests.
#include "layout/ViewGeometry.h"

#include <algorithm>

#include "core/Errors.h"
#include "core/Twips.h"
#include "document/DocWindow.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "layout/CaretAndScroll.h"
#include "layout/LayoutUnits.h"
#include "layout/LineGeometry.h"
#include "layout/Pages.h"

namespace qm {
namespace {

// The space between text and window edge in views without pages: the ruler
// markers' half width (none until the rulers exist) and 24 pixels at 96 dots
// per inch, less a quarter inch of the text's own.
std::int32_t ViewSideGap(const TDoc& doc) {
  const std::int32_t scaled = MulDivRoundHalfUp(std::int64_t{24} * doc.DpiX, 96);
  return std::max(0, scaled - TwipsToPixelsY(doc, 360));
}

// The text width lines are broken to in views without pages, twips.
std::int32_t DraftTextWidth(TDoc& doc) {
  if (const std::int32_t width = LayoutOf(doc).LayoutWidth; width > 0) return width;
  std::int32_t widest = 0;
  for (const auto& section : doc.Sections)
    widest = std::max(widest, TextWidthOf(section->pageSetup));
  return widest;
}

struct TPageExtents {
  std::int32_t width = 0;   // widest page, zoomed pixels
  std::int32_t height = 0;  // tallest page, zoomed pixels
};

TPageExtents MaxPageExtents(const TDoc& doc) {
  TPageExtents extents;
  for (const auto& section : doc.Sections) {
    const TPageParams& setup = section->pageSetup;
    extents.width = std::max(extents.width, TwipsToPixels(setup.pageWidth, doc.Zoom, doc.DpiX));
    extents.height = std::max(extents.height, TwipsToPixels(setup.pageHeight, doc.Zoom, doc.DpiY));
  }
  return extents;
}

bool PageLayoutView(const TDoc& doc) { return doc.ViewMode == 0; }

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

// A laid-out page's slot height in pixels. In views without pages only the
// text is shown: the page is cut to its children, and those move up by the
// part above the first one.
std::int32_t PageSlotHeight(TDoc& doc, TPage& page) {
  if (PageLayoutView(doc)) return TwipsToPixelsY(doc, page.Height());
  if (page.Children.empty()) return 0;
  const TBox& first = *page.Children.front();
  const TBox& last = *page.Children.back();
  const std::int32_t hiddenTop = first.Bounds.top + first.Margins.top;
  std::int32_t height = last.Bounds.bottom - last.Margins.bottom - hiddenTop;
  for (const TBoxRect& shape : page.ShapeRects) height = std::max(height, shape.bottom);
  if (hiddenTop != 0) {
    const std::int32_t shift = TwipsToPixelsY(doc, hiddenTop);
    for (TBox* child : page.Children) {
      child->ViewRect.top -= shift;
      child->ViewRect.bottom -= shift;
    }
  }
  return height > 0 ? TwipsToPixelsY(doc, height) - 1 : height;
}

std::int32_t PagesAcross(TDoc& doc, std::int32_t clientWidth, std::int32_t pageWidth,
                         std::int32_t gap) {
  if (!PageLayoutView(doc)) return 1;
  if (doc.ZoomFit == 4) return 2;
  if (doc.ZoomFit >= 1 && doc.ZoomFit <= 3) return 1;
  const std::int32_t fit = (clientWidth - gap) / std::max(pageWidth + gap, 1);
  return std::max(1, std::min(fit, PageCount(doc)));
}

class TRowBuilder {
 public:
  TRowBuilder(TDoc& doc, TDocView& view, std::int32_t left, std::int32_t top, std::int32_t gap)
      : doc_(doc), view_(view), left_(left), spaceAbove_(top), gap_(gap) {}

  // The top of the row a slot would open; call only for a row's first slot.
  std::int32_t NextRowTop() const {
    const bool first = view_.RowTops.empty();
    const std::int32_t base = first ? spaceAbove_ : view_.RowTops.back() + rowHeight_;
    const std::int32_t space = PageLayoutView(doc_) || first ? gap_ : 0;
    return base + space;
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
  std::int32_t gap_;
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

void ArrangeSlots(TDoc& doc, TDocView& view, std::int32_t oldHeight, std::int32_t clientHeight) {
  const TPageExtents extents = MaxPageExtents(doc);
  const std::int32_t gap = ViewOptions().pageGap;
  const int mode = ScrollMode(doc);
  auto& pages = Pages(doc);
  const bool complete = doc.Flag(kFlagPaginationComplete);
  const bool pageLayout = PageLayoutView(doc);

  std::int32_t left = gap;
  if (!pageLayout) {
    const std::int32_t side = ViewSideGap(doc);
    left = side;
    if (doc.ViewMode == 2) {
      const std::int32_t text = TwipsToPixelsY(doc, DraftTextWidth(doc) + 720);
      left = (view.DocWidth - 2 * side - text) / 2 + side;
    }
  }
  TRowBuilder rows(doc, view, left, SpaceAbove(doc, mode, clientHeight), gap);
  const std::int32_t step = extents.width + gap;

  // Slots beyond the laid-out pages take the measures of the measuring page.
  const TPage* measuring = MeasuringPage(pages);
  std::int32_t estimatedHeight = std::max(extents.height, 1);

  const auto count = static_cast<std::int32_t>(pages.size());
  for (std::int32_t slot = 0;; ++slot) {
    if (slot < count) {
      TPage& page = *pages[static_cast<std::size_t>(slot)];
      page.UpdateViewRects();
      const std::int32_t height = PageSlotHeight(doc, page);
      const std::int32_t width = TwipsToPixels(page.Width(), doc.Zoom, doc.DpiX);
      page.ViewRect = rows.Place(slot, width, height, step);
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
    view.EstimatedPageRects.push_back(rows.Place(slot, extents.width, estimatedHeight, step));
  }
  view.DocHeight += gap + SpaceBelow(doc, mode, clientHeight);
}

}  // namespace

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

void UpdateViewLayout(TDoc& document) {
  IDocWindow* window = document.Form();
  if (!window) return;
  if (!document.Flag(kFlagViewLayoutFrozen)) window->Relayout();
  TDocView& view = ViewOf(document);
  const std::int32_t clientWidth = window->DocAreaWidth();
  const std::int32_t clientHeight = window->DocAreaHeight();
  const std::int32_t oldHeight = view.DocHeight;
  const TPageExtents extents = MaxPageExtents(document);
  const std::int32_t gap = ViewOptions().pageGap;

  view.PagesAcross = PagesAcross(document, clientWidth, extents.width, gap);
  if (PageLayoutView(document)) {
    view.DocWidth = gap + (extents.width + gap) * view.PagesAcross;
  } else {
    view.DocWidth =
        TwipsToPixelsY(document, DraftTextWidth(document) + 720) + 2 * ViewSideGap(document);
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
  window->UpdateScrollPages();
  if (document.Flag(kFlagViewRefreshOn)) UpdateCaretPoint(document);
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

namespace {

TPageRowsView RowsViewOf(TDoc& document) {
  const TDocView& view = ViewOf(document);
  const IDocWindow* window = document.Form();
  TPageRowsView rows;
  rows.RowTops = view.RowTops;
  rows.PagesAcross = view.PagesAcross;
  rows.OriginY = document.ViewOrigin.y;
  rows.WindowHeight = window ? window->DocAreaHeight() : 0;
  return rows;
}

}  // namespace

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
  // Tables and the Spotlight are not built yet: once they are, a range
  // holding a row-end mark, or a changed Spotlight range, repaints the whole
  // view here instead.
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
