// Downloads with resume and retry prompts, and the hand-over of a worker's
// questions to the user-interface thread.
#include "core/HttpDownload.h"
#include "core/ProgramState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "core/ShellHelpers.h"
#include "core/text/AsciiText.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/HttpClient.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// The program's first thread, unless start-up names another.
std::thread::id gUiThread = std::this_thread::get_id();

// Used as the size when the server gives no length. Two such rounds compare equal, so whether a
// resume holds is then decided by the start offset alone.
constexpr std::int64_t kUnknownSize = 0x7FFFFFFF;
constexpr std::size_t kReadChunk = 65536;

// The file a download is received into, beside its target; renamed over the
// target when complete, removed otherwise.
class TPartFile {
 public:
  explicit TPartFile(std::string target) : target_(std::move(target)), path_(target_ + ".part") {}
  ~TPartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TPartFile(const TPartFile&) = delete;
  TPartFile& operator=(const TPartFile&) = delete;

  // Opens the file at the start; keeps what it holds up to `keep` bytes.
  bool OpenAt(std::int64_t keep) {
    // The descriptor stays open between rounds, so O_TRUNC acts only on the first opening and
    // cannot wipe bytes kept for a resume. O_NOFOLLOW makes the opening fail when the path is a
    // symbolic link.
    if (fd_ < 0)
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Cutting the file does not move the write position, so both steps are needed. If a write
    // breaks off 10000 bytes into a chunk after 131072 good bytes, the file goes back from 141072
    // to 131072 and the chunk can be written again whole.
    return fd_ >= 0 && ::ftruncate(fd_, keep) == 0 && ::lseek(fd_, keep, SEEK_SET) == keep;
  }
  bool Write(std::string_view bytes) { return platform::WriteAll(fd_, bytes); }
  bool Commit() {
    const int fd = fd_;
    fd_ = -1;
    // The data is flushed before the rename, so the target's name is not given to contents that
    // have yet to reach the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) return false;
    committed_ = ::rename(path_.c_str(), target_.c_str()) == 0;
    return committed_;
  }

 private:
  // Must stay declared above path_, which is built from it: members are initialised in order of
  // declaration.
  std::string target_;
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

bool AskRetry(const std::string& text) {
  return ThreadMessageBox(text, TMsgKind::kError, kBtnAbort | kBtnRetry) == kResultRetry;
}

std::string CannotConnectText(std::u16string_view host) {
  return FormatUiText(kTxtCannotConnect, std::u16string(host));
}

// How long a waiting caller allows a worker beyond its transfer's limit.
constexpr std::chrono::seconds kWorkerGrace{2};

// The meeting point of a download worker and the caller waiting for it; the
// worker keeps it alive when the caller has stopped waiting.
struct TWorkerMeeting {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool received = false;
  // Set by the caller when it gives up; read by the worker under the same mutex.
  bool abandoned = false;
};

// A path without a slash gives an empty folder, for which DownloadFile creates nothing.
std::u16string ParentFolder(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(path.substr(0, slash));
}

}  // namespace

// ---- The shared status ----

TDownloadState TDownloadThreadStatus::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void TDownloadThreadStatus::SetState(TDownloadState state) {
  {
    std::lock_guard lock(mutex_);
    state_ = state;
  }
  changed_.notify_all();
}

// Posts the question in the shared fields and sleeps until AnswerPendingQuestion, run by the
// user-interface thread, has filled in the result. Calling it on that thread would block the very
// thread that has to answer, which is why ThreadMessageBox shows the box directly there.
TMsgResult TDownloadThreadStatus::Ask(const std::string& text, TMsgKind kind,
                                      std::uint32_t buttons) {
  std::unique_lock lock(mutex_);
  const TDownloadState before = state_;
  text_ = text;
  kind_ = kind;
  buttons_ = buttons;
  state_ = kDownloadMessageWanted;
  changed_.notify_all();
  changed_.wait(lock, [this] {
    return state_ == kDownloadMessageAnswered || state_ == kDownloadFailed ||
           state_ == kDownloadFinished;
  });
  // A download ended while its question was open counts as an abort, and the ending state is left
  // in place for others to see.
  if (state_ != kDownloadMessageAnswered) return kResultAbort;
  state_ = before;
  changed_.notify_all();
  return result_;
}

