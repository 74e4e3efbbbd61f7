// The key store: a tree of named keys holding typed values, kept in one text
// file, which stands in for the system registry that the installation record,
// the uninstall information and a few system tests expect. Every change is
// read, applied and written back at once (atomically), so two running copies
// of the program see each other's changes and a crash never leaves half a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

enum class TKeyValueType : std::uint32_t {
  kString = 1,  // UTF-16LE with its terminating NUL
  kBinary = 3,
  kInteger = 4,  // 32-bit little-endian
};

struct TKeyValue {
  std::string name;  // empty: the key's default value
  TKeyValueType type = TKeyValueType::kBinary;
  std::string bytes;
};

// Key paths are the root's name and the key names joined by backslashes
// ("HKEY_CURRENT_USER\Software\Name"); letter case is ignored (ASCII), as
// the registry does, but the spelling of a key's creation is kept.
class TKeyStore {
 public:
  // The text of the file. Lines that do not parse are skipped; the rest
  // still loads. Later lines for the same key or value replace earlier ones.
  static TKeyStore Parse(std::string_view text);
  std::string Serialize() const;

  bool HasKey(std::string_view path) const;
  // Creates the key and its missing parents.
  void CreateKey(std::string_view path);
  // Removes the key with every key below it; false when there was none.
  bool DeleteKey(std::string_view path);
  // The direct subkeys' full paths, in the store's order.
  std::vector<std::string> SubKeys(std::string_view path) const;

  const TKeyValue* FindValue(std::string_view path, std::string_view name) const;
  // Sets the value of an existing key; false when the key is missing.
  bool SetValue(std::string_view path, TKeyValue value);
  bool DeleteValue(std::string_view path, std::string_view name);

 private:
  struct TKey {
    std::string path;
    std::vector<TKeyValue> values;
  };
  TKey* Find(std::string_view path);
  const TKey* Find(std::string_view path) const;

  std::vector<TKey> keys_;
};

// The store kept in a file. A missing file is an empty store. A file that
// cannot be read (too large, not a regular file, an I/O error) reads as
// empty and refuses every change, so that it is never overwritten by one.
class TKeyStoreFile {
 public:
  explicit TKeyStoreFile(std::string path) : path_(std::move(path)) {}

  // The store as the file now holds it.
  std::optional<TKeyStore> Load() const;
  // Loads, lets `change` edit, and writes the result back when `change`
  // returned true; false when the file could not be read or written.
  template <typename Change>
  bool Update(Change&& change) const {
    std::optional<TKeyStore> store = Load();
    if (!store) return false;
    if (!change(*store)) return true;
    return Save(*store);
  }

  const std::string& Path() const { return path_; }

 private:
  bool Save(const TKeyStore& store) const;

  std::string path_;
};

}  // namespace qm::platform
