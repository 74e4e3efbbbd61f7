// The view as jobs over the whole document (export, printing) lay it out:
// page layout, no header or footer being edited, the white space between
// pages shown, the job's zoom, every page paginated, and optionally a
// collector of links while pages are painted. All of it goes back as it was
// when the job ends, however it ends.
#pragma once

#include <cstdint>

#include "layout/ViewGeometry.h"

namespace qm {

class TDoc;
class IPdfExport;

class TWholeDocumentView {
 public:
  TWholeDocumentView(TDoc& document, std::int32_t zoom, IPdfExport* collector);
  ~TWholeDocumentView();
  TWholeDocumentView(const TWholeDocumentView&) = delete;
  TWholeDocumentView& operator=(const TWholeDocumentView&) = delete;

 private:
  TDoc& document_;
  TDocView& view_;
  IPdfExport* savedExport_;
  std::int32_t zoom_;
  TViewPoint origin_;
  bool tempViewMode_ = false;
  bool whiteSpaceShown_ = false;
};

}  // namespace qm
