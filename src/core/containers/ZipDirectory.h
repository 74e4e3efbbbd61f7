// The one walker of ZIP archives: finds the end record, reads the central
// directory into entry records, locates a member's data behind its local
// header and inflates or copies it with caps and a CRC check. The archive
// reader (core/ZipReader.h) and format detection (formats/ContainerProbes.h)
// both stand on it. Every offset, size and count taken from the archive is
// checked against the source before use; damage is a failure with its cause
// (core/ReadResult.h), never a crash and never a shorter list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReadResult.h"

namespace qm {

// Reads `size` bytes at `offset` of the source; false when they cannot all
// be read.
using TSourceReader = std::function<bool(std::int64_t offset, void* data, std::size_t size)>;

// Where an archive's bytes come from: a memory view (a mapped file, a buffer)
// or a reader callback.
struct TZipSource {
  std::int64_t size = 0;
  // The whole source when it lies in memory; `read` is then not used.
  const std::uint8_t* memory = nullptr;
  // Required when the source is not in memory and holds any bytes.
  TSourceReader read;

  static TZipSource FromMemory(std::string_view bytes);
  static TZipSource FromReader(TSourceReader reader, std::int64_t sourceSize);
  // The bytes at the offset, all of them inside the source; false otherwise.
  bool Read(std::int64_t offset, void* data, std::size_t count) const;
};

inline constexpr std::uint32_t kZipLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kZipCentralSignature = 0x02014B50;
inline constexpr std::uint32_t kZipEndSignature = 0x06054B50;
inline constexpr std::uint16_t kZipMethodStored = 0;
inline constexpr std::uint16_t kZipMethodDeflated = 8;
inline constexpr std::uint16_t kZipFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kZipFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kZipFlagUtf8Name = 0x0800;

// One member as the central directory (or, failing that, its local header)
// describes it.
struct TZipEntry {
  std::string name;  // the bytes as stored: UTF-8 with kZipFlagUtf8Name, else code page 437
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t localOffset = 0;
  std::uint32_t externalAttributes = 0;
};

// The members the central directory lists, in its order. A failure, kDamaged
// with its cause and place, when no end record is found (the source is no
// archive, or it is cut short), the directory is cut short or lists no
// members, a record needs ZIP64, or a member's data would pass the start of
// the directory. The end record is searched backwards, so archives with a
// comment read too.
TReadResult<std::vector<TZipEntry>> ReadZipDirectory(const TZipSource& source);
// Whether the source has an end record that points inside it: a source
// without one is no archive, or an archive cut short.
bool HasZipEndRecord(const TZipSource& source);

// Walks the local headers from the start, to salvage what a cut archive that
// has lost its directory still holds: the members up to the first whose size
// follows its data, or that is cut short.
std::vector<TZipEntry> ScanZipLocalHeaders(const TZipSource& source, int maxEntries);

// The offset of the member's data, after its local header; kDamaged when the
// local header is missing or the data would run past the end of the source.
TReadResult<std::int64_t> ZipMemberDataOffset(const TZipSource& source, const TZipEntry& entry);

// Reads a whole member: its size must be at most `maxBytes` and the
// inflation ratio within the cap of Limits.h (else kTooLarge); the result
// must have the size and CRC the directory gives (else kDamaged). An
// encrypted member, or one of a method other than stored and deflate, is
// kUnsupportedFormat. Every failure names the member.
TReadResult<std::string> ReadZipEntry(const TZipSource& source, const TZipEntry& entry,
                                      std::size_t maxBytes);
// The first `maxBytes` bytes of a member (fewer when it is shorter), for a
// look at its head; no size or CRC check is possible then.
TReadResult<std::string> ReadZipEntryHead(const TZipSource& source, const TZipEntry& entry,
                                          std::size_t maxBytes);

// The CRC-32 of ZIP (zlib's), continued from `crc` (0 to start).
std::uint32_t ZipCrc32(std::uint32_t crc, std::string_view bytes);

// A member name as a path relative to the folder it is extracted to, with
// "/" separators: "\" counts as a separator too, repeated separators
// collapse. Empty (refused) for an absolute name, a drive ("C:"), a ".."
// step, a NUL, and a name that is only separators or "." steps.
std::u16string SafeZipMemberPath(std::u16string_view name);

// The stored name as UTF-16: UTF-8 when the entry says so, else code page 437.
std::u16string DecodeZipEntryName(const TZipEntry& entry);

}  // namespace qm
