// The caret's place in the layout and on the canvas, its shape in the
// window, scrolling by the scrolling modes and the centred Spotlight.
#include "layout/CaretAndScroll.h"

#include <algorithm>
#include <cstdlib>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Twips.h"
#include "document/DocWindow.h"
#include "document/DocumentServices.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "layout/CaretShapes.h"
#include "layout/DocumentPainting.h"
#include "layout/LayoutUnits.h"
#include "layout/LineGeometry.h"
#include "layout/Pagination.h"
#include "layout/RunFont.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// A page box answers with its own index; a box of another kind is asked through its Page link, and
// one that hangs on no page gives kNone.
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
  // A line without a box has no place on the canvas, so callers must be ready for null even when
  // the paragraph has lines.
  return line->box ? line : nullptr;
}

// Pixels at 96 dots per inch on the screen.
std::int32_t ScreenPixels(const TDoc& doc, std::int32_t pixels) {
  // At 144 dots per inch, 2 pixels become 2 * 144 / 96 = 3.
  return MulDivRoundHalfUp(std::int64_t{pixels} * doc.DpiY, 96);
}

// kUndefined marks an attribute that is not set and must not enter the arithmetic as a number.
std::int32_t ValueOrZero(std::int32_t value) { return value == kUndefined ? 0 : value; }

// Side edges that only touch count as meeting, while top and bottom edges must really overlap. A
// line that ends exactly at the view's top is therefore outside.
bool Meets(const TBoxRect& a, const TBoxRect& b) {
  return a.left <= b.right && a.right >= b.left && a.top < b.bottom && a.bottom > b.top;
}

bool Within(const TBoxRect& inner, const TBoxRect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

// Zero without a window, as for the height below, so sizes derived from it become zero too.
std::int32_t ClientWidth(const TDoc& doc) {
  return WindowOf(doc) ? WindowOf(doc)->DocAreaWidth() : 0;
}
std::int32_t ClientHeight(const TDoc& doc) {
  return WindowOf(doc) ? WindowOf(doc)->DocAreaHeight() : 0;
}

bool HasFocus(const TDoc& doc) { return WindowOf(doc) && WindowOf(doc)->HasFocus(); }

// A caret standing at the end of its line right after an object character
// (a break, a mark) goes back before it, unless told otherwise or while text
// is selected other than by a drag of the left button.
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
  if (flags & kCaretMayStayAfterObject) return;
  if (HasSelection(doc) && !(WindowOf(doc) && WindowOf(doc)->SelectingWithMouse())) return;
  const TLine* line = CaretLine(doc);
  if (!line || caret.offset == 0 || caret.offset != line->firstChar + line->charCount) return;
  const char16_t before = par.CharAt(caret.offset - 1);
  // Character codes 2 to 8 are the objects meant here. With a line starting at 10 and holding 5
  // characters, a caret at 15 goes back to 14 if character 14 is one of them.
  if (before < 2 || before > 8) return;
  caret.offset -= 1;
  // The changed offset may belong to another line, so both hints are worked out again.
  LayOutToPos(doc, caret, false);
}

