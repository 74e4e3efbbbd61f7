/*
 * Paints document pages onto bitmaps and saves them as numbered PNG files. The batch export
 * finishes pagination, then draws page by page through the single-page renderer, which lays out
 * further pages itself when asked for one not reached yet. Rendering a page leaves the document's
 * view at the clamped zoom.
 */
#include "output/PageImages.h"

#include <QDir>

#include <algorithm>

#include "layout/DocumentPainting.h"
#include "layout/KeptTexts.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"

namespace qm {
namespace {


}  // namespace

QImage RenderPage(TDoc& document, std::int32_t page, std::int32_t zoom) {
  ViewOf(document).Zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (page < 0) return {};
  if (page >= PageCount(document) && !document.Flag(kFlagPaginationComplete)) {
    Paginate(document, PageCount(document), page);
  }
  // Layout can end before the requested page, so the count is checked again.
  if (page >= PageCount(document)) return {};
  TPage& box = *Pages(document)[static_cast<std::size_t>(page)];
  // The view rectangle must match the new zoom before it sizes the canvas.
  box.UpdateViewRects();
  platform::TQtCanvas canvas(std::max(box.ViewRect.Width(), 1), std::max(box.ViewRect.Height(), 1));
  const TStandardPaletteScope palette;
  PaintPageDirect(document, page, canvas, 0, 0);
  return canvas.Copy(canvas.Extent());
}

QStringList RenderPagesToPng(TDoc& document, const QString& folder, std::int32_t zoom) {
  QStringList written;
  if (!QDir().mkpath(folder)) return written;
  CompletePagination(document);
  // A paragraph running over many pages has its text read once, not per page.
  const TKeptTexts keptTexts;
  for (std::int32_t page = 0; page < PageCount(document); ++page) {
    const QImage image = RenderPage(document, page, zoom);
    const QString path =
        QDir(folder).filePath(QString("page-%1.png").arg(page + 1, 4, 10, QChar('0')));
    if (image.isNull() || !image.save(path, "PNG")) break;
    written.push_back(path);
  }
  return written;
}

}  // namespace qm
