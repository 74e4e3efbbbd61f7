// Copies a list of files on a thread of its own while a window shows the
// progress. The window and the worker share only the state and the count,
// both atomic. The window may pause the worker while it asks the user
// something; the pause takes effect between two files, never inside one, so
// the worker never stops holding a lock or a half-written file. After an
// abort the window waits for the worker to end before it goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ShellHelpers.h"
#include "core/UserInterface.h"

namespace qm {

// Idle before Start; kAborted once stopped by Abort or by a failed entry.
enum class TCopyState : int { kIdle = 0, kCopying = 1, kDone = 2, kAborted = 3 };

class TFileCopyWorker {
 public:
  // Copies one entry; true when it was copied or may be passed over.
  using TCopyOne = std::function<bool(const TFileCopyEntry& entry)>;
  // What to do after an entry failed to copy, asked on the worker's thread
  // (it shows the question wherever it may): Retry copies the entry again,
  // Ignore passes it over, anything else stops the work. Without a question
  // a failed entry stops the work.
  using TAskAfterFailure = std::function<TMsgResult(const std::u16string& destination)>;

  TFileCopyWorker(TFileCopyList entries, TCopyOne copy, TAskAfterFailure askAfterFailure = {});
  // Aborts and waits for the thread.
  ~TFileCopyWorker();
  TFileCopyWorker(const TFileCopyWorker&) = delete;
  TFileCopyWorker& operator=(const TFileCopyWorker&) = delete;

  void Start();
  // The worker waits before its next file until Resume or Abort. False (and
  // nothing held) while the worker waits for the answer to its own
  // question, which must come first.
  bool Pause();
  void Resume();
  // The worker stops before its next file.
  void Abort();
  // Returns once the thread has ended.
  void Wait();

  TCopyState State() const { return state_.load(); }
  std::size_t Copied() const { return copied_.load(); }
  std::size_t Total() const { return entries_.size(); }
  // The entry that failed, once the state is kAborted by a failure.
  const TFileCopyEntry* Failed() const { return failed_.load(); }

 private:
  void Run();
  // False once the entry failed and the answer was not to go on.
  bool CopyEntry(const TFileCopyEntry& entry);
  // False once aborted; else `asking` tells whether the worker now waits
  // for the answer to its own question.
  bool WaitWhilePaused(bool asking = false);

  const TFileCopyList entries_;
  const TCopyOne copy_;
  const TAskAfterFailure askAfterFailure_;
  std::atomic<TCopyState> state_{TCopyState::kIdle};
  std::atomic<std::size_t> copied_{0};
  std::atomic<const TFileCopyEntry*> failed_{nullptr};
  std::mutex mutex_;
  std::condition_variable resumed_;
  bool paused_ = false;  // under mutex_
  bool asking_ = false;  // under mutex_
  std::thread thread_;
};

}  // namespace qm
