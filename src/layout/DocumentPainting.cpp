/*
 * Brings document pages onto a window or a caller's canvas. A paint request without a canvas only
 * invalidates window area; with one, the visible pages are drawn into a service bitmap, dimmed
 * around the spotlight band, overlaid with highlights and then copied to the target. Offscreen
 * rendering draws straight on the target and skips those later steps. One paint runs at a time
 * across all documents: a request made meanwhile is stored as an area and becomes an invalidation
 * when the running paint ends. The paint state in the document's view carries clip, regions and
 * spotlight range between the steps, so their order matters.
 */
#include "layout/DocumentPainting.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "document/DocWindow.h"
#include "document/DocumentServices.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "layout/BoxPainting.h"
#include "layout/CaretAndScroll.h"
#include "layout/HighlightLayers.h"
#include "layout/KeptTexts.h"
#include "layout/LineGeometry.h"
#include "layout/Pagination.h"
#include "layout/TypedCharFrame.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

constexpr std::int32_t kSpotlightClipSlack = 5;
// Previewers paint only the first visible page (flag 20).

bool& PaintingFlag() {
  // One flag for the whole program, not one per document, so painting one document also holds back
  // the others.
  static bool painting = false;
  return painting;
}

// Documents whose paint was asked for while another ran, by their view
// state (which takes itself off the list when the document goes).
std::vector<std::pair<const TDocView*, TDoc*>>& DeferredDocuments() {
  static std::vector<std::pair<const TDocView*, TDoc*>> documents;
  return documents;
}

TBoxRect TextArea(const TDoc& document) {
  const IDocWindow* window = WindowOf(document);
  if (!window) return {};
  return {0, 0, window->DocAreaWidth(), window->DocAreaHeight()};
}

// Keeps one list entry per document however many requests arrive. The old area is joined only
// while a request is pending, because the rectangle of an earlier round stays in the field after
// it has been served.
void Defer(TDoc& document, const TBoxRect& area) {
  TDocView& view = ViewOf(document);
  TDocPaintState& paint = view.Paint;
  paint.deferredArea = paint.deferred ? UnionRects(paint.deferredArea, area) : area;
  auto& documents = DeferredDocuments();
  if (!paint.deferred) documents.emplace_back(&view, &document);
  paint.deferred = true;
}

// The list is swapped out and each flag cleared before the window is invalidated, so a request
// arriving during this loop goes into the fresh list and does not disturb the iteration.
void RequestDeferredPaints() {
  std::vector<std::pair<const TDocView*, TDoc*>> documents;
  documents.swap(DeferredDocuments());
  for (const auto& entry : documents) {
    TDoc* document = entry.second;
    TDocPaintState& paint = ViewOf(*document).Paint;
    if (!paint.deferred) continue;
    paint.deferred = false;
    if (IDocWindow* window = WindowOf(*document)) {
      const TBoxRect& a = paint.deferredArea;
      window->Invalidate({a.left, a.top, a.right, a.bottom});
    }
  }
}

// The window area a fragment's lines take, or the whole text area.
TBoxRect AreaOf(TDoc& document, const TCompoundFragment* fragment) {
  // A fragment with no laid-out line falls back to the whole text area rather than to nothing.
  // Otherwise the joined line rectangles grow by 3 pixels above and below, so lines at 40 to 60
  // give 37 to 63, cut to the text area.
  const TBoxRect whole = TextArea(document);
  if (!fragment) return whole;
  TBoxRect area{};
  for (const TDocRange& range : fragment->Ranges()) {
    for (std::int32_t p = std::max(range.start.paragraph, 0);
         p <= range.end.paragraph && p < document.ParCount(); ++p) {
      for (const TLine* line : document.Par(p).lines) {
        if (!line->box) continue;
        const TBoxRect r = LineViewRect(*line);
        area = UnionRects(area, OffsetRect(r, -ViewOf(document).ViewOrigin.x, -ViewOf(document).ViewOrigin.y));
      }
    }
  }
  return IsRectEmpty(area) ? whole : IntersectRects(InflateRect(area, 0, 3), whole);
}

// Marks a paint as running for its lifetime. The destructor clears the flag before it asks for the
// deferred paints; in the other order, a paint started by such a request would be deferred again.
class TPaintingScope {
 public:
  TPaintingScope() { PaintingFlag() = true; }
  ~TPaintingScope() {
    PaintingFlag() = false;
    RequestDeferredPaints();
  }
  TPaintingScope(const TPaintingScope&) = delete;
  TPaintingScope& operator=(const TPaintingScope&) = delete;
};

