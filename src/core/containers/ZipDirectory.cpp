// Walking ZIP archives: end record, central directory, local headers, and
// members inflated with caps and checked.
#include "core/containers/ZipDirectory.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/ByteOrder.h"
#include "core/text/CodePages.h"
#include "core/text/Unicode.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

constexpr std::int64_t kEndRecordSize = 22;
// The comment's length is a 16-bit field, so the end record starts at most 22 + 65535 = 65557
// bytes before the end of the source. FindEndRecord reads no more than that.
constexpr std::int64_t kMaxCommentSize = 0xFFFF;
constexpr std::size_t kCentralRecordSize = 46;
constexpr std::int64_t kLocalHeaderSize = 30;
constexpr std::size_t kInflateChunk = 0x10000;

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// `out` is sized before the read is checked, so callers must bound `count` themselves before a
// number from the archive becomes an allocation. After a failure the contents of `out` mean
// nothing.
bool ReadInto(const TZipSource& source, std::int64_t offset, std::size_t count, std::string& out) {
  out.assign(count, '\0');
  return source.Read(offset, out.data(), count);
}

// The central record at `pos` of the directory buffer, or nothing when it is
// not one or runs past the buffer; `next` is the record after it.
std::optional<TZipEntry> ParseCentralRecord(const std::string& directory, std::size_t pos,
                                            std::size_t& next) {
  // The fixed part must fit before a field is read from it, and the check of `next` below covers
  // the three variable parts. With both passed, the name copied at the end lies inside the buffer.
  if (pos + kCentralRecordSize > directory.size()) return std::nullopt;
  const std::uint8_t* d = Bytes(directory) + pos;
  if (Le32(d) != kZipCentralSignature) return std::nullopt;
  const std::size_t nameLength = Le16(d + 28);
  // Name, extra field and comment follow the fixed part, each with its own length. A record at 0
  // with a name of 8 bytes, an extra field of 24 and a comment of 10 puts the next one at 46 + 8 +
  // 24 + 10 = 88.
  next = pos + kCentralRecordSize + nameLength + Le16(d + 30) + Le16(d + 32);
  if (next > directory.size()) return std::nullopt;
  TZipEntry entry;
  entry.flags = Le16(d + 8);
  entry.method = Le16(d + 10);
  entry.time = Le16(d + 12);
  entry.date = Le16(d + 14);
  entry.crc = Le32(d + 16);
  entry.compressedSize = Le32(d + 20);
  entry.size = Le32(d + 24);
  entry.externalAttributes = Le32(d + 38);
  entry.localOffset = Le32(d + 42);
  entry.name.assign(directory, pos + kCentralRecordSize, nameLength);
  return entry;
}

// A record asking for ZIP64 values cannot be read without them.
bool NeedsZip64(const TZipEntry& entry) {
  // In a 32-bit field all ones means that the real value stands in a ZIP64 extra field, which
  // ParseCentralRecord steps over without reading.
  return entry.compressedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF ||
         entry.localOffset == 0xFFFFFFFF;
}

// The directory's failures as the user reads them: the end record lost, or
// the directory itself broken.
TFormatResult LostDirectory() {
  return TFormatResult::Failed(TFormatFailure::kDamaged,
                               "the ZIP archive has lost its central directory (the file is "
                               "cut short)");
}

TFormatResult BrokenDirectory() {
  return TFormatResult::Failed(TFormatFailure::kDamaged,
                               "the central directory of the ZIP archive is cut short or lists "
                               "no members");
}

// A failure of one member, named as the package readers name it. Its place
// is the member's name: the messages give no byte for it.
TFormatResult MemberFailure(const TZipEntry& entry, TFormatFailure failure, const char* cause) {
  return TFormatResult::Failed(
      failure, "the package member \"" + Utf16ToUtf8(DecodeZipEntryName(entry)) + "\" " + cause);
}

TFormatResult MemberDamaged(const TZipEntry& entry, const char* cause) {
  return MemberFailure(entry, TFormatFailure::kDamaged, cause);
}

