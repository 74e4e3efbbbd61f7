/*
 * Keeps registry-like keys and values in a key store file instead of the system's registry. A
 * TRegistry holds only a root, a current path and whether a key is open; each operation turns the
 * path into a full store path and goes to the file anew through Load or Update. OpenKey has to
 * succeed before values can be read or written: without an open key, reads give empty results and
 * writes do nothing.
 */
#include "core/Registry.h"

#include <array>
#include <optional>

#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "platform/base/KeyStore.h"

namespace qm {
namespace {

std::optional<std::string>& KeyStoreFileOverride() {
  static std::optional<std::string> path;
  return path;
}

platform::TKeyStoreFile KeyStoreOfUser() { return platform::TKeyStoreFile(KeyStoreFilePath()); }

// The names are indexed by the enumerator's value without a bounds check, so TRegistryRoot must
// number its roots 0 to 2 in this order.
std::string_view RegistryRootName(TRegistryRoot root) {
  static constexpr std::array<std::string_view, 3> kNames = {
      "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
  return kNames[static_cast<std::size_t>(root)];
}

// Key names between backslashes; empty ones (doubled or trailing
// backslashes) are dropped, as the registry drops them.
std::string CleanKeyPath(std::string_view path) {
  // For example, "\A\\B\" becomes "A\B", and a path of backslashes alone becomes empty.
  std::string clean;
  while (!path.empty()) {
    const std::size_t end = path.find('\\');
    const std::string_view name = path.substr(0, end);
    if (!name.empty()) clean += (clean.empty() ? "" : "\\") + std::string(name);
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return clean;
}

}  // namespace

// The file name is appended without a separator, so the folder has to end in one.
std::string KeyStoreFilePath() {
  if (KeyStoreFileOverride()) return *KeyStoreFileOverride();
  return Utf16ToUtf8(GetProgramFolder(kPerUserFolder)) + "Registry.keys";
}

// An empty path brings back the default file. The path is looked up at each operation, so a
// TRegistry with a key already open uses the new file from its next call.
void SetKeyStoreFilePath(std::string path) {
  KeyStoreFileOverride() =
      path.empty() ? std::nullopt : std::optional<std::string>(std::move(path));
}

std::string TRegistry::StorePath(std::string_view path) const {
  const std::string clean = CleanKeyPath(path);
  return std::string(RegistryRootName(root_)) + (clean.empty() ? "" : "\\" + clean);
}

// The current path belongs to the old root, so a change of root closes the key; setting the same
// root again leaves it open.
void TRegistry::SetRootKey(TRegistryRoot root) {
  if (root == root_) return;
  root_ = root;
  CloseKey();
}

// A leading backslash starts from the root; other paths continue from the open key, or from the
// root when none is open. With "\A" open, "B" gives "\A\B". A key that does not exist is created.
void TRegistry::OpenKey(std::string_view path) {
  const bool relative = path.empty() || path.front() != '\\';
  std::string wanted =
      relative && open_ ? currentPath_ + "\\" + std::string(path) : std::string(path);
  const std::string storePath = StorePath(wanted);
  open_ = KeyStoreOfUser().Update([&](platform::TKeyStore& store) {
    if (store.HasKey(storePath)) return false;
    store.CreateKey(storePath);
    return true;
  });
  currentPath_ = open_ ? std::move(wanted) : std::string();
}

void TRegistry::CloseKey() {
  open_ = false;
  currentPath_.clear();
}

// Resolves the path as OpenKey does, so an empty path means the open key itself, or the root when
// none is open.
void TRegistry::DeleteKey(std::string_view path) {
  const bool relative = path.empty() || path.front() != '\\';
  const std::string storePath =
      StorePath(relative && open_ ? currentPath_ + "\\" + std::string(path) : std::string(path));
  // The root itself is never removed.
  if (storePath == RegistryRootName(root_)) return;
  KeyStoreOfUser().Update([&](platform::TKeyStore& store) { return store.DeleteKey(storePath); });
}

bool TRegistry::ValueExists(std::string_view name) const {
  if (!open_) return false;
  const std::optional<platform::TKeyStore> store = KeyStoreOfUser().Load();
  return store && store->FindValue(StorePath(currentPath_), name) != nullptr;
}

void TRegistry::DeleteValue(std::string_view name) {
  if (!open_) return;
  const std::string storePath = StorePath(currentPath_);
  KeyStoreOfUser().Update(
      [&](platform::TKeyStore& store) { return store.DeleteValue(storePath, name); });
}

// A missing value reads as 0, just like a stored 0; ValueExists tells them apart. The bytes are
// taken lowest first, at most four of them: 2C 01 00 00 gives 300.
std::int32_t TRegistry::ReadInteger(std::string_view name) const {
  if (!open_) return 0;
  const std::optional<platform::TKeyStore> store = KeyStoreOfUser().Load();
  const platform::TKeyValue* value =
      store ? store->FindValue(StorePath(currentPath_), name) : nullptr;
  if (!value) return 0;
  std::uint32_t result = 0;
  for (std::size_t i = 0; i < 4 && i < value->bytes.size(); ++i)
    result |= std::uint32_t{static_cast<unsigned char>(value->bytes[i])} << (8 * i);
  return static_cast<std::int32_t>(result);
}

std::string TRegistry::ReadString(std::string_view name) const {
  if (!open_) return {};
  const std::optional<platform::TKeyStore> store = KeyStoreOfUser().Load();
  const platform::TKeyValue* value =
      store ? store->FindValue(StorePath(currentPath_), name) : nullptr;
  if (!value) return {};
  // Values of other types are returned as raw bytes up to the first zero byte, or whole if there
  // is none.
  if (value->type != platform::TKeyValueType::kString)
    return value->bytes.substr(0, value->bytes.find('\0'));
  std::u16string text;
  // Strings are UTF-16 with the low byte first, ending at a zero unit or at the end of the bytes;
  // an odd last byte is ignored.
  for (std::size_t i = 0; i + 1 < value->bytes.size(); i += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(value->bytes[i]) |
                                            static_cast<unsigned char>(value->bytes[i + 1]) << 8);
    if (unit == 0) break;
    text += unit;
  }
  return Utf16ToUtf8(text);
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  if (!open_) return;
  std::string bytes;
  // The terminating zero is stored too, so "A" becomes the bytes 41 00 00 00.
  for (const char16_t unit : Utf8ToUtf16(value) + u'\0') {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  const std::string storePath = StorePath(currentPath_);
  KeyStoreOfUser().Update([&](platform::TKeyStore& store) {
    return store.SetValue(storePath, {std::string(name), platform::TKeyValueType::kString, bytes});
  });
}

}  // namespace qm
