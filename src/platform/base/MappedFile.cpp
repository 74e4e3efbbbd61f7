// Read-only memory maps of whole files.
#include "platform/base/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace qm::platform {
namespace {

// Opens a regular file, maps its bytes read-only and keeps the view until it is closed, replaced
// or destroyed. Open drops any earlier view first, so after a failure the object is closed and
// empty. Moves hand the view over and leave the source closed, which gives each mapping one owner
// to unmap it. Failures come back as a value that holds the errno code and a message with the
// path.
TFileError MappingError(int errorCode, const std::string& what, const std::string& path) {
  return {errorCode, what + " \"" + path + "\": " + std::system_category().message(errorCode)};
}

}  // namespace

TMappedFile::~TMappedFile() { Close(); }

TMappedFile::TMappedFile(TMappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      open_(std::exchange(other.open_, false)) {}

TMappedFile& TMappedFile::operator=(TMappedFile&& other) noexcept {
  // Without this test a self-move would unmap the view it is about to keep.
  if (this != &other) {
    Close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    open_ = std::exchange(other.open_, false);
  }
  return *this;
}

std::optional<TFileError> TMappedFile::Open(const std::string& path) {
  Close();
  // With O_NONBLOCK, opening a pipe that has no writer returns at once instead of hanging; the
  // file type is checked below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return MappingError(errno, "Cannot open", path);
  TFileDescriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return MappingError(errno, "Cannot read", path);
  if (!S_ISREG(info.st_mode)) return MappingError(EINVAL, "Not a file:", path);
  // mmap refuses a length of zero, so an empty file keeps a null view and is told from a closed
  // one by open_ alone.
  if (info.st_size > 0) {
    void* view =
        ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) return MappingError(errno, "Cannot map", path);
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = static_cast<std::size_t>(info.st_size);
  }
  open_ = true;
  return std::nullopt;
}

void TMappedFile::Close() {
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

}  // namespace qm::platform
