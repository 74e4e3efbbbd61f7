/*
 * Carries out deferred work on the open documents in two functions that the caller runs
 * separately. One advances highlights and reports whether one still runs; the other draws typing
 * animation frames, makes at most one waiting repaint and gathers the shortest wait until more is
 * due. Both work from state kept in the documents' views, so documents without a view are passed
 * over.
 */
#include "program/DeferredWork.h"

#include <algorithm>

#include "editing/FragmentHighlight.h"
#include "editing/Typing.h"
#include "layout/ViewGeometry.h"
#include "program/DocDispatcher.h"

namespace qm {
namespace {

// The animation's frames are drawn at least this far apart.
constexpr std::int64_t kAnimationFrameMs = 25;

// An unset wait takes the first value, later the smaller one wins; an overdue time counts as 0, so
// 40 followed by -5 gives 0.
void Sooner(std::optional<std::int64_t>& wait, std::int64_t ms) {
  ms = std::max<std::int64_t>(ms, 0);
  wait = wait ? std::min(*wait, ms) : ms;
}

// One document animates at a time: an animation about to show its first
// frame ends those running in the other documents.
void EndOtherAnimations() {
  const auto& documents = DocDispatcher().Documents();
  const auto starting = std::find_if(documents.begin(), documents.end(), [](const auto& document) {
    return document->ViewState && ViewOf(*document).TypingAnimation.State == kAnimationFirstFrame;
  });
  if (starting == documents.end()) return;
  for (const auto& document : documents) {
    if (document != *starting && document->ViewState) EndTypingAnimation(*document);
  }
}

}  // namespace

bool RunDocumentRequests() {
  const auto& documents = DocDispatcher().Documents();
  bool running = false;
  for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
    TDoc& document = **it;
    if (!document.ViewState) continue;
    if (ShowFragmentStepDue(document)) ShowFragmentStep(document);
    running = running || ViewOf(document).FragmentShow.state != 0;
  }
  return running;
}

std::optional<std::int64_t> RunTypingAnimationAndRepaints(bool activeMaximized, std::int64_t now) {
  const auto& documents = DocDispatcher().Documents();
  const TDoc* active = ActiveDocument();
  std::optional<std::int64_t> wait;
  bool repainted = false;
  // Comes before the loop because it looks for a document still waiting in the first-frame state.
  EndOtherAnimations();
  for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
    TDoc& document = **it;
    if (!document.ViewState) continue;
    TDocView& view = ViewOf(document);
    AnimateTypedChar(document, now);
    if (view.TypingAnimation.State >= kAnimationFirstFrame)
      Sooner(wait, view.TypingAnimation.LastTick + kAnimationFrameMs - now);
    if (activeMaximized && &document != active) continue;
    if (!view.IdlePending) continue;
    // With `now` 1000 and a deadline of 1030 the wait is 30; after a repaint in this pass it is 0.
    if (repainted || now < view.IdleDeadline) {
      Sooner(wait, repainted ? 0 : view.IdleDeadline - now);
      continue;
    }
    view.IdlePending = false;
    Repaint(document);
    repainted = true;
  }
  return wait;
}

}  // namespace qm
