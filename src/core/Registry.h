// The program's small registry class over the key store (platform/base/
// KeyStore.h) in the per-user state folder: the installation record, the
// uninstall information and the values a few system tests read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

enum class TRegistryRoot { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

// The program's own keys.
inline constexpr std::string_view kProgramRegistryKey = "Software\\Quilmere Word Processor";
inline constexpr std::string_view kUninstallRegistryKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quilmere Word Processor";

// The key store's file: "Registry.keys" in the per-user folder, unless a
// test set another.
std::string KeyStoreFilePath();
void SetKeyStoreFilePath(std::string path);

// Paths are 8-bit text with backslashes; one that begins with a backslash is
// absolute (below the root), any other is relative to the current key when
// one is open, else to the root. Failures are not reported: a key that
// cannot be opened leaves none current, and reads then give empty values
// while writes do nothing.
class TRegistry {
 public:
  TRegistry() = default;
  ~TRegistry() { CloseKey(); }
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  TRegistryRoot RootKey() const { return root_; }
  // A different root closes the current key.
  void SetRootKey(TRegistryRoot root);
  // Opens the key, creating it when missing.
  void OpenKey(std::string_view path);
  void CloseKey();
  bool HasCurrentKey() const { return open_; }
  const std::string& CurrentPath() const { return currentPath_; }

  // Removes the key with everything below it; the current key stays.
  void DeleteKey(std::string_view path);
  bool ValueExists(std::string_view name) const;
  void DeleteValue(std::string_view name);
  // The value's first four bytes (little-endian), a shorter value filled
  // with zero bytes; 0 when the value is missing.
  std::int32_t ReadInteger(std::string_view name) const;
  bool ReadBool(std::string_view name) const { return ReadInteger(name) != 0; }
  // The value's text up to its first NUL (a string value's UTF-16 made
  // UTF-8); empty when missing or empty.
  std::string ReadString(std::string_view name) const;
  // Stores UTF-8 text as a string value; an empty name is the key's default.
  void WriteString(std::string_view name, std::string_view value);

 private:
  // The store path of `path` under the root: "ROOT\a\b".
  std::string StorePath(std::string_view path) const;

  TRegistryRoot root_ = TRegistryRoot::HKEY_CURRENT_USER;
  bool open_ = false;
  std::string currentPath_;
};

}  // namespace qm