// Inflates or copies the member's data, stopping after `limit` bytes;
// `overflow` tells whether more data would have followed.
TReadResult<std::string> Extract(const TZipSource& source, const TZipEntry& entry,
                                 std::size_t limit, bool& overflow) {
  overflow = false;
  if ((entry.flags & kZipFlagEncrypted) != 0 ||
      (entry.method != kZipMethodStored && entry.method != kZipMethodDeflated)) {
    return MemberFailure(entry, TFormatFailure::kUnsupportedFormat,
                         "is encrypted or compressed by an unknown method");
  }
  const TReadResult<std::int64_t> dataOffset = ZipMemberDataOffset(source, entry);
  if (!dataOffset) return dataOffset.Failure();
  std::string out;
  if (entry.method == kZipMethodStored) {
    // `limit` caps the allocation as well as the copy. ZipMemberDataOffset has already checked
    // that all of the compressed bytes lie inside the source.
    const std::size_t count = std::min<std::size_t>(entry.compressedSize, limit);
    overflow = entry.compressedSize > limit;
    if (!ReadInto(source, *dataOffset, count, out))
      return MemberDamaged(entry, "is damaged (its data cannot be read)");
    return out;
  }
  z_stream stream{};
  // Negative window bits select raw deflate, the form ZIP members use, without zlib's header and
  // checksum trailer. Wrong bytes that still inflate are thus caught only by the CRC comparison in
  // ReadZipEntry.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
    return MemberFailure(entry, TFormatFailure::kInternal, "cannot be inflated (out of memory)");
  std::string input;
  std::int64_t offset = *dataOffset;
  std::int64_t left = entry.compressedSize;
  // The size comes from the archive, so the reservation is capped by the limit; a false size
  // cannot ask for more memory than the caller allowed.
  out.reserve(std::min<std::size_t>(entry.size, limit));
  char chunk[kInflateChunk];
  int status = Z_OK;
  const char* damage = nullptr;
  while (status != Z_STREAM_END) {
    // New input is fetched only when the last piece is used up, because `next_in` points into
    // `input` and refilling the string earlier would pull unread bytes from under zlib.
    if (stream.avail_in == 0) {
      if (left == 0) break;
      // A mapped source is inflated in place; a reader's in chunks.
      const auto take = source.memory != nullptr
                            ? static_cast<std::size_t>(left)
                            : static_cast<std::size_t>(std::min<std::int64_t>(left, kInflateChunk));
      if (source.memory != nullptr) {
        // zlib declares its input pointer without const, but inflate does not write through it, so
        // a read-only mapping will do.
        stream.next_in = const_cast<Bytef*>(source.memory + offset);
      } else {
        if (!ReadInto(source, offset, take, input)) {
          damage = "is damaged (its data cannot be read)";
          break;
        }
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
      }
      // The cast loses nothing: `take` never exceeds the member's compressed size, which is itself
      // a 32-bit value.
      stream.avail_in = static_cast<uInt>(take);
      offset += static_cast<std::int64_t>(take);
      left -= static_cast<std::int64_t>(take);
    }
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - stream.avail_out;
    // `out` never grows past `limit`. With a limit of 100000, a first full chunk of 65536 bytes
    // fits; if the second brings 50000, only 34464 of them are kept and `overflow` is set.
    // Reaching the limit exactly is no overflow, and the loop goes on to look for the stream's
    // end.
    if (out.size() + produced > limit) {
      out.append(chunk, limit - out.size());
      overflow = true;
      break;
    }
    out.append(chunk, produced);
    // Z_BUF_ERROR says only that zlib could make no progress. While input remains to be fetched it
    // is a request for more, not damage.
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && left > 0) continue;
    if (status != Z_OK && status != Z_STREAM_END) {
      damage = "is damaged (its compressed data is broken)";
      break;
    }
  }
  // The loop is left by break, not by return, so that zlib's state is released after damage and
  // overflow as well.
  inflateEnd(&stream);
  // Stopping at the limit leaves the stream unfinished on purpose, so a missing end counts as
  // damage only without an overflow.
  if (!damage && !overflow && status != Z_STREAM_END)
    damage = "is damaged (its compressed data ends early)";
  if (damage) return MemberDamaged(entry, damage);
  return out;
}

struct TEndRecord {
  int entryCount = 0;
  std::int64_t directorySize = 0;
  std::int64_t directoryOffset = 0;
};

// The end record, searched backwards past a comment; one whose directory
// would not lie before it is a signature inside a comment or member data,
// and the search goes on.
std::optional<TEndRecord> FindEndRecord(const TZipSource& source) {
  if (source.size < kEndRecordSize) return std::nullopt;
  const std::int64_t tailSize = std::min(source.size, kEndRecordSize + kMaxCommentSize);
  const std::int64_t tailStart = source.size - tailSize;
  std::string tail;
  if (!ReadInto(source, tailStart, static_cast<std::size_t>(tailSize), tail)) return std::nullopt;
  const std::uint8_t* t = Bytes(tail);
  // The search starts at the last place a whole record fits and moves toward the front, so the
  // candidate nearest the end wins. Behind a 10-byte comment the record is found on the eleventh
  // try.
  for (std::int64_t at = tailSize - kEndRecordSize; at >= 0; --at) {
    if (Le32(t + at) != kZipEndSignature) continue;
    const TEndRecord end{Le16(t + at + 10), Le32(t + at + 12), Le32(t + at + 16)};
    // The size cap comes first because ReadZipDirectory allocates a buffer of that size. The
    // second test needs the directory to end at or before the record itself, which also places it
    // inside the source.
    if (end.directorySize <= static_cast<std::int64_t>(limits::kMaxZipDirectoryBytes) &&
        end.directoryOffset + end.directorySize <= tailStart + at) {
      return end;
    }
  }
  return std::nullopt;
}

}  // namespace