bool TDownloadThreadStatus::AnswerPendingQuestion() {
  std::string text;
  TMsgKind kind;
  std::uint32_t buttons;
  {
    std::lock_guard lock(mutex_);
    if (state_ != kDownloadMessageWanted) return false;
    text = text_;
    kind = kind_;
    buttons = buttons_;
  }
  // Shown with the mutex released, since the box may stay open for long and other threads must
  // still be able to read or change the state.
  const TMsgResult answer = UserInterface().MessageBox(text, kind, buttons);
  {
    std::lock_guard lock(mutex_);
    result_ = answer;
    // If the download was ended while the box was open, that state wins and the answer is not
    // used.
    if (state_ == kDownloadMessageWanted) state_ = kDownloadMessageAnswered;
  }
  changed_.notify_all();
  return true;
}

bool TDownloadThreadStatus::WaitWhilePausedOrStopped() {
  std::unique_lock lock(mutex_);
  // Returns at once unless paused, so the download loop can call it after every chunk.
  changed_.wait(lock, [this] { return state_ != kDownloadPaused; });
  return state_ == kDownloadFinished || state_ == kDownloadFailed;
}

TDownloadThreadStatus& DownloadStatus() { return ProgramState().Part<TDownloadThreadStatus>(); }

void SetUiThread() { gUiThread = std::this_thread::get_id(); }
bool IsUiThread() { return std::this_thread::get_id() == gUiThread; }

TMsgResult ThreadMessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons) {
  if (IsUiThread()) return UserInterface().MessageBox(text, kind, buttons);
  return DownloadStatus().Ask(text, kind, buttons);
}

// ---- Downloading ----

bool DownloadFile(const std::optional<std::u16string>& scheme, std::u16string_view host,
                  std::u16string_view path, const std::u16string& target,
                  IDownloadProgress* progress, std::uint32_t flags, long timeLimitSeconds,
                  std::int64_t maxBytes) {
  // A worker started by DownloadAddressOnWorker passes kDownloadOwnWorker and so neither obeys nor
  // changes the shared status, which belongs to another kind of download.
  const bool worker = !IsUiThread() && (flags & kDownloadOwnWorker) == 0;
  const bool prompts = (flags & kDownloadNoPrompts) == 0;
  const bool showsProgress =
      progress != nullptr && (flags & (kDownloadProgressBar | kDownloadStatusProgress)) != 0;
  const std::u16string address = (scheme && !scheme->empty() ? *scheme : std::u16string(u"https")) +
                                 u"://" + std::u16string(host) + u"/" + std::u16string(path);
  const std::string url = Utf16ToUtf8(address);
  const std::string agent = UiText(kTxtProgramName);

  const std::u16string folder = ParentFolder(target);
  if (!folder.empty()) ForceFolders(folder);
  TPartFile file(Utf16ToUtf8(target));
  // Counts only chunks written whole, so it serves both as the offset asked of the server and as
  // the length the part file is cut back to.
  std::int64_t received = 0;
  std::int64_t lastSize = -1;
  bool finished = false;
  bool stop = false;
  std::vector<char> buffer(kReadChunk);
  // Each turn is one connection; a retry comes back here and resumes from the bytes already
  // received.
  while (!finished && !stop) {
    platform::THttpConnection connection;
    connection.SetTimeLimit(timeLimitSeconds);
    if (!connection.Open(url, received, agent)) {
      if (prompts && AskRetry(CannotConnectText(host))) continue;
      break;
    }
    const std::int64_t total = connection.TotalSize();
    const std::int64_t size = total < 0 ? kUnknownSize : total;
    // With 400 of 1000 bytes received, a reply of size 1000 starting at 400 is continued; one of
    // size 1200 starting at 400 is dropped and asked for again from 0.
    if (received > 0 && (size != lastSize || connection.StartOffset() != received)) {
      // The file changed on the server, or the server sends it whole: start
      // again from its beginning.
      if (connection.StartOffset() != 0) {
        received = 0;
        lastSize = -1;
        continue;
      }
      // This reply already starts at byte 0, so the connection is kept, and OpenAt(0) below
      // discards the earlier bytes.
      received = 0;
    }
    lastSize = size;
    // An unknown size passes here, as its made-up value says nothing about the limit; the check
    // after each chunk covers it.
    if (size > maxBytes && total >= 0) break;
    if (showsProgress) {
      progress->SetRange(0, size);
      progress->SetPosition(received);
    }
    if (!file.OpenAt(received)) {
      if (prompts && AskRetry(FormatUiText(kTxtErrorWritingFile, target))) continue;
      break;
    }
    bool retryRound = false;
    for (;;) {
      const std::int64_t count = connection.Read(buffer.data(), buffer.size());
      // The end of the data is the end of the file only when the server
      // gave no length or all of it came; a body cut short is a failure.
      if (count == 0 && (total < 0 || received == total)) {
        finished = true;
        break;
      }
      if (count <= 0) {
        // Closed before asking, so no connection is held while the question waits for an answer.
        connection.Close();
        retryRound = prompts && AskRetry(CannotConnectText(host));
        break;
      }
      const std::string_view chunk(buffer.data(), static_cast<std::size_t>(count));
      bool written = file.Write(chunk);
      // Each retry first returns to the end of the last whole chunk, because the failed write may
      // have left part of this one.
      while (!written && prompts && AskRetry(FormatUiText(kTxtErrorWritingFile, target)))
        written = file.OpenAt(received) && file.Write(chunk);
      if (!written || received + count > maxBytes) {
        stop = true;
        break;
      }
      received += count;
      if (showsProgress) progress->SetPosition(received);
      if (worker && DownloadStatus().WaitWhilePausedOrStopped()) {
        stop = true;
        break;
      }
    }
    // Reached after success, a stop or a failure; only a retry the user agreed to leads to another
    // connection.
    if (!finished && !retryRound) break;
  }
  // A failed flush or rename turns a complete transfer into a failed download.
  if (finished) finished = file.Commit();
  // An end state set from outside, such as a cancel, is not overwritten.
  if (worker && DownloadStatus().State() != kDownloadFinished &&
      DownloadStatus().State() != kDownloadFailed) {
    DownloadStatus().SetState(finished ? kDownloadFinished : kDownloadFailed);
  }
  return finished;
}

