// The update after an operation as the view carries it out: pagination
// from the marked page, the caret kept where it can show (out of headers and
// footers no longer edited), header and footer editing carried over to the
// new pages, the selection restored, the view scrolled to the caret, to a
// marked point or to the selected shapes, and the repaint of what changed.
#include "layout/AfterOperation.h"

#include <algorithm>

#include "canvas/Canvas.h"
#include "core/Errors.h"
#include "core/Twips.h"
#include "document/DocWindow.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/CaretAndScroll.h"
#include "layout/DocumentPainting.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"

namespace qm {
namespace {

// Pages laid out at a time while a selected shape's anchor is not placed.
constexpr std::int32_t kShapeAnchorBatch = 8;
// Pages laid out beyond the last visible one after an operation; the rest is
// laid out as it is painted.
constexpr std::int32_t kPagesBeyondView = 5;

// Pushes flags for a stretch of the update and pops them however it ends.
class TPushedFlags {
 public:
  explicit TPushedFlags(TDoc& doc) : doc_(doc) {}
  ~TPushedFlags() { Pop(); }
  TPushedFlags(const TPushedFlags&) = delete;
  TPushedFlags& operator=(const TPushedFlags&) = delete;

  void Push(int flag, bool value = true) {
    if (value) {
      doc_.PushFlag(flag);
    } else {
      doc_.PushFlagOff(flag);
    }
    ++count_;
  }
  void Pop() {
    doc_.PopFlags(count_);
    count_ = 0;
  }

 private:
  TDoc& doc_;
  int count_ = 0;
};

std::int32_t PageOfPlacedLine(TDoc& doc, const TLine* line) {
  return line && line->box ? LayoutOf(doc).PageOfLine(*line) : kNone;
}

TField* HeaderFooterHolding(TDoc& doc, std::int32_t paragraph) {
  for (const auto& field : doc.Fields) {
    if (field->kind == kFieldHeaderFooter && field->start.paragraph <= paragraph &&
        paragraph <= field->end.paragraph) {
      return field.get();
    }
  }
  return nullptr;
}

TField* NoteTextHolding(TDoc& doc, std::int32_t paragraph) {
  for (const auto& field : doc.Fields) {
    if (field->kind == kFieldNoteText && field->start.paragraph <= paragraph &&
        paragraph <= field->end.paragraph) {
      return field.get();
    }
  }
  return nullptr;
}

std::int32_t FirstPageShowing(TDoc& doc, const TField* headerFooter) {
  if (!headerFooter) return kNone;
  const auto& pages = Pages(doc);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i]->HeaderField == headerFooter || pages[i]->FooterField == headerFooter) {
      return static_cast<std::int32_t>(i);
    }
  }
  return kNone;
}

void RestartSpellScan(TDoc& doc) { UndoServices().restartSpellScan.Call(doc); }

// Paginates from the marked page to a few pages past the view; true when it did.
bool PaginateFromMark(TDoc& doc, const TPostActions& actions) {
  if (actions.RelayoutFrom == kNone) return false;
  // The pagination reads the caret; it sees the one the operation asks for.
  const TDocPos kept = doc.Caret;
  doc.Caret.paragraph = actions.Caret.paragraph;
  doc.Caret.offset = actions.Caret.offset;
  std::int32_t last = std::max(actions.RelayoutFrom, LastVisiblePage(doc));
  if (doc.EditedHeaderFooter) last = std::max(last, doc.EditedPage);
  const bool draftWithShapes = doc.ViewMode != 0 && HasPositionedShapes(doc);
  {
    TPushedFlags paginating(doc);
    paginating.Push(kFlagPaginatingAfterOperation);
    Paginate(doc, actions.RelayoutFrom, draftWithShapes ? last : last + kPagesBeyondView);
  }
  doc.Caret = kept;
  UpdateViewLayout(doc);
  return true;
}