void RefreshCaret(TDoc& doc, const TDocPos& old, std::uint32_t flags) {
  const TDocPos& caret = doc.Caret;
  // The shortcut for a caret that has not moved: same offset, same line, typing format still valid
  // and no selection being collapsed. It ends the refresh only if the caret is also fully visible,
  // because otherwise scrolling is still needed.
  if ((flags & kCaretWithinLine) && !(flags & kCaretCollapseSelection) &&
      old.lineHint == caret.lineHint && !doc.Flag(kFlagTypingFormatStale) &&
      ComparePos(old, caret) == 0) {
    // The visibility test reads the caret point, so the point is brought up to date first.
    UpdateCaretPoint(doc);
    if (CaretFullyVisible(doc)) return;
  }
  TDocView& view = ViewOf(doc);
  // With nothing selected, new text takes its format from the caret's place. A locked typing
  // format, such as one chosen before typing, survives the move.
  if (!HasSelection(doc)) {
    view.CurrentParFormat = doc.Par(caret.paragraph).format;
    if (!doc.Flag(kFlagTypingFormatLocked)) {
      view.TypingFormat = CharFormatAt(doc, caret);
      doc.SetFlag(kFlagTypingFormatStale, false);
    }
  }
  IDocWindow* window = WindowOf(doc);
  const bool focused = HasFocus(doc);
  // The window's caret is taken down before its picture is redrawn and created again from the new
  // picture afterwards. Only a focused window goes through this; the drawing itself also runs
  // without focus.
  if (focused) {
    window->HideCaret();
    window->DestroyCaret();
  }
  if (!doc.Flag(kFlagCaretDrawingSuppressed)) DrawCaret(doc);
  if (focused) window->CreateCaret(CaretImage());
  // This must follow DrawCaret, which sets the ascent, descent and shape offsets the point is
  // computed from. Scrolling comes next because it needs the new point.
  UpdateCaretPoint(doc);
  ScrollToCaret(doc, doc.Flag(kFlagSingleTypingStep) ? kScrollWithContext : kScrollDefault);
  // ScrollToCaret can return without scrolling, so the origin is checked against its limits once
  // more. Only a horizontal difference leads to a scroll here.
  TViewPoint origin = ViewOf(doc).ViewOrigin;
  ClampViewOrigin(doc, origin);
  if (origin.x != ViewOf(doc).ViewOrigin.x) ScrollTo(doc, origin);
  if (focused) {
    // The window position is the caret point less the view origin, so it is set only after the
    // scrolling above has settled.
    SetSystemCaretPos(doc);
    window->UpdateCaret();
  }
  doc.NotifyStateChanged();
  if (!doc.Flag(kFlagNoScrollToCaret) && view.SpotlightOn && SpotlightRangeChanged(doc))
    Repaint(doc);
}

// The line's baseline in canvas pixels, where the caret font's ascent is
// measured up from.
std::int32_t CaretBaseline(TDoc& doc, const TLine& line, std::int32_t boxTop) {
  const TPar& par = *line.paragraph;
  // A drop cap line takes its baseline from the frame's line spacing, eight tenths of it below the
  // space above. A spacing of 1000 twips puts it 800 twips down.
  if (line.flags & kLineDropCap) {
    const TField* dropCap = doc.DropCapOfPar(par.Index());
    const std::int32_t height =
        dropCap && dropCap->dropCap ? std::abs(dropCap->dropCap->lineSpacing) : 0;
    return TwipsToPixelsY(doc, line.top + SpaceAbove(line) + height * 8 / 10) + boxTop;
  }
  const std::int32_t kind = ValueOrZero(GetAttr(par.format, kParLineSpacingMultiple));
  const std::int32_t value = ValueOrZero(GetAttr(par.format, kParLineSpacing));
  // A negative spacing of kind 0 is a fixed line height whose sign is only a marker. The baseline
  // lies at eight tenths of it: -240 gives 192 twips below the space above, whatever the font.
  if (kind == 0 && value < 0) {
    return TwipsToPixelsY(doc, line.top + SpaceAbove(line) + std::abs(value) * 8 / 10) + boxTop;
  }
  std::int32_t base = TwipsToPixelsY(doc, SpaceAbove(line) + line.top) + boxTop +
                      ApplyZoom(doc, SixteenthsToPixelsX(line.ascent, doc));
  // Spacing below 240 pulls the text up by the missing share of its ascent. With a value of 180
  // and a text ascent of 16 pixels the baseline rises by 16 * 60 / 240 = 4 pixels.
  if (kind == 1 && value < 240) {
    base -= MulDivRoundHalfUp(
        std::int64_t{ApplyZoom(doc, SixteenthsToPixelsX(line.textAscent, doc))} * (240 - value),
        240);
  }
  return base;
}

}  // namespace

