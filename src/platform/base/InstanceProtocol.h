// The conversation between a second start of the program and the instance
// that already runs: the operations and their framing on a local socket, the
// folder that holds one socket per instance, the lock that serialises two
// starts handing over at once, and the sender's steps over any channel.
// The socket itself is the GUI platform's; everything here runs without it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

// The operations a running instance answers.
enum class TInstanceOp : std::uint8_t {
  kBringToFront = 0,  // restore and raise the main window; answers 0
  kProbe = 1,         // is the instance alive; answers 1
  kOpenFile = 2,      // queue a file for opening; answers 1 once queued
  kPrintFile = 3,     // queue a file for opening, printing and closing; answers 1 once queued
  kIsMinimized = 4,   // answers 1 when the main window is minimised
  kMinimize = 5,      // minimise the main window; answers 0
  kProbeTestCopy = 6  // answers 1 when the instance started without reading settings
};
inline constexpr std::uint8_t kLastInstanceOp = 6;

// A request: the operation and, for the two file operations, a whole
// UTF-8 path (no length cut: a file name of any length arrives whole).
struct TInstanceRequest {
  TInstanceOp op = TInstanceOp::kProbe;
  std::string path;
};

// On the wire: the operation byte, the path's length as four little-endian
// bytes, the path. The answer is one byte.
std::string EncodeInstanceRequest(const TInstanceRequest& request);

// Reads one request from the front of `buffer` once it is complete. The
// result is empty while more bytes are needed; `error` is set (and the
// connection should be dropped) for an unknown operation or a path longer
// than the cap. `used` receives the bytes the request took.
struct TDecodedRequest {
  std::optional<TInstanceRequest> request;
  bool error = false;
  std::size_t used = 0;
};
TDecodedRequest DecodeInstanceRequest(std::string_view buffer);

// The folder of this user's instance sockets: under $XDG_RUNTIME_DIR (else
// the temporary folder), named by the program's fixed identifier and the
// user, created with mode 0700 and refused when someone else owns it.
// Empty when it cannot be made safe.
std::string InstanceFolder();
// The lock file inside it that the hand-over holds.
std::string HandOverLockPath(const std::string& folder);

// An exclusive flock on a file, taken with a bounded wait and released
// when the object goes (or the process ends, however it ends).
class THandOverLock {
 public:
  // Tries up to `tries` times with `pauseMs` between; when it never gets the
  // lock it goes on without, as a stuck holder must not stop the start.
  THandOverLock(const std::string& path, int tries, int pauseMs);
  ~THandOverLock();
  THandOverLock(const THandOverLock&) = delete;
  THandOverLock& operator=(const THandOverLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The sender's view of the other instances.
class IInstancePeers {
 public:
  virtual ~IInstancePeers() = default;
  // The sockets of other instances; a socket nobody listens on any more is
  // removed when met.
  virtual std::vector<std::string> Endpoints() = 0;
  // Sends one request and waits a short while for its answer; empty when
  // none came.
  virtual std::optional<std::uint8_t> Ask(const std::string& endpoint,
                                          const TInstanceRequest& request) = 0;
  virtual void Sleep(int milliseconds) = 0;
};

// What a start brings to the hand-over.
enum class THandOverKind { kNone, kFront, kOpen, kPrint };
struct THandOverStart {
  bool anotherInstanceAtStart = false;
  bool dontLoadSettings = false;   // "dls": a test copy runs alone
  bool settingsFileNamed = false;  // "sfn"
  int commandLineMode = 0;         // 0 no files, 1 open, 2 print
  bool allowMultipleInstances = false;
  bool printerNamed = false;       // "pt"
  bool noPrintDialog = false;      // "npd"
  std::vector<std::string> files;  // UTF-8, absolute, in command-line order
};

// The kind of hand-over a start makes, or kNone when it runs alone.
THandOverKind ChooseHandOverKind(const THandOverStart& start);

struct THandOverResult {
  // True when every file (or the bring-to-front request) was taken: the
  // start ends quietly.
  bool handedOver = false;
  // The files the running instance did not acknowledge, in order; the start
  // opens them itself.
  std::vector<std::string> filesLeft;
};

// The tries of the search for a running instance and the pause between.
inline constexpr int kInstanceSearchTries = 31;
inline constexpr int kInstanceSearchPauseMs = 100;

// The sender's steps: find an instance that answers the probe (several
// tries, as it may still be starting), bring it to the front, and hand it
// each file, stopping at the first that is not acknowledged. The caller
// holds the hand-over lock around it.
THandOverResult HandOverFiles(const THandOverStart& start, IInstancePeers& peers);

}  // namespace qm::platform
