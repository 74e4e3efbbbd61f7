// OLE compound files (the container of Word 97-2003 documents): a storage
// opened from a file or a block of memory whose top-level streams are found
// by name and read at exact offsets. Built on libgsf; nothing of it shows
// here. The storage never writes to its source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::platform {

// One stream of a storage. It stays readable while its storage lives.
class ICompoundStream {
 public:
  virtual ~ICompoundStream() = default;
  virtual std::int64_t Size() const = 0;
  // Reads exactly `size` bytes at `offset`; false when the stream does not
  // hold them all or its sectors cannot be read (a damaged file).
  [[nodiscard]] virtual bool ReadAt(std::int64_t offset, void* data, std::size_t size) = 0;
};

class ICompoundStorage {
 public:
  virtual ~ICompoundStorage() = default;
  // The top-level stream of that name, compared ignoring ASCII case as the
  // format does; nullptr when there is none or it cannot be opened.
  virtual std::unique_ptr<ICompoundStream> OpenStream(std::string_view name) = 0;
};

// Names of container entries (compound-file streams, archive members)
// compare ignoring ASCII case, as the formats do.
bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b);

// The compound-file signature at the start of a source.
bool StartsLikeCompoundFile(std::string_view head);

// nullptr when the source is not a compound file or its header, sector
// tables or directory are damaged.
std::unique_ptr<ICompoundStorage> OpenCompoundFile(const std::string& path);
// The bytes are copied; the caller's block may go away.
std::unique_ptr<ICompoundStorage> OpenCompoundMemory(std::span<const std::uint8_t> bytes);

// A compound file holding these top-level streams (name, bytes), in memory.
// Nothing when the container library fails.
std::optional<std::string> BuildCompoundFile(
    const std::vector<std::pair<std::string, std::string>>& streams);

}  // namespace qm::platform
