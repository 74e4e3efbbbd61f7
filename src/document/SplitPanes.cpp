// The split states of the documents and the inactive pane's positions
// following the text.
#include "document/SplitPanes.h"

#include <memory>
#include <unordered_map>

namespace qm {

namespace {

std::unordered_map<const TDoc*, std::unique_ptr<TDocSplit>>& Splits() {
  static std::unordered_map<const TDoc*, std::unique_ptr<TDocSplit>> splits;
  return splits;
}

}  // namespace

TDocSplit& SplitOf(const TDoc& document) {
  std::unique_ptr<TDocSplit>& split = Splits()[&document];
  if (!split) split = std::make_unique<TDocSplit>();
  return *split;
}

TDocSplit* FindSplit(const TDoc& document) {
  const auto found = Splits().find(&document);
  return found == Splits().end() ? nullptr : found->second.get();
}

void ForgetSplit(const TDoc& document) { Splits().erase(&document); }

void AdjustSplitPaneForReplace(const TDoc& document, const TDocRange& removed,
                               const TDocRange& inserted) {
  TDocSplit* split = FindSplit(document);
  if (!split || !split->state.on) return;
  TSplitPane& pane = split->inactive;
  pane.selection.AdjustForReplace(removed, inserted);
  pane.selection.Normalize();
  // The caret moves as an empty range would: it stays before text inserted
  // at its place.
  TCompoundFragment caret;
  caret.SetRange(pane.caret.paragraph, pane.caret.offset, pane.caret.paragraph,
                 pane.caret.offset);
  caret.AdjustForReplace(removed, inserted);
  pane.caret = MakePos(caret.Range(0).start.paragraph, caret.Range(0).start.offset);
  split->paneStale = true;
}

}  // namespace qm
