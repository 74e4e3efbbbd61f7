// Selecting a page, the locked fragments and heading folding.
#include "ui/commands/SelectionCommands.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "layout/CaretAndScroll.h"
#include "layout/HeadingFolding.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/SelectionFacts.h"

namespace qm {

namespace {

// Works on the document's selection and caret with the help of the layout: selects the main text
// of one page, runs commands on locked fragments picked in a panel, and folds or unfolds headings.
// Page selection needs lines that are already placed, so it lays out text before it asks for page
// numbers. The fragment commands turn the picked fragments into a selection and then act on it,
// except for exclusion, which hands them over directly. Folding changes the headings first and
// then finds the caret a visible place.
enum : std::int32_t {
  kCmdBackspaceKey = 3220,
  kCmdCollapse = 5810,
  kCmdExpand = 5811,
  kCmdCollapseAll = 5812,
};

void FocusWindow(TDoc& document) {
  if (IDocWindow* window = WindowOf(document)) window->BringToFront();
}

// The page index of a placed line; kNone for one not placed.
std::int32_t PageOf(const TDoc& document, const TLine& line) {
  return document.LayoutState ? document.LayoutState->PageOfLine(line) : kNone;
}

}  // namespace

// ---- Select current page ----

void SelectCurrentPage(TDoc& document) {
  TDocPos start = SelStartPos(document);
  // The line at the start is looked up right after this, so the text has to be laid out that far
  // first.
  LayOutToPos(document, start, false);
  const TLine* startLine = GetLine(document, start.paragraph, start.lineHint);
  if (!startLine) return;
  const std::int32_t page = PageOf(document, *startLine);
  if (page == kNone) return;
  const std::int32_t mainFirst = document.StoryStart(kStoryMain);
  const std::int32_t mainLast = document.StoryEnd(kStoryMain);
  // A selection that starts in another story, such as a footnote, has a page but no place in the
  // main text to walk from, so the selection is left as it is.
  if (start.paragraph < mainFirst || start.paragraph > mainLast) return;

  // Main-text paragraphs are placed in order, so the page's lines are one
  // run: walk back to its first line and forward to its last.
  std::optional<TDocPos> first, last;
  // Lines are visited from last to first, and `first` is overwritten at each line of the page, so
  // it ends up at the topmost one. If a paragraph's lines lie on pages 3, 4 and 4 and page 4 is
  // wanted, both lines on 4 are taken in turn and the line on 3 ends the walk. Lines without a
  // page neither count nor stop it.
  for (std::int32_t p = start.paragraph; p >= mainFirst; --p) {
    const TPar& par = document.Par(p);
    bool earlier = false;
    for (std::size_t i = par.lines.size(); i-- > 0;) {
      const std::int32_t at = PageOf(document, *par.lines[i]);
      if (at == page) {
        first = MakePos(p, par.lines[i]->firstChar);
      } else if (at != kNone && at < page) {
        earlier = true;
        break;
      }
    }
    if (earlier) break;
  }
  for (std::int32_t p = start.paragraph; p <= mainLast; ++p) {
    // Paragraphs after the selection's start may not be paginated yet, and a line without a page
    // could not show that the next page has begun.
    PaginateThroughPar(document, p);
    const TPar& par = document.Par(p);
    bool later = false;
    for (const auto& line : par.lines) {
      const std::int32_t at = PageOf(document, *line);
      if (at == page) {
        last = MakePos(p, line->firstChar + line->charCount);
      } else if (at != kNone && at > page) {
        later = true;
        break;
      }
    }
    if (later) break;
  }
  // Without both ends, or with an empty stretch between them, the selection stays untouched.
  if (!first || !last || ComparePos(*first, *last) >= 0) return;
  SelectRange(document, {*first, *last}, 0);
  CollapseToSelStart(document);
  ApplyMouseModeToSelection();
}

// ---- Locked fragments ----

void RunLockedFragmentCommand(TDoc& document, std::int32_t command) {
  // The panel's highlighted lines are indexes into LockedRangeObjects, so the places are refreshed
  // before they are used. An index outside the list is skipped.
  RefreshObjectPlaces(document);
  std::vector<TField*> picked;
  for (const int index : CommandContext().Panels().highlightedLockedFragments) {
    if (index >= 0 && static_cast<std::size_t>(index) < document.LockedRangeObjects.size())
      picked.push_back(document.LockedRangeObjects[static_cast<std::size_t>(index)]);
  }
  if (picked.empty()) return;
  // Leaves before the selection is replaced, because this command takes the fragments themselves
  // as its argument.
  if (command == kCmdExcludeFromLocked) {
    PerformCommand(document, dcLockSelection, &picked);
    FocusWindow(document);
    return;
  }
  if (command == kCmdReselectLocked) CloseHeaderFooterIfOpen();
  // The copy case alone puts these back; after deleting or reselecting, the new selection stands.
  TCompoundFragment kept;
  kept.Assign(document.Selection);
  const TDocPos keptCaret = document.Caret;

  // The first fragment replaces the old selection and the others are appended in the panel's
  // order. The list is therefore normalized before the commands below use it, as reselecting puts
  // the caret at the start of range 0.
  SelectRange(document, picked.front()->Range(), 0);
  for (std::size_t i = 1; i < picked.size(); ++i)
    document.Selection.Insert(document.Selection.Count(), picked[i]->Range());
  NormalizeSelection(document, document.Selection);
  SelectionChanged(document);

  switch (command) {
    case kCmdDeleteLocked:
      ExecuteCommand(kCmdBackspaceKey);
      break;
    case kCmdCopyLocked:
      ExecuteCommand(kCmdCopy);
      document.Selection.Assign(kept);
      document.Caret = keptCaret;
      SelectionChanged(document);
      break;
    case kCmdReselectLocked: {
      TDocPos at = document.Selection.Range(0).start;
      LayOutToPos(document, at, false);
      document.Caret = at;
      ScrollToCaret(document, kScrollDefault);
      break;
    }
    default:
      break;
  }
  FocusWindow(document);
}

// ---- Heading folding ----

namespace {

// The selected paragraphs, or the caret's.
std::pair<std::int32_t, std::int32_t> SelectedParagraphs(const TDoc& document) {
  return {FirstSelectedParagraph(document), LastSelectedParagraph(document)};
}

}  // namespace

void FoldHeadings(TDoc& document, std::int32_t command) {
  // 5810 folds in the selection, 5811 unfolds there and 5812 folds everywhere. A number other than
  // these three unfolds everywhere, so callers must pass only folding commands.
  const bool collapse = command == kCmdCollapse || command == kCmdCollapseAll;
  const bool everywhere = command != kCmdCollapse && command != kCmdExpand;
  const auto [firstSelected, lastSelected] = SelectedParagraphs(document);
  std::int32_t fallback = kNone;
  // Backwards, so that the heading remembered is the first in the text.
  for (std::int32_t p = document.StoryEnd(kStoryMain); p >= document.StoryStart(kStoryMain); --p) {
    if (!everywhere && (p < firstSelected || p > lastSelected)) continue;
    // Headings already in the wanted state are passed over. If none is left, `fallback` stays
    // kNone and the function returns without moving the caret or laying out again.
    if (IsHeadingFolded(document, p) == collapse || !IsCollapsibleHeading(document, p)) continue;
    SetHeadingFolded(document, p, collapse);
    fallback = p;
  }
  if (fallback == kNone) return;
  // A caret in a paragraph now hidden goes to the first heading that folded.
  TDocPos caret = document.Caret;
  if (CollapsedRangeOf(document, caret.paragraph).first != kNone) caret = MakePos(fallback, 0);
  LayOutToPos(document, caret, false);
  // Reached once some heading has changed: the selection collapses to the caret even when the
  // caret was not hidden.
  SetCaret(document, caret, kCaretCollapseSelection);
  if (IDocWindow* window = WindowOf(document)) window->Relayout();
}

THeadingFoldState HeadingFoldsOf(TDoc& document) {
  THeadingFoldState state;
  // Without a window the state keeps its initial values.
  if (!WindowOf(document)) return state;
  const auto [firstSelected, lastSelected] = SelectedParagraphs(document);
  for (std::int32_t p = document.StoryStart(kStoryMain); p <= document.StoryEnd(kStoryMain); ++p) {
    if (!IsCollapsibleHeading(document, p)) continue;
    const bool folded = IsHeadingFolded(document, p);
    const bool selected = firstSelected <= p && p <= lastSelected;
    (folded ? state.collapsedExists : state.expandedExists) = true;
    if (selected) (folded ? state.collapsedSelected : state.expandedSelected) = true;
  }
  // Looks for paragraphs inside a collapsed range, not just headings. Such a range needs a folded
  // heading, so the scan is skipped when the loop above met none, and it ends at the first hit.
  if (state.collapsedExists) {
    for (std::int32_t p = firstSelected; p <= lastSelected && !state.selectionHoldsCollapsed; ++p)
      state.selectionHoldsCollapsed = CollapsedRangeOf(document, p).first != kNone;
  }
  return state;
}

}  // namespace qm