// A caret in a header or footer that is not edited goes to the first line of
// main text or notes on its page (the nearest earlier page that has one);
// any other caret to a character of its paragraph.
void FixCaret(TDoc& doc) {
  TDocPos& caret = doc.Caret;
  ClampCaret(doc, caret);
  if (doc.StoryOfPar(caret.paragraph) != kStoryHeadersFooters) return;
  const auto& pages = Pages(doc);
  const auto count = static_cast<std::int32_t>(pages.size());
  for (std::int32_t page = std::clamp(caret.pageHint, 0, std::max(count - 1, 0));
       page >= 0 && page < count; --page) {
    if (const TLine* line = pages[static_cast<std::size_t>(page)]->FirstLine(kFlowStories)) {
      caret = {line->paragraph->Index(), line->firstChar, page, line->index};
      return;
    }
  }
  caret = MakePos(doc.StoryStart(kStoryMain), 0);
}

bool PageShows(const TPage& page, const TField* headerFooter) {
  return headerFooter && (page.HeaderField == headerFooter || page.FooterField == headerFooter);
}

void EndHeaderFooterEditing(TDoc& doc) {
  TField* edited = doc.EditedHeaderFooter;
  auto& pages = Pages(doc);
  if (doc.EditedPage >= 0 && doc.EditedPage < static_cast<std::int32_t>(pages.size())) {
    TPage& page = *pages[static_cast<std::size_t>(doc.EditedPage)];
    ClearEditedHeaderFooter(page);
    doc.EditedHeaderFooter = nullptr;
    // The page shows the object again as an ordinary header or footer.
    if (PageShows(page, edited)) RelayoutHeaderFooter(page, edited);
  }
  doc.EditedHeaderFooter = nullptr;
  RestartSpellScan(doc);
}

// The caret the operation asks for, except that it never stays in a header
// or footer that is not being edited: there it goes to the main text of the
// page it names. A caret leaving the edited header or footer ends its editing.
void PlaceCaret(TDoc& doc, TPostActions& actions) {
  const TField* edited = doc.EditedHeaderFooter;
  const bool caretInHeaders = actions.Caret.paragraph >= 0 &&
                              actions.Caret.paragraph < doc.ParCount() &&
                              doc.StoryOfPar(actions.Caret.paragraph) == kStoryHeadersFooters;
  if (edited && PosInRangeInclusive(actions.Caret, edited->Range())) {
    doc.Caret = actions.Caret;
    return;
  }
  if (!edited && !caretInHeaders) {
    doc.Caret = actions.Caret;
    return;
  }
  if (caretInHeaders) {
    doc.Caret = actions.Caret;
    FixCaret(doc);
  } else {
    doc.Caret.paragraph = actions.Caret.paragraph;
    doc.Caret.offset = actions.Caret.offset;
  }
  if (edited) {
    EndHeaderFooterEditing(doc);
    actions.RepaintRange = {};
  }
  ClearFragment(actions.Selection);
  doc.SelectedShapes.clear();
}

// False when the view must stay: in scrolling mode 3 when told so, or when the
// selection to show is already in view.
bool ViewMayFollowCaret(TDoc& doc, const TPostActions& actions) {
  if (ScrollMode(doc) != 3) return true;
  if (doc.Flag(kFlagNoScrollToCaret)) return false;
  if (IsFragmentEmpty(&actions.Selection)) return true;
  if (IsRangeVisible(doc, FragmentBounds(actions.Selection))) return false;
  if (!doc.Flag(kFlagKeepCaretOffView)) {
    const TDocPos& start = actions.Selection.Range(0).start;
    doc.Caret.paragraph = start.paragraph;
    doc.Caret.offset = start.offset;
    doc.Caret.lineHint = 0x7FFFFFFF;
  }
  return true;
}

