// The rulers of a document window: the horizontal one above the text shows
// and edits the side margins, the indents, the tab stops, the column widths
// and gaps and the cell boundaries of the table row where the caret stands
// (a drag near the window's edge scrolls it); the vertical one at the left (page
// layout only) the top and bottom margins. Each drag is one undo step made
// through the document's editing commands. A ruler repaints only when what
// it shows changed.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas/Rects.h"
#include "core/Formats.h"

class QLabel;

namespace qm {

class TDoc;
struct TTableDrag;

// Ruler metrics at 96 pixels per inch: the band that holds the zones, the
// margin boundary, a column gap's edge and handle, the smallest default tab
// distance that gets ticks, the smallest tick distance, and the ruler's
// thickness (the band with the left indent box below it).
inline constexpr std::int32_t kRulerBandOffset = 5;
inline constexpr std::int32_t kRulerBandThickness = 13;
inline constexpr std::int32_t kRulerMarginEdge = 3;
inline constexpr std::int32_t kRulerGapEdge = 2;
inline constexpr std::int32_t kRulerGapHandle = 7;
inline constexpr std::int32_t kRulerMinDefaultTabPx = 10;
inline constexpr std::int32_t kRulerMinTickPx = 6;
inline constexpr std::int32_t kRulerThickness = 26;

// What a point of a ruler lies on.
enum TRulerHit : int {
  kRulerHitNone = 0,
  kRulerHitTabSelector = 1,
  kRulerHitLeftMarginZone = 2,
  kRulerHitLeftMargin = 3,
  kRulerHitText = 4,
  kRulerHitRightMargin = 5,
  kRulerHitRightMarginZone = 6,
  kRulerHitFirstIndent = 7,
  kRulerHitLeftIndent = 8,
  kRulerHitLeftBox = 9,
  kRulerHitRightIndent = 10,
  kRulerHitTab = 11,
  kRulerHitOffText = 12,
  kRulerHitTopMarginZone = 13,
  kRulerHitTopMargin = 14,
  kRulerHitBottomMarginZone = 15,
  kRulerHitBottomMargin = 16,
  kRulerHitColumnGap = 17,
  kRulerHitGapLeftEdge = 18,
  kRulerHitGapHandle = 19,
  kRulerHitGapRightEdge = 20,
  kRulerHitCellBoundary = 21,
};

// The most cell boundaries of a table row the ruler shows.
inline constexpr int kRulerMaxCellBoundaries = 64;

// The kind of stop a click on the empty tab area adds (the tab selector
// cycles it), shared by every ruler.
int RulerTabKind();
void SetRulerTabKind(int kind);

// Everything that decides a ruler's picture. Plain 32-bit fields only, so
// that two snapshots compare byte for byte.
struct TRulerState {
  // First-line, left and right indent and tab table of the paragraph format
  // shown for the caret (kUndefined: the selected paragraphs differ), and
  // the same of the first selected paragraph.
  std::int32_t shown[4];
  std::int32_t first[4];
  TPageParams page;
  std::int32_t pageIndex;
  TBoxRect pageRect;
  std::int32_t zoom;
  TBoxRect viewRect;
  std::int32_t unit;
  std::int32_t defaultTab;
  std::int32_t showsPages;
  std::int32_t sideGap;
  TSectFormat section;
  std::int32_t column;
  std::int32_t textOffset;
  std::int32_t length;
  std::int32_t readOnly;
  std::int32_t tabKind;
  std::int32_t headerFooter;  // 1 a header is edited, 2 a footer
  // The caret's table row: how many boundaries it has, each one's left and
  // right end (view pixels: the cells' edges moved in by their margins),
  // and the caret cell's content left (view pixels) and width (twips).
  std::int32_t cellBoundaries;
  std::int32_t cellEdges[kRulerMaxCellBoundaries][2];
  std::int32_t cellContent[2];
};
TRulerState CaptureRulerState(TDoc& document, bool vertical, std::int32_t textOffset,
                              std::int32_t length);

// The ruler's elements in its own pixels.
struct TRulerLayout {
  bool vertical = false;
  // The zones along the ruler: first margin [zoneStart, textStart), text
  // [textStart, textEnd), second margin [textEnd, zoneEnd).
  std::int32_t zoneStart = 0, textStart = 0, textEnd = 0, zoneEnd = 0;
  // Where positions of indents and tabs count from, and the width they
  // count in (twips): the caret's column.
  std::int32_t origin = 0;
  std::int32_t columnWidth = 0;
  // The indents the markers show (twips; the first line from the left edge).
  std::int32_t firstLine = 0, left = 0, right = 0;
  bool mixedFirst = false, mixedLeft = false, mixedRight = false;
  std::vector<std::uint32_t> tabs;  // packed stops of the shown table
  bool tabsMixed = false;
  // Marker rectangles: first line, left marker, left box, right marker.
  TBoxRect markers[4];
  std::vector<TBoxRect> tabRects;
  // Column gaps: each gap's left and right edge, and whether a handle shows.
  struct TGap {
    std::int32_t left = 0, right = 0;
  };
  std::vector<TGap> gaps;
  bool gapHandles = false;
  // The boundaries of the caret's table row, left to right.
  std::vector<TGap> cells;
};
// The horizontal ruler's elements, or the vertical one's zones.
TRulerLayout LayoutRuler(TDoc& document, const TRulerState& state, bool vertical = false);

struct TRulerHitResult {
  int code = kRulerHitNone;
  int index = -1;       // the tab stop, the column gap or the cell boundary
  std::int32_t offset = 0;  // from the element's own position to the point
};
TRulerHitResult RulerHitTest(const TRulerLayout& layout, const TRulerState& state, QPoint point);

// The hint for a place on the ruler; empty for none.
std::string RulerHint(const TRulerLayout& layout, const TRulerState& state,
                      const TRulerHitResult& hit, bool previewShown, std::int32_t preview);

class TRuler final : public QWidget {
 public:
  TRuler(TDoc& document, bool vertical, QWidget* parent);
  ~TRuler() override;

