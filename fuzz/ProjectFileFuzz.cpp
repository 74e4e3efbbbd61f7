// Feeds arbitrary bytes to the document-project reader: any file either is
// refused or gives at most a hundred documents, and what is written of them
// reads back as the same documents.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/settings/Settings.h"
#include "program/DocProjects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::SetStoredPathRoots(u"/data/user/", u"");
  const auto entries = qm::ParseProjectText(bytes);
  if (!entries) return 0;
  if (entries->size() > qm::kMaxProjectLines) __builtin_trap();
  const auto back = qm::ParseProjectText(qm::ProjectText(*entries));
  if (!back || back->size() != entries->size()) __builtin_trap();
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const qm::TProjectEntry& was = (*entries)[i];
    const qm::TProjectEntry& is = (*back)[i];
    if (qm::ExpandPortablePath(was.path) != qm::ExpandPortablePath(is.path) ||
        was.readOnly != is.readOnly || was.active != is.active)
      __builtin_trap();
  }
  qm::TProjectFileSystem files;
  files.exists = [](const std::u16string& path) { return path.size() % 2 == 0; };
  files.driveOf = [](std::u16string_view path) {
    return path.starts_with(u"/media/") ? std::u16string(path.substr(0, 8)) : std::u16string(u"/");
  };
  const auto resolved = qm::ResolveProjectEntries(*entries, u"/media/f/p.qdpr", files);
  if (resolved.size() != entries->size()) __builtin_trap();
  return 0;
}
