/*
 * Finds the fields at the selection and turns lists of them into selections that can be copied or
 * deleted. SelectMarks is the common step: CopyMarks and DeleteMarks both make the marks the real
 * selection and let ordinary commands act on it. Copying puts the old selection and caret back,
 * while deleting joins its undo steps through LinkStepsSince. Field places are refreshed before
 * positions are looked up or read.
 */
#include "ui/commands/MarkSelection.h"

#include <algorithm>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/StateFlags.h"
#include "document/Operations.h"
#include "editing/CommandDispatcher.h"
#include "editing/InsertDelete.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/commands/SelectionFacts.h"

namespace qm {

void CollectMarksOfSelection(TDoc& document) {
  RefreshObjectPlaces(document);
  const TCompoundFragment& selection = document.Selection;
  const TDocPos start = HasTextSelection(document) ? selection.Range(0).start : document.Caret;
  TField* field = FindFieldAt(document, start, nullptr, nullptr, kAnyFieldType, kFieldField);
  // The inclusive lookup is tried only when the plain one finds nothing, so a field found the
  // plain way takes precedence.
  if (!field) {
    TFlagScope inclusive(document, kFlagInclusiveFieldLookup);
    field = FindFieldAt(document, start, nullptr, nullptr, kAnyFieldType, kFieldField);
  }
  // No type asked leaves the list of fields as it was: it is emptied instead.
  if (!field) document.MarkedFieldsOfType.clear();
  CollectMarks(document, field ? field->fieldType : kAnyFieldType);
}

bool SelectMarks(TDoc& document, const std::vector<TField*>& marks) {
  if (marks.empty()) return false;
  RefreshObjectPlaces(document);
  std::vector<TDocRange> ranges;
  for (const TField* mark : marks) ranges.push_back(mark->Range());
  // Marks may come in any order; the ranges are put in document order, and those with equal starts
  // keep the order given.
  std::stable_sort(ranges.begin(), ranges.end(), [](const TDocRange& a, const TDocRange& b) {
    return ComparePos(a.start, b.start) < 0;
  });
  TCompoundFragment fragment;
  for (const TDocRange& range : ranges) fragment.Insert(fragment.Count(), range);
  document.Selection.Assign(fragment);
  NormalizeSelection(document, document.Selection);
  SelectionChanged(document);
  const TDocPos first = document.Selection.Range(0).start;
  if (!WindowOf(document)) {
    if (!PosInSelection(document, document.Caret)) document.Caret = first;
    return true;
  }
  {
    // Caret move and scroll happen with painting suspended. The block ends before Repaint, so the
    // flag is released by then.
    const TFlagScope painting(document, kFlagPaintingSuspended);
    if (!PosInSelection(document, document.Caret)) SetCaret(document, first, 0);
    if (SelectionOffScreen(document)) ScrollToSelection(document);
  }
  Repaint(document);
  return true;
}

void CopyMarks(TDoc& document, const std::vector<TField*>& marks) {
  const TFlagScope quiet(document, kFlagSelectionRepaintHeld);
  TCompoundFragment kept;
  kept.Assign(document.Selection);
  const TDocPos keptCaret = document.Caret;
  // With no marks nothing has been changed yet, so there is nothing to restore.
  if (!SelectMarks(document, marks)) return;
  ExecuteCommand(kCmdCopy);
  document.Selection.Assign(kept);
  document.Caret = keptCaret;
  SelectionChanged(document);
}

void DeleteMarks(TDoc& document, std::vector<TField*> marks) {
  const TFlagScope quiet(document, kFlagSelectionRepaintHeld);
  if (!SelectMarks(document, marks)) return;
  // The condition is judged on the selection, so the marks must be selected first; after a refusal
  // they stay selected.
  if (SelectionCondition(document, kCondIncludesNoteEnd)) {
    UserInterface().MessageBox(UiText(kTxtCannotDeleteLastNoteMark), TMsgKind::kInformation,
                               kBtnOK);
    return;
  }
  const std::int32_t before = document.UndoIndex;
  document.KindOverride = kDeleteTextStepKind;
  PerformCommand(document, dcDeleteFields, &marks);
  TDocPos none;
  PerformCommand(document, dcDeleteRange, &document.Selection, PointerArg(&none),
                 PointerArg(&none), kDeleteKeepFinalMark);
  LinkStepsSince(document, before);
}

void LinkStepsSince(TDoc& document, std::int32_t before) {
  // The first new step stays unlinked as the anchor. With `before` at 4 and the index now at 7,
  // steps 6 and 7 are linked to 5; a single new step links nothing.
  for (std::int32_t step = before + 2; step <= document.UndoIndex; ++step) {
    if (step >= 0 && step < static_cast<std::int32_t>(document.UndoList.size())) {
      document.UndoList[static_cast<std::size_t>(step)]->Flags |= kOpFlagLinked;
    }
  }
}

}  // namespace qm