// The header or footer being edited follows the new pages: on the edited
// page it becomes the object where the caret stands and is laid out again.
void KeepEditingHeaderFooter(TDoc& doc, bool paginated) {
  TField* object = doc.EditedHeaderFooter;
  if (!object) return;
  auto& pages = Pages(doc);
  const auto count = static_cast<std::int32_t>(pages.size());
  if (paginated && count > 0) doc.EditedPage = std::min(doc.EditedPage, count - 1);
  if (doc.EditedPage < 0 || doc.EditedPage >= count) {
    EndHeaderFooterEditing(doc);
    FixCaret(doc);
    return;
  }
  TPage& page = *pages[static_cast<std::size_t>(doc.EditedPage)];
  if (paginated) {
    const TDocPos parStart = MakeParStartPos(doc.Caret.paragraph);
    TField* shown = page.FooterField && PosInRangeInclusive(parStart, page.FooterField->Range())
                        ? page.FooterField
                        : page.HeaderField;
    if (!shown) {
      EndHeaderFooterEditing(doc);
      FixCaret(doc);
      return;
    }
    if (shown != object || !PosInRangeInclusive(doc.Caret, shown->Range())) {
      doc.Caret = shown->Range().start;
    }
    doc.EditedHeaderFooter = object = shown;
  } else if (!PageShows(page, object)) {
    EndHeaderFooterEditing(doc);
    FixCaret(doc);
    return;
  }
  RelayoutHeaderFooter(page, object);
  if (!PosInRangeInclusive(doc.Caret, object->Range())) doc.Caret = object->Range().start;
  RestartSpellScan(doc);
}

void RestoreSelection(TDoc& doc, const TPostActions& actions) {
  doc.Selection.Assign(actions.Selection);
  if (!HasSelection(doc)) return;
  AdjustSelectionToCells(doc);
  if (HasSelection(doc)) doc.SelectionAnchor = doc.Selection.Range(0).start;
  // A caret in text hidden under a folded heading moves to the first visible
  // end of a selected range; with none, showing the caret unfolds the heading.
  if (!IsHiddenPar(doc, doc.Caret.paragraph)) return;
  for (int i = 0; i < doc.Selection.Count(); ++i) {
    const TDocRange& range = doc.Selection.Range(i);
    for (const TDocPos& end : {range.start, range.end}) {
      if (!IsHiddenPar(doc, end.paragraph)) {
        doc.Caret = end;
        return;
      }
    }
  }
}

// A caret left in text hidden under a folded heading (an undo brought it
// back there) unfolds the heading, and the text is laid out from its page.
void UnfoldAroundCaret(TDoc& doc) {
  const TSelectionServices& services = SelectionServices();
  if (!services.expandHeading.Present()) return;
  std::int32_t from = kNone;
  // Folds nest at most once per outline level.
  for (int fold = 0; fold < 16; ++fold) {
    const std::int32_t heading =
        services.collapsedHeadingOf.Call(doc, doc.Caret.paragraph).value_or(kNone);
    if (heading == kNone) break;
    services.expandHeading.Call(doc, heading);
    const std::int32_t page = PageOfPar(doc, heading);
    from = from == kNone ? std::max(page, 0) : std::min(from, std::max(page, 0));
  }
  if (from == kNone) return;
  Paginate(doc, from, LastVisiblePage(doc) + kPagesBeyondView);
  UpdateViewLayout(doc);
}

// Scrolls to the point the record names beside the line of ScrollPos; false
// when that line is not placed.
bool ScrollToMarkedPoint(TDoc& doc, const TPostActions& actions) {
  const TDocPos& pos = actions.ScrollPos;
  if (pos.paragraph < 0 || pos.paragraph >= doc.ParCount()) return false;
  const TPar& par = doc.Par(pos.paragraph);
  if (!par.IsPlacedToEnd()) return false;
  const std::int32_t index =
      par.LineOfChar(std::clamp(pos.offset, 0, par.length), pos.lineHint, false);
  const TBox* box = BoxOfLine(*par.lines[static_cast<std::size_t>(index)]);
  if (!box) return false;
  const TBoxPoint origin = box->ViewOrigin();
  const std::int32_t x = origin.x + TwipsToPixels(actions.ScrollX, ViewOf(doc).Zoom, doc.DpiX);
  const std::int32_t y = origin.y + TwipsToPixels(actions.ScrollY, ViewOf(doc).Zoom, doc.DpiY);
  const std::int32_t mx = MulDivRoundHalfUp(std::int64_t{50} * doc.DpiX, 96);
  const std::int32_t my = MulDivRoundHalfUp(std::int64_t{50} * doc.DpiY, 96);
  ScrollToPos(doc, {x - mx, y - my, x + mx, y + my}, kScrollOrdinary);
  return true;
}

