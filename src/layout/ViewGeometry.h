// The geometry of a document's view: the laid-out pages arranged in rows on
// a canvas of device pixels at the zoom (pages not laid out yet estimated
// from the last one), the canvas size, the view origin and its clamping, the
// visible pages, and the repaint requests handed to the window.
#pragma once

#include <cstdint>
#include <vector>

#include "core/FormatTypes.h"
#include "document/Document.h"
#include "layout/Boxes.h"
#include "layout/Pagination.h"

namespace qm {

// Process-wide view options; the settings install the user's values.
struct TViewOptions {
  // The scrolling option: 0 the caret line stays a tenth of the window below
  // the top, 1 in the middle, 2 a tenth above the bottom, 3 the view scrolls
  // only as far as needed.
  int scrolling = 3;
  // Pixels between pages, above the first row and left of the first page, at
  // the screen's resolution.
  std::int32_t pageGap = 10;
};
TViewOptions& ViewOptions();

// The caret's size and the offsets of its shape from the caret point, pixels.
struct TCaretMetrics {
  std::int32_t width = 0, height = 0, xOffset = 0, yOffset = 0;
};

// The view's state of one document.
class TDocView final : public TViewState {
 public:
  // The canvas size in pixels: the scroll range.
  std::int32_t DocWidth = 0;
  std::int32_t DocHeight = 0;
  std::int32_t PagesAcross = 1;
  // Canvas y of the top of each row of page slots, ascending.
  std::vector<std::int32_t> RowTops;
  // Canvas rectangles of the slots beyond the laid-out pages, by slot index
  // less the number of laid-out pages.
  std::vector<TBoxRect> EstimatedPageRects;

  // The caret point (its top) in canvas pixels, and the caret's shape.
  TViewPoint CaretPoint;
  TCaretMetrics CaretMetrics;
  std::int32_t CaretJumpTime = 0;  // tick count of the last placement asked to stamp it
  TFontFormat CaretFormat{};       // the character format the caret is drawn for
  // The formats at the caret or the selection: what the next typed
  // character gets, and the paragraph format shown for the caret.
  TFontFormat TypingFormat{};
  TParFormat CurrentParFormat{};
};

// The document's view state, made on first use.
TDocView& ViewOf(TDoc& document);

// Arranges the pages into rows on the canvas, sets the canvas size, clamps
// the origin and updates the scroll bars; nothing without a window.
void UpdateViewLayout(TDoc& document);
// The view origin with the window's text-area size (canvas pixels).
TBoxRect ViewRect(TDoc& document);
// The canvas rectangle of a laid-out page, else of its estimated slot (the
// last slot for an index beyond them).
TBoxRect PageGeometry(TDoc& document, std::int32_t page);
std::int32_t FirstVisiblePage(TDoc& document);
std::int32_t LastVisiblePage(TDoc& document);

// Keeps the origin within the canvas (unless kFlagNoOriginClamp is set).
void ClampViewOrigin(TDoc& document, TViewPoint& point);
// Makes the point the view origin, clamped; the view is repainted when it
// moved, unless kFlagPaintingSuspended holds view updates back.
void ScrollTo(TDoc& document, TViewPoint point);

// Asks the window to repaint the whole view (nothing while
// kFlagRepaintSuspended is set) and, unless kFlagPaintingSuspended holds
// view updates back, the rulers.
void Repaint(TDoc& document);
// Asks the window to repaint the part of the view that shows the range's
// lines; nothing for an empty range.
void RepaintRange(TDoc& document, const TDocRange& range);

// The canvas rectangle of a placed line across its box's content width.
TBoxRect LineViewRect(const TLine& line);
// The canvas point of a line's box content origin (its left and top
// margins in), from which a line's x positions and top are measured.
TBoxPoint LineBoxContentOrigin(const TLine& line);

}  // namespace qm
