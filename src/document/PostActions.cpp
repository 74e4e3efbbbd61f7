// The post-action record of a document: the marks that sub-operations leave,
// and the update after an operation that reads them once, with its model
// steps here and its layout steps in the view that shows the document.
#include "document/PostActions.h"

#include <algorithm>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "document/FieldPlaces.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"

namespace qm {
namespace {

bool KeepsWithNext(const TPar& paragraph) {
  return GetAttr(paragraph.format, kParKeepWithNext) > 0;
}

// A paragraph hidden under a folded heading has no lines: the heading, the
// nearest paragraph shown before it, stands for it. The runs are trusted
// only while they are up to date; a document without a window has none.
std::int32_t ShownParFor(const TDoc& document, std::int32_t paragraph) {
  if (document.Flag(kFlagCollapsedRangesDirty)) return paragraph;
  for (const auto& [first, last] : document.CollapsedRangeList) {
    if (first <= paragraph && paragraph <= last) return std::max(first - 1, 0);
  }
  return paragraph;
}

// The paragraph from whose page a change of `paragraph` must be laid out
// again: the first of the keep-with-next chain that ends in it, since the
// chain moves between pages as one block.
std::int32_t FirstParOfLayoutChain(const TDoc& document, std::int32_t paragraph) {
  const std::int32_t storyStart = document.StoryStart(document.StoryOfPar(paragraph));
  while (paragraph > storyStart && KeepsWithNext(document.Par(paragraph - 1))) --paragraph;
  return paragraph;
}

std::int32_t PageForRelayout(TDoc& document, std::int32_t paragraph) {
  if (!document.LayoutState) return kNone;
  return document.LayoutState->PageOfParForRelayout(document, paragraph);
}

// A table row is laid out whole: its end paragraph tells its page, or the
// end of the row before when one comes right before it (a row may move back
// onto the page of that one); the row's first paragraph when that end is
// not placed.
std::int32_t ParTellingRowPage(TDoc& document, std::int32_t paragraph) {
  if (!IsTablePar(document, paragraph)) return paragraph;
  const std::int32_t rowFirst = RowFirstPar(document, paragraph);
  const bool rowBefore = rowFirst > 0 && IsTablePar(document, rowFirst - 1);
  const std::int32_t end = rowBefore ? rowFirst - 1 : RowLastPar(document, paragraph);
  return PageForRelayout(document, end) == kNone ? rowFirst : end;
}

bool PageCarriesNotes(const TDoc& document, std::int32_t page) {
  return document.LayoutState && document.LayoutState->PageCarriesNotes(page);
}

// Marked while its lines still tell its page.
void MarkAndDropLines(TDoc& document, std::int32_t paragraph) {
  document.MarkRelayoutFrom(paragraph);
  document.Par(paragraph).ClearLines(false);
}

// What the update does without a layout: caret and selection as the record
// asks, within the document.
void RestoreCaretAndSelection(TDoc& document, TPostActions& actions) {
  document.Caret = actions.Caret;
  ClampCaret(document, document.Caret);
  document.Selection.Assign(actions.Selection);
  if (!IsFragmentEmpty(&document.Selection)) {
    document.SelectionAnchor = document.Selection.Range(0).start;
  }
  actions.Reset();
}

}  // namespace

void TPostActions::Reset() {
  RelayoutFrom = kNone;
  RelayoutFromPar = kNone;
  RepaintRange = {};
  ClearFragment(Selection);
  ScrollX = kNone;
}

std::int32_t TLayoutState::PageOfParForRelayout(TDoc& document, std::int32_t paragraph) {
  const TPar& par = document.Par(paragraph);
  return par.lines.empty() ? kNone : PageOfLine(*par.lines.front());
}

void TLayoutState::RelayoutPar(TDoc& document, std::int32_t paragraph) {
  MarkAndDropLines(document, paragraph);
}

void ClampCaret(const TDoc& document, TDocPos& caret) {
  caret.paragraph = std::clamp(caret.paragraph, 0, document.ParCount() - 1);
  const std::int32_t length = document.Par(caret.paragraph).length;
  caret.offset = std::clamp(caret.offset, 0, std::max(length - 1, 0));
}

TPostActions& TDoc::PostActions() {
  const bool nullOperationInnermost = !OpenOperations.empty() && CurrentOperation == nullptr;
  return nullOperationInnermost ? NestedPostActions : MainPostActions;
}

void TDoc::MarkRelayoutFrom(std::int32_t paragraph) {
  if (Flag(kFlagNoRelayoutMarks)) return;
  Check(paragraph >= 0 && paragraph < ParCount(), "re-layout mark outside the paragraph list");
  TPostActions& actions = PostActions();
  const bool headerFooter = StoryOfPar(paragraph) == kStoryHeadersFooters;
  const std::int32_t first = headerFooter ? paragraph : FirstParOfLayoutChain(*this, paragraph);
  if (actions.RelayoutFromPar == kNone || first < actions.RelayoutFromPar) {
    actions.RelayoutFromPar = first;
  }
  const std::int32_t placed =
      headerFooter
          ? paragraph
          : ParTellingRowPage(*this, FirstParOfLayoutChain(*this, ShownParFor(*this, paragraph)));

  // One page earlier: a change may pull text back onto the page before.
  std::int32_t page = PageForRelayout(*this, placed);
  if (page != kNone && page > 0) --page;
  if (page != kNone && (actions.RelayoutFrom == kNone || page < actions.RelayoutFrom)) {
    // Note text that runs over from the page before is laid out with it.
    while (page > 0 && PageCarriesNotes(*this, page - 1)) --page;
    actions.RelayoutFrom = page;
  }

  // Even an unplaced paragraph cancels a partial repaint: whatever changed
  // is then repainted with the whole view.
  actions.RepaintRange = {};
  if (CurrentOperation) {
    SetFlag(kFlagPageFieldsPending, true);
    if (headerFooter) SetFlag(kFlagHeaderFooterFieldsChanged, true);
  }
}

void TDoc::RelayoutPar(std::int32_t paragraph) {
  if (LayoutState) {
    LayoutState->RelayoutPar(*this, paragraph);
  } else {
    MarkAndDropLines(*this, paragraph);
  }
}

void TDoc::SavePostSelection() {
  TPostActions& actions = PostActions();
  actions.Selection.Assign(Selection);
  actions.Caret = Caret;
}

void TDoc::UpdateAfterOperation() {
  SetFlag(kFlagUpdatingAfterOperation, true);
  SetFlag(kFlagHasPositionedShapesValid, false);
  // Whatever the edit was, the find panel's matches may have moved or gone.
  FindPanel.Invalidate();

  // Undo and redo move paragraphs and marks as edits do: the layout finds
  // note texts and headers by the places their objects keep.
  RefreshObjectPlaces(*this);
  if ((Flag(kFlagListNumbersDirty) || listsNeedRenumbering) && renumberLists) renumberLists(*this);

  // The window keeps no table-insertion hot spot yet; once it does, it is
  // forgotten here.
  SetFlag(kFlagLayoutWidthValid, false);

  // Always the main record: a null operation's notes are its own.
  TPostActions& actions = MainPostActions;
  const TDocRange changedInPlace = actions.RepaintRange;
  const bool relaidOut = actions.RelayoutFromPar != kNone;
  actions.ShownByView = false;
  for (IDocWatcher* watcher : std::vector<IDocWatcher*>(watchers_)) {
    watcher->OnOperationDone(*this, actions);
  }
  if (!actions.ShownByView) RestoreCaretAndSelection(*this, actions);
  if (!IsRangeEmpty(changedInPlace)) {
    NotifyRangeChanged(changedInPlace.start.paragraph, changedInPlace.end.paragraph);
  } else if (relaidOut) {
    NotifyStructureChanged();
  }

  SetFlag(kFlagTypingFormatLocked, false);
  NotifyStateChanged();
  // The side panels (their cached selections, reset unless
  // kFlagKeepPanelState is set) and the similar-formatting fragment are not
  // built yet; their resets belong here. What was revealed of the text may
  // be stale now, even for a fragment of the same bounds.
  Reveal.valid = false;
  StatsScanPar = 0x7FFFFFFF;
  SetFlag(kFlagKeepCaretOffView, false);
  SetFlag(kFlagKeepShapeSelection, false);
  SetFlag(kFlagOperationDone, true);
  SetFlag(kFlagUpdatingAfterOperation, false);
}

}  // namespace qm
