/*
 * Runs a copy function over a list of entries in order on one thread, while another thread may
 * pause, resume or abort the work. Run goes through WaitWhilePaused before each entry, and
 * CopyEntry goes through it again before it asks about a failure. The pause and question flags
 * change under one mutex, so a pause is refused while a question is open.
 */
#include "core/FileCopyWorker.h"

namespace qm {

TFileCopyWorker::TFileCopyWorker(TFileCopyList entries, TCopyOne copy,
                                 TAskAfterFailure askAfterFailure)
    : entries_(std::move(entries)),
      copy_(std::move(copy)),
      askAfterFailure_(std::move(askAfterFailure)) {}

TFileCopyWorker::~TFileCopyWorker() {
  // Must precede the wait, since a paused worker would otherwise never end.
  Abort();
  Wait();
}

void TFileCopyWorker::Start() {
  copied_.store(0);
  state_.store(TCopyState::kCopying);
  thread_ = std::thread([this] { Run(); });
}

bool TFileCopyWorker::Pause() {
  const std::lock_guard lock(mutex_);
  if (asking_) return false;
  paused_ = true;
  return true;
}

void TFileCopyWorker::Resume() {
  {
    const std::lock_guard lock(mutex_);
    paused_ = false;
  }
  resumed_.notify_all();
}

void TFileCopyWorker::Abort() {
  TCopyState copying = TCopyState::kCopying;
  // Succeeds only from kCopying, so finished work stays kDone. Resume then takes the mutex after
  // the state has changed, so a worker about to wait cannot miss the wake-up.
  state_.compare_exchange_strong(copying, TCopyState::kAborted);
  Resume();
}

void TFileCopyWorker::Wait() {
  if (thread_.joinable()) thread_.join();
}

bool TFileCopyWorker::WaitWhilePaused(bool asking) {
  std::unique_lock lock(mutex_);
  resumed_.wait(lock, [this] { return !paused_ || state_.load() == TCopyState::kAborted; });
  if (state_.load() == TCopyState::kAborted) return false;
  // Set under the same lock as the pause test, so no pause can slip in between.
  asking_ = asking;
  return true;
}

void TFileCopyWorker::Run() {
  for (const TFileCopyEntry& entry : entries_) {
    if (!WaitWhilePaused()) return;
    if (!CopyEntry(entry)) {
      // Stored before the state, so whoever sees the abort set here also finds the entry.
      failed_.store(&entry);
      state_.store(TCopyState::kAborted);
      return;
    }
    // Ignored entries count too, as CopyEntry returns true for them.
    copied_.fetch_add(1);
  }
  // An abort that came during the last file stands.
  TCopyState copying = TCopyState::kCopying;
  state_.compare_exchange_strong(copying, TCopyState::kDone);
}

bool TFileCopyWorker::CopyEntry(const TFileCopyEntry& entry) {
  while (!copy_(entry)) {
    // A pause asked for before the failure holds the question back, so that
    // the window's own question is answered first.
    if (!askAfterFailure_ || !WaitWhilePaused(true)) return false;
    const TMsgResult answer = askAfterFailure_(entry.destination);
    {
      const std::lock_guard lock(mutex_);
      asking_ = false;
    }
    if (answer == kResultIgnore) return true;
    if (answer != kResultRetry) return false;
  }
  return true;
}

}  // namespace qm
