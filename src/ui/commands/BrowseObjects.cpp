// Previous and Next by object kind over the model and the page layout.
#include "ui/commands/BrowseObjects.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/settings/ConfigMan.h"
#include "core/Styles.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "layout/CaretAndScroll.h"
#include "layout/CaretMovement.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/FindCommands.h"

namespace qm {

namespace {

// Steps the caret to the previous or next object of a chosen kind. BrowseObject passes the kinds
// of a tool window to an installed callback and pages to PageStep, which moves the caret itself;
// for the other kinds a finder returns an optional TBrowseTarget and GoToBrowseTarget moves there.
// The kind to step by lives in the command manager and is mirrored in the settings, while the
// browsing flag and the installed hooks are function-local statics behind accessors.
bool& BrowsingFlag() {
  static bool browsing = false;
  return browsing;
}

TBrowseByWindow& InstalledBrowseByWindow() {
  static TBrowseByWindow step;
  return step;
}

// Where a step goes: a position, or a range to select.
struct TBrowseTarget {
  TDocPos pos;
  // When set, the range is what gets selected; pos still serves for ordering and for comparing
  // with the place the step starts from.
  std::optional<TDocRange> range;
};

bool PosBefore(const TDocPos& a, const TDocPos& b) { return ComparePos(a, b) < 0; }

// The note kind of a note reference (its note text carries it).
int ReferenceNoteKind(const TField& reference) {
  return reference.linked ? reference.linked->noteKind : reference.noteKind;
}

// The range objects of the kind starting in the paragraph, in order.
void AddFieldTargets(TDoc& doc, int kind, std::int32_t paragraph,
                     std::vector<TBrowseTarget>& out) {
  const std::vector<TField*>& list = doc.FieldList;
  // The binary search needs FieldList ordered by start paragraph. A field that starts earlier and
  // only reaches into this paragraph is not found here.
  auto it = std::lower_bound(list.begin(), list.end(), paragraph,
                             [](const TField* f, std::int32_t p) { return f->start.paragraph < p; });
  for (; it != list.end() && (*it)->start.paragraph == paragraph; ++it) {
    const TField& f = **it;
    const bool hasText = ComparePos(f.start, f.end) != 0;
    switch (kind) {
      case kBrowseGraphic:
        if (f.kind == kFieldShapeAnchor && f.shape) out.push_back({f.start, {}});
        break;
      case kBrowseField:
        if (f.kind == kFieldField && f.fieldType != kFieldTypeXE &&
            f.fieldType != kFieldTypeSymbol && hasText) {
          out.push_back({f.start, f.Range()});
        }
        break;
      case kBrowseHyperlink:
        if (f.kind == kFieldField && f.fieldType == kFieldTypeHyperlink && hasText) {
          out.push_back({f.start, f.Range()});
        }
        break;
      case kBrowseBookmark:
        if (f.kind == kFieldBookmark && (f.flags & kFieldHiddenBookmark) == 0) {
          // An empty bookmark gets no range, so the step places the caret there instead of
          // selecting nothing.
          out.push_back({f.start, hasText ? std::optional<TDocRange>(f.Range()) : std::nullopt});
        }
        break;
      case kBrowseFootnote:
      case kBrowseEndnote:
        if (f.kind == kFieldNoteReference &&
            ReferenceNoteKind(f) == (kind == kBrowseFootnote ? kFootnote : kEndnote)) {
          out.push_back({f.start, {}});
        }
        break;
      default:
        break;
    }
  }
}

std::vector<TBrowseTarget> TargetsInParagraph(TDoc& doc, int kind, std::int32_t paragraph) {
  std::vector<TBrowseTarget> targets;
  AddFieldTargets(doc, kind, paragraph, targets);
  if (kind == kBrowseGraphic) {
    const TPar& par = doc.Par(paragraph);
    // Stops one short of the length, so the paragraph's last character is not tested and i + 1
    // stays a position inside the paragraph.
    for (std::int32_t i = 0; i + 1 < par.length; ++i) {
      if (par.CharAt(i) != kTextPicture) continue;
      const TDocPos at = MakePos(paragraph, i);
      const TShape* shape = ShapeAt(doc, at);
      if (shape && !shape->IsHorizontalLine()) targets.push_back({at, TDocRange{at, MakePos(paragraph, i + 1)}});
    }
    // Anchored shapes and inline pictures come from two passes, but ObjectTarget takes the first
    // match. With anchors at 2 and 9 and a picture at 5 the list starts as 2, 9, 5; unsorted, Next
    // from 3 would skip the picture and land on 9.
    std::stable_sort(targets.begin(), targets.end(), [](const TBrowseTarget& a, const TBrowseTarget& b) {
      return PosBefore(a.pos, b.pos);
    });
  }
  return targets;
}

// The first object after (before) the reference position in the search
// range, paragraph by paragraph; hidden paragraphs are passed over.
std::optional<TBrowseTarget> ObjectTarget(TDoc& doc, int kind, bool next, const TDocPos& from) {
  const TDocRange range = SearchRange(doc);
  const std::int32_t step = next ? 1 : -1;
  for (std::int32_t p = from.paragraph;
       next ? p <= range.end.paragraph : p >= range.start.paragraph; p += step) {
    // The starting paragraph is searched even when hidden; the check applies from its neighbour
    // on.
    if (p != from.paragraph && IsHiddenPar(doc, p)) continue;
    const std::vector<TBrowseTarget> targets = TargetsInParagraph(doc, kind, p);
    if (next) {
      for (const TBrowseTarget& t : targets) {
        // The comparison is strict, so an object at the reference position is not found again:
        // with targets at 2, 5 and 8, a step from 5 gives 8 forwards and 2 backwards.
        if (PosBefore(from, t.pos)) return t;
      }
    } else {
      for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        if (PosBefore(it->pos, from)) return *it;
      }
    }
  }
  return std::nullopt;
}

// In a notes story: the note before or after the one holding the caret.
std::optional<TBrowseTarget> NoteInStoryTarget(TDoc& doc, int story, bool next) {
  const std::vector<TField*> notes = CollectNotes(doc, story);
  const std::int32_t caret = doc.Caret.paragraph;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (caret < notes[i]->start.paragraph || caret > notes[i]->end.paragraph) continue;
    // No wrapping at the first or last note; this also keeps the index below within the list.
    if (next ? i + 1 >= notes.size() : i == 0) return std::nullopt;
    const TField* target = notes[next ? i + 1 : i - 1];
    return TBrowseTarget{target->start, {}};
  }
  return std::nullopt;
}

