// What a document keeps for painting its view: the highlight layers (the
// selection and three other fragment highlights) with the regions that
// painting collects for them, the regions of one paint, the Spotlight, and
// the paint requested while another one ran.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "document/Positions.h"
#include "layout/Boxes.h"
#include "layout/PixelRegion.h"

namespace qm {

class ICanvas;
class IPdfExport;

enum THighlightLayer : int {
  kLayerSelection = 0,
  kLayerLocked = 1,       // the document's locked ranges
  kLayerOccurrences = 2,  // other occurrences of the selected word
  kLayerFindResults = 3,  // the find panel's results
};
inline constexpr int kHighlightLayerCount = 4;

struct TDocPaintState {
  // The regions the layers' rectangles are collected in during one paint
  // (window pixels of the text area).
  std::array<TPixelRegion, kHighlightLayerCount> highlightRegions;
  // Further rectangles blended with the selection (selected shapes).
  TPixelRegion extraHighlight;
  // While a fragment is painted alone: what was repainted.
  TPixelRegion painted;
  bool collectingPainted = false;
  // The layer whose rectangles AddUpdateRect adds to now.
  int paintingLayer = kLayerSelection;
  // Each layer's fragment as the current paint shows it, and whether it is shown.
  std::array<TCompoundFragment, kHighlightLayerCount> shownFragments;
  std::array<bool, kHighlightLayerCount> shown{};
  // The bitmap the view is painted into, and its clip, during a paint.
  ICanvas* bitmap = nullptr;
  TBoxRect clip{};

  // The other layers' fragments, kept by their owners: the find panel and
  // the flashing of a fragment a panel shows. The occurrence marks are the
  // document's own (TDoc::Occurrences).
  TCompoundFragment findResults;
  bool findResultsShown = false;
  bool findResultsWereShown = false;
  std::int32_t flashState = 0;  // 3 and 5 frame the selection
  // The document shows its list numbers selected.
  bool listNumbersSelected = false;

  // The band of the window that text was painted into (the first pass).
  std::int32_t repaintBandTop = 0;
  std::int32_t repaintBandBottom = 0;
  // The range lit by the Spotlight at the last paint.
  TDocRange paintedSpotlightRange{};
  bool spotlightBandCut = false;

  bool paintedOnce = false;
  // A paint asked for while this document's or another's paint ran: the
  // window is asked to repaint it once the running paint ends.
  bool deferred = false;
  TBoxRect deferredArea{};
};

}  // namespace qm
