// Page rows on the view canvas, the canvas size, the view origin, the zoom
// and its fit modes, the text width of views without pages, visible pages
// and repaint requests.
#include "layout/ViewGeometry.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "canvas/Canvas.h"
#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/Twips.h"
#include "document/ContentStream.h"
#include "document/DocWindow.h"
#include "document/DocumentServices.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/AfterOperation.h"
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
// Pixels, where the constant above is in twips. NextRowTop adds them to row tops in place of the
// page gap: 5 before the first row, 2 between rows. ArrangeSlots adds the 5 once more below the
// last row.
constexpr std::int32_t kHiddenSpaceRowGap = 2;
constexpr std::int32_t kHiddenSpaceFirstGap = 5;
// The document is drawn centred in views without pages (flag 107); a new
// window layout is asked for (flag 15).

enum TExtent : int {
  // Indexes into MaxPageExtents. 0 to 2 and 7 hold twips, 3 and 4 pixels at 100 %, 5 and 6 pixels
  // at the current zoom. GetMaxPageMetrics hands out the whole array by position, so renumbering
  // an entry changes what its callers read.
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

// Print preview shows whole pages even while the option is on.
bool HidesSpaceBetweenPages(const TDoc& doc, const TDocView& view) {
  return PageLayoutView(doc) && ViewOptions().hideSpaceBetweenPages && !view.PrintPreview;
}

// Looks at the switch and the option alone. Print preview and kFlagSpotlightCentringOff, which
// IsSpotlightCentering also weighs, do not count here, so the half windows of space in
// ArrangeSlots stay in place under either of them.
bool SpotlightCentred(const TDocView& view) {
  return view.SpotlightOn && ViewOptions().spotlight.centre;
}

// The text width of views without pages, twips: the break width of the
// wrap-to-window view, else the widest text of the sections.
std::int32_t DraftTextWidth(TDoc& doc) { return ComputeLayoutWidth(doc)[0]; }

// Space the scrolling modes keep above the first and below the last row.
std::int32_t SpaceAbove(const TDoc& doc, int mode, std::int32_t h) {
  // For a window 1000 high, mode 0 gives 0 with pages and 100 without, mode 1 gives 500 and mode 2
  // gives 900. Other modes, such as the 3 that KeepViewAfterZoom tests for, add nothing.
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

// The mirror of SpaceAbove, with modes 0 and 2 changing places. The 900 that mode 0 leaves below
// in a window 1000 high let the end of the document scroll up to about a tenth of the window from
// its top.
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
  // The shift already applied to the page's shapes, in twips; a page met for the first time starts
  // at 0. Shape rectangles keep their shift between calls, so they move by the difference alone:
  // going from 1340 to 1240 gives a shift of -100, and the shapes come down by 100.
  std::int32_t& stored = view.HiddenTopOffsets[&page];
  if (hiddenTop != stored) {
    const std::int32_t shift = hiddenTop - stored;
    for (TBoxRect& shape : page.ShapeRects) {
      shape.top -= shift;
      shape.bottom -= shift;
    }
    stored = hiddenTop;
  }
  // The children are moved by the full amount at each call, not by the difference, so their view
  // rectangles must be unshifted on entry. ArrangeSlots runs UpdateViewRects on the page just
  // before; a second call without it would move the children twice.
  if (hiddenTop == 0) return;
  const std::int32_t pixels = TwipsToPixelsY(doc, hiddenTop);
  for (TBox* child : page.Children) {
    child->ViewRect.top -= pixels;
    child->ViewRect.bottom -= pixels;
  }
}

// Hidden space between pages: a page keeps only the part around its text.
std::int32_t HiddenSpaceHeight(TDoc& doc, TDocView& view, TPage& page, bool lastPage) {
  // A page with nothing to show. PageSlotHeight passes the negative height on unscaled, and the
  // row builder never lets a row's height fall below 0, so such a page adds no height to its row.
  if (page.IsEmpty()) {
    page.ShapeRects.clear();
    return -2;
  }
  // Headers and footers are not shown at the page's ends.
  for (TBox** box : {&page.HeaderBox, &page.FooterBox}) {
    // The areas are reached through the address of the page's own pointers, so that the pointer is
    // cleared once the box has left the children. An area that is neither the first nor the last
    // child stays. This must come before measuring, which takes the first and last child as the
    // text.
    TBox* area = *box;
    if (!area || page.Children.empty()) continue;
    if (area != page.Children.front() && area != page.Children.back()) continue;
    page.RemoveChild(area);
    *box = nullptr;
  }
  if (page.Children.empty()) return -2;
  // With text from 1440 to 5000 on a page 15840 high, 1340 twips are hidden and the height is 5100
  // - 1340 = 3760. Text that begins less than 100 below the page's top hides nothing, and the
  // bottom never goes past the paper.
  const std::int32_t hiddenTop = std::max(0, ContentTop(*page.Children.front()) - kHiddenSpaceKept);
  std::int32_t height =
      std::min(ContentBottom(*page.Children.back()) + kHiddenSpaceKept, page.Height()) - hiddenTop;
  // The document's last page keeps its paper down to the bottom edge. Until pagination is
  // complete, the last page laid out need not be the document's last, so it is cut like the
  // others.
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
  // Zero or less stands for a page with nothing to show and goes back as it is. Only a real height
  // is turned into pixels, less one pixel in the views without pages.
  if (height <= 0) return height;
  return TwipsToPixelsY(doc, height) - (PageLayoutView(doc) ? 0 : 1);
}

// The order of the tests matters: fit mode 4 puts two pages side by side even when one column is
// asked for. Without a fit mode, a window 1700 wide, pages of 816 and a gap of 12 give (1700 - 12)
// / 828 = 2. The result is at least 1, also when no page is laid out yet.
std::int32_t PagesAcross(TDoc& doc, std::int32_t clientWidth, std::int32_t pageWidth,
                         std::int32_t gap) {
  if (!PageLayoutView(doc)) return 1;
  if (ViewOptions().oneColumnOfPages && ViewOf(doc).ZoomFit != 4) return 1;
  if (ViewOf(doc).ZoomFit == 4) return 2;
  if (ViewOf(doc).ZoomFit >= 1 && ViewOf(doc).ZoomFit <= 3) return 1;
  const std::int32_t fit = (clientWidth - gap) / std::max(pageWidth + gap, 1);
  return std::max(1, std::min(fit, PageCount(doc)));
}

// Gives out slot rectangles from left to right and row by row, adding to the view's RowTops as it
// goes. It remembers only the current row's height and next x, so slots must come in rising order,
// start at a row's first slot and find RowTops emptied by the caller.
class TRowBuilder {
 public:
  TRowBuilder(TDoc& doc, TDocView& view, std::int32_t left, std::int32_t spaceAbove)
      : doc_(doc), view_(view), left_(left), spaceAbove_(spaceAbove) {}

