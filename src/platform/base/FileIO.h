// Whole files in and out: the one bounded whole-file reader, and whole-file
// writes that replace a file safely (the new contents go to a temporary file
// beside the target, are flushed to disk and renamed over the target, so the
// file on disk is always either the old one or the complete new one; a file
// that must keep its inode is copied over behind a backup that a crash leaves
// to be restored). Also the small descriptor helpers the file code shares.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

// Why a file operation failed: the errno of the failing step and a message
// that names the step, the path and the system's text for the error.
struct TFileError {
  int errorCode = 0;
  std::string message;
};

// Where a producer writes the new contents of a file.
class TFileSink {
 public:
  // Writes all bytes. After a failure it returns false and writes nothing more;
  // the failure becomes the result of WriteFileAtomically.
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }

  bool Failed() const { return error_.has_value(); }

 private:
  friend class TAtomicFile;
  TFileSink(int fd, const std::string& tempPath) : fd_(fd), tempPath_(tempPath) {}

  int fd_;
  const std::string& tempPath_;
  std::optional<TFileError> error_;
};

// Writes the whole contents through the sink; returns false to abandon the
// write (the old file is then kept and the result is an ECANCELED error).
// An exception thrown by the producer abandons the write the same way and
// passes on to the caller.
using TFileProducer = std::function<bool(TFileSink&)>;

// Replaces the file at `path` (UTF-8) with `contents`, or creates it. Returns
// nothing when the file was written, else the error; on any error the old
// file is left as it was and our temporary file is removed.
// - Symbolic links stay: the file they name is replaced, or created when the
//   link dangles.
// - Only regular files are replaced: a folder, device, pipe or socket is
//   refused with the reason, and so is a file without write permission.
// - The replaced file keeps its permission bits, owner and group (a new one
//   gets 0666 less the umask). A file with several hard links, or whose owner
//   cannot be kept, cannot be renamed over: once the new contents are whole
//   on disk in the temporary file, a complete backup of the old contents is
//   made beside it, the new contents are copied over it and flushed, and the
//   backup is removed. A crash during that copy leaves the backup, which
//   RestoreInterruptedSaves or the next save of the file copies back.
// - Our temporary files left by a save that was killed are removed at the
//   next save into that folder (RemoveStaleSaveTemporaries).
// Flushing the folder after the rename is the one step whose failure is
// reported although the new contents are already in place.
[[nodiscard]] std::optional<TFileError> WriteFileAtomically(const std::string& path,
                                                            std::string_view contents);
[[nodiscard]] std::optional<TFileError> WriteFileAtomically(const std::string& path,
                                                            const TFileProducer& produce);

// A replacement written piece by piece (an archive member by member): Begin
// makes the temporary file beside the target, Sink() takes the bytes, Commit
// flushes and renames it over the target. Destroyed without a successful
// Commit, it removes the temporary file and the old file stays as it was.
class TAtomicFile {
 public:
  explicit TAtomicFile(const std::string& path);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  [[nodiscard]] std::optional<TFileError> Begin();
  // Valid between Begin and Commit.
  TFileSink& Sink() { return *sink_; }
  // The sink's first failure, else the flush and rename.
  [[nodiscard]] std::optional<TFileError> Commit();

 private:
  std::optional<TFileError> CreateTemporary(const std::string& folder);
  std::optional<TFileError> CopyOverTarget();

  std::string target_;
  std::string tempPath_;
  int fd_ = -1;
  // The target keeps its inode: the new contents are copied over it.
  bool inPlace_ = false;
  std::optional<TFileSink> sink_;
};

// Removes the temporary files our saves leave in `folder` when they are
// killed half-way: regular files of ours, named as our temporaries, not
// changed for `minimumAge` seconds. Links are never followed.
void RemoveStaleSaveTemporaries(const std::string& folder, long minimumAge = 3600);
// The same at start, over the folders the program saves into (a save killed
// with the program leaves its temporary file there until the next save). A
// folder given as a symbolic link is left alone, like every link inside.
void RemoveStaleSaveTemporariesAtStart(std::span<const std::string> folders,
                                       long minimumAge = 3600);

// What became of the backups that saves in place leave when a crash cuts
// them short: the files that got their old contents back, and the backups
// kept because their file is gone (or its name too long to be sure of it).
struct TInterruptedSaves {
  std::vector<std::string> restored;
  std::vector<std::string> keptBackups;
  bool Empty() const { return restored.empty() && keptBackups.empty(); }
};
// Copies each such backup in the folders back into its file and removes it.
// Backups of other users, and those of saves still running in another
// instance, are left alone.
TInterruptedSaves RestoreInterruptedSaves(std::span<const std::string> folders);

// Reads a regular file whole into `contents`. A file larger than `maxBytes`
// (take the cap from Limits.h), or one that is no regular file (a folder, a
// device, a pipe), is an error (EFBIG or EINVAL) and leaves `contents` empty.
[[nodiscard]] std::optional<TFileError> ReadWholeFile(const std::string& path, std::size_t maxBytes,
                                                      std::string& contents);

// ---- Descriptors ----

// Owns an open file descriptor and closes it at the end of its scope.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() { Close(); }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;

  int Get() const { return fd_; }
  // Closes now; false when there was nothing open or closing failed (a
  // delayed write error).
  bool Close();

 private:
  int fd_;
};

// Writes all bytes, going on after interruptions. False on failure with errno
// set (ENOSPC when the device accepts nothing without naming an error).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace qm::platform
