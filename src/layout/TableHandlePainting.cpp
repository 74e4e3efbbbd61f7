// The table handles and the insert marker on the screen.
#include "layout/TableHandlePainting.h"

#include <algorithm>

#include "core/Colors.h"
#include "document/Document.h"
#include "layout/Boxes.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"

namespace qm {

namespace {

TBoxRect Offset(const TBoxRect& r, std::int32_t dx, std::int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void PaintMoveHandle(ICanvas& canvas, const TBoxRect& r, TColor color) {
  FrameRect(canvas, r, color);
  // A bar across the middle with a tick at each end: the table moves sideways.
  const std::int32_t inset = std::max<std::int32_t>(3, r.Width() / 5);
  const std::int32_t middle = (r.top + r.bottom) / 2;
  const std::int32_t tick = std::max<std::int32_t>(2, r.Height() / 6);
  canvas.FillRect({r.left + inset, middle, r.right - inset, middle + 1}, color);
  canvas.FillRect({r.left + inset, middle - tick, r.left + inset + 1, middle + tick + 1}, color);
  canvas.FillRect({r.right - inset - 1, middle - tick, r.right - inset, middle + tick + 1}, color);
}

void PaintInsertMarker(ICanvas& canvas, const TBoxRect& r, std::uint8_t kind,
                       const TBoxRect& table, TColor color) {
  FrameRect(canvas, r, color);
  const std::int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const std::int32_t arm = std::max<std::int32_t>(2, std::min(r.Width(), r.Height()) / 4);
  canvas.FillRect({cx - arm, cy, cx + arm + 1, cy + 1}, color);
  canvas.FillRect({cx, cy - arm, cx + 1, cy + arm + 1}, color);
  // Where the new row or column goes in.
  if (kind == 1) {
    canvas.FillRect({r.right, cy, std::max(r.right, table.right), cy + 1}, color);
  } else {
    canvas.FillRect({cx, r.bottom, cx + 1, std::max(r.bottom, table.bottom)}, color);
  }
}

}  // namespace

void PaintTableHandles(TPage& page, ICanvas& canvas, std::int32_t x, std::int32_t y) {
  TDoc& doc = *page.Doc;
  const TDocLayout& layout = LayoutOf(doc);
  if (!IsRectEmpty(layout.TableDragLine)) {
    // The dragged edge crosses pages: each page draws its own stretch, a
    // dotted line inverting what lies under it (three dots in every eight
    // pixels, counted from the view's edge so the pages' stretches meet).
    const TBoxPoint pageOrigin = page.ViewOrigin();
    const TBoxRect line = layout.TableDragLine;
    const bool across = line.Height() == 1;
    const TBoxRect& pageRect = page.ViewRect;
    const std::int32_t from = std::max(across ? line.left : line.top,
                                       across ? pageRect.left : pageRect.top);
    const std::int32_t to = std::min(across ? line.right : line.bottom,
                                     across ? pageRect.right : pageRect.bottom);
    for (std::int32_t at = from - from % 8; at < to; at += 8) {
      for (const std::int32_t dot : {0, 2, 4}) {
        const std::int32_t d = at + dot;
        if (d < from || d >= to) continue;
        const TBoxRect r = across ? TBoxRect{d, line.top, d + 1, line.bottom}
                                  : TBoxRect{line.left, d, line.right, d + 1};
        canvas.InvertRect(Offset(r, x - pageOrigin.x, y - pageOrigin.y));
      }
    }
  }
  TTableBox* table = layout.HandleTable;
  if (!table || table->Page != &page || ViewOf(doc).PrintPreview) return;
  const TColor color = ColorManager().ReadableOnPalette(0x0000FF);
  const TBoxPoint origin = table->ClientToPage({0, 0});
  const std::int32_t dx = x + origin.x, dy = y + origin.y;
  const TBoxRect extent = Offset(table->ViewExtent, dx, dy);
  if (!layout.HoverBorder) {
    if (doc.ViewMode == 0 && table->Has(kBoxTableStart) && !IsRectEmpty(table->MoveHandle)) {
      PaintMoveHandle(canvas, Offset(table->MoveHandle, dx, dy), color);
    }
    if (table->Has(kBoxTableEnd) && !IsRectEmpty(table->ResizeHandle)) {
      FrameRect(canvas, Offset(table->ResizeHandle, dx, dy), color);
    }
  }
  if (layout.HoverMarkerKind != 0) {
    // The marker is kept in view pixels: the page's own view origin is taken off.
    const TBoxPoint pageOrigin = page.ViewOrigin();
    PaintInsertMarker(canvas, Offset(layout.HoverMarkerRect, x - pageOrigin.x, y - pageOrigin.y),
                      layout.HoverMarkerKind, extent, color);
  }
}

}  // namespace qm
