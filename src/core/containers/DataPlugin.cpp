// Listing and reading the elements of data-plugin files.
#include "core/containers/DataPlugin.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "platform/base/FileSystem.h"

namespace qm {
namespace {

// Reads a container of named elements by walking its length fields over bytes that are mapped from
// a file or supplied by the caller. Both ways of opening set bytes_ first and then list the top
// level, because range checks and element data go through bytes_. One List call covers one level:
// nested elements appear only when a caller lists an element's data range in turn. Only Open
// reports failures to the user.
void ShowError(TUiText text, const std::u16string& fileName) {
  UserInterface().MessageBox(FormatUiText(text, fileName), TMsgKind::kError, kBtnOK);
}

}  // namespace

std::string_view TDPElement::Data() const {
  return plugin ? plugin->Bytes(dataStart, dataEnd) : std::string_view();
}

bool TDPElementList::List(const TDataPlugin& plugin, std::int64_t start, std::int64_t end) {
  elements_.clear();
  if (start < 0 || end > plugin.Size() || start > end) return false;
  const std::string_view bytes = plugin.Bytes(start, end);
  std::int64_t p = 0;
  const auto length = static_cast<std::int64_t>(bytes.size());
  while (p < length) {
    // Size, kind and name length must be there, and the size must cover the
    // kind, the name length and the name: a smaller one (-4 read unsigned, or
    // 0) would never move on, a larger one runs past the range.
    if (length - p < 6) break;
    const std::int64_t size = Le32(bytes.data() + p);
    const auto nameLength = static_cast<unsigned char>(bytes[static_cast<std::size_t>(p) + 5]);
    // The size counts everything after its own four bytes. With p = 0, size 10 and a 3-byte name,
    // the least allowed size is 5, the data runs from 9 to 14, and the next element starts at 14.
    if (size < 2 + nameLength || size > length - p - 4) break;
    TDPElement element;
    element.kind = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(p) + 4]);
    element.name.assign(bytes.substr(static_cast<std::size_t>(p) + 6, nameLength));
    element.dataStart = start + p + 6 + nameLength;
    element.dataEnd = start + p + 4 + size;
    // Elements point back to the plugin object, so it must stay at its address while they are in
    // use.
    element.plugin = &plugin;
    elements_.push_back(std::move(element));
    p += 4 + size;
  }
  // The walk ends exactly at the range's end only if each element fitted; leftover bytes discard
  // the whole list.
  if (p != length) {
    elements_.clear();
    return false;
  }
  return true;
}

const TDPElement* TDPElementList::Find(std::string_view name) const {
  for (const TDPElement& element : elements_) {
    if (element.name == name) return &element;
  }
  return nullptr;
}

std::string TDPElementList::ReadString(std::string_view name) const {
  const TDPElement* element = Find(name);
  return element ? std::string(element->Data()) : std::string();
}

std::string_view TDataPlugin::Bytes(std::int64_t start, std::int64_t end) const {
  // A range outside the bytes gives an empty view.
  if (start < 0 || end < start || end > Size()) return {};
  return bytes_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool TDataPlugin::ListTopLevel(std::uint32_t signature) {
  // The length is tested before four bytes are read. A signature with nothing after it is valid
  // and lists no elements.
  return bytes_.size() >= 4 && Le32(bytes_.data()) == signature && elements_.List(*this, 4, Size());
}

bool TDataPlugin::Open(const std::u16string& fileName, std::uint32_t signature) {
  if (file_.Open(Utf16ToUtf8(fileName))) {
    ShowError(kTxtCannotOpenFile, fileName);
    return false;
  }
  bytes_ = file_.Bytes();
  if (!ListTopLevel(signature)) {
    ShowError(kTxtInvalidDataPlugin, fileName);
    return false;
  }
  return true;
}

bool TDataPlugin::OpenMemory(std::string_view bytes, std::uint32_t signature) {
  file_.Close();
  bytes_ = bytes;
  return ListTopLevel(signature);
}

std::u16string ResolveSoundSchemePath(const std::u16string& name) {
  const std::size_t slash = name.rfind(u'/');
  if (slash != std::u16string::npos && platform::PathExists(Utf16ToUtf8(name))) return name;
  return DataFilePath(slash == std::u16string::npos ? name : name.substr(slash + 1));
}

}  // namespace qm