std::optional<TBrowseTarget> HeadingTarget(TDoc& doc, bool next) {
  const TDocRange range = SearchRange(doc);
  const std::int32_t step = next ? 1 : -1;
  // Starts beside the caret's paragraph, so Previous from inside a heading goes to an earlier
  // heading, not to the start of this one.
  for (std::int32_t p = doc.Caret.paragraph + step;
       next ? p <= range.end.paragraph : p >= range.start.paragraph; p += step) {
    if (HasOutlineLevel(doc.Par(p).GetStyle())) return TBrowseTarget{MakePos(p, 0), {}};
  }
  return std::nullopt;
}

std::optional<TBrowseTarget> SectionTarget(TDoc& doc, bool next) {
  // The loop below compares paragraph numbers with the section bounds, so they are brought up to
  // date first.
  doc.UpdateSectionBounds();
  const std::int32_t caret = doc.Caret.paragraph;
  const std::vector<TSection*>& sections = doc.SectionsByStart;
  std::size_t i = 0;
  while (i < sections.size() && sections[i]->lastPar < caret) ++i;
  // Without a section on that side the target stays the caret's own paragraph, so the step goes to
  // its start. With sections ending at 4, 9 and 15 and the caret in 7, i is 1: Next takes section
  // 2 and Previous section 0.
  std::int32_t target = caret;
  if (next && i + 1 < sections.size()) target = sections[i + 1]->firstPar;
  if (!next && i > 0 && i <= sections.size()) target = sections[i - 1]->firstPar;
  return TBrowseTarget{MakePos(target, 0), {}};
}

std::optional<TBrowseTarget> TableTarget(TDoc& doc, bool next) {
  const TDocRange range = SearchRange(doc);
  const std::int32_t caret = doc.Caret.paragraph;
  const bool inTable = IsTablePar(doc, caret);
  if (next) {
    // Leaves the current table first: with the caret in a table of paragraphs 4 to 8 the scan
    // starts at 9 forwards and at 3 backwards.
    for (std::int32_t p = (inTable ? TableLastPar(doc, caret) : caret) + 1; p <= range.end.paragraph;
         ++p) {
      if (IsTablePar(doc, p)) return TBrowseTarget{MakePos(p, 0), {}};
    }
  } else {
    for (std::int32_t p = (inTable ? TableFirstPar(doc, caret) : caret) - 1;
         p >= range.start.paragraph; --p) {
      // Going backwards the scan meets a table at its last paragraph, so the target is moved to
      // the table's first.
      if (IsTablePar(doc, p)) return TBrowseTarget{MakePos(TableFirstPar(doc, p), 0), {}};
    }
  }
  return std::nullopt;
}