  // The top of the row a slot would open; call only for a row's first slot.
  std::int32_t NextRowTop() const {
    // With a page gap of 12 and no space above, the first row starts at 12; if it is 1056 high,
    // the next starts at 12 + 1056 + 12 = 1080. In the views without pages, later rows follow each
    // other with no gap, and a document that opens with a table gets a double gap at its top.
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
      // NextRowTop still needs the height of the row just finished, so the height is reset only
      // after the new top has been stored.
      view_.RowTops.push_back(NextRowTop());
      rowHeight_ = 0;
      x_ = left_;
    }
    rowHeight_ = std::max(rowHeight_, height);
    const std::int32_t top = view_.RowTops.back();
    const TBoxRect rect{x_, top, x_ + width, top + height};
    // The step is that of the widest page plus the gap, not this slot's width, so pages of mixed
    // widths still stand in straight columns.
    x_ += step;
    // Overwritten at every slot, so after the last one it is the bottom of the last row.
    // ArrangeSlots then adds the closing gap and the space below.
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
    // Centring reads the view's DocWidth, which UpdateViewLayout must have set by now. For a
    // canvas of 1700 with two pages of 816 and a gap of 12, the left is (1700 - 1644) / 2 = 28.
    if (!ViewOptions().centeredPrintLayout) return gap;
    const std::int32_t across = view.PagesAcross;
    return (view.DocWidth - (across * width + (across - 1) * gap)) / 2;
  }
  const std::int32_t side = ViewSideGap(doc);
  if (doc.ViewMode == 2 || ViewOptions().centeredDraft || doc.Flag(kFlagCentredDraft)) {
    const std::int32_t text = TwipsToPixelsY(doc, DraftTextWidth(doc) + kDraftExtraWidth);
    // On a canvas just wide enough for the text and both side gaps, this comes to the side gap
    // itself. When the window has widened the canvas, the surplus is split evenly: 1000 wide, side
    // 20 and text 800 give 80 + 20 = 100.
    return (view.DocWidth - 2 * side - text) / 2 + side;
  }
  return side;
}

