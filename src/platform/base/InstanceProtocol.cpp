// The instance hand-over protocol without its socket: framing, the socket
// folder, the flock, and the sender's steps.
#include "platform/base/InstanceProtocol.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/base/FileSystem.h"
#include "platform/base/Limits.h"

namespace qm::platform {

namespace {

// Fixed in every copy of the program, so that all of them meet in one folder.
constexpr std::string_view kInstanceId = "quilmere-6f1c2a7e-93b4-4d0a-8e5b-2c7d9f3a41b6";
constexpr std::size_t kHeaderBytes = 5;

bool CarriesPath(TInstanceOp op) {
  return op == TInstanceOp::kOpenFile || op == TInstanceOp::kPrintFile;
}

}  // namespace

// Kind kOpenFile with path "/a" gives the seven bytes 02 02 00 00 00 2F 61.
std::string EncodeInstanceRequest(const TInstanceRequest& request) {
  std::string out;
  out.push_back(static_cast<char>(request.op));
  const auto length = static_cast<std::uint32_t>(request.path.size());
  // Shifting fixes the byte order whatever the host's own is: a length of 300 (0x012C) goes out as
  // 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>(length >> shift & 0xFF));
  out += request.path;
  return out;
}

// Works on a growing buffer and keeps no state: the caller passes the bytes gathered so far, and a
// result with neither request nor error means to try again with more.
TDecodedRequest DecodeInstanceRequest(std::string_view buffer) {
  TDecodedRequest result;
  if (buffer.empty()) return result;
  const auto opByte = static_cast<std::uint8_t>(buffer[0]);
  // Checked before the header is complete, so an unknown operation fails on its first byte.
  if (opByte > kLastInstanceOp) {
    result.error = true;
    return result;
  }
  if (buffer.size() < kHeaderBytes) return result;
  std::uint32_t length = 0;
  // The cast to an unsigned byte comes first because a plain char of 0x80 or above may be negative
  // and would set the higher bits of the length.
  for (int i = 0; i < 4; ++i)
    length |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(buffer[1 + i])) << (8 * i);
  const auto op = static_cast<TInstanceOp>(opByte);
  // A file operation needs a name; the others carry none.
  if (length > limits::kMaxHandedOverPathBytes || CarriesPath(op) != (length > 0)) {
    result.error = true;
    return result;
  }
  if (buffer.size() < kHeaderBytes + length) return result;
  result.request = TInstanceRequest{op, std::string(buffer.substr(kHeaderBytes, length))};
  // Bytes after this count belong to the next request; for "/a" it is 5 + 2 = 7.
  result.used = kHeaderBytes + length;
  return result;
}

std::string InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string base =
      runtime != nullptr && runtime[0] == '/' ? std::string(runtime) : SystemTempFolder();
  // The user id keeps users apart when the base is a shared temporary folder.
  const std::string folder =
      JoinPath(base, std::string(kInstanceId) + "-" + std::to_string(::geteuid()));
  return EnsurePrivateFolder(folder) ? folder : std::string();
}

std::string HandOverLockPath(const std::string& folder) {
  return JoinPath(folder, "handover.lock");
}

THandOverLock::THandOverLock(const std::string& path, int tries, int pauseMs) {
  // O_CLOEXEC matters for the lock: a descriptor inherited by a started program would keep the
  // flock held after this object closes its own.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  for (int attempt = 0; attempt < tries && !held_; ++attempt) {
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    if (!held_) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
}

THandOverLock::~THandOverLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

THandOverKind ChooseHandOverKind(const THandOverStart& start) {
  if (!start.anotherInstanceAtStart || start.dontLoadSettings || start.settingsFileNamed)
    return THandOverKind::kNone;
  switch (start.commandLineMode) {
    case 0:
      return start.allowMultipleInstances ? THandOverKind::kNone : THandOverKind::kFront;
    case 1:
      return THandOverKind::kOpen;
    default:
      // A request carries only an operation and a path, so a start with a named printer or without
      // the print dialog could not pass that on and runs alone.
      return start.printerNamed || start.noPrintDialog ? THandOverKind::kNone
                                                       : THandOverKind::kPrint;
  }
}

namespace {

// The endpoints are listed afresh each round, so an instance whose socket appears late is still
// found. With 31 tries the pauses add up to 30 x 100 ms = 3 seconds, besides the waits for
// answers.
std::optional<std::string> FindAnsweringInstance(IInstancePeers& peers) {
  for (int attempt = 0; attempt < kInstanceSearchTries; ++attempt) {
    if (attempt > 0) peers.Sleep(kInstanceSearchPauseMs);
    for (const std::string& endpoint : peers.Endpoints()) {
      if (peers.Ask(endpoint, {TInstanceOp::kProbe, {}}) == 1) return endpoint;
    }
  }
  return std::nullopt;
}

}  // namespace

THandOverResult HandOverFiles(const THandOverStart& start, IInstancePeers& peers) {
  // Begins with every file left over, so the early returns leave them all to the caller.
  THandOverResult result{false, start.files};
  const THandOverKind kind = ChooseHandOverKind(start);
  if (kind == THandOverKind::kNone) return result;
  const std::optional<std::string> instance = FindAnsweringInstance(peers);
  if (!instance) return result;
  peers.Ask(*instance, {TInstanceOp::kBringToFront, {}});
  const TInstanceOp op =
      kind == THandOverKind::kPrint ? TInstanceOp::kPrintFile : TInstanceOp::kOpenFile;
  for (std::size_t i = 0; i < start.files.size(); ++i) {
    // A missing answer also differs from 1 and stops the loop: if the second of three files fails,
    // the second and third are left, in order.
    if (peers.Ask(*instance, {op, start.files[i]}) != 1) {
      result.filesLeft.assign(start.files.begin() + static_cast<std::ptrdiff_t>(i),
                              start.files.end());
      return result;
    }
  }
  result.handedOver = true;
  result.filesLeft.clear();
  return result;
}

}  // namespace qm::platform
