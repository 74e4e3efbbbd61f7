// Looking into ZIP archives and OLE compound files for format detection.
#include "formats/ContainerProbes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ByteOrder.h"

namespace qm {
namespace {

// Bounds on what a damaged or hostile container can make detection read.
constexpr int kMaxScannedLocalHeaders = 4096;
// A directory of this many sectors holds a quarter of a million entries; a
// longer chain is a damaged or looping one.
constexpr std::int64_t kMaxDirectorySectors = 65536;

constexpr std::uint8_t kCompoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool ReadString(const TSourceReader& read, std::int64_t offset, std::size_t size,
                std::string& out) {
  out.assign(size, '\0');
  return size == 0 || read(offset, out.data(), size);
}

// ---- ZIP ----------------------------------------------------------------------------------

// Without a central directory (a truncated archive) the local headers are
// walked from the start, as far as their sizes are given.
std::optional<TZipEntry> FindZipEntry(const TZipSource& source, std::string_view name) {
  const auto matches = [name](const TZipEntry& entry) {
    return SameNameIgnoringAsciiCase(entry.name, name);
  };
  if (const std::optional<TZipDirectory> directory = ReadZipDirectory(source)) {
    const auto found = std::find_if(directory->entries.begin(), directory->entries.end(), matches);
    if (found != directory->entries.end()) return *found;
    return std::nullopt;
  }
  const std::vector<TZipEntry> scanned = ScanZipLocalHeaders(source, kMaxScannedLocalHeaders);
  const auto found = std::find_if(scanned.begin(), scanned.end(), matches);
  if (found != scanned.end()) return *found;
  return std::nullopt;
}

// ---- Compound files -----------------------------------------------------------------------

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kDirEntrySize = 128;
constexpr std::size_t kHeaderFatEntries = 109;
constexpr std::int64_t kMiniSectorSize = 64;
constexpr std::uint8_t kEntryStream = 2;
constexpr std::uint8_t kEntryRoot = 5;

class TCompoundReader {
 public:
  TCompoundReader(const TSourceReader& read, std::int64_t sourceSize)
      : read_(read), sourceSize_(sourceSize) {}

  bool Open() {
    std::string header;
    if (sourceSize_ < static_cast<std::int64_t>(kHeaderSize) ||
        !ReadString(read_, 0, kHeaderSize, header) || !StartsLikeCompoundFile(header)) {
      return false;
    }
    const std::uint8_t* h = Bytes(header);
    const std::uint16_t shift = Le16(h + 0x1E);
    if ((shift != 9 && shift != 12) || Le16(h + 0x20) != 6) return false;
    sectorSize_ = std::int64_t{1} << shift;
    sectorCount_ = (sourceSize_ - static_cast<std::int64_t>(kHeaderSize)) / sectorSize_ + 1;
    const std::uint32_t fatCount = Le32(h + 0x2C);
    firstDirSector_ = Le32(h + 0x30);
    miniCutoff_ = Le32(h + 0x38);
    firstMiniFatSector_ = Le32(h + 0x3C);
    if (fatCount > sectorCount_) return false;
    for (std::size_t i = 0; i < kHeaderFatEntries && fatSectors_.size() < fatCount; ++i) {
      fatSectors_.push_back(Le32(h + 0x4C + 4 * i));
    }
    std::uint32_t difat = Le32(h + 0x44);
    const std::int64_t perSector = sectorSize_ / 4 - 1;
    std::string sector;
    for (std::int64_t steps = 0; fatSectors_.size() < fatCount; ++steps) {
      if (steps > sectorCount_ || !ReadSector(difat, sector)) return false;
      const std::uint8_t* s = Bytes(sector);
      for (std::int64_t i = 0; i < perSector && fatSectors_.size() < fatCount; ++i) {
        fatSectors_.push_back(Le32(s + 4 * i));
      }
      difat = Le32(s + 4 * perSector);
    }
    return true;
  }

  bool FindStream(std::u16string_view name, std::uint32_t& start, std::int64_t& size) {
    bool found = false;
    std::string sector;
    std::uint32_t at = firstDirSector_;
    for (std::int64_t steps = 0; at != kEndOfChain; ++steps) {
      if (steps > std::min(sectorCount_, kMaxDirectorySectors) || !ReadSector(at, sector))
        return false;
      for (std::size_t e = 0; e + kDirEntrySize <= sector.size(); e += kDirEntrySize) {
        const std::uint8_t* entry = Bytes(sector) + e;
        const std::uint8_t type = entry[0x42];
        if (type == kEntryRoot) {
          miniStreamStart_ = Le32(entry + 0x74);
        } else if (type == kEntryStream && !found && SameEntryName(entry, name)) {
          start = Le32(entry + 0x74);
          size = Le32(entry + 0x78);
          found = true;
        }
      }
      if (!NextSector(at, at)) return false;
    }
    return found;
  }

