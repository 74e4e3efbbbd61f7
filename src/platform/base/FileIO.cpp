// Whole-file reads, safe whole-file replacement through a flushed temporary
// file renamed over the target, and the shared descriptor helpers.
#include "platform/base/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// Our temporary files are ".NAME.XXXXXX" plus this ending, so that the
// clean-up after a killed save can never take a file of the user's.
constexpr char kTempEnding[] = ".quilmere-save";
constexpr char kBackupEnding[] = ".quilmere-backup";
constexpr int kRandomPartBytes = 6;
// Links followed at most before the target counts as a loop, as the kernel does.
constexpr int kMaxLinkHops = 40;

// A symbolic link is kept: the file it names, directly or through further
// links, is the one replaced, or created when the last link dangles.
std::string ResolveTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> text(static_cast<std::size_t>(PATH_MAX));
    const ssize_t length = ::readlink(current.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return current;
    const std::string named(text.data(), static_cast<std::size_t>(length));
    current = named.front() == '/' ? named : JoinPath(ParentFolder(current), named);
  }
  return current;  // still a link: Begin reports the loop
}

// Why an existing node may not be replaced by a file, or nothing.
std::optional<TFileError> RefuseNode(const struct stat& info, const std::string& path) {
  if (S_ISREG(info.st_mode)) {
    // Even where the user could write it anyway (as root), a file without
    // any write permission was made read-only on purpose.
    if ((info.st_mode & 0222) == 0) return MakeError(EACCES, "The file is read-only:", path);
    // Otherwise the system says why (no permission, a read-only file system).
    if (::access(path.c_str(), W_OK) != 0) return MakeError(errno, "Cannot write", path);
    return std::nullopt;
  }
  if (S_ISDIR(info.st_mode)) return MakeError(EISDIR, "Cannot replace", path);
  if (S_ISLNK(info.st_mode)) return MakeError(ELOOP, "Cannot replace", path);
  const char* kind = S_ISFIFO(info.st_mode)   ? "a pipe"
                     : S_ISSOCK(info.st_mode) ? "a socket"
                                              : "a device";
  return TFileError{EINVAL, "Cannot replace \"" + path + "\": it is " + kind + ", not a file"};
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

// Makes ".NAME.XXXXXX<ending>" beside `target`, readable by the user alone.
int MakeHiddenFile(const std::string& folder, const std::string& target, const char* ending,
                   std::string& path) {
  std::string pattern = folder + "/." + CutUtf8(BaseName(target), kMaxTempBaseBytes) + "." +
                        std::string(kRandomPartBytes, 'X') + ending;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemps(name.data(), static_cast<int>(std::strlen(ending)), O_CLOEXEC);
  if (fd >= 0) path = name.data();
  return fd;
}

bool IsOurTemporaryName(std::string_view name) {
  const std::string_view ending = kTempEnding;
  if (name.size() < 2 + kRandomPartBytes + 1 + ending.size() || name.front() != '.' ||
      !name.ends_with(ending)) {
    return false;
  }
  name.remove_suffix(ending.size());
  const std::string_view random = name.substr(name.size() - kRandomPartBytes);
  return name[name.size() - kRandomPartBytes - 1] == '.' &&
         std::all_of(random.begin(), random.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool CopyFileContents(const std::string& from, int to) {
  TFileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (source.Get() < 0) return false;
  char buffer[65536];
  while (true) {
    const ssize_t count = ::read(source.Get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    if (!WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(count)))) return false;
  }
}

// Gives the new file the old one's owner and group where the user may;
// false when the file would then belong to someone else than the old one.
bool TakeOwnerOf(int fd, const struct stat& old) {
  (void)::fchown(fd, old.st_uid, old.st_gid);
  struct stat made {};
  return ::fstat(fd, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid;
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& path) : target_(ResolveTarget(path)) {}

TAtomicFile::~TAtomicFile() {
  if (!backupPath_.empty()) {
    RestoreFromBackup();
    return;
  }
  if (fd_ >= 0) ::close(fd_);
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

std::optional<TFileError> TAtomicFile::Begin() {
  struct stat old {};
  const bool exists = ::lstat(target_.c_str(), &old) == 0;
  if (exists) {
    if (auto refusal = RefuseNode(old, target_)) return refusal;
  }
  const std::string folder = ParentFolder(target_);
  RemoveStaleSaveTemporaries(folder);
  if (exists && old.st_nlink > 1) return BeginInPlace();
  if (auto error = CreateTemporary(folder)) return error;
  if (exists && !TakeOwnerOf(fd_, old)) {
    // Renamed over the target, the file would change hands: write in place.
    ::close(fd_);
    fd_ = -1;
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return BeginInPlace();
  }
  sink_.emplace(TFileSink(fd_, tempPath_));
  return std::nullopt;
}

std::optional<TFileError> TAtomicFile::Commit() {
  if (!sink_) return MakeError(EBADF, "Nothing was begun for", target_);
  if (sink_->error_) return sink_->error_;
  if (!backupPath_.empty()) return CommitInPlace();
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
  fd_ = MakeHiddenFile(folder, target_, kTempEnding, tempPath_);
  if (fd_ < 0) return MakeError(errno, "Cannot create a temporary file in", folder);
  // Best effort: file systems without Unix permissions (FAT on a memory
  // stick) refuse this, and the write must still succeed there.
  (void)::fchmod(fd_, ModeForTarget(target_));
  return std::nullopt;
}

// The new contents go straight into the target; its old contents wait in a
// backup beside it until they are no longer needed.
std::optional<TFileError> TAtomicFile::BeginInPlace() {
  const std::string folder = ParentFolder(target_);
  const int backup = MakeHiddenFile(folder, target_, kBackupEnding, backupPath_);
  if (backup < 0) return MakeError(errno, "Cannot create a backup copy in", folder);
  TFileDescriptor backupFile(backup);
  if (!CopyFileContents(target_, backup) || ::fsync(backup) != 0) {
    const int error = errno;
    ::unlink(backupPath_.c_str());
    backupPath_.clear();
    return MakeError(error, "Cannot make a backup copy of", target_);
  }
  fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) {
    const int error = errno;
    ::unlink(backupPath_.c_str());
    backupPath_.clear();
    return MakeError(error, "Cannot write", target_);
  }
  sink_.emplace(TFileSink(fd_, target_));
  return std::nullopt;
}

std::optional<TFileError> TAtomicFile::CommitInPlace() {
  if (::fsync(fd_) != 0) return MakeError(errno, "Cannot flush", target_);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return MakeError(errno, "Cannot close", target_);
  ::unlink(backupPath_.c_str());
  backupPath_.clear();
  return std::nullopt;
}

// The write in place failed: the old contents go back, and the backup stays
// only when even that failed, as the user's one copy of them.
void TAtomicFile::RestoreFromBackup() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  TFileDescriptor target(::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
  if (target.Get() >= 0 && CopyFileContents(backupPath_, target.Get()) &&
      ::fsync(target.Get()) == 0 && target.Close()) {
    ::unlink(backupPath_.c_str());
  }
  backupPath_.clear();
}

namespace {

// Removes our stale temporaries from the open folder, then closes it.
void RemoveStaleSaveTemporariesAt(int folderFd, long minimumAge) {
  DIR* listing = ::fdopendir(folderFd);
  if (listing == nullptr) {
    ::close(folderFd);
    return;
  }
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!IsOurTemporaryName(name)) continue;
    struct stat info {};
    if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    if (now - info.st_mtime < minimumAge) continue;
    ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(listing);
}

}  // namespace

void RemoveStaleSaveTemporaries(const std::string& folder, long minimumAge) {
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) RemoveStaleSaveTemporariesAt(folderFd, minimumAge);
}

void RemoveStaleSaveTemporariesAtStart(std::span<const std::string> folders, long minimumAge) {
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd >= 0) RemoveStaleSaveTemporariesAt(folderFd, minimumAge);
  }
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
