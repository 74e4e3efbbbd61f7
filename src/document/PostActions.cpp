// The post-action record of a document: what sub-operations note for the
// update after an operation, and the part of that update that the document
// model can do without a layout (caret and selection).
#include "document/PostActions.h"

#include <algorithm>

#include "document/Document.h"
#include "document/DocumentServices.h"
#include "document/Paragraph.h"

namespace qm {

void TPostActions::Reset() {
  RelayoutFrom = kNone;
  RelayoutFromPar = kNone;
  RepaintRange = {};
  ClearFragment(Selection);
  ScrollX = kNone;
}

TPostActions& TDoc::PostActions() {
  const bool nullOperationInnermost = !OpenOperations.empty() && CurrentOperation == nullptr;
  return nullOperationInnermost ? NestedPostActions : MainPostActions;
}

void TDoc::MarkRelayoutFrom(std::int32_t paragraph) {
  if (Flag(kFlagNoRelayoutMarks)) return;
  TPostActions& actions = PostActions();
  if (actions.RelayoutFromPar == kNone || paragraph < actions.RelayoutFromPar) {
    actions.RelayoutFromPar = paragraph;
  }
  actions.RepaintRange = {};
  if (CurrentOperation) SetFlag(kFlagPageFieldsPending, true);
}

void TDoc::SavePostSelection() {
  TPostActions& actions = PostActions();
  actions.Selection.Assign(Selection);
  actions.Caret = Caret;
}

// The pagination, scrolling and repainting of the full update belong to the
// layout; here the caret and selection are restored within the document.
void TDoc::UpdateAfterOperation() {
  SetFlag(kFlagUpdatingAfterOperation, true);
  TPostActions& actions = MainPostActions;
  Caret.paragraph = std::clamp(actions.Caret.paragraph, 0, ParCount() - 1);
  Caret.offset = std::clamp(actions.Caret.offset, 0, std::max(Par(Caret.paragraph).length - 1, 0));
  Caret.lineHint = actions.Caret.lineHint;
  Selection.Assign(actions.Selection);
  actions.Reset();
  if (const auto& request = DocumentServices().requestUIUpdate) request();
  SetFlag(kFlagKeepShapeSelection, false);
  SetFlag(kFlagOperationDone, true);
  SetFlag(kFlagUpdatingAfterOperation, false);
}

}  // namespace qm
