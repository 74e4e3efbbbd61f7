// The caret's place in the layout and on the canvas, and scrolling by the
// scrolling modes.
#include "layout/CaretAndScroll.h"

#include <algorithm>

#include "core/Errors.h"
#include "core/Twips.h"
#include "document/DocWindow.h"
#include "document/DocumentServices.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "layout/LayoutUnits.h"
#include "layout/LineGeometry.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

bool IsPlaced(const TPar& par) {
  return (par.flags & kParLaidOut) && !par.lines.empty() && par.lines.back()->box != nullptr;
}

std::int32_t PageIndexOfBox(const TBox& box) {
  if (box.Kind == kPageBox) return static_cast<const TPage&>(box).PageIndex;
  return box.Page ? box.Page->PageIndex : kNone;
}

// The placed line the caret's line hint names, or none.
TLine* CaretLine(TDoc& doc) {
  const TDocPos& caret = doc.Caret;
  if (caret.paragraph < 0 || caret.paragraph >= doc.ParCount()) return nullptr;
  const TPar& par = doc.Par(caret.paragraph);
  if (par.lines.empty()) return nullptr;
  const std::int32_t index = std::clamp(caret.lineHint, 0, par.LineCount() - 1);
  TLine* line = par.lines[static_cast<std::size_t>(index)];
  return line->box ? line : nullptr;
}

// Pixels at 96 dots per inch on the screen.
std::int32_t ScreenPixels(const TDoc& doc, std::int32_t pixels) {
  return MulDivRoundHalfUp(std::int64_t{pixels} * doc.DpiY, 96);
}

bool Meets(const TBoxRect& a, const TBoxRect& b) {
  return a.left <= b.right && a.right >= b.left && a.top < b.bottom && a.bottom > b.top;
}

bool Within(const TBoxRect& inner, const TBoxRect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

std::int32_t ClientWidth(const TDoc& doc) { return doc.Form() ? doc.Form()->DocAreaWidth() : 0; }
std::int32_t ClientHeight(const TDoc& doc) { return doc.Form() ? doc.Form()->DocAreaHeight() : 0; }

// A caret standing at the end of its line right after an object character
// (a break, a mark) goes back before it, unless told otherwise or while text
// is selected.
void AdjustCaretLine(TDoc& doc, std::uint32_t flags) {
  TDocPos& caret = doc.Caret;
  TPar& par = doc.Par(caret.paragraph);
  if (caret.lineHint == 0 && par.LineCount() > 1) {
    const TField* dropCap = doc.DropCapOfPar(caret.paragraph);
    if (dropCap && dropCap->end.paragraph == caret.paragraph &&
        dropCap->end.offset == caret.offset) {
      caret.lineHint = 1;
    }
  }
  if ((flags & kCaretMayStayAfterObject) || HasSelection(doc)) return;
  const TLine* line = CaretLine(doc);
  if (!line || caret.offset == 0 || caret.offset != line->firstChar + line->charCount) return;
  const char16_t before = par.CharAt(caret.offset - 1);
  if (before < 2 || before > 8) return;
  caret.offset -= 1;
  LayOutToPos(doc, caret, false);
}

void RefreshCaret(TDoc& doc, const TDocPos& old, std::uint32_t flags) {
  const TDocPos& caret = doc.Caret;
  if ((flags & kCaretWithinLine) && !(flags & kCaretCollapseSelection) &&
      old.lineHint == caret.lineHint && !doc.Flag(kFlagTypingFormatStale) &&
      ComparePos(old, caret) == 0) {
    UpdateCaretPoint(doc);
    if (CaretFullyVisible(doc)) return;
  }
  TDocView& view = ViewOf(doc);
  if (!HasSelection(doc)) {
    view.CurrentParFormat = doc.Par(caret.paragraph).format;
    if (!doc.Flag(kFlagTypingFormatLocked)) {
      view.TypingFormat = CharFormatAt(doc, caret);
      doc.SetFlag(kFlagTypingFormatStale, false);
    }
  }
  IDocWindow* window = doc.Form();
  if (window) window->HideCaret();
  if (!doc.Flag(kFlagCaretDrawingSuppressed)) DrawCaret(doc);
  UpdateCaretPoint(doc);
  ScrollToCaret(doc, doc.Flag(kFlagSingleTypingStep) ? kScrollWithContext : kScrollDefault);
  TViewPoint origin = doc.ViewOrigin;
  ClampViewOrigin(doc, origin);
  if (origin.x != doc.ViewOrigin.x) ScrollTo(doc, origin);
  if (window) window->UpdateCaret();
  if (const auto& request = DocumentServices().requestUIUpdate) request();
  // The Spotlight is not built yet: once it is, a changed Spotlight range
  // repaints the view here unless kFlagNoScrollToCaret is set.
}

}  // namespace