  bool Vertical() const { return vertical_; }
  // Pixels from the ruler's start to the start of the document's text area.
  void SetTextOffset(std::int32_t offset) { textOffset_ = offset; }
  // Rebuilds the snapshot and repaints when it changed; nothing while a drag
  // runs or the ruler is locked.
  void Refresh();
  // The snapshot is forgotten: the next refresh repaints.
  void Invalidate();
  void SetLocked(bool locked) { locked_ = locked; }
  // How often a refresh found a change and asked for a repaint.
  int RepaintCount() const { return repaints_; }
  bool Dragging() const { return drag_.kind != 0; }
  const TRulerState& State() const { return state_; }
  TRulerLayout Layout();
  // Ends a drag without committing it.
  void CancelDrag();
  // The drag line over the document window (a position along the ruler in
  // the window's pixels; -1 for none) and, for a gap, its two edges.
  std::function<void(std::int32_t position, std::int32_t gapLeft, std::int32_t gapRight)>
      onDragLine;
  // The window hides its caret for the drag and shows it again after.
  std::function<void(bool dragging)> onDragging;
  // Ends what the window's mouse is doing: before the ruler's menu, and
  // after a drag that changed nothing.
  std::function<void()> onCancelWindowMode;
  // Every move of a drag, with the point in the ruler's pixels, so that the
  // window scrolls when it nears or passes its edge; after the drag, once
  // with `dragging` false.
  std::function<void(QPoint point, bool dragging)> onDragMove;
  // The view moved under a running drag: the dragged element follows the
  // pointer's last place again.
  void FollowScroll();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct TDrag {
    // 1 margin, 2 indent, 3 tab, 4 column width, 5 column gap, 6 cell boundary
    int kind = 0;
    int sub = 0;   // margin side, indent marker, gap edge
    // A margin drag's page setup value, and whether it counts from the far
    // edge (right or bottom).
    std::int32_t TPageParams::*field = nullptr;
    bool far = false;
    std::int32_t start = 0, value = 0;
    int index = -1;
    bool off = false;
    TSectFormat columns{};
    TRulerLayout layout;
    std::int32_t grab = 0;
    std::int32_t startFirst = 0, startLeft = 0, startRight = 0;
    std::int32_t first = 0, left = 0, right = 0;
    std::int32_t line = -1;
    std::string hint;
    // A cell boundary is moved by the table's own border drag.
    std::shared_ptr<TTableDrag> table;
    QPoint last;
    bool lastFreely = false;
  };
  std::int32_t Along(QPoint point) const { return vertical_ ? point.y() : point.x(); }
  std::int32_t ToTwips(std::int32_t pixels) const;
  std::int32_t ToPixels(std::int32_t twips) const;
  std::int32_t Snap(std::int32_t twips, std::int32_t home, bool freely) const;
  void StartDrag(const TRulerHitResult& hit, QPoint at, bool freely);
  bool StartCellDrag(TDrag& drag, const TRulerHitResult& hit, QPoint at);
  std::string TrackCellDrag(std::int32_t along, bool freely);
  std::int32_t ToViewX(std::int32_t along) const;
  void TrackDrag(QPoint at, bool freely);
  void CommitDrag();
  void ShowDragValue(std::int32_t position, const std::string& text);
  void ClearDragFeedback();
  void AddTab(QPoint at, bool freely);
  void SetPreview(bool shown, std::int32_t position);
  void Paint(QPainter& painter, const TRulerLayout& layout);

  TDoc& doc_;
  bool vertical_;
  bool locked_ = false;
  bool valid_ = false;
  std::int32_t textOffset_ = 0;
  TRulerState state_{};
  int repaints_ = 0;
  TDrag drag_;
  QLabel* hintWindow_ = nullptr;
  bool previewShown_ = false;
  std::int32_t preview_ = 0;
};

}  // namespace qm
