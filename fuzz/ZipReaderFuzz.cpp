// Feeds arbitrary bytes to the ZIP reader: lists the archive, reads every
// member (whole and its head) and checks that every listed name stays inside
// its folder, that a damaged archive lists nothing, and that every failure
// says its cause.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/containers/ZipReader.h"

namespace {

void CheckCause(const qm::TFormatResult& result) {
  if (!result.Ok() && result.detail.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::TUnpackedZip zip(u"/extract/");
  const qm::TFormatResult opened = zip.OpenMemory(bytes);
  CheckCause(opened);
  if (!opened && zip.Count() != 0) __builtin_trap();
  for (const auto& member : zip.Members()) {
    const std::u16string_view relative = std::u16string_view(member.name).substr(9);
    if (qm::SafeZipMemberPath(relative) != relative) __builtin_trap();
    // Small caps keep each run quick; the caps' checks are what is tested.
    const qm::TReadResult<std::string> whole = zip.ReadMember(member, 1 << 20);
    CheckCause(whole.Failure());
    if (whole && whole->size() != member.entry.size) __builtin_trap();
    const qm::TReadResult<std::string> head =
        qm::ReadZipEntryHead(qm::TZipSource::FromMemory(bytes), member.entry, 512);
    CheckCause(head.Failure());
    if (head && head->size() > 512) __builtin_trap();
  }
  const qm::TZipSource source = qm::TZipSource::FromMemory(bytes);
  for (const qm::TZipEntry& entry : qm::ScanZipLocalHeaders(source, 64))
    CheckCause(qm::ReadZipEntry(source, entry, 1 << 20).Failure());
  return 0;
}
