// Small containers built in tests: ZIP archives, compound files with one
// stream, and the head of a Word file information block.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::testing {

inline void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
inline void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

struct TZipMember {
  std::string name;
  std::string data;
  bool deflate = true;
};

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
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(member.data.data()),
                                         static_cast<uInt>(member.data.size())));
    const auto offset = static_cast<std::uint32_t>(zip.size());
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
  const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
  zip += directory;
  Put32(zip, 0x06054B50);
  Put32(zip, 0);
  Put16(zip, static_cast<std::uint32_t>(members.size()));
  Put16(zip, static_cast<std::uint32_t>(members.size()));
  Put32(zip, static_cast<std::uint32_t>(directory.size()));
  Put32(zip, directoryOffset);
  Put16(zip, 0);
  return zip;
}

// A compound file with one stream of at least 4096 bytes in sectors 2 on.
inline std::string MakeCompoundFile(const std::u16string& streamName, std::string stream) {
  stream.resize(std::max<std::size_t>(stream.size(), 4096), '\0');
  const std::uint32_t sectors = static_cast<std::uint32_t>((stream.size() + 511) / 512);
  std::string file;
  file += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(16, '\0');
  Put16(file, 0x3E);
  Put16(file, 3);
  Put16(file, 0xFFFE);
  Put16(file, 9);
  Put16(file, 6);
  file += std::string(6, '\0');
  Put32(file, 0);           // directory sectors
  Put32(file, 1);           // FAT sectors
  Put32(file, 1);           // first directory sector
  Put32(file, 0);           // transaction
  Put32(file, 4096);        // mini stream cutoff
  Put32(file, 0xFFFFFFFE);  // first mini FAT sector
  Put32(file, 0);
  Put32(file, 0xFFFFFFFE);  // first DIFAT sector
  Put32(file, 0);
  Put32(file, 0);  // the FAT is sector 0
  for (int i = 1; i < 109; ++i) Put32(file, 0xFFFFFFFF);
  std::string fat;
  Put32(fat, 0xFFFFFFFD);
  Put32(fat, 0xFFFFFFFE);
  for (std::uint32_t s = 0; s < sectors; ++s) Put32(fat, s + 1 < sectors ? s + 3 : 0xFFFFFFFE);
  fat.resize(512, '\xFF');
  file += fat;
  std::string directory;
  auto entry = [&](const std::u16string& name, std::uint8_t type, std::uint32_t start,
                   std::uint32_t size) {
    std::string e(128, '\0');
    for (std::size_t i = 0; i < name.size(); ++i) {
      e[2 * i] = static_cast<char>(name[i] & 0xFF);
      e[2 * i + 1] = static_cast<char>(name[i] >> 8);
    }
    e[0x40] = static_cast<char>((name.size() + 1) * 2);
    e[0x42] = static_cast<char>(type);
    std::string tail;
    Put32(tail, start);
    Put32(tail, size);
    e.replace(0x74, 8, tail);
    directory += e;
  };
  entry(u"Root Entry", 5, 0xFFFFFFFE, 0);
  entry(streamName, 2, 2, static_cast<std::uint32_t>(stream.size()));
  directory.resize(512, '\0');
  file += directory;
  stream.resize(sectors * 512, '\0');
  return file + stream;
}

inline std::string WordFib(std::uint16_t magic, std::uint16_t version) {
  std::string fib;
  Put16(fib, magic);
  Put16(fib, version);
  return fib;
}

}  // namespace qm::testing