// Lays the canvas out from top to bottom: first the pages that exist, then slots of estimated
// height for those still to be paginated. RowTops and EstimatedPageRects must be empty, and
// DocWidth, PagesAcross, BookStart and the extents up to date. The old height is the canvas height
// before this layout.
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
  // With no page laid out there is nothing to measure, so the first section's page height serves.
  // Otherwise the estimate starts from the tallest page and is replaced in the loop when the
  // measuring page gets its real slot height.
  if (!measuring && !doc.SectionsByStart.empty()) {
    estimatedHeight =
        std::max(TwipsToPixelsY(doc, doc.SectionsByStart.front()->pageSetup.pageHeight), 1);
  }

  const auto count = static_cast<std::int32_t>(pages.size());
  const std::int32_t first = view.BookStart ? 1 : 0;
  // An empty slot on the left opens the first row, so page 0 lands in slot 1, on the right. From
  // here on a page's index is its slot less one, which is what `first` takes off.
  if (view.BookStart) rows.Place(0, 0, 0, step);
  for (std::int32_t slot = first;; ++slot) {
    const std::int32_t index = slot - first;
    if (index < count) {
      TPage& page = *pages[static_cast<std::size_t>(index)];
      page.UpdateViewRects();
      const std::int32_t height = PageSlotHeight(doc, view, page, index == count - 1);
      const std::int32_t pageWidth = TwipsToPixels(page.Width(), ViewOf(doc).Zoom, doc.DpiX);
      TBoxRect rect = rows.Place(slot, pageWidth, height, step);
      // In a single column a narrower page is centred on the widest one: 816 in a column of 1056
      // moves right by 120. With several pages across, each keeps the left of its column.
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
    // The first row is filled with estimates whatever the old height was, so a document with no
    // page laid out still gets a slot. Later slots must fit: with an old height of 3000 and a gap
    // of 12, a slot from 2160 to 3216 is refused.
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
  const IDocWindow* window = WindowOf(document);
  TPageRowsView rows;
  rows.RowTops = view.RowTops;
  rows.PagesAcross = view.PagesAcross;
  rows.OriginY = ViewOf(document).ViewOrigin.y;
  rows.WindowHeight = window ? window->DocAreaHeight() : 0;
  rows.FirstPageOnRight = view.BookStart;
  return rows;
}

// The sections whose first page is a new page.
std::vector<const TSection*> PageStartingSections(TDoc& doc) {
  std::vector<const TSection*> sections;
  const TSection* previous = nullptr;
  for (const TSection* section : doc.SectionsByStart) {
    // The break type is read from the section before, so it tells how that section gives way to
    // the next. If A is continuous and B is not, then of A, B and C the list holds A and C; B
    // starts on a page that A already opened.
    if (!previous || previous->format.breakType != kBreakContinuous) sections.push_back(section);
    previous = section;
  }
  if (sections.empty() && !doc.Sections.empty()) sections.push_back(doc.Sections.back().get());
  return sections;
}

// The page-side margin of the view, pixels at the screen's resolution.
std::int32_t PageSideMargin(const TDoc& doc) {
  return MulDivRoundHalfUp(8 * std::int64_t{doc.DpiX}, 96);
}

// Brings back into view, after a zoom change, the target point or the area
// that showed of the page, or else the caret.
void KeepViewAfterZoom(TDoc& doc, std::int32_t page, const TBoxRect& area,
                       std::int32_t acrossBefore, TZoomTarget* target) {
  const TDocView& view = ViewOf(doc);
  const IDocWindow& window = *WindowOf(doc);
  const std::int32_t zoom = ViewOf(doc).Zoom;
  const auto scaled = [zoom](std::int32_t value) { return MulDivHalfUp(value, zoom, 100); };
  // The target arrives in pixels at 100 %, as SetZoomKeepingView left it, and is scaled to the new
  // zoom inside the caller's struct. A point at 300 under 150 % became 200 there and becomes 400
  // here under 200 %.
  if (target) {
    target->x = scaled(target->x);
    target->y = scaled(target->y);
    TViewPoint point{target->x, target->y};
    if (target->page != kNone) {
      const TBoxRect rect = PageGeometry(doc, target->page);
      point.x += rect.left;
      point.y += rect.top;
    }
    // The origin that puts the target under the window pixel it is meant to keep. x is bounded
    // only on the right here; ScrollTo passes the point through ClampViewOrigin, which also
    // supplies the lower bound.
    TViewPoint origin{point.x - target->windowX, point.y - target->windowY};
    origin.x = std::min(origin.x, view.DocWidth - window.DocAreaWidth());
    origin.y = std::max(0, std::min(origin.y, view.DocHeight - window.DocAreaHeight()));
    ScrollTo(doc, origin);
    return;
  }
  if (ScrollMode(doc) != 3) {
    ScrollToCaret(doc, kScrollDefault);
    return;
  }
  const TBoxRect pageRect = PageGeometry(doc, page);
  // Raised by ComputeFitZoom in the modes that fit whole pages, where the page's top matters more
  // than the area seen before. The flag serves for one zoom change and is cleared once used.
  if (doc.Flag(kFlagScrollToPageTop)) {
    ScrollToY(doc, pageRect.top - ViewOptions().pageGap);
    doc.SetFlag(kFlagScrollToPageTop, false);
    return;
  }
  // The remembered area makes sense only if pages stood in one column both before and after. When
  // the number across has changed, the page of the caret is shown instead.
  if (acrossBefore <= 1 && view.PagesAcross == 1) {
    const TPageParams& setup =
        *(page < PageCount(doc) ? &Pages(doc)[static_cast<std::size_t>(page)]->Section->pageSetup
                                : &doc.Sections.back()->pageSetup);
    const std::int32_t margin = TwipsToPixelsX(doc, SideMarginsOf(setup, page).first);
    // Top and bottom were stored relative to the page, so its new top is added; left and right
    // were stored from the canvas edge. The left is held near the text: a margin of 96, a page at
    // 12 and a side margin of 8 allow nothing left of 92.
    const TBoxRect shown{
        std::max(margin + pageRect.left - 2 * PageSideMargin(doc), scaled(area.left)),
        scaled(area.top) + pageRect.top, scaled(area.right), scaled(area.bottom) + pageRect.top};
    ScrollToPos(doc, shown, kScrollDefault);
    return;
  }
  ScrollToPos(doc, PageGeometry(doc, doc.Caret.pageHint), kScrollDefault);
}

TViewServices& MutableViewServices() { return ProgramState().Part<TViewServices>(); }

// The document whose scrolls the side-by-side partner follows.
bool LeadsSyncScrolling(TDoc& doc) {
  // Without the callback, or when it names no document, the active document leads.
  const auto& toFront = MutableViewServices().documentToFront;
  TDoc* front = toFront ? toFront() : nullptr;
  return front ? front == &doc : doc.IsActive();
}

// ScrollTo ends here, and scrolling the partner runs ScrollTo again for the partner. That inner
// call stops at the test below as long as the partner neither leads nor carries a request. The
// request flag is cleared before the partner is scrolled, so that it cannot start a second round.
void FollowSyncScrolling(TDoc& doc) {
  const auto& partnerOf = MutableViewServices().syncScrollPartner;
  TDoc* partner = partnerOf ? partnerOf(doc) : nullptr;
  if (!partner) return;
  if (!LeadsSyncScrolling(doc) && !doc.Flag(kFlagSyncScrollRequest)) return;
  doc.SetFlag(kFlagSyncScrollRequest, false);
  ScrollToY(*partner, ViewOf(doc).ViewOrigin.y + ViewOf(doc).SyncScrollOffset);
}

}  // namespace

