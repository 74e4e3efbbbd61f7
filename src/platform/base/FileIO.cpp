// Whole-file reads, safe whole-file replacement through a flushed temporary
// file renamed over the target, and the shared descriptor helpers.
#include "platform/base/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/base/FileSystem.h"

namespace qm::platform {
namespace {

// Room for ".XXXXXX" and the leading dot within the usual 255-byte name limit.
constexpr std::size_t kMaxTempBaseBytes = 200;

TFileError MakeError(int errorCode, const std::string& what, const std::string& path) {
  return {errorCode, what + " \"" + path + "\": " + std::system_category().message(errorCode)};
}

// Cuts at a UTF-8 character boundary so a left-over temporary has a readable name.
std::string CutUtf8(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// A symbolic link is kept: the file it points to is the one replaced.
std::string ResolveTarget(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

mode_t ModeForTarget(const std::string& target) {
  struct stat info {};
  if (stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

}  // namespace

bool TFileDescriptor::Close() {
  if (fd_ < 0) return false;
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      // A write that stores nothing without an error means the device is full.
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool TFileSink::Write(const void* data, std::size_t size) {
  if (error_) return false;
  if (WriteAll(fd_, std::string_view(static_cast<const char*>(data), size))) return true;
  error_ = MakeError(errno, "Cannot write", tempPath_);
  return false;
}

namespace {

std::optional<TFileError> FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return MakeError(errno, "Replaced, but cannot open the folder to flush it:", folder);
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  // Some file systems cannot flush a folder at all; that is no failure.
  if (result != 0 && error != EINVAL) {
    return MakeError(error, "Replaced, but cannot flush the folder", folder);
  }
  return std::nullopt;
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& path) : target_(ResolveTarget(path)) {}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

std::optional<TFileError> TAtomicFile::Begin() {
  if (auto error = CreateTemporary(ParentFolder(target_))) return error;
  sink_.emplace(TFileSink(fd_, tempPath_));
  return std::nullopt;
}

std::optional<TFileError> TAtomicFile::Commit() {
  if (!sink_) return MakeError(EBADF, "Nothing was begun for", target_);
  if (sink_->error_) return sink_->error_;
  if (::fsync(fd_) != 0) return MakeError(errno, "Cannot flush", tempPath_);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return MakeError(errno, "Cannot close", tempPath_);
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    return MakeError(errno, "Cannot replace", target_);
  }
  tempPath_.clear();
  return FlushFolder(ParentFolder(target_));
}

std::optional<TFileError> TAtomicFile::CreateTemporary(const std::string& folder) {
  std::string pattern = folder + "/." + CutUtf8(BaseName(target_), kMaxTempBaseBytes) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return MakeError(errno, "Cannot create a temporary file in", folder);
  tempPath_ = name.data();
  // Best effort: file systems without Unix permissions (FAT on a memory
  // stick) refuse this, and the write must still succeed there.
  (void)::fchmod(fd_, ModeForTarget(target_));
  return std::nullopt;
}

std::optional<TFileError> WriteFileAtomically(const std::string& path, std::string_view contents) {
  return WriteFileAtomically(path, [contents](TFileSink& sink) { return sink.Write(contents); });
}

std::optional<TFileError> WriteFileAtomically(const std::string& path,
                                              const TFileProducer& produce) {
  TAtomicFile file(path);
  if (auto error = file.Begin()) return error;
  const bool completed = produce(file.Sink());
  if (file.Sink().Failed()) return file.Commit();  // reports the sink's error, renames nothing
  if (!completed) return MakeError(ECANCELED, "Writing was abandoned for", ResolveTarget(path));
  return file.Commit();
}

std::optional<TFileError> ReadWholeFile(const std::string& path, std::size_t maxBytes,
                                        std::string& contents) {
  contents.clear();
  // Non-blocking, so that opening a pipe by mistake does not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return MakeError(errno, "Cannot open", path);
  struct stat info {};
  std::optional<TFileError> error;
  if (::fstat(fd, &info) != 0) {
    error = MakeError(errno, "Cannot read", path);
  } else if (!S_ISREG(info.st_mode)) {
    error = MakeError(EINVAL, "Not a file:", path);
  } else if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    error = MakeError(EFBIG, "Too large to read", path);
  }
  char buffer[65536];
  while (!error) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) error = MakeError(errno, "Cannot read", path);
    if (count <= 0) break;
    // The file may grow while it is read.
    if (contents.size() + static_cast<std::size_t>(count) > maxBytes) {
      error = MakeError(EFBIG, "Too large to read", path);
      break;
    }
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  if (error) contents.clear();
  return error;
}

}  // namespace qm::platform