void LayOutToPos(TDoc& document, TDocPos& position, bool preferLineEnd) {
  TPar& par = document.Par(position.paragraph);
  // View refreshing stays off while pages are added. The matching PopFlag stands before the early
  // return below, so the flag is restored even when the paragraph was never placed.
  document.PushFlagOff(kFlagViewRefreshOn);
  std::int32_t batch = 2;
  bool firstPass = true;
  while (!par.IsPlacedToEnd() && !document.Flag(kFlagPaginationComplete)) {
    std::int32_t count = PageCount(document);
    if (firstPass) {
      // Text under a collapsed heading is shown before it is laid out.
      const TSelectionServices& services = SelectionServices();
      // The lookup is repeated after each expansion, because the paragraph may lie under several
      // nested collapsed headings. Without the expandHeading service the loop does not run.
      for (std::int32_t heading = kNone;
           services.expandHeading.Present() &&
           (heading =
                services.collapsedHeadingOf.Call(document, position.paragraph).value_or(kNone)) !=
               kNone;) {
        services.expandHeading.Call(document, heading);
        const std::int32_t page = PageOfPar(document, heading);
        // Expanding a heading changes the layout from its page on, so pagination restarts there if
        // that page comes before the end of the layout.
        if (page != kNone) count = std::min(count, page);
        SetIdleDelay(document, 0);
      }
      firstPass = false;
    }
    // With 4 pages laid out, the first batch covers page indexes 4 to 5 and, once those exist, the
    // next covers 6 to 9.
    Paginate(document, count, count + batch - 1);
    // The cap keeps the doubling from overflowing in a very long document.
    batch = std::min(batch * 2, 0x4000000);
  }
  document.PopFlag();
  // A paragraph that could not be placed leaves both hints as the caller passed them.
  if (!par.IsPlacedToEnd()) return;
  // The incoming hint takes part in the choice of line, so callers set it before the call, for
  // instance to 0 or to a very large number. The result then replaces it.
  const std::int32_t line = par.LineOfChar(position.offset, position.lineHint, preferLineEnd);
  position.lineHint = line;
  const TBox* box = BoxOfLine(*par.lines[static_cast<std::size_t>(line)]);
  position.pageHint = box ? PageIndexOfBox(*box) : kNone;
}

TDocPos ParEndPos(const TDoc& document, std::int32_t paragraph) {
  return MakePos(paragraph, document.Par(paragraph).length);
}

bool PrevCharPos(const TDoc& document, TDocPos& position) {
  if (position.offset > 0) {
    position.offset -= 1;
    return true;
  }
  if (position.paragraph <= 0) return false;
  position.paragraph -= 1;
  // A paragraph of length 5 gives offset 4; the lower bound keeps an empty one at 0.
  position.offset = std::max(document.Par(position.paragraph).length - 1, 0);
  return true;
}

// The position is stored as given and is not laid out here, so callers run LayOutToPos first. With
// kCaretNoRefresh the caller also has to update the caret's shape and point and do any scrolling
// itself.
void SetCaret(TDoc& document, const TDocPos& position, std::uint32_t flags) {
  TDocView& view = ViewOf(document);
  if (flags & kCaretStampTime) view.CaretJumpTime = TickCountMs();
  // The multi-selection typing mark and the caret's cached field and word
  // belong to typing, which keeps none of them across a caret move yet.
  if (!document.Flag(kFlagKeepShapeSelection) && !document.SelectedShapes.empty()) {
    document.SelectedShapes.clear();
    SetIdleDelay(document, 0);
  }
  CheckEditedShape(document);
  // The place being left is kept for two later steps: the refresh compares it with the new one,
  // and the pending spelling is committed for it.
  const TDocPos old = document.Caret;
  document.Caret = position;
  // With nothing selected there is nothing to collapse. Dropping the flag lets RefreshCaret still
  // take its shortcut.
  if (!HasSelection(document)) flags &= ~static_cast<std::uint32_t>(kCaretCollapseSelection);
  if (flags & kCaretCollapseSelection) Deselect(document, 0);
  // This runs after Deselect because an existing selection would normally make it return early,
  // and before the refresh so that the final line is the one drawn.
  AdjustCaretLine(document, flags);
  if (!(flags & kCaretNoRefresh)) RefreshCaret(document, old, flags);
  SelectionServices().commitPendingSpelling.Call(document, old);
  document.SetFlag(kFlagUnchangedSinceCaretPlaced, false);
  if (!document.Flag(kFlagKeepFindMatch)) {
    SelectionServices().clearFindMarks.Call(document);
  }
}