bool DownloadAddressOnWorker(std::string_view address, const std::u16string& target,
                             long timeLimitSeconds, std::int64_t maxBytes) {
  const std::size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos) return false;
  const std::string_view schemeName = address.substr(0, schemeEnd);
  if (!SameNoCase(schemeName, "http") && !SameNoCase(schemeName, "https")) return false;
  const std::u16string scheme = Utf8ToUtf16(schemeName);
  std::string_view rest = address.substr(schemeEnd + 3);
  // The fragment is meant for the client and is not sent; without a "#" the whole text is kept.
  rest = rest.substr(0, rest.find('#'));
  for (const char c : rest) {
    // Blanks and controls have no place in a request line.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  }
  // A query may follow the host directly: "host?a=1" gives the path "?a=1", before which
  // DownloadFile puts the slash. The slash of "host/a" is removed below for the same reason.
  const std::size_t hostEnd = rest.find_first_of("/?");
  const std::string_view host = rest.substr(0, hostEnd);
  if (host.empty()) return false;
  std::string_view path = hostEnd == std::string_view::npos ? std::string_view() : rest.substr(hostEnd);
  if (path.starts_with('/')) path.remove_prefix(1);

  const long limit = std::max(1L, timeLimitSeconds);
  auto meeting = std::make_shared<TWorkerMeeting>();
  // Everything is captured by value, since the detached thread may outlive this call and the text
  // its arguments refer to.
  std::thread([meeting, scheme, host = Utf8ToUtf16(host), path = Utf8ToUtf16(path), target,
               limit, maxBytes] {
    const bool received = DownloadFile(scheme, host, path, target, nullptr,
                                       kDownloadNoPrompts | kDownloadOwnWorker, limit, maxBytes);
    // Held to the end, so either the caller sees the result or the worker sees that the caller has
    // left. In the second case the received file is deleted, as the caller was already told of a
    // failure.
    std::lock_guard lock(meeting->mutex);
    if (meeting->abandoned && received) ::unlink(Utf16ToUtf8(target).c_str());
    meeting->received = received;
    meeting->done = true;
    meeting->finished.notify_all();
  }).detach();

  std::unique_lock lock(meeting->mutex);
  // A limit of 0 is raised to 1 above, so the caller then waits at most about 3 seconds.
  const auto patience = std::chrono::seconds(limit) + kWorkerGrace;
  if (!meeting->finished.wait_for(lock, patience, [&] { return meeting->done; })) {
    meeting->abandoned = true;
    return false;
  }
  return meeting->received;
}

}  // namespace qm
