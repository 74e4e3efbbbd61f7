// OLE compound files (the container of Word 97-2003 documents): a storage
// opened from a file or a block of memory whose top-level streams are found
// by name and read at exact offsets. Built on libgsf; nothing of it shows
// here. The storage never writes to its source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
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

// The two property sets of the document information that a storage may
// hold.
enum class TPropertySetKind : std::uint8_t {
  kSummary,          // "\005SummaryInformation": title, author, counts
  kDocumentSummary,  // "\005DocumentSummaryInformation": category, manager, company
};

// The values of one property set that the container library reads, by
// property id: text (UTF-8, converted from the set's code page) and 32-bit
// numbers, with the code page the set declares (0 when none).
struct TPropertySet {
  std::uint16_t codePage = 0;
  std::map<std::uint32_t, std::string> texts;
  std::map<std::uint32_t, std::int32_t> numbers;
};

class ICompoundStorage {
 public:
  virtual ~ICompoundStorage() = default;
  // The top-level stream of that name, compared ignoring ASCII case as the
  // format does; nullptr when there is none or it cannot be opened.
  virtual std::unique_ptr<ICompoundStream> OpenStream(std::string_view name) = 0;
  // The directory names a top-level entry so (case ignored): with
  // OpenStream failing, the stream is there but its sectors are damaged.
  virtual bool ListsEntry(std::string_view name) const = 0;
  // The property set of that kind; nothing when the storage has none or it
  // cannot be read. Only the properties the document information uses are
  // given: summary 2 title, 3 subject, 4 author, 5 keywords, 6 comments,
  // 8 last author, 9 revision, 14 pages, 15 words, 16 characters; document
  // summary 2 category, 14 manager, 15 company.
  virtual std::optional<TPropertySet> ReadPropertySet(TPropertySetKind kind) = 0;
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

// The stream name of a property set ("\005SummaryInformation" and the
// document summary's).
const char* PropertySetStreamName(TPropertySetKind kind);

// One property to write: its id and either a text (UTF-8, stored as such
// under code page 65001) or a 32-bit number.
struct TPropertyValue {
  std::uint32_t id = 0;
  bool isText = false;
  std::string text;
  std::int32_t number = 0;
};

// The bytes of a property-set stream of that kind holding one section: the
// code page 65001 (property 1, a 16-bit value) and then the properties in
// the order given, texts as 8-bit strings and numbers as 32-bit integers.
std::string EncodePropertySet(TPropertySetKind kind, const std::vector<TPropertyValue>& values);

// A compound file holding these top-level streams (name, bytes), in memory.
// Nothing when the container library fails.
std::optional<std::string> BuildCompoundFile(
    const std::vector<std::pair<std::string, std::string>>& streams);

}  // namespace qm::platform