void LayOutToPos(TDoc& document, TDocPos& position, bool preferLineEnd) {
  TPar& par = document.Par(position.paragraph);
  bool paginated = false;
  document.PushFlagOff(kFlagViewRefreshOn);
  std::int32_t batch = 2;
  // Folding is not built yet: once it is, the first pass expands here the
  // collapsed heading that hides the paragraph.
  while (!IsPlaced(par) && !document.Flag(kFlagPaginationComplete)) {
    const std::int32_t count = PageCount(document);
    Paginate(document, count, count + batch - 1);
    paginated = true;
    batch = std::min(batch * 2, 0x4000000);
  }
  document.PopFlag();
  if (paginated) UpdateViewLayout(document);
  if (!IsPlaced(par)) return;
  const std::int32_t line = par.LineOfChar(position.offset, position.lineHint, preferLineEnd);
  position.lineHint = line;
  const TBox* box = BoxOfLine(*par.lines[static_cast<std::size_t>(line)]);
  position.pageHint = box ? PageIndexOfBox(*box) : kNone;
}

void SetCaret(TDoc& document, const TDocPos& position, std::uint32_t flags) {
  TDocView& view = ViewOf(document);
  if (flags & kCaretStampTime) view.CaretJumpTime = TickCountMs();
  // The multi-selection typing mark and the caret-dependent caches (the field
  // and the word at the caret) belong to typing, not built yet.
  if (!document.Flag(kFlagKeepShapeSelection)) document.SelectedShapes.clear();
  const TDocPos old = document.Caret;
  document.Caret = position;
  if (!HasSelection(document)) flags &= ~static_cast<std::uint32_t>(kCaretCollapseSelection);
  if (flags & kCaretCollapseSelection) Deselect(document);
  AdjustCaretLine(document, flags);
  if (!(flags & kCaretNoRefresh)) RefreshCaret(document, old, flags);
  // The pending spell check of the word left behind, the find dialog's marks
  // and the remembered table cell are not built yet; they are settled here.
  document.SetFlag(kFlagUnchangedSinceCaretPlaced, false);
}

void UpdateCaretPoint(TDoc& document) {
  const TLine* line = CaretLine(document);
  if (!line) return;
  TDocView& view = ViewOf(document);
  const TBoxPoint origin = LineBoxContentOrigin(*line);
  const std::int32_t offset =
      std::clamp(document.Caret.offset - line->firstChar, 0, line->charCount);
  view.CaretPoint.x = ZoomedX(*line, offset) + origin.x - view.CaretMetrics.xOffset;
  // The caret stands at the top of the line's text; placing it by the caret
  // font's ascent below the baseline comes with the caret shapes.
  view.CaretPoint.y = origin.y + TwipsToPixelsY(document, line->top + SpaceAbove(*line)) -
                      view.CaretMetrics.yOffset;
}

