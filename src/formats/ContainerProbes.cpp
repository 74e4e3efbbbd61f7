// Looking into ZIP archives for format detection.
#include "formats/ContainerProbes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ByteOrder.h"
#include "platform/base/CompoundFile.h"

namespace qm {
namespace {

// Bounds on what a damaged or hostile container can make detection read.
constexpr int kMaxScannedLocalHeaders = 4096;
// Caps what is inflated of the "mimetype" member. The prefix below takes 35 of these bytes, which
// leaves 65 for the kind of document and keeps the refusal message that quotes the text short.
constexpr std::size_t kMaxMimeTypeBytes = 100;
constexpr std::string_view kOpenDocumentPrefix = "application/vnd.oasis.opendocument.";

// ---- ZIP ----------------------------------------------------------------------------------

// Without a central directory (a truncated archive) the local headers are
// walked from the start, as far as their sizes are given. A damaged
// directory holds no member: ZipArchiveRefusal says why.
std::optional<TZipEntry> FindZipEntry(const TZipSource& source, std::string_view name) {
  const auto matches = [name](const TZipEntry& entry) {
    return platform::SameNameIgnoringAsciiCase(entry.name, name);
  };
  std::vector<TZipEntry> entries;
  // The header walk runs only when the end record is missing too. If the record is there but the
  // directory cannot be read, the vector stays empty and the search below finds nothing.
  if (TReadResult<std::vector<TZipEntry>> directory = ReadZipDirectory(source))
    entries = std::move(*directory);
  else if (!HasZipEndRecord(source))
    entries = ScanZipLocalHeaders(source, kMaxScannedLocalHeaders);
  // Of entries with the same name the first in the list wins. It is returned as a copy, because
  // the vector ends with this function.
  const auto found = std::find_if(entries.begin(), entries.end(), matches);
  if (found != entries.end()) return *found;
  return std::nullopt;
}

}  // namespace

bool StartsLikeZip(std::string_view head) {
  // The length test comes first, since memcmp would read past the end of a shorter head.
  return head.size() >= 4 && std::memcmp(head.data(), "PK\x03\x04", 4) == 0;
}

std::optional<std::string> ReadZipMember(const TSourceReader& read, std::int64_t sourceSize,
                                         std::string_view name, std::size_t maxBytes,
                                         std::uint32_t* fullSize) {
  const TZipSource source = TZipSource::FromReader(read, sourceSize);
  const std::optional<TZipEntry> entry = FindZipEntry(source, name);
  if (!entry) return std::nullopt;
  TReadResult<std::string> data = ReadZipEntryHead(source, *entry, maxBytes);
  if (!data) return std::nullopt;
  // Written only after the data has been read, so on failure the caller's variable keeps its old
  // value. A size above maxBytes tells the caller that the returned text was cut.
  if (fullSize) *fullSize = entry->size;
  return std::move(*data);
}

TFormatResult ZipArchiveRefusal(const TSourceReader& read, std::int64_t sourceSize) {
  const TZipSource source = TZipSource::FromReader(read, sourceSize);
  const TReadResult<std::vector<TZipEntry>> directory = ReadZipDirectory(source);
  // This test has to come first: the member searches below turn an unreadable directory into "not
  // found", which would report a damaged archive as an unsupported one.
  if (!directory) return directory.Failure();
  const std::optional<std::string> mime =
      ReadZipMember(read, sourceSize, "mimetype", kMaxMimeTypeBytes);
  if (mime && mime->starts_with(kOpenDocumentPrefix)) {
    return TFormatResult::Failed(TFormatFailure::kUnsupportedFormat,
                                 "an OpenDocument file of another kind than text (" + *mime + ")");
  }
  if (FindZipEntry(source, "[Content_Types].xml")) {
    return TFormatResult::Failed(TFormatFailure::kUnsupportedFormat,
                                 "an Office package that holds no word-processing document");
  }
  return TFormatResult::Failed(TFormatFailure::kUnsupportedFormat,
                               "a ZIP archive that holds no document");
}

}  // namespace qm
