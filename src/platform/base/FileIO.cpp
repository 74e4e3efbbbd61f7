// Whole-file reads, safe whole-file replacement through a flushed temporary
// file renamed over the target (or copied over it, behind a backup), the
// restoring of backups that a crash left, and the shared descriptor helpers.
#include "platform/base/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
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
// A backup whose file's name had to be cut to fit names no file for sure:
// it is kept for the user and never copied back by itself.
constexpr char kCutBackupEnding[] = ".quilmere-backup-cut";
constexpr int kRandomPartBytes = 6;
// The longest file name whose backup name ".NAME.XXXXXX.quilmere-backup"
// still fits in the usual 255 bytes.
constexpr std::size_t kMaxBackupBaseBytes = 255 - 2 - kRandomPartBytes - (sizeof kBackupEnding - 1);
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

// False with errno set when the folder's entries cannot be made durable;
// file systems that cannot flush a folder at all (EINVAL) count as done.
bool SyncFolder(int folderFd) {
  if (::fsync(folderFd) == 0 || errno == EINVAL) return true;
  return false;
}

bool SyncFolder(const std::string& folder) {
  TFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.Get() >= 0 && SyncFolder(fd.Get());
}

std::optional<TFileError> FlushFolder(const std::string& folder) {
  if (SyncFolder(folder)) return std::nullopt;
  return MakeError(errno, "Replaced, but cannot flush the folder", folder);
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

// NAME of a hidden file of ours named ".NAME.XXXXXX<ending>", or nothing.
std::optional<std::string_view> HiddenFileBase(std::string_view name, std::string_view ending) {
  if (name.size() < 2 + kRandomPartBytes + 1 + ending.size() || name.front() != '.' ||
      !name.ends_with(ending)) {
    return std::nullopt;
  }
  name.remove_suffix(ending.size());
  const std::string_view random = name.substr(name.size() - kRandomPartBytes);
  if (name[name.size() - kRandomPartBytes - 1] != '.' ||
      !std::all_of(random.begin(), random.end(),
                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
    return std::nullopt;
  }
  return name.substr(1, name.size() - kRandomPartBytes - 2);
}

bool IsOurTemporaryName(std::string_view name) {
  return HiddenFileBase(name, kTempEnding).has_value();
}

// Makes `to` hold exactly the bytes of `from`, flushed to disk. False with
// errno set on failure, when `to` may hold anything.
bool ReplaceContents(int from, int to) {
  if (::lseek(to, 0, SEEK_SET) != 0) return false;
  char buffer[65536];
  off_t size = 0;
  while (true) {
    const ssize_t count = ::pread(from, buffer, sizeof buffer, size);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) break;
    if (!WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(count)))) return false;
    size += count;
  }
  return ::ftruncate(to, size) == 0 && ::fsync(to) == 0;
}

