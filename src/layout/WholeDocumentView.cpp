/*
 * Saves the view's state, switches it for a whole-document job and undoes the switch in the
 * destructor. Two flags record which optional steps the constructor took, so only those are
 * reversed. Zoom goes back before the layout is rebuilt, and the origin comes last, after the
 * calls that lay the view out again.
 */
#include "layout/WholeDocumentView.h"

#include "document/Document.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "layout/ViewModes.h"

namespace qm {

TWholeDocumentView::TWholeDocumentView(TDoc& document, std::int32_t zoom, IPdfExport* collector)
    : document_(document),
      view_(ViewOf(document)),
      savedExport_(view_.PdfExport),
      zoom_(ViewOf(document).Zoom),
      origin_(ViewOf(document).ViewOrigin) {
  if (document.EditedHeaderFooter) {
    if (const auto& leave = ViewServices().leaveHeaderFooter) leave(document);
  }
  if (document.ViewMode != 0) {
    BeginTempViewMode(document, 0);
    tempViewMode_ = true;
  }
  if (ViewOptions().hideSpaceBetweenPages) {
    // This option belongs to the application's view options, not to the document, so it must be
    // put back afterwards.
    ViewOptions().hideSpaceBetweenPages = false;
    whiteSpaceShown_ = true;
    ResetLayout(document);
  }
  ViewOf(document).Zoom = zoom;
  CompletePagination(document);
  // Set after pagination, so the collector is not yet in place while pages are laid out.
  view_.PdfExport = collector;
}

TWholeDocumentView::~TWholeDocumentView() {
  view_.PdfExport = savedExport_;
  ViewOf(document_).Zoom = zoom_;
  // Pagination at the job's zoom left its page sizes and row places behind;
  // the window would draw the text at the job's scale.
  UpdatePageExtents(document_);
  UpdateSectionMetrics(document_);
  if (tempViewMode_) EndTempViewMode(document_, true);
  if (whiteSpaceShown_) {
    ViewOptions().hideSpaceBetweenPages = true;
    ResetLayout(document_);
  }
  UpdateViewLayout(document_);
  ViewOf(document_).ViewOrigin = origin_;
}

}  // namespace qm
