// The idle pass's work for the open documents: a deferred repaint comes when
// it is due, one per pass, the last document first, and not behind a
// maximised active window; a typing animation goes on frame by frame, one
// document at a time; a temporary highlight steps on in a document that is
// not the active one.
#include "program/DeferredWork.h"

#include <algorithm>
#include <chrono>

#include "core/Formats.h"
#include "editing/FragmentHighlight.h"
#include "layout/ViewGeometry.h"
#include "support/OpenSaveFixture.h"

namespace qm {
namespace {

using testing::THeadlessDocWindow;
using DeferredWorkTest = testing::TOpenSaveTest;

// Whether the document's window was repainted since the last question.
bool Repainted(TDoc& document) {
  auto* window = static_cast<THeadlessDocWindow*>(WindowOf(document));
  const bool repainted =
      std::count(window->calls.begin(), window->calls.end(), "Invalidate") > 0;
  window->calls.clear();
  return repainted;
}

TEST_F(DeferredWorkTest, OneDueRepaintPerPassTheLastDocumentFirst) {
  TDocDispatcher& dispatcher = DocDispatcher();
  TDoc& first = *dispatcher.NewDocumentQuietly();
  TDoc& second = *dispatcher.NewDocumentQuietly();
  TDoc& third = *dispatcher.NewDocumentQuietly();
  for (TDoc* document : {&first, &second, &third}) Repainted(*document);
  SetIdleDelay(first, 0);
  SetIdleDelay(second, 0);
  SetIdleDelay(third, 100);
  const std::int64_t now = TickCountMs();

  EXPECT_EQ(RunTypingAnimationAndRepaints(false, now), 0) << "another repaint is due";
  EXPECT_TRUE(Repainted(second));
  EXPECT_FALSE(Repainted(first));
  EXPECT_FALSE(Repainted(third));

  const std::optional<std::int64_t> wait = RunTypingAnimationAndRepaints(false, now);
  EXPECT_TRUE(Repainted(first));
  ASSERT_TRUE(wait.has_value());
  EXPECT_GT(*wait, 50);
  EXPECT_LE(*wait, 100);
  EXPECT_FALSE(Repainted(third));

  EXPECT_EQ(RunTypingAnimationAndRepaints(false, now + 100), std::nullopt) << "nothing waits";
  EXPECT_TRUE(Repainted(third));

  // Behind the maximised active window the others keep their repaint.
  TDoc& hidden = dispatcher.ActiveDocument() == &first ? second : first;
  SetIdleDelay(hidden, 0);
  RunTypingAnimationAndRepaints(true, TickCountMs());
  EXPECT_FALSE(Repainted(hidden));
  RunTypingAnimationAndRepaints(false, TickCountMs());
  EXPECT_TRUE(Repainted(hidden));
}

TEST_F(DeferredWorkTest, TheTypingAnimationGoesOnFrameByFrame) {
  TDoc& document = *DocDispatcher().NewDocumentQuietly();
  TTypingAnimation& animation = ViewOf(document).TypingAnimation;
  // The paint placed the typed character and handed over its look.
  animation.Format = InternCharFormat(TFontFormat{});
  animation.State = 3;
  const std::int64_t now = TickCountMs();
  EXPECT_EQ(RunTypingAnimationAndRepaints(false, now), 25);
  EXPECT_EQ(animation.State, 4);
  EXPECT_EQ(RunTypingAnimationAndRepaints(false, now + 10), 15) << "too soon for a frame";
  EXPECT_EQ(animation.State, 4);
  RunTypingAnimationAndRepaints(false, now + 30);
  EXPECT_EQ(animation.State, 5);
}

TEST_F(DeferredWorkTest, AnAnimationStartingEndsTheOneOfAnotherDocument) {
  TDoc& earlier = *DocDispatcher().NewDocumentQuietly();
  TDoc& typed = *DocDispatcher().NewDocumentQuietly();
  for (TDoc* document : {&earlier, &typed})
    ViewOf(*document).TypingAnimation.Format = InternCharFormat(TFontFormat{});
  ViewOf(earlier).TypingAnimation.State = 8;
  ViewOf(earlier).TypingAnimation.Rect = {0, 0, 30, 40};
  ViewOf(typed).TypingAnimation.State = 3;
  Repainted(earlier);
  RunTypingAnimationAndRepaints(false, TickCountMs());
  EXPECT_EQ(ViewOf(earlier).TypingAnimation.State, 0);
  EXPECT_TRUE(Repainted(earlier)) << "its frames give way to the text";
  EXPECT_EQ(ViewOf(typed).TypingAnimation.State, 4);
}

TEST_F(DeferredWorkTest, AHighlightStepsOnInADocumentThatIsNotActive) {
  TDocDispatcher& dispatcher = DocDispatcher();
  TDoc& shown = *dispatcher.NewDocumentQuietly();
  dispatcher.NewDocumentQuietly();
  ASSERT_NE(dispatcher.ActiveDocument(), &shown);
  EXPECT_FALSE(RunDocumentRequests());
  const TDocRange range{MakePos(0, 0), MakePos(0, 0)};
  ShowFragment(shown, nullptr, &range, false);
  TFragmentShow& show = ViewOf(shown).FragmentShow;
  show.lastStep -= std::chrono::seconds(1);
  EXPECT_TRUE(RunDocumentRequests()) << "the highlight runs on";
  EXPECT_EQ(show.state, 2);
  EndShowFragment(shown);
  EXPECT_FALSE(RunDocumentRequests());
}

}  // namespace
}  // namespace qm
