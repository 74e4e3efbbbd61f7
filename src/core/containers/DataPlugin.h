// Data plugins: the program's own container files (sound schemes, ".qsn"):
// a 4-byte signature, then named elements, each of which may hold a sequence
// of elements laid out the same way. Files are mapped read-only; every size
// is checked against the range that holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/MappedFile.h"

namespace qm {

inline constexpr std::uint32_t kSoundSchemeSignature = 0xAFE54C04;

class TDataPlugin;

struct TDPElement {
  std::string name;
  std::uint8_t kind = 0;  // kept with the element; nothing reads it
  std::int64_t dataStart = 0;
  std::int64_t dataEnd = 0;
  const TDataPlugin* plugin = nullptr;

  std::int64_t DataSize() const { return dataEnd - dataStart; }
  std::string_view Data() const;
};

class TDPElementList {
 public:
  // Lists the elements of the byte range [start, end) of the plugin; false
  // (and nothing listed) when an element's size is below its own header or
  // runs past the range, or the nesting is too deep.
  bool List(const TDataPlugin& plugin, std::int64_t start, std::int64_t end);

  const std::vector<TDPElement>& Elements() const { return elements_; }
  // The first element of exactly that name; null when there is none.
  const TDPElement* Find(std::string_view name) const;
  // The named element's data; empty when there is no such element.
  std::string ReadString(std::string_view name) const;

 private:
  std::vector<TDPElement> elements_;
};

class TDataPlugin {
 public:
  // Opens the file and lists its top-level elements. A file that cannot be
  // opened shows "Cannot open file "%s".", a wrong signature or a broken
  // element "File "%s" is not a valid data plugin."; both return false.
  bool Open(const std::u16string& fileName, std::uint32_t signature);
  // The same over bytes in memory (which must outlive the plugin), without
  // messages.
  bool OpenMemory(std::string_view bytes, std::uint32_t signature);

  const TDPElementList& Elements() const { return elements_; }
  std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }
  // The bytes of the range, which must lie inside the file.
  std::string_view Bytes(std::int64_t start, std::int64_t end) const;

 private:
  bool ListTopLevel(std::uint32_t signature);

  platform::TMappedFile file_;
  std::string_view bytes_;
  TDPElementList elements_;
};

// The path a sound scheme is opened from: the name itself when it has a
// folder part and exists, else its file name in the user data folder.
std::u16string ResolveSoundSchemePath(const std::u16string& name);

}  // namespace qm