// The source keeps a pointer, not a copy, so the bytes must stay in place for as long as the
// source is used.
TZipSource TZipSource::FromMemory(std::string_view bytes) {
  TZipSource source;
  source.size = static_cast<std::int64_t>(bytes.size());
  source.memory = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return source;
}

TZipSource TZipSource::FromReader(TSourceReader reader, std::int64_t sourceSize) {
  TZipSource source;
  source.size = sourceSize;
  source.read = std::move(reader);
  return source;
}

bool TZipSource::Read(std::int64_t offset, void* data, std::size_t count) const {
  // Comparing with `size - offset` avoids forming `offset + count`, which could overflow. An
  // offset equal to the size is allowed, but only for an empty read.
  if (offset < 0 || offset > size || static_cast<std::int64_t>(count) > size - offset) return false;
  // An empty read ends here, before either pointer or callback is touched, so an empty source
  // needs neither.
  if (count == 0) return true;
  if (memory != nullptr) {
    std::memcpy(data, memory + offset, count);
    return true;
  }
  return read(offset, data, count);
}

bool HasZipEndRecord(const TZipSource& source) { return FindEndRecord(source).has_value(); }

TReadResult<std::vector<TZipEntry>> ReadZipDirectory(const TZipSource& source) {
  const std::optional<TEndRecord> end = FindEndRecord(source);
  if (!end) return LostDirectory();
  std::string directory;
  if (!ReadInto(source, end->directoryOffset, static_cast<std::size_t>(end->directorySize),
                directory)) {
    return LostDirectory();
  }
  // The archive's own count decides how many records are parsed. Zero is refused here, so a
  // successful result holds at least one member.
  if (end->entryCount == 0) return BrokenDirectory();
  std::vector<TZipEntry> entries;
  std::size_t pos = 0;
  for (int k = 0; k < end->entryCount; ++k) {
    std::size_t next = 0;
    std::optional<TZipEntry> entry = ParseCentralRecord(directory, pos, next);
    // One bad record fails the whole directory instead of shortening the list, since the start of
    // each record is known only from the lengths in the one before it.
    if (!entry || NeedsZip64(*entry)) return BrokenDirectory();
    // A member whose data would reach into the directory lies past the end
    // of the members' data.
    if (std::int64_t{entry->localOffset} + kLocalHeaderSize + entry->compressedSize >
        end->directoryOffset) {
      return MemberDamaged(*entry, "lies past the end of the archive");
    }
    entries.push_back(std::move(*entry));
    pos = next;
  }
  return entries;
}

// Each header's lengths lead to the next, so the walk ends at the first place without a local
// signature, which in a whole archive is the central directory. External attributes stay 0, as
// they are not read from local headers. The data itself is not checked: the last member listed may
// be cut, which ZipMemberDataOffset reports when it is read.
std::vector<TZipEntry> ScanZipLocalHeaders(const TZipSource& source, int maxEntries) {
  std::vector<TZipEntry> entries;
  std::int64_t at = 0;
  std::string header;
  while (static_cast<int>(entries.size()) < maxEntries && at + kLocalHeaderSize <= source.size) {
    if (!ReadInto(source, at, kLocalHeaderSize, header) ||
        Le32(Bytes(header)) != kZipLocalHeaderSignature) {
      break;
    }
    const std::uint8_t* h = Bytes(header);
    TZipEntry entry;
    entry.flags = Le16(h + 6);
    entry.method = Le16(h + 8);
    entry.time = Le16(h + 10);
    entry.date = Le16(h + 12);
    entry.crc = Le32(h + 14);
    entry.compressedSize = Le32(h + 18);
    entry.size = Le32(h + 22);
    entry.localOffset = static_cast<std::uint32_t>(at);
    const std::size_t nameLength = Le16(h + 26);
    const std::size_t extraLength = Le16(h + 28);
    if (!ReadInto(source, at + kLocalHeaderSize, nameLength, entry.name)) break;
    const bool sizeFollows = (entry.flags & kZipFlagDataDescriptor) != 0;
    // The member is listed before the walk stops, with whatever sizes its header gives. After the
    // move only `entries.back()` may be used for it, as below.
    entries.push_back(std::move(entry));
    // The sizes that follow the data are not known here.
    if (sizeFollows) break;
    at += kLocalHeaderSize + static_cast<std::int64_t>(nameLength + extraLength) +
          entries.back().compressedSize;
  }
  return entries;
}

