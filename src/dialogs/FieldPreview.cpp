#include "dialogs/FieldPreview.h"

#include <memory>

#include "core/Formats.h"
#include "document/Document.h"
#include "editing/SectionLinks.h"
#include "output/PageImages.h"
#include "program/Templates.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

QImage PaintFieldPreview(std::string_view rtf, const TPreviewPage& page,
                         const std::function<void(TDoc&)>& build) {
  auto document = std::make_unique<TDoc>(false);
  if (!LoadFromMemory(*document, rtf)) return {};
  TPageParams params;
  ClearPageParams(params);
  params.pageWidth = PixelsToTwips(std::max(1, page.widthPx - 2 * page.borderPx));
  params.pageHeight = page.heightTwips;
  params.leftMargin = page.left;
  params.rightMargin = page.right;
  params.topMargin = page.top;
  params.bottomMargin = page.bottom;
  ApplyPageSetupToSection(*document, 0, params);
  build(*document);
  return RenderPage(*document, 0, 100);
}

}  // namespace qm
