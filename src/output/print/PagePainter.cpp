/*
 * Adapts the laid-out document to printing. PrintPages gives the sheet layout each page's paper,
 * section and margins, while Resolution, PageExtent and PaintPage serve a sink that draws one page
 * at a time. Page numbers are 0-based, and one outside the document gives an empty extent and
 * paints nothing. A page's view rectangles are refreshed before it is measured or painted.
 */
#include "output/print/PagePainter.h"

#include <algorithm>

#include "document/Document.h"
#include "document/Sections.h"
#include "layout/Boxes.h"
#include "layout/DocumentPainting.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"

namespace qm {

TDocumentPagePainter::TDocumentPagePainter(TDoc& document, std::int32_t zoom)
    : document_(document), zoom_(zoom), view_(document, zoom, nullptr) {}

// Zoom is a percentage: a DpiY of 96 at zoom 150 gives 144.
double TDocumentPagePainter::Resolution() const { return document_.DpiY * zoom_ / 100.0; }

TBoxRect TDocumentPagePainter::PageExtent(std::int32_t page) {
  if (page < 0 || page >= PageCount(document_)) return {};
  TPage& box = *Pages(document_)[static_cast<std::size_t>(page)];
  box.UpdateViewRects();
  // At least 1 x 1, so an existing page is not mistaken for a missing one, which reports an empty
  // extent.
  return {0, 0, std::max(box.ViewRect.Width(), 1), std::max(box.ViewRect.Height(), 1)};
}

void TDocumentPagePainter::PaintPage(std::int32_t page, ICanvas& canvas) {
  if (page < 0 || page >= PageCount(document_)) return;
  Pages(document_)[static_cast<std::size_t>(page)]->UpdateViewRects();
  PaintPageDirect(document_, page, canvas, 0, 0);
}

std::vector<TPrintPage> TDocumentPagePainter::PrintPages() const {
  std::vector<TPrintPage> pages;
  const std::int32_t count = PageCount(document_);
  for (std::int32_t page = 0; page < count; ++page) {
    const TSection& section = document_.SectionOfPage(page);
    const TPageParams& setup = section.pageSetup;
    const auto [left, right] = SideMarginsOf(setup, page);
    // A header or footer shown on the page prints from its distance to the
    // edge; a first page without one keeps its margin.
    const TPage& box = *Pages(document_)[static_cast<std::size_t>(page)];
    // The distance can only lower the margin: margin 1000 with distance 500 gives 500, while
    // distance 1500 leaves 1000. A distance of 0 or less keeps the margin.
    const auto edge = [](bool shown, std::int32_t margin, std::int32_t distance) {
      return shown && distance > 0 ? std::min(margin, distance) : margin;
    };
    pages.push_back({setup.pageWidth, setup.pageHeight, setup.landscape != 0, section.ordinal, left,
                     edge(box.HeaderBox != nullptr, setup.topMargin, setup.headerDistance), right,
                     edge(box.FooterBox != nullptr, setup.bottomMargin, setup.footerDistance)});
  }
  return pages;
}

}  // namespace qm
