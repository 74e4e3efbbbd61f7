// A file mapped read-only into memory, for readers that look at an archive
// in place instead of copying it. The view is fixed at the size the file had
// when it was mapped; readers check every offset against Size().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/FileIO.h"

namespace qm::platform {

class TMappedFile {
 public:
  TMappedFile() = default;
  ~TMappedFile();
  TMappedFile(TMappedFile&& other) noexcept;
  TMappedFile& operator=(TMappedFile&& other) noexcept;
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  // Maps the regular file at `path` (UTF-8). An empty file maps to an empty
  // view. A folder, device or pipe is an error (EINVAL).
  [[nodiscard]] std::optional<TFileError> Open(const std::string& path);
  void Close();

  bool IsOpen() const { return open_; }
  std::size_t Size() const { return size_; }
  const std::uint8_t* Data() const { return data_; }
  std::string_view Bytes() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool open_ = false;
};

}  // namespace qm::platform