// The drawing palette of the view: the standard one in print preview.
class TViewPaletteScope {
 public:
  explicit TViewPaletteScope(bool standard) {
    // Outside print preview the optional stays empty and the current palette is left alone.
    if (standard) scope_.emplace();
  }

 private:
  std::optional<TStandardPaletteScope> scope_;
};

// Paints the visible pages and tells whether there was one. Layout can lag behind the view, so
// pages may be created in the middle of this loop.
bool PaintPages(TDoc& document, ICanvas& bitmap, const TCompoundFragment* fragment,
                bool spotlight) {
  const bool direct = document.Flag(kFlagOffscreenRendering);
  const TViewPoint origin = ViewOf(document).ViewOrigin;
  const bool pageLayout = ShowsPages(document);
  const TColor pageColor = ColorManager().DrawingPalette().Color(kColorPageBackground);
  std::int32_t last = LastVisiblePage(document);
  if (document.Flag(kFlagFirstPageOnly)) last = FirstVisiblePage(document);
  bool any = false;
  for (std::int32_t index = FirstVisiblePage(document); index <= last; ++index) {
    if (index >= PageCount(document)) {
      // The view reaches past the last page made so far. More pages are laid out with painting
      // suspended, and the last visible index is read again because the new layout may change it.
      // If the page still does not exist, the loop ends.
      if (!document.Flag(kFlagPaginationComplete)) {
        Paginate(document, PageCount(document), last);
        document.PushFlag(kFlagPaintingSuspended);
        UpdateViewLayout(document);
        document.PopFlag();
        last = document.Flag(kFlagFirstPageOnly) ? FirstVisiblePage(document)
                                                 : LastVisiblePage(document);
      }
      if (index >= PageCount(document)) break;
    }
    TPage& page = *Pages(document)[static_cast<std::size_t>(index)];
    const TBoxRect r = OffsetRect(page.ViewRect, -origin.x, -origin.y);
    if (pageLayout) bitmap.FillRect(r, pageColor);
    {
      // Kept for one page only: paginating the next one may change texts.
      const TKeptTexts keptTexts;
      PaintBox(page, bitmap, r.left, r.top, fragment);
    }
    // A plain fragment paint leaves the frame on screen untouched. With the spotlight on, the
    // caller has filled the whole clip with background, so the frame must be drawn again.
    if (pageLayout && (!fragment || spotlight) && !direct) PaintPageFrame(document, bitmap, r);
    any = true;
  }
  return any;
}

}  // namespace

// Returns null for a paragraph out of range, one without lines, or a line that has no box yet;
// callers must handle that.
TLine* LaidOutLineAt(TDoc& document, const TDocPos& position) {
  if (position.paragraph < 0 || position.paragraph >= document.ParCount()) return nullptr;
  TPar& par = document.Par(position.paragraph);
  if (par.lines.empty()) return nullptr;
  const std::int32_t index = par.LineOfChar(position.offset, position.lineHint, false);
  TLine* line = par.lines[static_cast<std::size_t>(std::clamp(index, 0, par.LineCount() - 1))];
  return line->box ? line : nullptr;
}

bool PaintRunning() { return PaintingFlag(); }

void ForgetDeferredPaint(const TDocView& view) {
  auto& documents = DeferredDocuments();
  documents.erase(std::remove_if(documents.begin(), documents.end(),
                                 [&](const auto& entry) { return entry.first == &view; }),
                  documents.end());
}

// A selection is widened to whole paragraphs: from offset 5 in paragraph 2 to offset 1 in
// paragraph 4 becomes the start of 2 to the end of 4. With a bare caret it is the paragraph or the
// line, depending on the mode, and the paragraph again if the line is not laid out.
TDocRange SpotlightRange(TDoc& document) {
  TDocRange range = FragmentBounds(document.Selection);
  if (!IsRangeEmpty(range)) {
    range.start.offset = 0;
    range.end.offset = GetParLength(document, range.end.paragraph);
    return range;
  }
  const TDocPos caret = document.Caret;
  if (ViewOptions().spotlight.paragraphMode) {
    MakeParRange(range, caret.paragraph, 0, GetParLength(document, caret.paragraph));
    return range;
  }
  if (const TLine* line = LaidOutLineAt(document, caret)) {
    GetLineRange(*line, range);
    return range;
  }
  MakeParRange(range, caret.paragraph, 0, GetParLength(document, caret.paragraph));
  return range;
}