// Gives the new file the old one's owner and group where the user may;
// false when the file would then belong to someone else than the old one.
bool TakeOwnerOf(int fd, const struct stat& old) {
  (void)::fchown(fd, old.st_uid, old.st_gid);
  struct stat made {};
  return ::fstat(fd, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid;
}

// The complete old contents of a file written in place, beside it. It is
// written under a temporary's name and takes the backup name only once it is
// whole on disk, so that a backup found after a crash can always be copied
// back. It stays locked until it is removed: a restore by another instance
// leaves a save's own backup alone.
class TBackupCopy {
 public:
  TBackupCopy() = default;
  ~TBackupCopy() {
    if (fd_ >= 0) ::close(fd_);
  }
  TBackupCopy(const TBackupCopy&) = delete;
  TBackupCopy& operator=(const TBackupCopy&) = delete;

  std::optional<TFileError> Make(const std::string& target, int targetFd) {
    const std::string folder = ParentFolder(target);
    std::string writing;
    fd_ = MakeHiddenFile(folder, target, kTempEnding, writing);
    if (fd_ < 0) return MakeError(errno, "Cannot create a backup copy in", folder);
    const std::string random =
        writing.substr(writing.size() - std::strlen(kTempEnding) - kRandomPartBytes, kRandomPartBytes);
    const std::string base = BaseName(target);
    path_ = base.size() <= kMaxBackupBaseBytes
                ? folder + "/." + base + "." + random + kBackupEnding
                : folder + "/." + CutUtf8(base, kMaxTempBaseBytes) + "." + random + kCutBackupEnding;
    // Where the file system has no locks, the backup is simply never restored by another instance.
    (void)::flock(fd_, LOCK_EX);
    if (!ReplaceContents(targetFd, fd_) ||
        ::rename(writing.c_str(), path_.c_str()) != 0) {
      const int error = errno;
      ::unlink(writing.c_str());
      path_.clear();
      return MakeError(error, "Cannot make a backup copy of", target);
    }
    // The target is touched only once the backup's name is on disk too.
    if (!SyncFolder(folder)) {
      const int error = errno;
      Remove(folder);
      return MakeError(error, "Cannot flush the backup copy in", folder);
    }
    return std::nullopt;
  }

  // The new contents are on disk: the backup goes, and its removal is made
  // durable, or a crash could bring it back and undo a finished save.
  std::optional<TFileError> Remove(const std::string& folder) {
    ::unlink(path_.c_str());
    path_.clear();
    if (!SyncFolder(folder)) return MakeError(errno, "Replaced, but cannot flush the folder", folder);
    return std::nullopt;
  }

  // The copy over the target failed: the old contents go back. When even
  // that fails the backup stays, and the next start or save restores it.
  void PutBack(int targetFd, const std::string& folder) {
    if (ReplaceContents(fd_, targetFd)) (void)Remove(folder);
  }

 private:
  std::string path_;
  int fd_ = -1;
};

enum class TBackupFate { kRestored, kKept, kLeftAlone };

// Copies a backup left by a save cut short back into its file beside it.
// Left alone: not ours, or held by a save that still runs. Kept: its file
// is gone, or cannot be written.
TBackupFate RestoreBackup(int folderFd, const std::string& backupName,
                          std::optional<std::string_view> fileName) {
  TFileDescriptor backup(
      ::openat(folderFd, backupName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (backup.Get() < 0 || ::fstat(backup.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != ::geteuid() || ::flock(backup.Get(), LOCK_EX | LOCK_NB) != 0) {
    return TBackupFate::kLeftAlone;
  }
  // Locked only after its save removed it: nothing to restore.
  struct stat named {};
  if (::fstatat(folderFd, backupName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_ino != info.st_ino || named.st_dev != info.st_dev) {
    return TBackupFate::kLeftAlone;
  }
  if (!fileName) return TBackupFate::kKept;
  const std::string file(*fileName);
  struct stat target {};
  if (::fstatat(folderFd, file.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(target.st_mode)) {
    return TBackupFate::kKept;
  }
  TFileDescriptor writable(
      ::openat(folderFd, file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (writable.Get() < 0 || !ReplaceContents(backup.Get(), writable.Get())) return TBackupFate::kKept;
  ::unlinkat(folderFd, backupName.c_str(), 0);
  (void)SyncFolder(folderFd);
  return TBackupFate::kRestored;
}

// Restores the backups in the open folder (of the file `onlyFile` alone when
// given) and adds what became of them to `found`; closes the folder.
void RestoreBackupsAt(int folderFd, const std::string& folder, const std::string* onlyFile,
                      TInterruptedSaves& found) {
  DIR* listing = ::fdopendir(folderFd);
  if (listing == nullptr) {
    ::close(folderFd);
    return;
  }
  std::vector<std::string> backups;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    const auto file = HiddenFileBase(name, kBackupEnding);
    if (onlyFile ? file == std::string_view(*onlyFile)
                 : file || HiddenFileBase(name, kCutBackupEnding)) {
      backups.emplace_back(name);
    }
  }
  for (const std::string& name : backups) {
    const auto file = HiddenFileBase(name, kBackupEnding);
    switch (RestoreBackup(::dirfd(listing), name, file)) {
      case TBackupFate::kRestored:
        found.restored.push_back(JoinPath(folder, std::string(*file)));
        break;
      case TBackupFate::kKept:
        found.keptBackups.push_back(JoinPath(folder, name));
        break;
      case TBackupFate::kLeftAlone:
        break;
    }
  }
  ::closedir(listing);
}

void RestoreBackupsOf(const std::string& target) {
  const std::string folder = ParentFolder(target);
  const std::string file = BaseName(target);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  TInterruptedSaves ignored;
  if (folderFd >= 0) RestoreBackupsAt(folderFd, folder, &file, ignored);
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& path) : target_(ResolveTarget(path)) {}

TAtomicFile::~TAtomicFile() {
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
  // A backup of an earlier save cut short would otherwise outlive this save
  // and be restored over it later.
  if (exists) RestoreBackupsOf(target_);
  if (auto error = CreateTemporary(folder)) return error;
  // Renamed over the target, the new file would lose the target's other
  // names or change hands: its contents are copied over the target instead.
  inPlace_ = exists && (old.st_nlink > 1 || !TakeOwnerOf(fd_, old));
  sink_.emplace(TFileSink(fd_, tempPath_));
  return std::nullopt;
}

std::optional<TFileError> TAtomicFile::Commit() {
  if (!sink_) return MakeError(EBADF, "Nothing was begun for", target_);
  if (sink_->error_) return sink_->error_;
  if (::fsync(fd_) != 0) return MakeError(errno, "Cannot flush", tempPath_);
  if (inPlace_) {
    auto error = CopyOverTarget();
    ::close(fd_);
    fd_ = -1;
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return error;
  }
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

// The new contents are whole on disk in the temporary file. The target is
// touched only while they are copied over it, with a complete backup of its
// old contents beside it: a crash during the copy leaves that backup, which
// the next start or the next save of the file copies back.
std::optional<TFileError> TAtomicFile::CopyOverTarget() {
  TFileDescriptor target(::open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (target.Get() < 0) return MakeError(errno, "Cannot write", target_);
  const std::string folder = ParentFolder(target_);
  TBackupCopy backup;
  if (auto error = backup.Make(target_, target.Get())) return error;
  if (!ReplaceContents(fd_, target.Get())) {
    const int error = errno;
    backup.PutBack(target.Get(), folder);
    return MakeError(error, "Cannot write", target_);
  }
  return backup.Remove(folder);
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

TInterruptedSaves RestoreInterruptedSaves(std::span<const std::string> folders) {
  TInterruptedSaves found;
  std::vector<std::string> seen;
  for (const std::string& folder : folders) {
    if (folder.empty() || std::find(seen.begin(), seen.end(), folder) != seen.end()) continue;
    seen.push_back(folder);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) RestoreBackupsAt(folderFd, folder, nullptr, found);
  }
  return found;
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
