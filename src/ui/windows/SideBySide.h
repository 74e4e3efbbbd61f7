// Two documents shown side by side in the document area, each in one half
// at a common zoom, and everything put back as it was when the view ends:
// the windows' places and states and the documents' zooms. While the view
// is on, synchronised scrolling has the second document follow the first,
// and the main window's idle pass brings a document to the front and
// arranges the pair again when asked.
#pragma once

#include <QMdiArea>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <utility>

namespace qm {

class TDoc;

// The two halves of an area of `area` pixels: left and right, or top and
// bottom. Each half is rounded down, so that with an odd extent both are
// equally big and together one pixel short of the area.
std::pair<QRect, QRect> SideBySideHalves(QSize area, bool topBottom);

// Process-wide: what the view shows and what it gives back at its end.
struct TSideBySideState {
  TDoc* first = nullptr;
  TDoc* second = nullptr;
  // The view is on and the places below are remembered.
  bool arranged = false;
  // 0 normal, 1 minimised, 2 maximised; the windows' normal places; the
  // zooms and fit modes, as the view found them.
  std::array<int, 2> windowStates{};
  std::array<QRect, 2> normalPlaces{};
  std::array<std::int32_t, 2> zooms{};
  std::array<std::uint8_t, 2> fits{};
  // Options: one above the other, and the second following the first's
  // scrolls.
  bool topBottom = false;
  bool synchronizedScrolling = true;
  // The idle pass arranges the pair again.
  bool resyncPending = false;
  // The document the idle pass brings to the front, and the mark that a
  // view moved since the mark was last taken.
  TDoc* toFront = nullptr;
  bool viewMoved = false;
};
TSideBySideState& SideBySideState();

// Starts the view with the two documents, or arranges it again with them
// (the places remembered at the first start stay); (null, null) ends it.
void SetSideBySide(TDoc* first, TDoc* second);
bool SideBySideOn();

// The idle pass's "side-by-side resync" and "document to front" steps.
void RequestSideBySideResync();
bool RunSideBySideResync();
void RequestDocumentToFront(TDoc& document);
bool RunDocumentToFront();
// Whether a view moved since the last call.
bool TakeViewMovedMark();

// A change of the area's size arranges the pair again at the next idle pass.
void WatchSideBySideArea(QMdiArea& area);

// Hands the Window commands, the view's scrolling and the dispatcher's
// close their side-by-side services.
void InstallSideBySide();

}  // namespace qm