void UpdateCaretPoint(TDoc& document) {
  const TLine* line = CaretLine(document);
  // With no placed line the previous caret point stays in force.
  if (!line) return;
  TDocView& view = ViewOf(document);
  const TBoxPoint origin = LineBoxContentOrigin(*line);
  // The hinted line need not contain the offset, so the distance into it is held between 0 and its
  // character count.
  const std::int32_t offset =
      std::clamp(document.Caret.offset - line->firstChar, 0, line->charCount);
  view.CaretPoint.x = ZoomedX(*line, offset) + origin.x - view.CaretMetrics.xOffset;

  std::int32_t y = CaretBaseline(document, *line, origin.y);
  std::int32_t a = static_cast<std::int16_t>(view.CaretFontAscent);
  std::int32_t d = static_cast<std::int16_t>(view.CaretFontDescent);
  const TFontFormat& format = view.CaretFormat;
  // The small capitals font is reduced, so ascent and descent are scaled back to full size: 8
  // pixels become 10.
  if (format[kCharSmallCaps] == 1) {
    a = a * 100 / 80;
    d = d * 100 / 80;
  }
  const std::int32_t position = format[kCharVerticalPosition];
  // Raised text has its top further above the baseline than its own reduced ascent: an ascent of
  // 13 lifts the caret by 13 * 100 / 65 = 20 pixels.
  if (position == 1) {
    y -= MulDivRoundHalfUp(std::int64_t{a} * 100, 65);
  } else if (position == 2) {
    // For lowered text the bottom is placed first and the caret's height is then taken off. With
    // ascent 13 and descent 4 this is 6 - 13 - 4 = -11, so the top lies 2 pixels lower than for
    // plain text.
    y += MulDivRoundHalfUp(std::int64_t{d} * 100, 65) - a - d;
  } else {
    y -= a;
  }
  const std::int32_t raise =
      format[kCharVerticalOffset] == kUndefined ? 0 : format[kCharVerticalOffset];
  // The raise is in points and a point is 20 twips, so a raise of 3 lifts the caret by 60 twips; a
  // negative one lowers it.
  y -= TwipsToPixelsY(document, 20 * raise) + view.CaretMetrics.yOffset;
  view.CaretPoint.y = y;
}

void DrawCaret(TDoc& document) {
  TDocView& view = ViewOf(document);
  // The format comes from the text while something is selected or an operation is being finished.
  // Otherwise the typing format is used, which can differ from the text around the caret.
  const bool fromText = HasSelection(document) || (document.Flag(kFlagUpdatingAfterOperation) &&
                                                   !document.Flag(kFlagTypingFormatLocked));
  view.CaretFormat = fromText ? CharFormatAt(document, document.Caret) : view.TypingFormat;
  if (FontManagerExists()) {
    const TRunFont& run = SelectRunFont(document, view.CaretFormat,
                                        kRunFontZoomed | kRunFontRaised | kRunFontSmallCaps);
    view.CaretFontAscent = run.font ? run.font->Ascent() : 0;
    view.CaretFontDescent = run.font ? run.font->Descent() : 0;
  } else {
    // Without fonts (a measuring stand-in lays the text out) the caret
    // takes the height of its line's text.
    const TLine* line = CaretLine(document);
    // The line's height without the space above it stands in for a font. With no placed line it is
    // 240 twips, which is 16 pixels unzoomed at 96 dots per inch and splits into ascent 12 and
    // descent 4.
    const std::int32_t height =
        line ? HeightPixels(*line) - TwipsToPixelsY(document, SpaceAbove(*line))
             : TwipsToPixels(240, ViewOf(document).Zoom, document.DpiY);
    view.CaretFontAscent = height * 4 / 5;
    view.CaretFontDescent = height - view.CaretFontAscent;
  }
  const TCaretFont font{view.CaretFontAscent, view.CaretFontDescent,
                        view.CaretFormat[kCharItalic] == 1};
  std::uint32_t flags = 0;
  if (document.IsActive() || HasFocus(document)) flags |= kCaretShapeDraw;
  if (OverwriteCaretShape()) flags |= kCaretShapeOverwrite;
  // The returned metrics hold the size and offsets that UpdateCaretPoint and CaretRect read, so a
  // change of format needs this call before either of them.
  view.CaretMetrics =
      DrawCaretShape(CaretOptions(), view.CaretFormat, font, flags, view.NavigationFlash);
}

