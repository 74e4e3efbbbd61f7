// What the reader fuzz targets share: opening bytes in memory through the
// open routine, and building a stored ZIP package around mutated parts so
// that mutations reach the reader rather than the archive's checksums.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/Unicode.h"
#include "core/containers/ZipWriter.h"
#include "document/Document.h"
#include "formats/Open.h"

namespace fuzzing {

// The first bytes of a 16 by 16 PNG picture: enough for the readers to take
// it as a picture member.
inline std::string PngPictureStub() {
  return std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x10\0\0\0\x10\x08\x02", 26);
}

inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string bytes;
  qm::TZipWriter zip([&bytes](std::string_view chunk) {
    bytes.append(chunk);
    return true;
  });
  zip.store = true;
  for (const auto& [name, data] : members) zip.AddData(qm::Utf8ToUtf16(name), data, 0);
  zip.Finish();
  return bytes;
}

// Opens the bytes as a file of the format; whatever happens must end in a
// document or an error.
inline void OpenInMemory(std::int32_t format, std::string_view file) {
  qm::TDoc document(false);
  qm::TDocOpeningOptions options;
  options.sourceKind = qm::kSourceMemory;
  options.format = format;
  options.block = reinterpret_cast<const std::uint8_t*>(file.data());
  options.blockSize = static_cast<std::uint32_t>(file.size());
  options.mode = qm::kOpenComplete;
  qm::LoadFromFile(document, options);
}

}  // namespace fuzzing
