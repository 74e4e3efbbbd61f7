// The inactive pane's positions following the text.
#include "document/SplitPanes.h"

namespace qm {

void TDocSplit::FollowReplace(const TDocRange& removed, const TDocRange& inserted) {
  if (!state.on) return;
  TSplitPane& pane = inactive;
  pane.selection.AdjustForReplace(removed, inserted);
  pane.selection.Normalize();
  // The caret moves as an empty range would: it stays before text inserted
  // at its place.
  TCompoundFragment caret;
  caret.SetRange(pane.caret.paragraph, pane.caret.offset, pane.caret.paragraph,
                 pane.caret.offset);
  caret.AdjustForReplace(removed, inserted);
  pane.caret = MakePos(caret.Range(0).start.paragraph, caret.Range(0).start.offset);
  paneStale = true;
}

}  // namespace qm