void InvertDragCaret(TDoc& document) {
  IDocWindow* window = WindowOf(document);
  if (!window) return;
  // Inverting twice restores the pixels only at the same spot, so neither the caret point nor the
  // view origin may change between the two calls.
  const TViewPoint point = ViewOf(document).CaretPoint;
  window->InvertImage(CaretImage(), point.x - ViewOf(document).ViewOrigin.x,
                      point.y - ViewOf(document).ViewOrigin.y);
}

void SetSystemCaretPos(TDoc& document) {
  IDocWindow* window = WindowOf(document);
  if (!window) return;
  const TViewPoint point = ViewOf(document).CaretPoint;
  window->SetCaretPos(point.x - ViewOf(document).ViewOrigin.x, point.y - ViewOf(document).ViewOrigin.y);
}

TBoxRect CaretRect(TDoc& document) {
  const TDocView& view = ViewOf(document);
  const TViewPoint point = view.CaretPoint;
  // A caret 2 wide and 16 high at (100, 50) gives 86 to 116 across and 48 to 68 down.
  return {point.x - 14, point.y - 2, point.x - 14 + view.CaretMetrics.width + 28,
          point.y - 2 + view.CaretMetrics.height + 4};
}

// The widened rectangle is tested, so a caret closer than 14 pixels to a side edge already counts
// as not visible.
bool CaretFullyVisible(TDoc& document) { return Within(CaretRect(document), ViewRect(document)); }

int ScrollMode(TDoc& document) {
  // Off-screen rendering has no view to scroll: it counts as a document
  // without a window.
  if (!WindowOf(document) || ViewOf(document).PrintPreview) return 3;
  return std::clamp(ViewOptions().scrolling, 0, 3);
}

void ScrollToCaret(TDoc& document, int margin) {
  const int mode = ScrollMode(document);
  // Each kind of mode has its own blocking flag: kFlagNoScrollToCaret stops mode 3 and
  // kFlagScrollSuppressed stops modes 0 to 2.
  if (mode == 3 && document.Flag(kFlagNoScrollToCaret)) return;
  if (mode != 3 && document.Flag(kFlagScrollSuppressed)) return;
  if (!WindowOf(document) || IsBusy(document)) return;
  if (StampSpotlightInput(document)) {
    // The centred Spotlight decides the vertical place itself, so the move is left to the
    // re-centring request and no ordinary scroll follows.
    RequestSpotlightRecenter(document);
    return;
  }
  TBoxRect r = CaretRect(document);
  const TLine* line = CaretLine(document);
  const std::int32_t clientHeight = ClientHeight(document);
  // Modes 0 to 2 place the whole line, so the result does not depend on the height of the caret
  // within it.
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
        // The extra space is limited so that the target still fits the window: a caret rectangle
        // of 20 in a window of 100 gets 80, not 120.
        const std::int32_t extra = std::min(clientHeight - h, 6 * h);
        if (margin == kScrollLinesAbove) {
          r.top -= extra;
        } else {
          r.bottom += extra;
        }
        break;
      }
      case kScrollCaretAtBottom:
        // The target becomes as high as the window and ends at the caret, which brings the caret
        // to the lower edge.
        r.top = r.bottom - clientHeight;
        break;
      default:
        r.bottom += 2 * ScreenPixels(document, 2);
        break;
    }
    const std::int32_t ascent = line ? ApplyZoom(document, SixteenthsToPixels(line->ascent)) : 0;
    // A tall line should show its top as well, so the target reaches at least 1.1 times its ascent
    // above the original bottom: 110 pixels for an ascent of 100. Nine tenths of the window height
    // is the limit.
    r.top = std::min(r.top, bottom - std::min(9 * clientHeight / 10, 11 * ascent / 10));
  }
  // The list number left of the first line is shown with it.
  if (line && document.Caret.offset == 0) {
    // The whole rectangle shifts left by the label's width without growing. The cap keeps a very
    // wide label from shifting it by more than nine tenths of the window.
    const std::int32_t label = std::min(ListLabelPixels(*line), 9 * ClientWidth(document) / 10);
    r.left -= label;
    r.right -= label;
  }
  // The toolbar overlap is added here, and ScrollToPos is called without its toolbar argument, so
  // it is not counted twice.
  if (mode == 3 && !document.Flag(kFlagNavigationMove) && CaretMoveOptions().toolbarAutoHide)
    r.top -= std::max(WindowOf(document)->ToolbarOverlap(), 0);
  // kScrollOrdinary and kScrollCaretAtTop ask for a certain place and go on even for a visible
  // caret. The other margins leave the view alone when the target already shows.
  const bool onlyIfHidden = margin == kScrollDefault || margin > kScrollCaretAtTop;
  if (mode == 3 && onlyIfHidden && Within(r, ViewRect(document))) return;
  ScrollToPos(document, r, margin);
}