bool IsSpotlightCentering(TDoc& document) {
  return IsSpotlightOn(document) && ViewOptions().spotlight.centre &&
         !document.Flag(kFlagSpotlightCentringOff);
}

// Only leaves a request in a flag and scrolls nothing itself. The result tells whether centring is
// in force, not whether the view will move.
bool RequestSpotlightRecentre(TDoc& document) {
  const bool centering = IsSpotlightCentering(document);
  if (centering) document.SetFlag(kFlagSpotlightRecentre, true);
  return centering;
}

bool StampSpotlightInput(TDoc& document) {
  const bool centering = IsSpotlightCentering(document);
  // Milliseconds in 64 bits never wrap, where a 31-bit tick would after 24.8 days.
  if (centering) ViewOf(document).SpotlightInputTime = TickCountMs();
  return centering;
}

const TViewServices& ViewServices() { return MutableViewServices(); }
// Replaces the whole set of callbacks at once, so one left out of the new set is lost. The uses in
// this file test a callback before calling it.
void SetViewServices(TViewServices services) { MutableViewServices() = std::move(services); }

bool IsSpotlightOn(TDoc& document) {
  const TDocView& view = ViewOf(document);
  return view.SpotlightOn && !view.PrintPreview;
}

// A steady clock does not jump when the system time is changed. Its zero point is arbitrary, so
// values are good for differences and deadlines within one run, not for storing.
std::int64_t TickCountMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

// Starts from the zoom saved with the document and registers as its watcher, so the document must
// outlive the view or announce its closing through OnClosing first.
TDocView::TDocView(TDoc& document)
    : Zoom(document.SavedView.zoom), ZoomFit(document.SavedView.zoomFit), doc_(document) {
  doc_.AddWatcher(*this);
}

TDocView::~TDocView() {
  ForgetDeferredPaint(*this);
  // After OnClosing the document's list of watchers is no longer touched.
  if (watching_) doc_.RemoveWatcher(*this);
}

void TDocView::OnOperationDone(TDoc& document, TPostActions& actions) {
  // A document only read keeps its caret and selection as the record asks,
  // without layout.
  if (!document.ForEditing()) return;
  UpdateViewAfterOperation(document, actions);
  // Set only when the view really did the work; for a document merely read, the early return
  // leaves it as the caller passed it.
  actions.ShownByView = true;
}

void TDocView::OnTextReplaced(TDoc&, const TDocRange& removed, const TDocRange& inserted) {
  Split.FollowReplace(removed, inserted);
}

void TDocView::OnClosing(TDoc&) { watching_ = false; }

TDisplayOptions& ViewOptions() { return ProgramState().Part<TDisplayOptions>(); }

TDocView& ViewOf(TDoc& document) {
  if (!document.ViewState) {
    auto made = std::make_unique<TDocView>(document);
    TDocView& view = *made;
    // Kept first: the window, as it is made, asks for the view.
    document.ViewState = std::move(made);
    // A document that is only read gets a view but no window from here, which is why the functions
    // below test WindowOf for null.
    if (document.ForEditing()) {
      view.SetWindow(CreateDocWindow(document));
      document.SetFlag(kFlagWindowNotReady, false);
    }
  }
  // The view is the only kind of view state; the zoom is read through here
  // for every character placed, so no checked cast.
  return static_cast<TDocView&>(*document.ViewState);
}

// The view is not part of the document's value: a document read through a
// constant reference still gets its view made.
TDocView& ViewOf(const TDoc& document) { return ViewOf(const_cast<TDoc&>(document)); }

TDocSplit& SplitOf(const TDoc& document) { return ViewOf(document).Split; }

// Asks without side effects: SplitOf would make the view, and for a document being edited its
// window too, whereas this answers null when there is no view yet.
TDocSplit* FindSplit(const TDoc& document) {
  return document.ViewState ? &ViewOf(document).Split : nullptr;
}

IDocWindow* WindowOf(const TDoc& document) { return ViewOf(document).Window(); }

void BringToFront(const TDoc& document) {
  if (IDocWindow* window = WindowOf(document)) window->BringToFront();
}

bool ShowsPages(const TDoc& document) { return PageLayoutView(document); }

// Each measure takes its own maximum over the sections. A portrait page of 12240 by 15840 and a
// landscape one of 15840 by 12240 give 15840 by 15840, a size that no section has but that holds
// both.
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
        std::max(e[kZoomedWidth], TwipsToPixels(setup.pageWidth, ViewOf(document).Zoom, document.DpiX));
    e[kZoomedHeight] =
        std::max(e[kZoomedHeight], TwipsToPixels(setup.pageHeight, ViewOf(document).Zoom, document.DpiY));
    e[kWidestTextAgain] = std::max(e[kWidestTextAgain], text);
  }
}

std::array<std::int32_t, 8> GetMaxPageMetrics(TDoc& document) {
  // Refreshed only when the section bounds are stale. A new zoom does not set that flag, so
  // whoever changes the zoom must call UpdatePageExtents, as SetZoomKeepingView does.
  if (document.Flag(kFlagSectionBoundsDirty)) UpdatePageExtents(document);
  return ViewOf(document).MaxPageExtents;
}

