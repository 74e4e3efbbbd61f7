/*
 * Loads RTF into a temporary document, gives it a page, lets the caller's function build on it,
 * then lays it out and renders the first page; the document is gone on return.
 */
#include "dialogs/FieldPreview.h"

#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <memory>

#include "core/Formats.h"
#include "document/Document.h"
#include "editing/SectionLinks.h"
#include "layout/Pagination.h"
#include "output/PageImages.h"
#include "program/Templates.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

QSize PreviewClientSize(const QScrollArea& box) {
  const int frame = 2 * box.frameWidth();
  const int bar = box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &box);
  // The bar's width is taken off even while no bar shows. A tiny box still gets one pixel.
  return {std::max(1, box.width() - frame - bar), std::max(1, box.height() - frame)};
}

QImage PaintFieldPreview(std::string_view rtf, const TPreviewPage& page,
                         const std::function<void(TDoc&)>& build) {
  auto document = std::make_unique<TDoc>(false);
  if (!LoadFromMemory(*document, rtf)) return {};
  TPageParams params;
  ClearPageParams(params);
  // The border lies on both sides: 300 pixels with a border of 10 leave a page 280 wide.
  params.pageWidth = PixelsToTwips(std::max(1, page.widthPx - 2 * page.borderPx));
  params.pageHeight = page.heightTwips;
  params.leftMargin = page.left;
  params.rightMargin = page.right;
  params.topMargin = page.top;
  params.bottomMargin = page.bottom;
  ApplyPageSetupToSection(*document, 0, params);
  build(*document);
  // What the command laid out before its last edits is laid out again.
  DiscardLayout(*document);
  CompletePagination(*document);
  return RenderPage(*document, 0, 100);
}

}  // namespace qm
