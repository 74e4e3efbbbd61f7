// The pages a print run paints: their sizes as printing needs them and each
// one painted onto a canvas. The document's own painter lays the whole
// document out at the job's zoom for as long as it lives, with the standard
// palette, and puts the view back when it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/Canvas.h"
#include "core/Colors.h"
#include "layout/KeptTexts.h"
#include "layout/WholeDocumentView.h"
#include "output/print/SheetLayout.h"

namespace qm {

class TDoc;

class IPagePainter {
 public:
  virtual ~IPagePainter() = default;
  // Device pixels an inch of the pages painted.
  virtual double Resolution() const = 0;
  // The page's size in device pixels (0 x 0 for a page that does not exist).
  virtual TBoxRect PageExtent(std::int32_t page) = 0;
  // The page with its top-left corner at the canvas's (0, 0).
  virtual void PaintPage(std::int32_t page, ICanvas& canvas) = 0;
};

class TDocumentPagePainter final : public IPagePainter {
 public:
  TDocumentPagePainter(TDoc& document, std::int32_t zoom);
  double Resolution() const override;
  TBoxRect PageExtent(std::int32_t page) override;
  void PaintPage(std::int32_t page, ICanvas& canvas) override;
  // Every laid-out page's size and section.
  std::vector<TPrintPage> PrintPages() const;

 private:
  TDoc& document_;
  std::int32_t zoom_;
  TWholeDocumentView view_;
  TStandardPaletteScope palette_;
  // A paragraph running over many pages has its text read once, not per page.
  TKeptTexts keptTexts_;
};

}  // namespace qm
