// File helpers of the spellchecking code.
#include "language/SpellFiles.h"

#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/FileSystem.h"

namespace qm {

// Passes UTF-16 paths to the platform's file calls as UTF-8, and takes paths apart purely as text,
// without looking at the disk.
bool SpellFileExists(const std::u16string& path) { return platform::PathExists(Utf16ToUtf8(path)); }

bool ReadSpellFile(const std::u16string& path, std::size_t maxBytes, std::string& bytes) {
  return !platform::ReadWholeFile(Utf16ToUtf8(path), maxBytes, bytes);
}

std::u16string FileNameOf(std::u16string_view path) {
  // Both separators count here, but only "/" in FolderOfPath: "a\b.dic" has the name "b.dic" and
  // an empty folder.
  const std::size_t slash = path.find_last_of(u"/\\");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string FolderOfPath(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(path.substr(0, slash + 1));
}

std::u16string WithExtension(std::u16string_view path, std::u16string_view extension) {
  const std::size_t slash = path.rfind(u'/');
  const std::size_t dot = path.rfind(u'.');
  // A dot in a folder name is no extension: "/d.x/en" with ".aff" becomes "/d.x/en.aff". The new
  // extension brings its own dot.
  const bool hasExtension =
      dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash);
  return std::u16string(hasExtension ? path.substr(0, dot) : path) + std::u16string(extension);
}

}  // namespace qm