// The start of the page's first line of the main text, else of the notes.
std::optional<TDocPos> FirstLineOfPage(TDoc& doc, std::int32_t page) {
  TDocLayout& layout = LayoutOf(doc);
  for (const int story : {kStoryMain, kStoryFootnotes, kStoryEndnotes}) {
    const std::int32_t first = doc.StoryStart(story);
    const std::int32_t last = doc.StoryEnd(story);
    std::int32_t p = first;
    if (story == kStoryMain) {
      // Main text is placed in order: start from the caret's paragraph, back
      // to one that begins before the page.
      p = std::clamp(doc.Caret.paragraph, first, std::max(first, last));
      while (p > first) {
        const std::int32_t at = PageOfPar(doc, p);
        if (at != kNone && at < page) break;
        --p;
      }
    }
    for (; p <= last; ++p) {
      bool beyond = false;
      for (const TLine* line : doc.Par(p).lines) {
        const std::int32_t at = layout.PageOfLine(*line);
        // The line's first character, not the paragraph's: a paragraph running over from the page
        // before gives the place where it continues.
        if (at == page) return MakePos(p, line->firstChar);
        // Only main text may stop the search early, since its later paragraphs cannot return to
        // this page. The notes are searched to their end.
        if (story == kStoryMain && at != kNone && at > page) beyond = true;
      }
      if (beyond) break;
    }
  }
  return std::nullopt;
}

void PageStep(TDoc& doc, bool next) {
  if (doc.ViewMode != 0) return;
  // The page count and the line search below depend on every page being laid out.
  CompletePagination(doc);
  const std::int32_t count = PageCount(doc);
  if (count <= 0) return;
  TDocPos caret = doc.Caret;
  LayOutToPos(doc, caret, false);
  const std::int32_t step = next ? 1 : -1;
  // At either end the clamp gives the same page again: with 5 pages, Next from index 4 stays on 4
  // and goes to that page's first line.
  std::int32_t page = std::clamp(caret.pageHint + step, 0, count - 1);
  std::optional<TDocPos> first = FirstLineOfPage(doc, page);
  if (!first) {
    // A page on which no line starts a match is passed once, to the page beyond it; if that has
    // none either, the caret stays where it is.
    const std::int32_t further = std::clamp(page + step, 0, count - 1);
    if (further != page) {
      page = further;
      first = FirstLineOfPage(doc, page);
    }
  }
  const bool pageScrolling = ScrollMode(doc) == 3;
  // Scrolls before the return below, so a page without any text line is still shown.
  if (pageScrolling && WindowOf(doc)) ScrollToY(doc, PageGeometry(doc, page).top - 10);
  if (!first || doc.EditedHeaderFooter) return;
  {
    // The inner block ends the flag's scope before ScrollToCaret runs.
    const TFlagScope noScroll(doc, kFlagNoScrollToCaret);
    MoveCaretToPos(doc, *first, kCaretCollapseSelection);
  }
  // Without page scrolling nothing above brought the new page into view.
  if (!pageScrolling && WindowOf(doc)) ScrollToCaret(doc, next ? kScrollLinesBelow : kScrollLinesAbove);
}

void GoToBrowseTarget(TDoc& doc, const TBrowseTarget& target, bool next) {
  // Holds painting back while caret and selection change. PopFlags(2) takes off exactly this pair,
  // and the repaint has to follow it.
  doc.PushFlagPair(kFlagPaintingSuspended, kFlagSelectionRepaintHeld);
  if (target.range) {
    // Only an intermediate move, so its refresh is left out; SelectRange then sets the final
    // selection.
    MoveCaretToPos(doc, target.range->end, kCaretCollapseSelection | kCaretNoRefresh);
    SelectRange(doc, *target.range, 0);
  } else {
    MoveCaretToPos(doc, target.pos, kCaretCollapseSelection);
  }
  if (WindowOf(doc)) ScrollToCaret(doc, next ? kScrollLinesBelow : kScrollLinesAbove);
  doc.PopFlags(2);
  if (WindowOf(doc)) Repaint(doc);
}

}  // namespace

int BrowseObjectKind() { return GetCommandManager().browseObjectKind; }