void UpdateSectionMetrics(TDoc& document) {
  const std::int32_t dpiX = document.DpiX;
  const std::int32_t dpiY = document.DpiY;
  for (auto section = document.Sections.rbegin(); section != document.Sections.rend(); ++section) {
    TPageParams& p = (*section)->pageSetup;
    auto& m = p.viewMetrics;
    p.textAreaHeightPx = TwipsToPixels(p.pageHeight - p.topMargin - p.bottomMargin, dpiY);
    m[0] = TwipsToPixels(p.pageWidth, dpiX);
    m[1] = TwipsToPixels(p.pageHeight, dpiY);
    m[2] = TwipsToPixels(p.leftMargin, dpiX);
    m[3] = TwipsToPixels(p.rightMargin, dpiX);
    m[4] = TwipsToPixels(p.topMargin, dpiY);
    m[5] = TwipsToPixels(p.bottomMargin, dpiY);
    m[6] = TwipsToPixelsX(document, p.pageWidth);
    m[7] = TwipsToPixelsY(document, p.pageHeight);
    // Entries 2 to 5, the margins at 100 %, are repeated at the current zoom in 8 to 11. They are
    // scaled from whole pixels, while the page size in 6 and 7 comes straight from twips, so the
    // two can differ by a pixel of rounding.
    for (int i = 2; i < 6; ++i) m[static_cast<std::size_t>(i + 6)] = ApplyZoom(document, m[i]);
    p.textWidth = TextWidthOf(p);
  }
  // Derived again from the widths and heights in twips, so UpdatePageExtents must have filled
  // those first.
  auto& e = ViewOf(document).MaxPageExtents;
  e[kPagePixelWidth] = TwipsToPixels(e[kWidestPage], dpiX);
  e[kPagePixelHeight] = TwipsToPixels(e[kTallestPage], dpiY);
  e[kZoomedWidth] = TwipsToPixelsX(document, e[kWidestPage]);
  e[kZoomedHeight] = TwipsToPixelsY(document, e[kTallestPage]);
}

std::int32_t ComputeFitZoom(TDoc& document) {
  IDocWindow* window = WindowOf(document);
  if (!window) return ViewOf(document).Zoom;
  const std::uint8_t mode = ViewOf(document).ZoomFit;
  const bool pages = PageLayoutView(document);
  if (pages && (mode == 3 || mode == 4) && !document.Flag(kFlagViewLayoutFrozen)) {
    // The window's controls decide the room the page gets.
    window->ArrangeControls();
  }
  UpdatePageExtents(document);
  const auto& e = ViewOf(document).MaxPageExtents;
  const std::int64_t w = window->DocAreaWidth();
  const std::int64_t h = window->DocAreaHeight();
  const std::int64_t gap = ViewOptions().pageGap;
  const std::int64_t pw = std::max(e[kPagePixelWidth], 1);
  const std::int64_t ph = std::max(e[kPagePixelHeight], 1);
  const std::int32_t textPixels = std::max(TwipsToPixels(e[kWidestTextAgain], document.DpiX), 1);
  std::int64_t zoom = ViewOf(document).Zoom;
  // With a window 900 high, a gap of 12 and a page of 1056, a zoom of 150 needs 1584 pixels where
  // 876 are free, so it drops to 87600 / 1056 = 82. The scroll to the page's top is asked for even
  // when the width was the tighter limit.
  const auto limitByHeight = [&](std::int64_t z) {
    if (ph * z / 100 > h - 2 * gap) z = (h - 2 * gap) * 100 / ph;
    document.SetFlag(kFlagScrollToPageTop, true);
    return z;
  };
  if (pages) {
    switch (mode) {
      case 1:
        zoom = (w - 2 * gap) * 100 / pw;
        break;
      case 2:
        // The 40 pixels leave 20 on each side of the text; ClampViewOrigin takes off the same 20
        // when it places the left edge in this mode, so the two numbers belong together.
        zoom = MulDivHalfUp(w - 40, 100, textPixels);
        break;
      case 3:
        zoom = limitByHeight((w - 2 * gap) * 100 / pw);
        break;
      case 4:
        // Two pages and three gaps, each gap with a pixel to spare. A window 1700 wide, a gap of
        // 12 and pages of 816 give 166100 / 1632 = 101.
        zoom = limitByHeight((w - 3 * (gap + 1)) * 100 / (2 * pw));
        break;
      default:
        break;
    }
  } else if (document.ViewMode == 1 && mode == 2) {
    const std::int64_t marker = ViewOptions().rulerMarkerSize;
    // Marker plus 48 is twice the half marker plus 24 that ViewSideGap starts from, so the zoomed
    // text and its side gaps together fill the window.
    zoom = MulDivHalfUp(w - (marker + 48) * document.DpiX / 96, 100, textPixels);
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(zoom, kMinZoom, kMaxZoom));
}

