// Locks on document files and the per-document file state.
#include "program/DocFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "core/text/Unicode.h"
#include "document/Document.h"

namespace qm {

namespace {

// Open-file-description locks conflict between two descriptors of the same
// process too, so one instance sees the files its own documents hold.
bool SetWholeFileLock(int fd, short type, int command) {
  // Zero-initialised start and length make the lock run from the first byte to the end, however
  // far the file grows; open-file-description locks also require the zeroed l_pid.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, command, &lock) == 0;
}

}  // namespace

// An earlier lock goes first, so a failed call leaves nothing held. The descriptor must be open
// for writing, as a write lock demands it, and a path that is itself a symbolic link is refused.
bool TFileLock::Take(const std::u16string& path) {
  Release();
  const int fd = ::open(Utf16ToUtf8(path).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  if (!SetWholeFileLock(fd, F_WRLCK, F_OFD_SETLK)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

// Closing the descriptor drops the lock; resetting it to -1 makes a second call harmless.
void TFileLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool IsFileInUse(const std::u16string& path) {
  const int fd = ::open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe {};
  // Asking about a write lock conflicts with read and write locks alike. The kernel puts F_UNLCK
  // into the probe when nothing stands in the way.
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

bool FileExists(const std::u16string& path) {
  return ::access(Utf16ToUtf8(path).c_str(), F_OK) == 0;
}

TDocFileState& FileStateOf(const TDoc& document) {
  std::unique_ptr<TDocAttachment>& state = document.Extras.files;
  if (!state) state = std::make_unique<TDocFileState>();
  // Only this file fills the slot.
  return static_cast<TDocFileState&>(*state);
}

void ForgetFileState(const TDoc& document) { document.Extras.files.reset(); }

std::vector<TDoc*> DeletableDocuments(const std::vector<TDoc*>& documents) {
  std::vector<TDoc*> deletable;
  // Null pointers are skipped and a document listed twice is returned once.
  for (TDoc* document : documents) {
    if (!document || document->Flag(kFlagNeverSaved) || document->Flag(kFlagIsClippyBank) ||
        document->Flag(kFlagOpenedReadOnly) || document->FileName.empty())
      continue;
    const TDocFileState& state = FileStateOf(*document);
    if (state.userReadOnly || state.openedAsCopy || state.restored) continue;
    if (FileExists(document->FileName) &&
        std::find(deletable.begin(), deletable.end(), document) == deletable.end())
      deletable.push_back(document);
  }
  std::sort(deletable.begin(), deletable.end(),
            [](const TDoc* a, const TDoc* b) { return a->FileName < b->FileName; });
  return deletable;
}

// Never-saved, nameless and user read-only documents hold no lock, so an earlier one is let go.
void RelockDocumentFile(TDoc& document) {
  TDocFileState& state = FileStateOf(document);
  if (document.FileName.empty() || document.Flag(kFlagNeverSaved) || state.userReadOnly) {
    state.own.Release();
    return;
  }
  state.own.Take(document.FileName);
}

void DeleteSafeCopy(TDoc& document) {
  // Released before the flag is tested, so the lock goes even when no copy is recorded.
  FileStateOf(document).safeCopy.Release();
  if (!document.Flag(kFlagSafeCopyExists)) return;
  ::unlink(Utf16ToUtf8(document.SafeCopyName).c_str());
  document.SetFlag(kFlagSafeCopyExists, false);
  document.SafeCopyName.clear();
  document.SafeCopyUndoIndex = kNone;
}

}  // namespace qm
