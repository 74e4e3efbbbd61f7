// Downloading one file over HTTPS (or HTTP) into a file on disk, resuming
// after a broken connection when the user asks to retry, with an optional
// progress display. Used on the user-interface thread (language packs, the
// sound scheme, spellchecker modules) and on worker threads (the update
// check, the setup download): a worker cannot show a message box, so it
// hands its question to the user-interface thread through the download
// status and waits for the answer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/UserInterface.h"
#include "platform/base/Limits.h"

namespace qm {

// The program's web site, from which language packs and other parts are
// downloaded.
inline constexpr std::u16string_view kProgramWebHost = u"www.quilmere.example";

enum TDownloadFlags : std::uint32_t {
  kDownloadNoPrompts = 1,  // a failure fails at once, without a question
  kDownloadPassed = 2,     // passed by some callers, not read here
  kDownloadProgressBar = 4,
  kDownloadStatusProgress = 8,
  // Run by a worker the caller started for this one download: the shared
  // status of the download worker is neither waited on nor set, so that it
  // cannot stop or be stopped by another download.
  kDownloadOwnWorker = 16,
};

// A progress display: a progress bar or the status bar's progress.
class IDownloadProgress {
 public:
  virtual ~IDownloadProgress() = default;
  virtual void SetRange(std::int64_t minimum, std::int64_t maximum) = 0;
  virtual void SetPosition(std::int64_t position) = 0;
};

enum TDownloadState : std::uint8_t {
  kDownloadRunning = 1,
  kDownloadPaused = 2,
  kDownloadFinished = 3,
  kDownloadFailed = 4,
  kDownloadMessageWanted = 5,
  kDownloadMessageAnswered = 6,
};

// The status shared by a download worker and the user-interface thread (one
// worker at a time). The state is guarded and every change wakes the waiters,
// so nobody spins.
class TDownloadThreadStatus {
 public:
  TDownloadState State() const;
  // Set by the starter of a worker (running), by the user-interface thread
  // (paused, or finished and failed to stop the worker) and by the worker.
  void SetState(TDownloadState state);
  // Worker: asks the question and waits for the answer (Abort when the
  // download is stopped meanwhile).
  TMsgResult Ask(const std::string& text, TMsgKind kind, std::uint32_t buttons);
  // User-interface thread (idle handler or timer): shows a wanted message box
  // and hands the answer back; false when none was wanted.
  bool AnswerPendingQuestion();
  // Worker: waits while paused; true when the download is to stop.
  bool WaitWhilePausedOrStopped();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TDownloadState state_ = kDownloadRunning;
  TMsgKind kind_ = TMsgKind::kError;
  std::uint32_t buttons_ = 0;
  std::string text_;
  TMsgResult result_ = kResultCancel;
};

TDownloadThreadStatus& DownloadStatus();

// Marks the calling thread as the user-interface thread; by default it is
// the thread that started the program.
void SetUiThread();
bool IsUiThread();

// The program's message box on the user-interface thread, else the question
// handed over through the download status.
TMsgResult ThreadMessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons);

// Downloads scheme://host/path into the target file; true when the whole
// file was received. Without a scheme, https. The file appears complete or
// not at all: it is received beside the target and renamed over it at the
// end, so a failed download leaves no target file (and an older one as it
// was). A server that sends no length is read to the end of its data; one
// that does must deliver all of it. On a worker the status ends as finished
// or failed.
// A time limit above 0 ends a transfer that has not finished within that
// many seconds, so that a stalled server cannot hold a waiting caller. A
// file larger than `maxBytes` (as announced or as received) fails.
bool DownloadFile(const std::optional<std::u16string>& scheme, std::u16string_view host,
                  std::u16string_view path, const std::u16string& target,
                  IDownloadProgress* progress, std::uint32_t flags, long timeLimitSeconds = 0,
                  std::int64_t maxBytes = limits::kMaxDownloadBytes);

// Downloads an http or https address ("scheme://host/path?query"; a
// fragment is dropped) into the target file on a worker thread, quietly,
// within the time limit and the size cap; the calling thread waits for it,
// but never much beyond the time limit, even when the worker hangs where the
// transfer's own limit does not reach (a name lookup): it is then left to
// end alone, and what it receives later is removed. False for any other
// address, blanks or controls in it, and every failure.
bool DownloadAddressOnWorker(std::string_view address, const std::u16string& target,
                             long timeLimitSeconds, std::int64_t maxBytes);

}  // namespace qm