// The order is the point of this method: what is visible is measured at the old zoom, then the
// zoom and the metrics change, then the layout, and only then is the view scrolled back. Without a
// ready window it stops after the metrics.
void SetZoomKeepingView(TDoc& document, std::int32_t percent, TZoomTarget* target) {
  TDocView& view = ViewOf(document);
  IDocWindow* window = WindowOf(document);
  const bool ready = window && !document.Flag(kFlagWindowNotReady);
  const std::int32_t old = std::max(ViewOf(document).Zoom, 1);
  std::int32_t page = 0;
  TBoxRect area;  // the visible area at 100 %, relative to the page
  if (ready) {
    page = MostVisiblePage(document);
    if (target) {
      target->x = MulDivHalfUp(target->x, 100, old);
      target->y = MulDivHalfUp(target->y, 100, old);
    } else {
      const TViewPoint origin = ViewOf(document).ViewOrigin;
      area.left = MulDivHalfUp(origin.x, 100, old);
      area.top = MulDivHalfUp(origin.y - PageGeometry(document, page).top, 100, old);
      area.right = MulDivHalfUp(std::int64_t{window->DocAreaWidth()} + origin.x, 100, old);
      area.bottom = area.top + MulDivHalfUp(window->DocAreaHeight(), 100, old);
    }
  }
  const std::int32_t acrossBefore = view.PagesAcross;
  ViewOf(document).Zoom = std::clamp(percent, kMinZoom, kMaxZoom);
  // A fit mode overrides the percentage asked for. ComputeFitZoom starts from the zoom just
  // stored, so without a fit mode that percentage comes back unchanged; this is why it is assigned
  // first.
  if (!document.Flag(kFlagOffscreenRendering) && window) ViewOf(document).Zoom = ComputeFitZoom(document);
  document.SavedView = {view.Zoom, view.ZoomFit};
  UpdatePageExtents(document);
  UpdateSectionMetrics(document);
  if (!ready) return;

  window->HideCaret();
  // While this is pushed, ScrollTo only stores the new origin and moves no pixels. The steps in
  // between stay unseen, and the one repaint at the end shows the result.
  document.PushFlag(kFlagPaintingSuspended);
  if (document.ViewMode == 2 && ViewOf(document).Zoom != old) {
    // The wrap-to-window view breaks its lines to a width that the zoom decides.
    document.SetFlag(kFlagLayoutWidthValid, false);
    // Lines and pages were made for the old width, so both go, and the text is laid out again only
    // as far as the caret. The document may now have fewer pages, hence the cap on the remembered
    // page index further down.
    ClearAllParLines(document);
    ClearPages(document);
    TDocPos caret = document.Caret;
    LayOutToPos(document, caret, false);
    document.PushFlag(kFlagKeepShapeSelection);
    SetCaret(document, caret, 0);
    document.PopFlag();
    page = std::min(page, std::max(PageCount(document) - 1, 0));
  } else {
    UpdateViewLayout(document);
  }
  if (!document.Flag(kFlagZoomKeepsOrigin))
    KeepViewAfterZoom(document, page, area, acrossBefore, target);
  document.PopFlag();

  if (view.PrintPreview && document.IsActive()) {
    ViewOptions().printPreviewZoom = ViewOf(document).Zoom;
    ViewOptions().printPreviewZoomFit = ViewOf(document).ZoomFit;
  }
  if (document.Flag(kFlagViewRefreshOn)) window->UpdateCaret();
  RequestSpotlightRecentre(document);
  if (!document.Flag(kFlagNoRepaintOnZoom)) Repaint(document);
}

void SetZoom(TDoc& document, std::int32_t percent) {
  SetZoomKeepingView(document, percent, nullptr);
}

// The mode is stored first because the zoom is worked out from it; the current percentage passed
// on matters only when no fit mode applies.
void SetZoomFitMode(TDoc& document, std::uint8_t mode) {
  ViewOf(document).ZoomFit = mode;
  SetZoom(document, ViewOf(document).Zoom);
}

// Drops the pages but keeps the lines, unlike ResetView. The complete flag must fall with the
// pages: were it left set, ArrangeSlots would add no estimated slots and the canvas would lose its
// height.
void ResetLayout(TDoc& document) {
  UpdatePageExtents(document);
  ClearPages(document);
  document.SetFlag(kFlagPaginationComplete, false);
}

