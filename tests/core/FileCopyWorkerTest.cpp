// The copying worker: a pause waits for the file in hand to finish and then
// holds, an abort while paused ends the thread, a failed file stops the work
// and names itself.
// Built with -fsanitize=thread as well (scripts/tsan-file-copy-worker).
#include "core/FileCopyWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/text/Unicode.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// Sources are named s0, s1 and so on, and the tests tell files apart by them; the destination is t
// throughout. The copy function is handed in by each test, so no real file is needed.
std::vector<TFileCopyEntry> Entries(int count) {
  std::vector<TFileCopyEntry> entries;
  for (int i = 0; i < count; ++i) entries.push_back({u"s" + Utf8ToUtf16(std::to_string(i)), u"t"});
  return entries;
}

// Polls for at least two seconds and then gives up, so a worker that hangs fails the check instead
// of blocking here. The predicate runs while the worker does, so it may read only what is safe to
// share between threads.
template <class Predicate>
bool Eventually(Predicate predicate) {
  for (int i = 0; i < 2000; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(FileCopyWorkerTest, APauseLetsTheFileInHandFinishThenHolds) {
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<bool> inFirst = false;
  TFileCopyWorker worker(Entries(3), [&](const TFileCopyEntry& entry) {
    if (entry.source == u"s0") {
      inFirst = true;
      opened.wait();
    }
    return true;
  });
  worker.Start();
  // Pausing before the worker is inside s0 would hold it at zero files; this wait makes sure one
  // is in hand.
  ASSERT_TRUE(Eventually([&] { return inFirst.load(); }));
  worker.Pause();
  gate.set_value();
  ASSERT_TRUE(Eventually([&] { return worker.Copied() == 1; }));
  // Gives a worker that ignored the pause time to copy s1 and be noticed. A pause has no state of
  // its own: it still reads as kCopying.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(worker.Copied(), 1u) << "no file starts while paused";
  EXPECT_EQ(worker.State(), TCopyState::kCopying);
  worker.Resume();
  worker.Wait();
  EXPECT_EQ(worker.State(), TCopyState::kDone);
  EXPECT_EQ(worker.Copied(), 3u);
}

TEST(FileCopyWorkerTest, AbortStopsAPausedWorkerAndAFailureNamesItsFile) {
  const struct {
    const char* name;
    bool abortWhilePaused;
    int failAt;  // -1: none
    std::size_t copied;
  } cases[] = {
      {"abort while paused", true, -1, 0},
      {"the second file fails", false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFileCopyWorker worker(Entries(4), [&](const TFileCopyEntry& entry) {
      // With failAt at -1 the name compared is "s-1", which no entry has, so no copy fails.
      return entry.source != u"s" + Utf8ToUtf16(std::to_string(c.failAt));
    });
    // Pausing before the start makes the count of 0 certain. Abort then has to end the hold, or
    // Wait would not return.
    if (c.abortWhilePaused) worker.Pause();
    worker.Start();
    if (c.abortWhilePaused) worker.Abort();
    worker.Wait();
    EXPECT_EQ(worker.State(), TCopyState::kAborted);
    EXPECT_EQ(worker.Copied(), c.copied);
    if (c.failAt >= 0) {
      ASSERT_NE(worker.Failed(), nullptr);
      EXPECT_EQ(worker.Failed()->source, u"s1");
    } else {
      EXPECT_EQ(worker.Failed(), nullptr);
    }
  }
}

// The second file fails once; the answer decides, and no pause is taken
// while the question waits for it.
TEST(FileCopyWorkerTest, AFailedFileAsksAndTheAnswerDecides) {
  // An ignored file still counts as copied, which is why the count is 3 with a single attempt at
  // s1.
  const struct {
    TMsgResult answer;
    TCopyState state;
    std::size_t copied;
    int attempts;  // at the second file
  } cases[] = {
      {kResultRetry, TCopyState::kDone, 3, 2},
      {kResultIgnore, TCopyState::kDone, 3, 1},
      {kResultAbort, TCopyState::kAborted, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    int attempts = 0;
    std::vector<std::u16string> asked;
    // The question's handler needs the worker it is passed to, so the pointer is set after
    // construction and before Start, when no handler can run yet.
    TFileCopyWorker* running = nullptr;
    bool pausedWhileAsking = true;
    TFileCopyWorker worker(
        Entries(3),
        [&](const TFileCopyEntry& entry) { return entry.source != u"s1" || ++attempts > 1; },
        [&](const std::u16string& destination) {
          asked.push_back(destination);
          // Pause reports whether it took hold. Should it do so, Resume undoes it, so the test
          // fails instead of hanging.
          pausedWhileAsking = running->Pause();
          if (pausedWhileAsking) running->Resume();
          return c.answer;
        });
    running = &worker;
    worker.Start();
    // The handlers write plain variables on the worker's thread, so these are read only after
    // Wait.
    worker.Wait();
    EXPECT_EQ(worker.State(), c.state);
    EXPECT_EQ(worker.Copied(), c.copied);
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(asked, std::vector<std::u16string>{u"t"});
    EXPECT_FALSE(pausedWhileAsking);
  }
}

}  // namespace
}  // namespace qm