void DrawCaret(TDoc& document) {
  TDocView& view = ViewOf(document);
  const bool fromText = HasSelection(document) || (document.Flag(kFlagUpdatingAfterOperation) &&
                                                   !document.Flag(kFlagTypingFormatLocked));
  view.CaretFormat = fromText ? CharFormatAt(document, document.Caret) : view.TypingFormat;
  // The caret shapes are not built yet: until they are the caret is a bar of
  // one screen pixel as high as its line's text.
  const TLine* line = CaretLine(document);
  const std::int32_t height =
      line ? HeightPixels(*line) - TwipsToPixelsY(document, SpaceAbove(*line))
           : TwipsToPixels(240, document.Zoom, document.DpiY);
  view.CaretMetrics = {std::max(ScreenPixels(document, 1), 1), std::max(height, 1), 0, 0};
}

TBoxRect CaretRect(TDoc& document) {
  const TDocView& view = ViewOf(document);
  const TViewPoint point = view.CaretPoint;
  return {point.x - 14, point.y - 2, point.x - 14 + view.CaretMetrics.width + 28,
          point.y - 2 + view.CaretMetrics.height + 4};
}

bool CaretFullyVisible(TDoc& document) { return Within(CaretRect(document), ViewRect(document)); }

int ScrollMode(TDoc& document) {
  // Print preview and off-screen rendering are not built yet; they scroll in
  // mode 3 like a document without a window.
  if (!document.Form()) return 3;
  return std::clamp(ViewOptions().scrolling, 0, 3);
}

void ScrollToCaret(TDoc& document, int margin) {
  const int mode = ScrollMode(document);
  if (mode == 3 && document.Flag(kFlagNoScrollToCaret)) return;
  if (mode != 3 && document.Flag(kFlagScrollSuppressed)) return;
  if (!document.Form()) return;
  // A busy document and a centred Spotlight (not built yet) scroll nothing
  // here; the Spotlight re-centres the view itself.
  TBoxRect r = CaretRect(document);
  const TLine* line = CaretLine(document);
  const std::int32_t clientHeight = ClientHeight(document);
  if (mode != 3 && line) {
    const TBoxRect lineRect = LineViewRect(*line);
    r.top = lineRect.top;
    r.bottom = lineRect.bottom;
  }
  if (mode == 3) {
    const std::int32_t h = r.Height();
    const std::int32_t bottom = r.bottom;
    switch (margin) {
      case kScrollTwoLinesAround:
        r.top -= 2 * h;
        r.bottom += 2 * h;
        break;
      case kScrollLinesAbove:
      case kScrollLinesBelow: {
        const std::int32_t extra = std::min(clientHeight - h, 6 * h);
        if (margin == kScrollLinesAbove) {
          r.top -= extra;
        } else {
          r.bottom += extra;
        }
        break;
      }
      case kScrollCaretAtBottom:
        r.top = r.bottom - clientHeight;
        break;
      default:
        r.bottom += 2 * ScreenPixels(document, 2);
        break;
    }
    const std::int32_t ascent =
        line
            ? MulDivRoundHalfUp(std::int64_t{SixteenthsToPixels(line->ascent)} * document.Zoom, 100)
            : 0;
    r.top = std::min(r.top, bottom - std::min(9 * clientHeight / 10, 11 * ascent / 10));
  }
  // The list label shown left of a paragraph's first line and the toolbar
  // panel sliding over the window are not built yet; they widen the
  // rectangle here.
  const bool onlyIfHidden = margin == kScrollDefault || margin > kScrollCaretAtTop;
  if (mode == 3 && onlyIfHidden && Within(r, ViewRect(document))) return;
  ScrollToPos(document, r, margin);
}