std::int32_t AnchorParOf(const TShape& shape) {
  if (shape.anchor) return shape.anchor->start.paragraph;
  return shape.paragraph ? shape.paragraph->Index() : kNone;
}

// The selected shapes' bounds on the canvas, laying out pages until their
// anchors are placed; false when no page shows any of them.
bool SelectedShapesBounds(TDoc& doc, TBoxRect& bounds) {
  bool paginated = false;
  for (const TShape* shape : doc.SelectedShapes) {
    const std::int32_t anchor = AnchorParOf(*shape);
    if (anchor < 0 || anchor >= doc.ParCount()) continue;
    while (!doc.Par(anchor).IsPlacedToEnd() && !doc.Flag(kFlagPaginationComplete)) {
      const std::int32_t count = PageCount(doc);
      Paginate(doc, count, count + kShapeAnchorBatch - 1);
      paginated = true;
    }
  }
  if (paginated) UpdateViewLayout(doc);
  bool any = false;
  for (const TPage* page : Pages(doc)) {
    for (std::size_t i = 0; i < page->Shapes.size() && i < page->ShapeRects.size(); ++i) {
      const auto& selected = doc.SelectedShapes;
      if (std::find(selected.begin(), selected.end(), page->Shapes[i]) == selected.end()) continue;
      const TBoxRect& twips = page->ShapeRects[i];
      const TBoxRect rect{page->ViewRect.left + TwipsToPixels(twips.left, ViewOf(doc).Zoom, doc.DpiX),
                          page->ViewRect.top + TwipsToPixels(twips.top, ViewOf(doc).Zoom, doc.DpiY),
                          page->ViewRect.left + TwipsToPixels(twips.right, ViewOf(doc).Zoom, doc.DpiX),
                          page->ViewRect.top + TwipsToPixels(twips.bottom, ViewOf(doc).Zoom, doc.DpiY)};
      bounds =
          any ? TBoxRect{std::min(bounds.left, rect.left), std::min(bounds.top, rect.top),
                         std::max(bounds.right, rect.right), std::max(bounds.bottom, rect.bottom)}
              : rect;
      any = true;
    }
  }
  return any;
}

// Scrolls the caret, the marked point or the selected shapes into view;
// returns whether the view may still follow the caret.
bool ScrollAfterUpdate(TDoc& doc, const TPostActions& actions, bool mayFollow) {
  if (HasSelection(doc) || doc.SelectedShapes.empty()) {
    if (doc.Flag(kFlagScrollCaretLineAfterOperation)) {
      doc.SetFlag(kFlagScrollCaretLineAfterOperation, false);
      ScrollToCaret(doc, kScrollTwoLinesAround);
    } else if (mayFollow) {
      if (actions.ScrollX == kNone) {
        ScrollToCaret(doc, doc.Flag(kFlagSingleTypingStep) ? kScrollWithContext : kScrollDefault);
      } else if (ScrollToMarkedPoint(doc, actions)) {
        mayFollow = false;
      }
    }
    return mayFollow;
  }
  TBoxRect bounds;
  // Only a shape that some page lists can be scrolled to. While its wrap
  // outline is edited, the view stays as long as the shape meets it.
  if (!SelectedShapesBounds(doc, bounds)) return false;
  if (ViewOf(doc).EditedShape && RectsMeet(bounds, ViewRect(doc))) return false;
  ScrollToPos(doc, bounds, kScrollDefault);
  return false;
}

}  // namespace