void ScrollToPos(TDoc& document, TBoxRect target, int margin, bool toolbar) {
  // While the Spotlight is centring, RecentreSpotlight does the scrolling, and a caller that must
  // scroll anyway has to switch the Spotlight off first.
  if (!WindowOf(document) || SpotlightCentring(document)) return;
  const TBoxRect v = ViewRect(document);
  const std::int32_t h = ClientHeight(document);
  const std::int32_t w = ClientWidth(document);
  const std::int32_t th = target.Height();
  const int mode = document.Flag(kFlagScrollSuppressed) ? 3 : ScrollMode(document);
  TViewPoint p = ViewOf(document).ViewOrigin;

  // Modes 0 to 2 replace the target by one exactly as high as the window, so showing it fixes the
  // view. With a height of 500, mode 0 puts the target's top 50 below the upper edge, mode 1 puts
  // its middle at 250 and mode 2 its bottom 50 above the lower edge.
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

  const bool context = margin == kScrollWithContext && ViewOf(document).ZoomFit != 2;
  if (target.left < v.left) {
    p.x = target.left - (context ? w / 5 : 0);
  } else if (target.right > v.right) {
    // A target narrower than the window is moved in just far enough to show its right edge; for a
    // wider one the left edge takes precedence.
    if (target.Width() < w) {
      p.x += target.right - v.right + (context ? w / 5 : 0);
    } else {
      p.x = target.left;
    }
  }
  if (toolbar && CaretMoveOptions().toolbarAutoHide && !document.Flag(kFlagNavigationMove))
    target.top -= std::max(WindowOf(document)->ToolbarOverlap(), 0);

  const std::int32_t height = target.Height();
  if (target.top < v.top) {
    p.y = target.top;
  } else if (mode == 3 && (margin == kScrollOrdinary || margin == kScrollCaretAtTop)) {
    // The target's bottom may lie at most this far below the view's top: half the window, or for
    // kScrollCaretAtTop a twentieth but at least the target's height. With view top 1000, height
    // 600 and target bottom 1500, kScrollOrdinary scrolls down by 200.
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
    // Discrete scrolling goes further than needed, so that the next few key presses need no
    // scroll. In mode 3 a window of 620 and a target of 20 give an extra step of 200.
    const std::int32_t f = (h - height) / (mode == 3 ? 3 : 10);
    if (p.y < ViewOf(document).ViewOrigin.y) p.y -= f;
    if (target.bottom >= v.bottom) p.y += f;
  }

  const TDocView& view = ViewOf(document);
  p.x = std::min(p.x, view.DocWidth - w);
  // The lower bound is applied last, so a document shorter than the window stays at the top:
  // height 400 in a window of 600 gives 0, not -200.
  p.y = std::max(0, std::min(p.y, view.DocHeight - h));
  ScrollTo(document, p);
}

