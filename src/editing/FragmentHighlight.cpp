/*
 * Runs a temporary selection as a small state machine kept in the view's FragmentShow. Starting it
 * only records the target and, from the idle state, the user's caret, selection, scroll origin and
 * special-symbol setting; the document's selection changes on the first step. A caller is expected
 * to poll the due test and then run the step, which selects the fragment once and afterwards
 * cycles through repaints. Ending it either restores the saved view or leaves the shown selection
 * in place, and in both cases returns the state to 0.
 */
#include "editing/FragmentHighlight.h"

#include "document/Paragraph.h"
#include "layout/CaretAndScroll.h"
#include "layout/HeadingFolding.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStepInterval = std::chrono::milliseconds(500);

// A position among the paragraphs a folded heading hides moves to the
// heading: a start to its start, an end to its end.
void MoveOutOfFoldedText(TDoc& document, TDocPos& position, bool isEnd) {
  if (position.paragraph >= document.ParCount()) return;
  const std::int32_t heading = CollapsedHeadingOf(document, position.paragraph);
  if (heading < 0 || heading == position.paragraph) return;
  // With heading 10 hiding paragraph 12, a start at 12:5 becomes 10:0 and an end at 12:5 becomes
  // 10:length, so the range covers the whole heading.
  position = MakePos(heading, isEnd ? document.Par(heading).length : 0);
}

TCompoundFragment FragmentToShow(TDoc& document, const TCompoundFragment* fragment,
                                 const TDocRange* range) {
  TCompoundFragment shown;
  if (fragment) {
    shown.Assign(*fragment);
  } else {
    shown.SetCount(0);
    shown.Insert(0, range ? *range : TDocRange{document.Caret, document.Caret});
  }
  for (int r = 0; r < shown.Count(); ++r) {
    MoveOutOfFoldedText(document, shown.Range(r).start, false);
    MoveOutOfFoldedText(document, shown.Range(r).end, true);
  }
  return shown;
}

void SetSpecialSymbols(TDoc& document, bool on) {
  if (ViewOptions().specialSymbols == on) return;
  // Marks the switch as ours: EndHighlight returns at once while this flag is set, so a call
  // reaching it during the switch cannot end the highlight.
  TFlagScope switching(document, kFlagHighlightSwitchingSymbols);
  ViewOptions().specialSymbols = on;
  Repaint(document);
}

void SelectShownFragment(TDoc& document) {
  TFragmentShow& show = ViewOf(document).FragmentShow;
  TFlagScope keepShapes(document, kFlagKeepShapeSelection);
  TFlagScope keepSearch(document, kFlagKeepMatchSearch);
  {
    TFlagScope noScroll(document, kFlagNoScrollToCaret);
    TFlagScope keepPanels(document, kFlagKeepPanelState);
    document.Selection.Assign(show.shown);
    document.Caret = show.shown.Range(0).start;
    document.SelectionAnchor = document.Caret;
    SelectionChanged(document);
  }
  const TDocRange& last = show.shown.LastRange();
  TDocRange lastChar = last;
  // Visibility is judged by the last character alone: an end at offset 8 tests 7 to 8. An end at
  // offset 0 has no character before it in its paragraph, so the whole last range is tested.
  if (lastChar.end.offset > 0) lastChar.start = MakePos(last.end.paragraph, last.end.offset - 1);
  if (!IsRangeVisible(document, lastChar)) {
    TFlagScope keepPanels(document, kFlagKeepPanelState);
    CenterSelectionInView(document);
  }
  if (IsRangeVisible(document, FragmentBounds(show.shown))) RequestSpotlightRecenter(document);
  Repaint(document);
  if (show.specialSymbolsWanted) {
    // The second branch matters after retargeting: symbols turned on for the previous fragment go
    // off again, unless the user had them on.
    SetSpecialSymbols(document, true);
  } else if (!show.savedSpecialSymbols) {
    SetSpecialSymbols(document, false);
  }
  show.highlighted = true;
  document.SetFlag(kFlagFragmentHighlighted, true);
}

// Ends the highlight; with `restore` the caret, the selection and the view
// are put back as they were before it began.
void EndHighlight(TDoc& document, bool restore) {
  if (document.Flag(kFlagHighlightSwitchingSymbols)) return;
  TFragmentShow& show = ViewOf(document).FragmentShow;
  // In state 1 with nothing highlighted yet, the selection was never touched, so there is nothing
  // to put back. A retargeted highlight is also in state 1 but still has `highlighted` set.
  if (show.state > 1 || show.highlighted) {
    SetSpecialSymbols(document, show.savedSpecialSymbols);
    if (restore) {
      TFlagScope noScroll(document, kFlagNoScrollToCaret);
      TFlagScope keepPanels(document, kFlagKeepPanelState);
      ScrollTo(document, show.savedOrigin);
      document.Selection.Assign(show.savedSelection);
      document.Caret = show.savedCaret;
      document.SelectionAnchor = show.savedSelection.Range(0).start;
      SelectionChanged(document);
    }
    Repaint(document);
  }
  show.state = 0;
  show.highlighted = false;
  document.SetFlag(kFlagFragmentHighlighted, false);
}

}  // namespace

void ShowFragment(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                  bool showSpecialSymbols) {
  TFragmentShow& show = ViewOf(document).FragmentShow;
  const TCompoundFragment wanted = FragmentToShow(document, fragment, range);
  if (show.state != 0 && show.shown.Equals(wanted)) return;
  show.shown.Assign(wanted);
  // Saved only from idle. On a retarget the document already holds the previous fragment's
  // selection, and saving that would lose the user's own.
  if (show.state == 0) {
    show.savedCaret = document.Caret;
    show.savedSelection.Assign(document.Selection);
    show.savedOrigin = ViewOf(document).ViewOrigin;
    show.savedSpecialSymbols = ViewOptions().specialSymbols;
  }
  show.specialSymbolsWanted = showSpecialSymbols;
  show.state = 1;
  // The first step waits out a full interval too, so a target replaced sooner is never selected.
  show.lastStep = Clock::now();
}

bool ShowFragmentStepDue(const TDoc& document) {
  const TFragmentShow& show = ViewOf(document).FragmentShow;
  return show.state != 0 && Clock::now() - show.lastStep > kStepInterval;
}

void ShowFragmentStep(TDoc& document) {
  TFragmentShow& show = ViewOf(document).FragmentShow;
  if (show.state == 0) return;
  if (show.state == 1) {
    SelectShownFragment(document);
    // States 2 to 5 each repaint and move up by one; state 6 scrolls back to the selection and
    // returns to 2, so the scroll comes on every fifth step.
    show.state = 2;
  } else if (show.state < 6) {
    ++show.state;
    Repaint(document);
  } else {
    show.state = 2;
    ScrollToSelection(document);
  }
  show.lastStep = Clock::now();
}

void EndShowFragment(TDoc& document) { EndHighlight(document, true); }

void EndShowFragmentAt(TDoc& document, bool caretToStart) {
  // Read before EndHighlight, which clears both fields.
  const bool running = ViewOf(document).FragmentShow.state != 0 || ViewOf(document).FragmentShow.highlighted;
  EndHighlight(document, false);
  if (!running || !caretToStart) return;
  CollapseToSelStart(document);
  Deselect(document);
}

}  // namespace qm