std::int32_t TDocLayout::PageOfParForRelayout(TDoc& doc, std::int32_t paragraph) {
  if (Pages.empty()) return kNone;
  const int story = doc.StoryOfPar(paragraph);
  if (story == kStoryHeadersFooters) {
    return FirstPageShowing(doc, HeaderFooterHolding(doc, paragraph));
  }
  const TPar& par = doc.Par(paragraph);
  if (!par.lines.empty() && par.lines.front()->box) {
    return PageOfPlacedLine(doc, par.lines.front());
  }
  // The change dropped the paragraph's lines before it marked it: it
  // stood after the line placed last before it.
  if (paragraph > doc.StoryStart(story)) {
    const TPar& before = doc.Par(paragraph - 1);
    return before.lines.empty() ? kNone : PageOfPlacedLine(doc, before.lines.back());
  }
  if (story == kStoryMain) return 0;
  const TField* note = NoteTextHolding(doc, paragraph);
  if (!note || !note->linked) return kNone;
  const TPar& reference = doc.Par(note->linked->start.paragraph);
  return reference.lines.empty() ? kNone : PageOfPlacedLine(doc, reference.lines.front());
}

void TDocLayout::RelayoutPar(TDoc& doc, std::int32_t paragraph) { qm::RelayoutPar(doc, paragraph); }

void UpdateViewAfterOperation(TDoc& doc, TPostActions& actions) {
  // The page count shown keeps its last value until pagination completes.
  doc.SetFlag(kFlagPageStatisticsPending, true);
  TPushedFlags held(doc);
  held.Push(kFlagViewRefreshOn, false);
  held.Push(kFlagPaintingSuspended);
  held.Push(kFlagCaretDrawingSuppressed);
  held.Push(kFlagViewLayoutFrozen);

  const bool paginated = PaginateFromMark(doc, actions);
  PlaceCaret(doc, actions);
  if (!doc.Selection.Equals(actions.Selection)) actions.RepaintRange = {};
  bool mayFollow = ViewMayFollowCaret(doc, actions);
  KeepEditingHeaderFooter(doc, paginated);
  // A caret in a cell that a merge covers goes to the covering cell's start.
  if (IsCoveredPar(doc, doc.Caret.paragraph)) {
    doc.Caret = MakePos(CoveringCellPar(doc, doc.Caret.paragraph), 0);
  }
  RestoreSelection(doc, actions);

  ClampCaret(doc, doc.Caret);
  UnfoldAroundCaret(doc);
  SelectionChanged(doc);
  LayOutToPos(doc, doc.Caret, false);
  if (IDocWindow* window = WindowOf(doc)) window->HideCaret();
  DrawCaret(doc);
  UpdateCaretPoint(doc);
  const TViewPoint before = ViewOf(doc).ViewOrigin;
  const TDocPos spotlightBefore = ViewOf(doc).Paint.paintedSpotlightRange.start;

  mayFollow = ScrollAfterUpdate(doc, actions, mayFollow);

  if (!doc.Flag(kFlagNoPaintAfterOperation)) {
    const TDocPos spotlightStart = SpotlightRange(doc).start;
    const bool spotlightMoved =
        IsSpotlightOn(doc) && (spotlightStart.paragraph != spotlightBefore.paragraph ||
                               spotlightStart.offset != spotlightBefore.offset);
    RequestSpotlightRecentre(doc);
    if (IsRangeEmpty(actions.RepaintRange) || ViewOf(doc).ViewOrigin != before || spotlightMoved) {
      Repaint(doc);
    } else {
      RepaintRange(doc, actions.RepaintRange);
    }
  }
  actions.Reset();
  held.Pop();

  TPushedFlags stay(doc);
  if (!mayFollow) {
    stay.Push(kFlagNoScrollToCaret);
    stay.Push(kFlagScrollSuppressed);
  }
  RequestSpotlightRecentre(doc);
  SetCaret(doc, doc.Caret, 0);
  doc.SetFlag(kFlagSpotlightRecentre, false);
}

}  // namespace qm