void CenterSelectionInView(TDoc& document) {
  if (!WindowOf(document)) return;
  TFlagScope held(document, kFlagPaintingSuspended);
  TDocView& view = ViewOf(document);
  const bool spotlight = view.SpotlightOn;
  // ScrollToPos does nothing while the Spotlight is centring, so it is switched off for the trial
  // scrolls and restored at the end. Painting is held meanwhile, which hides the positions in
  // between.
  view.SpotlightOn = false;
  const TCompoundFragment& selection = document.Selection;
  if (selection.Count() == 1 && HasSelection(document)) {
    const TDocRange range = selection.Range(0);
    TDocPos end = range.end;
    end.lineHint = 0;
    LayOutToPos(document, end, false);
    SetCaret(document, end, kCaretNoRefresh);
    // The caret was set without a refresh, so its shape and point are updated by hand before the
    // scroll that relies on them.
    DrawCaret(document);
    UpdateCaretPoint(document);
    ScrollToCaret(document, kScrollCaretAtBottom);
    const TViewPoint atBottom = ViewOf(document).ViewOrigin;
    TDocPos start = range.start;
    start.lineHint = 0x7FFFFFFF;
    LayOutToPos(document, start, false);
    SetCaret(document, start, kCaretNoRefresh);
    UpdateCaretPoint(document);
    ScrollToCaret(document, kScrollCaretAtTop);
    const TViewPoint atTop = ViewOf(document).ViewOrigin;
    // Origins of 900 for the end and 1300 for the start give 1100. The caret itself stays at the
    // selection's start.
    ScrollTo(document, {(atBottom.x + atTop.x) / 2, (atBottom.y + atTop.y) / 2});
  } else {
    ScrollToCaret(document, kScrollOrdinary);
  }
  view.SpotlightOn = spotlight;
}

bool IsRangeVisible(TDoc& document, const TDocRange& range) {
  if (!WindowOf(document)) return false;
  while (!document.Flag(kFlagPaginationComplete) &&
         PageCount(document) <= LastVisiblePage(document) + 1) {
    const std::int32_t count = PageCount(document);
    Paginate(document, count, count);
    // A new page can change which pages are visible, so the view layout is updated before the loop
    // condition is tested again.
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
      // The line is cut down to its part of the range: characters 10 to 20 with a range starting
      // at 15 leave 15 to 20. Lines of paragraphs in the middle of the range count in full.
      const std::int32_t a =
          std::max(line->firstChar, p == range.start.paragraph ? range.start.offset : 0);
      const std::int32_t b =
          std::min(lineEnd, p == range.end.paragraph ? range.end.offset : lineEnd);
      // Equal ends are kept, so an empty range can be found too.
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

bool SpotlightCentring(TDoc& document) {
  const TDocView& view = ViewOf(document);
  return view.SpotlightOn && !view.PrintPreview && ViewOptions().spotlight.centre &&
         !document.Flag(kFlagSpotlightCentringOff);
}

bool RequestSpotlightRecenter(TDoc& document) {
  if (!SpotlightCentring(document)) return false;
  // Only the wish is recorded; RecentreSpotlight carries it out and clears the flag.
  document.SetFlag(kFlagSpotlightRecentre, true);
  return true;
}

bool SpotlightRangeChanged(TDoc& document) {
  const TDocPaintState& paint = ViewOf(document).Paint;
  // A band that was cut when painted has to be painted again even if its range is the same.
  return paint.spotlightBandCut ||
         !SameRange(SpotlightRange(document), paint.paintedSpotlightRange);
}

bool RecentreSpotlight(TDoc& document) {
  if (!document.Flag(kFlagSpotlightRecentre)) return false;
  // The request is used up before the tests that follow, so a failed attempt is not repeated at
  // the next call.
  document.SetFlag(kFlagSpotlightRecentre, false);
  if (!SpotlightCentring(document) || !WindowOf(document)) return false;
  const TDocRange range = SpotlightRange(document);
  const TLine* first = LaidOutLineAt(document, range.start);
  const TLine* last = LaidOutLineAt(document, range.end);
  if (!first || !last) return false;
  // A band from 1000 to 1100 has its middle at 1050, and a window 600 high then starts at 750.
  const std::int32_t middle = (LineViewRect(*first).top + LineViewRect(*last).bottom) / 2;
  const TViewPoint before = ViewOf(document).ViewOrigin;
  TViewPoint target{before.x, middle - ClientHeight(document) / 2};
  // The target is limited before the comparison, so near the document's start or end a view that
  // cannot move further reports no movement.
  ClampViewOrigin(document, target);
  if (target == before) return false;
  TFlagScope held(document, kFlagPaintingSuspended);
  ScrollTo(document, target);
  return ViewOf(document).ViewOrigin != before;
}

}  // namespace qm