TReadResult<std::int64_t> ZipMemberDataOffset(const TZipSource& source, const TZipEntry& entry) {
  std::string local;
  if (!ReadInto(source, entry.localOffset, kLocalHeaderSize, local) ||
      Le32(Bytes(local)) != kZipLocalHeaderSignature) {
    return MemberDamaged(entry, "is damaged (its local header is missing)");
  }
  // The lengths are taken from the local header because its extra field may differ in length from
  // the central one. A header at 100 with a name of 8 and an extra field of 28 bytes puts the data
  // at 100 + 30 + 8 + 28 = 166.
  const std::int64_t dataOffset = static_cast<std::int64_t>(entry.localOffset) + kLocalHeaderSize +
                                  Le16(Bytes(local) + 26) + Le16(Bytes(local) + 28);
  if (dataOffset + static_cast<std::int64_t>(entry.compressedSize) > source.size)
    return MemberDamaged(entry, "is damaged (its data runs past the end of the archive)");
  return dataOffset;
}

TReadResult<std::string> ReadZipEntry(const TZipSource& source, const TZipEntry& entry,
                                      std::size_t maxBytes) {
  const std::size_t cap = std::min(maxBytes, limits::kMaxZipMemberBytes);
  // Both tests use only the directory's numbers, so an oversized member is refused before its data
  // is touched. Small members skip the ratio test, and dividing the size instead of multiplying
  // the compressed size avoids overflow.
  if (entry.size > cap ||
      (entry.size > limits::kMaxZipRatioFreeBytes &&
       entry.size / limits::kMaxZipInflateRatio > entry.compressedSize)) {
    return MemberFailure(entry, TFormatFailure::kTooLarge, "is larger than the reader accepts");
  }
  // The directory's size bounds the output: a member that inflates further
  // is damaged (or a bomb that lies about its size).
  bool overflow = false;
  TReadResult<std::string> data = Extract(source, entry, entry.size, overflow);
  if (!data) return data;
  if (overflow || data->size() != entry.size)
    return MemberDamaged(entry, "is damaged (its size differs from the directory's)");
  // The CRC is computed last, over data whose length is already known to be right.
  if (ZipCrc32(0, *data) != entry.crc) return MemberDamaged(entry, "fails its checksum");
  return data;
}

TReadResult<std::string> ReadZipEntryHead(const TZipSource& source, const TZipEntry& entry,
                                          std::size_t maxBytes) {
  bool overflow = false;
  // `overflow` is dropped because stopping at the cap is the expected outcome here.
  return Extract(source, entry, std::min(maxBytes, limits::kMaxZipMemberBytes), overflow);
}

std::uint32_t ZipCrc32(std::uint32_t crc, std::string_view bytes) {
  // zlib's crc32 takes a 32-bit length; longer input goes in pieces.
  constexpr std::size_t kPiece = 1u << 30;
  // Empty input skips the loop and returns `crc` unchanged. Passed on to zlib, an empty view with
  // a null pointer would restart the checksum.
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), kPiece);
    crc = static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(take)));
    bytes.remove_prefix(take);
  }
  return crc;
}

std::u16string SafeZipMemberPath(std::u16string_view name) {
  std::u16string path;
  path.reserve(name.size());
  for (const char16_t c : name) {
    // Separators are unified and collapsed before the checks below, so those need to know only
    // "/": "a\\b//c" becomes "a/b/c", and "\\\\host" becomes "/host", which is refused as
    // absolute.
    const char16_t mapped = c == u'\\' ? u'/' : c;
    if (mapped == u'/' && !path.empty() && path.back() == u'/') continue;
    path.push_back(mapped);
  }
  if (path.empty() || path.front() == u'/' || path.find(u':') != std::u16string::npos ||
      path.find(char16_t{0}) != std::u16string::npos) {
    return {};
  }
  bool hasName = false;
  // `<=` lets an empty path end be looked at as a step too; `start` then passes the size and the
  // loop stops. Only a whole step of ".." refuses the name, so "a..b" is kept. Steps of "." stay
  // in the result as they are: "./a" comes back as "./a".
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(u'/', start);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string_view step = std::u16string_view(path).substr(start, end - start);
    if (step == u"..") return {};
    if (!step.empty() && step != u".") hasName = true;
    start = end + 1;
  }
  return hasName ? path : std::u16string();
}

std::u16string DecodeZipEntryName(const TZipEntry& entry) {
  return (entry.flags & kZipFlagUtf8Name) != 0 ? Utf8ToUtf16(entry.name)
                                               : DecodeCodePage437(entry.name);
}

}  // namespace qm