  // The first bytes of a stream that starts at the sector.
  std::optional<std::string> ReadHead(std::uint32_t start, std::int64_t streamSize,
                                      std::size_t count) {
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(streamSize, static_cast<std::int64_t>(count)));
    std::string out;
    if (streamSize >= miniCutoff_) {
      std::string sector;
      std::uint32_t at = start;
      for (std::int64_t steps = 0; out.size() < wanted; ++steps) {
        if (steps > sectorCount_ || !ReadSector(at, sector)) return std::nullopt;
        out.append(sector, 0, std::min(sector.size(), wanted - out.size()));
        if (out.size() < wanted && !NextSector(at, at)) return std::nullopt;
      }
      return out;
    }
    std::uint32_t mini = start;
    for (std::int64_t steps = 0; out.size() < wanted; ++steps) {
      if (steps > sectorCount_ * (sectorSize_ / kMiniSectorSize)) return std::nullopt;
      std::string piece;
      if (!ReadInChain(miniStreamStart_, static_cast<std::int64_t>(mini) * kMiniSectorSize,
                       kMiniSectorSize, piece)) {
        return std::nullopt;
      }
      out.append(piece, 0, std::min(piece.size(), wanted - out.size()));
      if (out.size() < wanted && !NextMiniSector(mini, mini)) return std::nullopt;
    }
    return out;
  }

 private:
  static bool SameEntryName(const std::uint8_t* entry, std::u16string_view name) {
    const std::size_t bytes = Le16(entry + 0x40);
    if (bytes < 2 || bytes > 64 || bytes % 2 != 0 || bytes / 2 - 1 != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      char16_t c = Le16(entry + 2 * i), n = name[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (n >= u'A' && n <= u'Z') n = static_cast<char16_t>(n - u'A' + u'a');
      if (c != n) return false;
    }
    return true;
  }

  bool ReadSector(std::uint32_t sector, std::string& out) const {
    if (sector >= sectorCount_) return false;
    const std::int64_t offset = (static_cast<std::int64_t>(sector) + 1) * sectorSize_;
    const auto size = static_cast<std::size_t>(std::min(sectorSize_, sourceSize_ - offset));
    return offset < sourceSize_ && ReadString(read_, offset, size, out);
  }

  bool NextSector(std::uint32_t sector, std::uint32_t& next) const {
    const std::int64_t perSector = sectorSize_ / 4;
    const std::int64_t index = sector / perSector;
    if (index >= static_cast<std::int64_t>(fatSectors_.size())) return false;
    const std::uint32_t fatSector = fatSectors_[static_cast<std::size_t>(index)];
    if (fatSector >= sectorCount_) return false;
    std::uint8_t value[4];
    const std::int64_t offset =
        (static_cast<std::int64_t>(fatSector) + 1) * sectorSize_ + (sector % perSector) * 4;
    if (!read_(offset, value, 4)) return false;
    next = Le32(value);
    return true;
  }

  // Bytes at an offset of the stream whose chain starts at the sector.
  bool ReadInChain(std::uint32_t start, std::int64_t offset, std::int64_t size,
                   std::string& out) const {
    std::uint32_t at = start;
    for (std::int64_t skip = offset / sectorSize_; skip > 0; --skip) {
      if (skip > sectorCount_ || !NextSector(at, at)) return false;
    }
    std::string sector;
    if (!ReadSector(at, sector)) return false;
    const auto begin = static_cast<std::size_t>(offset % sectorSize_);
    if (begin + static_cast<std::size_t>(size) > sector.size()) return false;
    out = sector.substr(begin, static_cast<std::size_t>(size));
    return true;
  }

  bool NextMiniSector(std::uint32_t mini, std::uint32_t& next) const {
    std::string entry;
    if (!ReadInChain(firstMiniFatSector_, static_cast<std::int64_t>(mini) * 4, 4, entry))
      return false;
    next = Le32(Bytes(entry));
    return true;
  }

  const TSourceReader& read_;
  std::int64_t sourceSize_;
  std::int64_t sectorSize_ = 512;
  std::int64_t sectorCount_ = 0;
  std::uint32_t firstDirSector_ = kEndOfChain;
  std::uint32_t firstMiniFatSector_ = kEndOfChain;
  std::uint32_t miniStreamStart_ = kEndOfChain;
  std::int64_t miniCutoff_ = 4096;
  std::vector<std::uint32_t> fatSectors_;
};

}  // namespace

bool StartsLikeZip(std::string_view head) {
  return head.size() >= 4 && std::memcmp(head.data(), "PK\x03\x04", 4) == 0;
}

bool StartsLikeCompoundFile(std::string_view head) {
  return head.size() >= sizeof kCompoundSignature &&
         std::memcmp(head.data(), kCompoundSignature, sizeof kCompoundSignature) == 0;
}

std::optional<std::string> ReadZipMember(const TSourceReader& read, std::int64_t sourceSize,
                                         std::string_view name, std::size_t maxBytes,
                                         std::uint32_t* fullSize) {
  const TZipSource source = TZipSource::FromReader(read, sourceSize);
  const std::optional<TZipEntry> entry = FindZipEntry(source, name);
  if (!entry) return std::nullopt;
  std::string data;
  if (ReadZipEntryHead(source, *entry, maxBytes, data) != TZipReadResult::kOk) return std::nullopt;
  if (fullSize) *fullSize = entry->size;
  return data;
}

std::optional<std::string> ReadCompoundStreamHead(const TSourceReader& read,
                                                  std::int64_t sourceSize,
                                                  std::u16string_view streamName,
                                                  std::size_t count) {
  TCompoundReader storage(read, sourceSize);
  std::uint32_t start = 0;
  std::int64_t size = 0;
  if (!storage.Open() || !storage.FindStream(streamName, start, size)) return std::nullopt;
  return storage.ReadHead(start, size, count);
}

}  // namespace qm