// The first width is what the canvas must hold, the second what lines are broken to. Both are
// cached until kFlagLayoutWidthValid is cleared, so a change of window width, zoom, margins,
// tables or shapes shows only after that.
std::array<std::int32_t, 2> ComputeLayoutWidth(TDoc& document) {
  TDocView& view = ViewOf(document);
  if (document.Flag(kFlagLayoutWidthValid)) return view.LayoutWidths;
  std::array<std::int32_t, 2> widths{};
  const IDocWindow* window = WindowOf(document);
  if (document.ViewMode == 2 && window) {
    // At 96 dpi and 100 %, a window of 1000 with side gaps of 8 leaves 984 pixels, or 14760 twips,
    // and 14040 once the extra width is taken off. A very narrow window still gives 1.
    const std::int32_t pixels = window->DocAreaWidth() - 2 * ViewSideGap(document);
    const std::int32_t twips = static_cast<std::int32_t>(std::int64_t{pixels} * 1440 * 100 /
                                                         (std::int64_t{std::max(document.DpiY, 1)} *
                                                          std::max(ViewOf(document).Zoom, 1))) -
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
    // A floating shape with both edges set counts by their distance, another by its scaled natural
    // width: 3000 at 150 % is 4500. Only the first width grows, so a wide picture widens the
    // canvas without moving line breaks.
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
    // A row's end is a paragraph of its own holding that single mark, so other paragraphs are
    // passed over without walking their content.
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
      // The right edge is measured from the text's left, so only a row that sticks out to the left
      // adds to it: edges of -108 and 9000 need 9108, while a left edge of 200 changes nothing.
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
  // The 360 twips are half of kDraftExtraWidth, which the text width already includes on each
  // side. With a marker of 16 at 96 dpi, 32 pixels less 24 leave 8 at 100 %; at 200 % the extra
  // width alone is enough and the gap is 0.
  return std::max(0, scaled - TwipsToPixelsY(doc, 360));
}

void ClearAllParLines(TDoc& document) {
  for (auto& par : document.Pars) par->ClearLines(false);
}

void RefreshParIndices(TDoc& document, std::int32_t from) {
  // Paragraphs of the main story are left alone: if that story ends at 40, a call from 10 starts
  // at 41.
  const std::int32_t start = std::max(from, document.StoryEnd(kStoryMain) + 1);
  for (std::int32_t p = std::max(start, 0); p < document.ParCount(); ++p) {
    document.Pars[static_cast<std::size_t>(p)]->cachedIndex = p;
  }
}

void SetIdleDelay(TDoc& document, std::int32_t milliseconds) {
  TDocView& view = ViewOf(document);
  // A positive delay becomes a point in time on the clock of TickCountMs. Zero or a negative value
  // is stored as it is, so a reader must not take it for a time.
  view.IdleDeadline = milliseconds > 0 ? TickCountMs() + milliseconds : milliseconds;
  view.IdlePending = true;
}

// Starts the view over: the header or footer being edited is left, and pages, lines and the cached
// width are dropped before anything is laid out again. The window is arranged first because its
// width may decide where lines break.
void ResetView(TDoc& document) {
  if (IDocWindow* window = WindowOf(document)) window->Relayout();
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
  IDocWindow* window = WindowOf(document);
  if (!window) return;
  // Must come before the sizes are read, since arranging the controls can change the room left for
  // the document.
  if (!document.Flag(kFlagViewLayoutFrozen)) window->ArrangeControls();
  TDocView& view = ViewOf(document);
  const std::int32_t clientWidth = window->DocAreaWidth();
  const std::int32_t clientHeight = window->DocAreaHeight();
  const std::int32_t oldWidth = view.DocWidth;
  const std::int32_t oldHeight = view.DocHeight;
  UpdatePageExtents(document);
  const std::int32_t width = view.MaxPageExtents[kZoomedWidth];
  const std::int32_t height = view.MaxPageExtents[kZoomedHeight];
  const std::int32_t gap = ViewOptions().pageGap;

  // The steps below build on each other: the number across decides the book start and the canvas
  // width, and ArrangeSlots needs all three. Two pages of 816 with a gap of 12 make a canvas of 12
  // + 2 * 828 = 1668, widened to the window if that is larger.
  view.PagesAcross = PagesAcross(document, clientWidth, width, gap);
  view.BookStart = PageLayoutView(document) && ViewOf(document).ZoomFit == 4 &&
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
  // Keeps the old height while pages are still missing; otherwise the clamp below could pull a
  // reader near the end back up.
  if (!document.Flag(kFlagPaginationComplete)) view.DocHeight = std::max(view.DocHeight, oldHeight);

  TViewPoint origin = ViewOf(document).ViewOrigin;
  ClampViewOrigin(document, origin);
  if (origin != ViewOf(document).ViewOrigin && !document.Flag(kFlagScrollBarsFrozen)) {
    document.PushFlag(kFlagPaintingSuspended);
    ScrollTo(document, origin);
    document.PopFlag();
  }
  view.HorizontalScrollPage = clientWidth * 9 / 10;
  view.VerticalScrollPage = clientHeight * 9 / 10;
  if (PageLayoutView(document) && (ViewOf(document).ZoomFit == 3 || ViewOf(document).ZoomFit == 4)) {
    // When whole pages are fitted, one scroll page is a full row and its gap, so paging stops at
    // the same place on each row instead of drifting by nine tenths of a window.
    view.VerticalScrollPage = height + gap;
  }
  window->UpdateScrollPages();
  if (document.Flag(kFlagViewRefreshOn)) UpdateCaretPoint(document);
  if (view.DocWidth != oldWidth && document.Flag(kFlagViewLayoutFrozen)) {
    document.SetFlag(kFlagWindowLayoutRequested, true);
  }
}

TBoxRect ViewRect(TDoc& document) {
  const TViewPoint origin = ViewOf(document).ViewOrigin;
  const IDocWindow* window = WindowOf(document);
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
  // With 3 pages laid out and 4 estimated, page 5 takes estimate 2 and page 20 the last one. A
  // negative page falls to the first estimate, so callers get a rectangle for whatever index they
  // pass.
  const std::int64_t index = std::int64_t{page} - static_cast<std::int64_t>(pages.size());
  const auto last = static_cast<std::int64_t>(estimated.size()) - 1;
  return estimated[static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, last))];
}

std::int32_t FirstVisiblePage(TDoc& document) { return GetFirstVisiblePage(RowsViewOf(document)); }

std::int32_t LastVisiblePage(TDoc& document) { return GetLastVisiblePage(RowsViewOf(document)); }

std::int32_t MostVisiblePage(TDoc& document) {
  return MostVisiblePage(RowsViewOf(document),
                         [&](std::int32_t page) { return PageGeometry(document, page); });
}

void ClampViewOrigin(TDoc& document, TViewPoint& point) {
  if (document.Flag(kFlagNoOriginClamp)) return;
  const TDocView& view = ViewOf(document);
  const IDocWindow* window = WindowOf(document);
  const std::int32_t width = window ? window->DocAreaWidth() : 0;
  const std::int32_t height = window ? window->DocAreaHeight() : 0;
  const std::int32_t caretPage = document.Caret.pageHint;
  if (ViewOf(document).ZoomFit == 2 && PageLayoutView(document) && caretPage >= 0 &&
      caretPage < PageCount(document)) {
    // Fitted to the text width, the text of the caret's page stands still.
    const TPage& page = *Pages(document)[static_cast<std::size_t>(caretPage)];
    const std::int32_t margin = SideMarginsOf(page.Section->pageSetup, caretPage).first;
    // The x asked for is ignored in this mode. A zoomed margin of 144 on a page at 12 gives 136,
    // which puts the text 20 pixels inside the window.
    point.x = TwipsToPixelsX(document, margin) + PageGeometry(document, caretPage).left - 20;
  } else {
    point.x = std::max(0, std::min(point.x, view.DocWidth - width));
  }
  // The upper bound is applied before the lower one, so a canvas smaller than the window gives 0
  // and not a negative origin.
  point.y = std::max(0, std::min(point.y, view.DocHeight - height));
}