// Works only inside a paint, since it reads the clip and spotlight range stored there. The
// optional limit narrows the rows to be dimmed to those the fragment repainted.
void PaintSpotlight(TDoc& document, ICanvas& bitmap, const TBoxRect* rowsLimit) {
  const TSpotlightSettings& settings = ViewOptions().spotlight;
  if (settings.dimming <= 0 && !settings.blur) return;
  const TPixelRows* rows = bitmap.Pixels();
  if (!rows) return;
  TDocPaintState& paint = ViewOf(document).Paint;
  const TDocRange& range = paint.paintedSpotlightRange;
  const TLine* first = LaidOutLineAt(document, range.start);
  const TLine* last = LaidOutLineAt(document, range.end);
  if (!first || !last) return;
  TBox* firstBody = BoxOfLine(*first)->EnclosingBody();
  TBox* lastBody = BoxOfLine(*last)->EnclosingBody();
  // A band across two columns or pages cannot be shown as one.
  if (ShowsPages(document) && firstBody != lastBody) return;
  const TViewPoint origin = ViewOf(document).ViewOrigin;
  const TBoxRect firstRect = OffsetRect(LineViewRect(*first), -origin.x, -origin.y);
  const TBoxRect lastRect = OffsetRect(LineViewRect(*last), -origin.x, -origin.y);
  TBoxRect band;
  // Without pages, or when the lines have no enclosing body, the band spans the text area.
  // Otherwise it follows the body: at x 300 with view origin 100 and width 400, it runs from 199
  // to 600.
  if (!ShowsPages(document) || !firstBody) {
    band.left = 0;
    band.right = TextArea(document).right - 1;
  } else {
    const TBoxPoint body = firstBody->ViewOrigin();
    band.left = body.x - origin.x - 1;
    band.right = body.x - origin.x + firstBody->ViewRect.Width();
  }
  band.top = firstRect.top - 1;
  band.bottom = lastRect.bottom + 1;
  // The missing height is split around the text, the odd pixel going below. A band from 100 to 121
  // with a minimum of 40 lacks 19, so it becomes 91 to 131.
  if (settings.minimumHeight > band.Height()) {
    const std::int32_t grow = settings.minimumHeight - band.Height();
    band.top -= grow / 2;
    band.bottom += grow - grow / 2;
  }
  const TBoxRect clip = paint.clip;
  const std::int32_t top = rowsLimit ? rowsLimit->top : clip.top;
  const std::int32_t bottom = rowsLimit ? rowsLimit->bottom : clip.bottom;
  DimOutsideBand(*rows, clip, band, top, bottom, settings.dimming, settings.blur);
}

void PaintPageFrame(TDoc& document, ICanvas& canvas, const TBoxRect& page) {
  const std::int32_t width = PaintMetrics().pageFrame;
  const TColor color = ColorManager().DrawingPalette().Color(kColorPageBorder);
  // The rectangle is widened by the frame's width first: a page from 10 to 110 with a width of 1
  // is framed from 9 to 111.
  FrameBorder(canvas, InflateRect(page, width, width), color, width);
  (void)document;
}

