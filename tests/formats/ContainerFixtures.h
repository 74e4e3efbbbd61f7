// Small containers built in tests: ZIP archives, compound files with one
// stream, and the head of a Word file information block.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ByteOrder.h"
#include "core/text/Unicode.h"
#include "platform/base/CompoundFile.h"

namespace qm::testing {

// Little-endian numbers appended to the bytes being built.
inline void Put16(std::string& out, std::uint32_t value) { PutLe16(out, value); }
inline void Put32(std::string& out, std::uint32_t value) { PutLe32(out, value); }

// With deflate left true the member is compressed with method 8; false stores its bytes as they
// are, which the tests use for mimetype members.
struct TZipMember {
  std::string name;
  std::string data;
  bool deflate = true;
};

// Compresses in one call: deflateBound gives room for the whole result, so Z_FINISH can end the
// stream at once. The negative window bits ask for raw deflate data without zlib's header and
// checksum, the form ZIP members hold.
inline std::string Deflated(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A ZIP archive; without the directory it ends after the last member's data.
inline std::string MakeZip(const std::vector<TZipMember>& members, bool withDirectory = true) {
  std::string zip, directory;
  for (const TZipMember& member : members) {
    const std::string stored = member.deflate ? Deflated(member.data) : member.data;
    // The checksum covers the uncompressed data, also when the member is deflated.
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(member.data.data()),
                                         static_cast<uInt>(member.data.size())));
    // Taken before the local header is appended, so it is where that header begins; the directory
    // entry repeats it.
    const auto offset = static_cast<std::uint32_t>(zip.size());
    // The run of fields that the local header and the directory entry share, from the version
    // needed to the length of the extra field. Writing both through one lambda keeps them in
    // agreement.
    auto common = [&](std::string& out) {
      Put16(out, 20);
      Put16(out, 0);
      Put16(out, member.deflate ? 8 : 0);
      Put32(out, 0);
      Put32(out, crc);
      Put32(out, static_cast<std::uint32_t>(stored.size()));
      Put32(out, static_cast<std::uint32_t>(member.data.size()));
      Put16(out, static_cast<std::uint32_t>(member.name.size()));
      Put16(out, 0);
    };
    Put32(zip, 0x04034B50);
    common(zip);
    zip += member.name + stored;
    Put32(directory, 0x02014B50);
    Put16(directory, 20);
    common(directory);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, 0);
    Put32(directory, offset);
    directory += member.name;
  }
  if (!withDirectory) return zip;
  // Measured before the directory is appended, so it points at its first entry.
  const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
  zip += directory;
  Put32(zip, 0x06054B50);
  // Two 16-bit disk numbers, both zero, written as one 32-bit number.
  Put32(zip, 0);
  Put16(zip, static_cast<std::uint32_t>(members.size()));
  Put16(zip, static_cast<std::uint32_t>(members.size()));
  Put32(zip, static_cast<std::uint32_t>(directory.size()));
  Put32(zip, directoryOffset);
  // No archive comment follows, so the end record is exactly the last 22 bytes of the archive.
  Put16(zip, 0);
  return zip;
}

// A compound file with one stream.
inline std::string MakeCompoundFile(const std::u16string& streamName, const std::string& stream) {
  return platform::BuildCompoundFile({{Utf16ToUtf8(streamName), stream}}).value();
}

// The first four bytes of the stream only: the magic number at 0 and the version at 2. Callers
// append filler when they need a longer stream.
inline std::string WordFib(std::uint16_t magic, std::uint16_t version) {
  std::string fib;
  Put16(fib, magic);
  Put16(fib, version);
  return fib;
}

}  // namespace qm::testing