void ScrollToPos(TDoc& document, TBoxRect target, int margin) {
  if (!document.Form()) return;
  const TBoxRect v = ViewRect(document);
  const std::int32_t h = ClientHeight(document);
  const std::int32_t w = ClientWidth(document);
  const std::int32_t th = target.Height();
  const int mode = document.Flag(kFlagScrollSuppressed) ? 3 : ScrollMode(document);
  TViewPoint p = document.ViewOrigin;

  switch (mode) {
    case 0:
      target.top -= h / 10;
      target.bottom = target.top + h;
      break;
    case 1:
      target.top += th / 2 - h / 2;
      target.bottom = target.top + h;
      break;
    case 2:
      target.bottom += h / 10;
      target.top = target.bottom - h;
      break;
    default:
      break;
  }

  const bool context = margin == kScrollWithContext && document.ZoomFit != 2;
  if (target.left < v.left) {
    p.x = target.left - (context ? w / 5 : 0);
  } else if (target.right > v.right) {
    if (target.Width() < w) {
      p.x += target.right - v.right + (context ? w / 5 : 0);
    } else {
      p.x = target.left;
    }
  }

  const std::int32_t height = target.Height();
  if (target.top < v.top) {
    p.y = target.top;
  } else if (mode == 3 && (margin == kScrollOrdinary || margin == kScrollCaretAtTop)) {
    const std::int32_t e = margin == kScrollOrdinary ? h / 2 : std::max(h * 5 / 100, height);
    if (v.top + e < target.bottom) p.y = std::max(v.top, p.y + target.bottom - (v.top + e));
  } else if (target.bottom > v.bottom) {
    if (height < h) {
      p.y += target.bottom - v.bottom;
    } else {
      p.y = target.top;
    }
  }

  if (document.Flag(kFlagDiscreteScrolling) && height < h) {
    const std::int32_t f = (h - height) / (mode == 3 ? 3 : 10);
    if (p.y < document.ViewOrigin.y) p.y -= f;
    if (target.bottom >= v.bottom) p.y += f;
  }

  const TDocView& view = ViewOf(document);
  p.x = std::min(p.x, view.DocWidth - w);
  p.y = std::max(0, std::min(p.y, view.DocHeight - h));
  ScrollTo(document, p);
}

bool IsRangeVisible(TDoc& document, const TDocRange& range) {
  if (!document.Form()) return false;
  while (!document.Flag(kFlagPaginationComplete) &&
         PageCount(document) <= LastVisiblePage(document) + 1) {
    const std::int32_t count = PageCount(document);
    Paginate(document, count, count);
    UpdateViewLayout(document);
  }
  const TBoxRect v = ViewRect(document);
  const auto& pages = Pages(document);
  const std::int32_t last =
      std::min(LastVisiblePage(document), static_cast<std::int32_t>(pages.size()) - 1);
  constexpr TStorySet kAllStories = kFlowStories | StoryBit(kStoryHeadersFooters);
  for (std::int32_t page = FirstVisiblePage(document); page <= last; ++page) {
    for (TLine* line : pages[static_cast<std::size_t>(page)]->CollectLines(kAllStories)) {
      if (line->paragraph->flags & kParIsListLabel) continue;
      const std::int32_t p = line->paragraph->Index();
      if (p < range.start.paragraph || p > range.end.paragraph) continue;
      const std::int32_t lineEnd = line->firstChar + line->charCount;
      const std::int32_t a =
          std::max(line->firstChar, p == range.start.paragraph ? range.start.offset : 0);
      const std::int32_t b =
          std::min(lineEnd, p == range.end.paragraph ? range.end.offset : lineEnd);
      if (a > b) continue;
      const TBoxPoint origin = LineBoxContentOrigin(*line);
      const std::int32_t left = origin.x + ZoomedX(*line, a - line->firstChar);
      const std::int32_t right = origin.x + ZoomedX(*line, b - line->firstChar);
      const std::int32_t top = origin.y + TwipsToPixelsY(document, line->top);
      const std::int32_t lineHeight = HeightPixels(*line);
      const std::int32_t dx = std::min(10, (right - left) / 5);
      const std::int32_t dy = lineHeight / 5;
      if (Meets({left + dx, top + dy, right - dx, top + lineHeight - dy}, v)) return true;
    }
  }
  return false;
}

}  // namespace qm