void ScrollTo(TDoc& document, TViewPoint point) {
  IDocWindow* window = WindowOf(document);
  if (!window) return;
  ClampViewOrigin(document, point);
  if (point != ViewOf(document).ViewOrigin) {
    if (document.Flag(kFlagPaintingSuspended)) {
      ViewOf(document).ViewOrigin = point;
    } else {
      const std::int64_t dx = std::int64_t{point.x} - ViewOf(document).ViewOrigin.x;
      const std::int64_t dy = std::int64_t{point.y} - ViewOf(document).ViewOrigin.y;
      // Moving pixels pays only for a shift along one axis that leaves enough of them in the
      // window. With an area of 1000 the limit is 850: a move of 850 is scrolled, one of 851 is
      // repainted.
      const bool repaint = (dx != 0 && dy != 0) || IsSpotlightOn(document) ||
                           std::llabs(dx) > window->DocAreaWidth() * 17 / 20 ||
                           std::llabs(dy) > window->DocAreaHeight() * 17 / 20;
      // A window split in two moves only the active pane's contents.
      if (repaint) {
        ViewOf(document).ViewOrigin = point;
        Repaint(document);
      } else {
        // The animation is ended while the origin and the pixels still agree. The contents then
        // move against the scroll, so an origin 50 lower shifts them up by 50, and the strip
        // uncovered is painted with the new origin already stored.
        UndoServices().endTypingAnimation.Call(document);
        window->ScrollContents(static_cast<std::int32_t>(-dx), static_cast<std::int32_t>(-dy));
        ViewOf(document).ViewOrigin = point;
        window->RefreshRulers();
        window->UpdateNow();
      }
    }
    document.NotifyStateChanged();
  }
  // From here on everything runs even if the origin stayed the same, because the canvas size or
  // the caret may have changed. The partner comes last, when this view's origin is final.
  window->UpdateScrollPages();
  if (document.Flag(kFlagViewRefreshOn)) window->UpdateCaret();
  if (const auto& moved = MutableViewServices().viewMoved) moved();
  FollowSyncScrolling(document);
}

void ScrollToY(TDoc& document, std::int32_t y) { ScrollTo(document, {ViewOf(document).ViewOrigin.x, y}); }

void Repaint(TDoc& document) {
  IDocWindow* window = WindowOf(document);
  // A suspended repaint is dropped, not kept for later. Suspended painting is weaker: the area is
  // still marked for painting and only the rulers are left alone.
  if (!window || document.Flag(kFlagRepaintSuspended)) return;
  window->Invalidate({0, 0, window->DocAreaWidth(), window->DocAreaHeight()});
  if (!document.Flag(kFlagPaintingSuspended)) window->RefreshRulers();
}

TBoxPoint LineBoxContentOrigin(const TLine& line) {
  const TBox* box = BoxOfLine(line);
  // Callers must make sure that the line stands in a box; RepaintRange does so by skipping lines
  // without one.
  Check(box != nullptr, "a line that is not placed has no place in the view");
  return box->ClientToView(box->ViewMargins.left, box->ViewMargins.top);
}

TBoxRect LineViewRect(const TLine& line) {
  const TBoxPoint origin = LineBoxContentOrigin(line);
  const TBox& box = *BoxOfLine(line);
  const TDoc& doc = *line.paragraph->document;
  const std::int32_t top = origin.y + TwipsToPixelsY(doc, line.top);
  const std::int32_t width = box.ViewRect.Width() - box.ViewMargins.left - box.ViewMargins.right;
  // The rectangle spans the whole content width of the box, not just the text, so what lies beside
  // a short line is covered too. Margins wider than the box give a width of 0.
  return {origin.x, top, origin.x + std::max(width, 0), top + HeightPixels(line)};
}

void RepaintRange(TDoc& document, const TDocRange& range) {
  IDocWindow* window = WindowOf(document);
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
      // For a range from 5 to 10, a line holding 0 to 4 is left out because it ends where the
      // range begins, while a line starting at 10 is taken in. In paragraphs between the first and
      // the last, each placed line with characters counts.
      if (line->firstChar + line->charCount <= from || line->firstChar > to) continue;
      const TBoxRect rect = LineViewRect(*line);
      area = any ? TBoxRect{std::min(area.left, rect.left), std::min(area.top, rect.top),
                            std::max(area.right, rect.right), std::max(area.bottom, rect.bottom)}
                 : rect;
      any = true;
    }
  }
  if (!any) return;
  const TViewPoint origin = ViewOf(document).ViewOrigin;
  // Line rectangles are in canvas pixels and the window wants its own, so the origin is taken off.
  // An area wholly outside the window asks for nothing.
  const TPixelRect inWindow{area.left - origin.x, area.top - origin.y, area.right - origin.x,
                            area.bottom - origin.y};
  if (inWindow.right <= 0 || inWindow.bottom <= 0 || inWindow.left >= window->DocAreaWidth() ||
      inWindow.top >= window->DocAreaHeight()) {
    return;
  }
  window->Invalidate(inWindow);
}

}  // namespace qm
