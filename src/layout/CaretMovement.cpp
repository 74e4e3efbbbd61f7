// Caret movement by keys and the mouse, with the extended selection.
#include "layout/CaretMovement.h"

#include <algorithm>
#include <climits>

#include "document/DocWindow.h"
#include "document/DocumentServices.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// End, Home and the four arrows.
bool IsNavigationKey(int keyCode) { return keyCode >= 35 && keyCode <= 40; }

}  // namespace

void MoveCaretTo(TDoc& document, std::int32_t paragraph, std::int32_t offset, std::uint32_t flags,
                 std::int32_t lineHint) {
  // A covered paragraph cannot hold the caret, so the search goes forward to the start of the
  // first uncovered one. The last paragraph is accepted as it is.
  while (paragraph + 1 < document.ParCount() && IsCoveredPar(document, paragraph)) {
    ++paragraph;
    offset = 0;
  }
  // An offset of 12 in a paragraph of length 8 becomes 8.
  TDocPos position = MakePos(paragraph, std::clamp(offset, 0, document.Par(paragraph).length));
  position.lineHint = lineHint;
  LayOutToPos(document, position, false);
  SetCaret(document, position, flags);
}

void MoveCaretToPos(TDoc& document, const TDocPos& position, std::uint32_t flags) {
  MoveCaretTo(document, position.paragraph, position.offset, flags, 0);
}

void MoveCaretToPosAtLineStart(TDoc& document, const TDocPos& position, std::uint32_t flags) {
  // The largest hint and the 0 of MoveCaretToPos are the two extremes handed to the line search,
  // which matters where an offset lies on the boundary of two lines.
  MoveCaretTo(document, position.paragraph, position.offset, flags, INT_MAX);
}

void MoveCaretAndSelect(TDoc& document, const TDocPos& position, int mode, int keyCode) {
  // The request is made before the move, so that the scrolling inside SetCaret gives way to it; it
  // is settled near the end.
  const bool recentre = RequestSpotlightRecenter(document);
  TFlagScope navigating(document, kFlagNavigationMove);
  TDocPos p = position;
  while (p.paragraph + 1 < document.ParCount() && IsHiddenPar(document, p.paragraph))
    p = MakePos(p.paragraph + 1, 0);
  const bool discrete = CaretMoveOptions().discreteScrolling && IsNavigationKey(keyCode);
  TFlagScope steps(document, kFlagDiscreteScrolling, discrete);
  LayOutToPos(document, p, WindowOf(document) && WindowOf(document)->ClickedAtLineEnd());

  const bool hadSelection = HasSelection(document);
  if (mode == kMoveCollapse) {
    SetCaret(document, p, kCaretWithinLine | kCaretCollapseSelection);
  } else if (mode >= kMoveOnly) {
    SetCaret(document, p, kCaretWithinLine);
  } else {
    // The anchor is set only when a selection begins, so later moves extend or shrink it from the
    // same place.
    if (!hadSelection) document.SelectionAnchor = document.Caret;
    const TDocPos anchor = document.SelectionAnchor;
    TDocPos end = p;
    // A forward selection that reaches a paragraph's start ends with the paragraph before: from
    // paragraph 2 to (5, 0) it ends at the end of paragraph 4. The caret still goes to (5, 0).
    if (anchor.paragraph < p.paragraph && p.offset == 0) end = ParEndPos(document, p.paragraph - 1);
    Select(document, anchor.paragraph, anchor.offset, kSelectNoUiUpdate, end.offset, end.paragraph);
    // When the move shrinks the selection to nothing, the caret goes to the anchor instead of the
    // requested position.
    if (hadSelection && !HasSelection(document)) {
      TDocPos at = anchor;
      LayOutToPos(document, at, false);
      SetCaret(document, at, 0);
    } else {
      SetCaret(document, p, kCaretWithinLine);
    }
    if (hadSelection != HasSelection(document)) {
      document.NotifyStateChanged();
    }
  }
  // The request is kept only if the lit range changed. Otherwise it is withdrawn, so that a later
  // paint does not move the view.
  if (recentre && document.Flag(kFlagSpotlightRecentre)) {
    if (SpotlightRangeChanged(document)) {
      Repaint(document);
    } else {
      document.SetFlag(kFlagSpotlightRecentre, false);
    }
  }
  const TSelectionServices& services = SelectionServices();
  services.captureSelectedWord.Call(document);
  services.rememberEditPosition.Call(document);
}

}  // namespace qm