void Paint(TDoc& document, ICanvas* target, const TCompoundFragment* fragment) {
  IDocWindow* window = WindowOf(document);
  const bool direct = document.Flag(kFlagOffscreenRendering);
  if (!target && !direct) {
    if (window) {
      const TBoxRect area = AreaOf(document, fragment);
      window->Invalidate({area.left, area.top, area.right, area.bottom});
    }
    return;
  }
  if (!target) return;
  // While a command runs the window's paint waits: the refusal is noted and
  // the command has every window repainted when it ends.
  if (!direct && document.Flag(kFlagRepaintSuspended)) {
    document.SetFlag(kFlagPaintRefused, true);
    return;
  }
  if (PaintingFlag()) {
    // Only the area is kept, not the canvas, so this request is answered later by a new window
    // paint.
    Defer(document, AreaOf(document, fragment));
    return;
  }
  // The typing animation's frames stand over the window's pixels: a paint
  // that reaches under them ends it, one elsewhere lets it go on.
  if (!direct && PaintMeetsTypingAnimation(ViewOf(document).TypingAnimation, target->ClipRect()))
    UndoServices().endTypingAnimation.Call(document);
  const TPaintingScope running;
  TDocView& view = ViewOf(document);
  TDocPaintState& paint = view.Paint;
  // Stored in the view state because the dimming step reads it after the pages are drawn.
  if (view.SpotlightOn) paint.paintedSpotlightRange = SpotlightRange(document);
  // A centred Spotlight that was asked to follow the caret moves the view
  // first; then the whole view is painted.
  if (!direct && RecentreSpotlight(document)) fragment = nullptr;
  for (TPixelRegion& region : paint.highlightRegions) region.Clear();
  paint.extraHighlight.Clear();
  paint.painted.Clear();
  paint.paintingLayer = kLayerSelection;

  const bool spotlight = !direct && view.SpotlightOn && !IsRangeEmpty(paint.paintedSpotlightRange);
  const TBoxRect area = direct ? target->Extent() : TextArea(document);
  ICanvas* bitmap = direct ? target : ServiceBitmap(area.Width(), area.Height());
  // Without a service bitmap the target is drawn on directly, and the copy at the end falls away.
  if (!bitmap) bitmap = target;
  TBoxRect clip = IntersectRects(target->ClipRect(), area);
  if (spotlight)
    clip = IntersectRects(InflateRect(clip, kSpotlightClipSlack, kSpotlightClipSlack), area);
  paint.clip = clip;
  paint.bitmap = bitmap;
  bitmap->SetClipRect(clip);
  PrepareHighlightLayers(document);

  const TViewPaletteScope palette(view.PrintPreview);
  const bool pageLayout = ShowsPages(document);
  const TColorPalette& colors = ColorManager().DrawingPalette();
  // A fragment in page layout needs no fill here, because each page is filled with its own colour
  // before its boxes are drawn.
  if (!fragment || spotlight) {
    bitmap->FillRect(clip, colors.Color(pageLayout ? kColorInterpageSpace : kColorPageBackground));
  } else if (!direct && !pageLayout) {
    bitmap->FillRect(clip, colors.Color(kColorPageBackground));
  }
  // Painted rectangles are gathered only for a fragment; a full paint copies the whole clip and
  // has no use for them.
  paint.collectingPainted = fragment != nullptr;

  if (window && !direct) window->HideCaret();
  // Switched off only while pages are drawn. It must be restored before the caret update below,
  // which tests the same flag.
  document.PushFlagOff(kFlagViewRefreshOn);
  const std::int32_t pagesBefore = PageCount(document);
  PaintPages(document, *bitmap, fragment, spotlight);
  document.PopFlag();

  if (!direct) {
    const TBoxRect paintedBounds = paint.painted.Bounds();
    // Dimming comes before the highlights, so the highlight layers are drawn over the dimmed
    // pixels and are not dimmed themselves.
    if (spotlight) PaintSpotlight(document, *bitmap, fragment ? &paintedBounds : nullptr);
    PaintHighlightLayers(document, *bitmap);
    if (bitmap != target) {
      target->SetClipRect(clip);
      if (fragment) {
        // Only what was really repainted goes to the target. In page layout the rest of the page
        // in the bitmap was just filled with plain background, and copying it would wipe text off
        // the screen.
        for (const TBoxRect& r : paint.painted.Rects()) target->CopyFrom(*bitmap, r);
      } else {
        target->CopyFrom(*bitmap, clip);
      }
    }
    if (window && document.Flag(kFlagViewRefreshOn)) window->UpdateCaret();
    // Drawing may have laid out further pages, which changes the page count others display.
    if (PageCount(document) != pagesBefore) {
      document.NotifyStateChanged();
    }
    paint.paintedOnce = true;
    paint.findResultsWereShown = paint.findResultsShown;
  }
  // The regions and the bitmap pointer are valid for this paint only, and the bitmap's clip is
  // opened again for its next user.
  for (TPixelRegion& region : paint.highlightRegions) region.Clear();
  paint.extraHighlight.Clear();
  paint.painted.Clear();
  paint.collectingPainted = false;
  paint.bitmap = nullptr;
  bitmap->SetClipRect(bitmap->Extent());
}

// Draws one page at a given place without the running-paint flag, highlights, spotlight or frame.
// It does not paginate: a page not yet laid out is silently skipped.
void PaintPageDirect(TDoc& document, std::int32_t page, ICanvas& canvas, std::int32_t x,
                     std::int32_t y) {
  if (page < 0 || page >= PageCount(document)) return;
  TPage& box = *Pages(document)[static_cast<std::size_t>(page)];
  document.PushFlag(kFlagOffscreenRendering);
  // The view rectangles must be refreshed before the size is read. A page of 600 by 800 placed at
  // 20, 10 then fills 20, 10 to 620, 810.
  box.UpdateViewRects();
  const TBoxRect rect{x, y, x + box.ViewRect.Width(), y + box.ViewRect.Height()};
  canvas.FillRect(rect, ColorManager().DrawingPalette().Color(kColorPageBackground));
  const TKeptTexts keptTexts;
  PaintBox(box, canvas, x, y, nullptr);
  document.PopFlag();
}

}  // namespace qm
