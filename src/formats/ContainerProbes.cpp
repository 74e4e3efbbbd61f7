// Looking into ZIP archives for format detection.
#include "formats/ContainerProbes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/CompoundFile.h"

namespace qm {
namespace {

// Bounds on what a damaged or hostile container can make detection read.
constexpr std::int64_t kMaxZipDirectoryBytes = 64 * 1024 * 1024;
constexpr std::int64_t kZipEndRecordSize = 22;
constexpr std::int64_t kMaxZipCommentSize = 0xFFFF;
constexpr std::size_t kInflateChunk = 0x10000;
constexpr int kMaxScannedLocalHeaders = 4096;

constexpr char kZipSignature[] = {'P', 'K', 3, 4};

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

bool ReadString(const TSourceReader& read, std::int64_t offset, std::size_t size,
                std::string& out) {
  out.assign(size, '\0');
  return size == 0 || read(offset, out.data(), size);
}

// ---- ZIP ----------------------------------------------------------------------------------

struct TZipEntry {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t localOffset = 0;
};

// Without a central directory (a truncated archive) the local headers are
// walked from the start, as far as their sizes are given.
std::optional<TZipEntry> ScanLocalHeaders(const TSourceReader& read, std::int64_t sourceSize,
                                          std::string_view name) {
  std::int64_t at = 0;
  std::string header, entryName;
  for (int count = 0; count < kMaxScannedLocalHeaders && at + 30 <= sourceSize; ++count) {
    if (!ReadString(read, at, 30, header) || Le32(Bytes(header)) != 0x04034B50) break;
    TZipEntry entry;
    entry.flags = Le16(Bytes(header) + 6);
    entry.method = Le16(Bytes(header) + 8);
    entry.compressedSize = Le32(Bytes(header) + 18);
    entry.size = Le32(Bytes(header) + 22);
    entry.localOffset = static_cast<std::uint32_t>(at);
    const std::size_t nameLength = Le16(Bytes(header) + 26);
    const std::size_t extraLength = Le16(Bytes(header) + 28);
    if (at + 30 + static_cast<std::int64_t>(nameLength) > sourceSize ||
        !ReadString(read, at + 30, nameLength, entryName)) {
      break;
    }
    if (platform::SameNameIgnoringAsciiCase(entryName, name)) return entry;
    // Sizes that follow the data are not known here.
    if ((entry.flags & 8) != 0) break;
    at += 30 + static_cast<std::int64_t>(nameLength + extraLength) + entry.compressedSize;
  }
  return std::nullopt;
}

std::optional<TZipEntry> FindZipEntry(const TSourceReader& read, std::int64_t sourceSize,
                                      std::string_view name) {
  if (sourceSize < kZipEndRecordSize) return ScanLocalHeaders(read, sourceSize, name);
  const std::int64_t tailSize = std::min(sourceSize, kZipEndRecordSize + kMaxZipCommentSize);
  const std::int64_t tailStart = sourceSize - tailSize;
  std::string tail;
  if (!ReadString(read, tailStart, static_cast<std::size_t>(tailSize), tail)) return std::nullopt;
  const std::uint8_t* t = Bytes(tail);
  for (std::int64_t at = tailSize - kZipEndRecordSize; at >= 0; --at) {
    if (t[at] != 'P' || t[at + 1] != 'K' || t[at + 2] != 5 || t[at + 3] != 6) continue;
    const std::uint16_t entryCount = Le16(t + at + 10);
    const std::int64_t directorySize = Le32(t + at + 12);
    const std::int64_t directoryOffset = Le32(t + at + 16);
    if (directorySize > kMaxZipDirectoryBytes || directoryOffset + directorySize > tailStart + at) {
      continue;
    }
    std::string directory;
    if (!ReadString(read, directoryOffset, static_cast<std::size_t>(directorySize), directory))
      return std::nullopt;
    const std::uint8_t* d = Bytes(directory);
    std::size_t pos = 0;
    for (int k = 0; k < entryCount && pos + 46 <= directory.size(); ++k) {
      if (Le32(d + pos) != 0x02014B50) break;
      const std::size_t nameLength = Le16(d + pos + 28);
      const std::size_t next = pos + 46 + nameLength + Le16(d + pos + 30) + Le16(d + pos + 32);
      if (pos + 46 + nameLength > directory.size()) break;
      const std::string_view entryName(directory.data() + pos + 46, nameLength);
      if (platform::SameNameIgnoringAsciiCase(entryName, name)) {
        TZipEntry entry;
        entry.flags = Le16(d + pos + 8);
        entry.method = Le16(d + pos + 10);
        entry.compressedSize = Le32(d + pos + 20);
        entry.size = Le32(d + pos + 24);
        entry.localOffset = Le32(d + pos + 42);
        return entry;
      }
      pos = next;
    }
    return std::nullopt;
  }
  return ScanLocalHeaders(read, sourceSize, name);
}

std::optional<std::string> Inflate(const TSourceReader& read, std::int64_t offset,
                                   std::uint32_t compressedSize, std::size_t maxBytes) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
  std::string out;
  std::string input;
  std::vector<unsigned char> chunk(kInflateChunk);
  std::int64_t left = compressedSize;
  int status = Z_OK;
  while (status != Z_STREAM_END && out.size() < maxBytes) {
    if (stream.avail_in == 0) {
      if (left == 0) break;
      const auto take = static_cast<std::size_t>(std::min<std::int64_t>(left, kInflateChunk));
      if (!ReadString(read, offset, take, input)) break;
      offset += static_cast<std::int64_t>(take);
      left -= static_cast<std::int64_t>(take);
      stream.next_in = reinterpret_cast<Bytef*>(input.data());
      stream.avail_in = static_cast<uInt>(take);
    }
    const std::size_t room = std::min(chunk.size(), maxBytes - out.size());
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(room);
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(chunk.data()), room - stream.avail_out);
    if (status != Z_OK && status != Z_STREAM_END) break;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END && out.size() < maxBytes) return std::nullopt;
  return out;
}

}  // namespace

bool StartsLikeZip(std::string_view head) {
  return head.size() >= 4 && std::memcmp(head.data(), kZipSignature, 4) == 0;
}

std::optional<std::string> ReadZipMember(const TSourceReader& read, std::int64_t sourceSize,
                                         std::string_view name, std::size_t maxBytes,
                                         std::uint32_t* fullSize) {
  const std::optional<TZipEntry> entry = FindZipEntry(read, sourceSize, name);
  if (!entry || (entry->flags & 1) != 0) return std::nullopt;
  std::string local;
  if (!ReadString(read, entry->localOffset, 30, local) || Le32(Bytes(local)) != 0x04034B50)
    return std::nullopt;
  const std::int64_t dataOffset = static_cast<std::int64_t>(entry->localOffset) + 30 +
                                  Le16(Bytes(local) + 26) + Le16(Bytes(local) + 28);
  if (dataOffset + entry->compressedSize > sourceSize) return std::nullopt;
  if (fullSize) *fullSize = entry->size;
  if (entry->method == 0) {
    std::string data;
    const std::size_t count = std::min<std::size_t>(entry->compressedSize, maxBytes);
    if (!ReadString(read, dataOffset, count, data)) return std::nullopt;
    return data;
  }
  if (entry->method != Z_DEFLATED) return std::nullopt;
  return Inflate(read, dataOffset, entry->compressedSize, maxBytes);
}

}  // namespace qm