void SetBrowseObjectKind(int kind) {
  // A kind out of range is ignored, leaving manager and settings in agreement.
  if (kind < 0 || kind >= kBrowseKindCount) return;
  GetCommandManager().browseObjectKind = kind;
  GetConfigMan().Options().general.navigationObjectType = kind;
}

void LoadBrowseObjectKind() {
  const int kind = GetConfigMan().Options().general.navigationObjectType;
  // A stored number outside 0 to 12 falls back to browsing by page.
  GetCommandManager().browseObjectKind = kind >= 0 && kind < kBrowseKindCount ? kind : kBrowsePage;
}

bool BrowsingObjects() { return BrowsingFlag(); }

void SetBrowseByWindow(TBrowseByWindow step) { InstalledBrowseByWindow() = std::move(step); }

TBrowseObjectPicker& InstalledBrowseObjectPicker() {
  static TBrowseObjectPicker picker;
  return picker;
}

void SetBrowseObjectPicker(TBrowseObjectPicker picker) {
  InstalledBrowseObjectPicker() = std::move(picker);
}
const TBrowseObjectPicker& BrowseObjectPicker() { return InstalledBrowseObjectPicker(); }

// An empty function counts as not installed, so setting one takes the hook away.
bool BrowseByWindowInstalled() { return static_cast<bool>(InstalledBrowseByWindow()); }

bool BrowseKindNeedsWindow(int kind) {
  return kind == kBrowseFind || kind == kBrowseRepetition || kind == kBrowseOverlongSentence;
}

void BrowseObject(TDoc& doc, int kind, bool next) {
  // The destructor restores the flag on each return and on an exception. Saving the old value
  // keeps it set when a step runs inside another.
  struct TBrowsingScope {
    bool saved = std::exchange(BrowsingFlag(), true);
    ~TBrowsingScope() { BrowsingFlag() = saved; }
  } browsing;
  // The find tools come first; without their service, Find goes on to the window callback like the
  // other window kinds.
  if (kind == kBrowseFind && FindTools().browse.Present()) {
    FindTools().browse.Call(doc, next);
    return;
  }
  if (BrowseKindNeedsWindow(kind)) {
    const TBrowseByWindow& step = InstalledBrowseByWindow();
    // Callers can ask BrowseKindNeedsWindow and BrowseByWindowInstalled beforehand to avoid this
    // exception.
    if (!step) throw EInternalError("browsing by a tool window that is not installed");
    step(doc, kind, next);
    return;
  }
  // Both calls precede the reading of the caret's story and the finders, which work from the caret
  // and the field positions.
  CloseHeaderFooterIfOpen();
  RefreshObjectPlaces(doc);
  const int caretStory = doc.StoryOfPar(doc.Caret.paragraph);
  const int noteStory = kind == kBrowseFootnote ? kStoryFootnotes
                        : kind == kBrowseEndnote ? kStoryEndnotes
                                                 : kStoryNone;
  std::optional<TBrowseTarget> target;
  // With the caret in the notes of this kind the step goes from note to note; from anywhere else
  // it goes between references in the text.
  if (noteStory != kStoryNone && caretStory == noteStory) {
    target = NoteInStoryTarget(doc, noteStory, next);
  } else {
    switch (kind) {
      case kBrowseHeading:
        target = HeadingTarget(doc, next);
        break;
      case kBrowseSection:
        target = SectionTarget(doc, next);
        break;
      case kBrowsePage:
        // Returns at once because PageStep does its own caret move and scrolling.
        return PageStep(doc, next);
      case kBrowseTable:
        target = TableTarget(doc, next);
        break;
      default:
        target = ObjectTarget(doc, kind, next, SelStartPos(doc));
        break;
    }
  }
  if (target) return GoToBrowseTarget(doc, *target, next);
  // Nothing was found: the view moves only if the caret is not fully visible.
  if (!WindowOf(doc) || CaretFullyVisible(doc)) return;
  if (kind == kBrowseBookmark) Deselect(doc);
  ScrollToCaret(doc, kScrollOrdinary);
}

void CenterWindowHorizontally(TDoc& doc) {
  TDocView& view = ViewOf(doc);
  const std::int32_t client = ViewRect(doc).Width();
  // Half the surplus width goes to the left: a width of 1000 in a 600 wide view gives 200. The
  // vertical origin is kept.
  ScrollTo(doc, {(view.DocWidth - client) / 2, view.ViewOrigin.y});
}

}  // namespace qm
