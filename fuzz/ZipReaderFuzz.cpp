// Feeds arbitrary bytes to the ZIP reader: lists the archive, reads every
// member (whole and its head) and checks that every listed name stays inside
// its folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::TUnpackedZip zip(u"/extract/");
  zip.OpenMemory(bytes);
  for (const auto& member : zip.Members()) {
    const std::u16string_view relative = std::u16string_view(member.name).substr(9);
    if (qm::SafeZipMemberPath(relative) != relative) __builtin_trap();
    std::string content;
    // Small caps keep each run quick; the caps' checks are what is tested.
    (void)zip.ReadMember(member.name, 1 << 20, content);
    (void)qm::ReadZipEntryHead(qm::TZipSource::FromMemory(bytes), member.entry, 512, content);
  }
  const qm::TZipSource source = qm::TZipSource::FromMemory(bytes);
  for (const qm::TZipEntry& entry : qm::ScanZipLocalHeaders(source, 64)) {
    std::string content;
    (void)qm::ReadZipEntry(source, entry, 1 << 20, content);
  }
  return 0;
}
