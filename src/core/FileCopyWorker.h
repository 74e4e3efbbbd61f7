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

namespace qm {

struct TFileCopyEntry {
  std::u16string source;
  std::u16string target;  // a folder to create when it ends with "/"
};

enum class TCopyState : int { kIdle = 0, kCopying = 1, kDone = 2, kAborted = 3 };

class TFileCopyWorker {
 public:
  // Copies one entry; false stops the work as aborted.
  using TCopyOne = std::function<bool(const TFileCopyEntry& entry)>;

  TFileCopyWorker(std::vector<TFileCopyEntry> entries, TCopyOne copy);
  // Aborts and waits for the thread.
  ~TFileCopyWorker();
  TFileCopyWorker(const TFileCopyWorker&) = delete;
  TFileCopyWorker& operator=(const TFileCopyWorker&) = delete;

  void Start();
  // The worker waits before its next file until Resume or Abort.
  void Pause();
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
  // False once aborted.
  bool WaitWhilePaused();

  const std::vector<TFileCopyEntry> entries_;
  const TCopyOne copy_;
  std::atomic<TCopyState> state_{TCopyState::kIdle};
  std::atomic<std::size_t> copied_{0};
  std::atomic<const TFileCopyEntry*> failed_{nullptr};
  std::mutex mutex_;
  std::condition_variable resumed_;
  bool paused_ = false;  // under mutex_
  std::thread thread_;
};

// The entries that copy the tree under `source` into `target`: each file,
// and each folder (so that empty ones come along), hidden entries included.
std::vector<TFileCopyEntry> FolderCopyEntries(std::u16string_view source,
                                              std::u16string_view target);
// Copies one entry: a folder is created, a file copied (a symbolic link as a
// link) unless it exists and `overwrite` is off; with `move` the source file
// is deleted once copied.
bool CopyFolderEntry(const TFileCopyEntry& entry, bool overwrite, bool move);

}  // namespace qm
