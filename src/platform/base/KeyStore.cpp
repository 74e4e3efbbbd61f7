// The key store's file: a header comment, then each key as a line
// "[path]" followed by its values, one a line: the type number, the name
// and the bytes in hex, separated by single blanks. Paths and names escape
// "%", blanks, brackets and control characters as "%XX".
#include "platform/base/KeyStore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string>

#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm::platform {
namespace {

// Keeps the keys as a flat list in which each entry holds its full path and its values, and
// converts that list to and from text. The tree exists only in the backslashes of the paths, from
// which parents, descendants and direct subkeys are worked out. Parse builds its store through
// CreateKey and SetValue, so a loaded file gets the same missing parents and replaced duplicates
// as later edits. TKeyStoreFile holds only a path: Load parses the file afresh, and Save writes
// the whole store out again.
constexpr std::string_view kKeyStoreHeader = "# Quilmere key store\n";

char KeyLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameKeyName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return KeyLower(x) == KeyLower(y);
         });
}

// True when `path` lies below `parent` (at any depth).
bool IsKeyBelow(std::string_view path, std::string_view parent) {
  // The length test comes first: it keeps the index in range and demands at least one character
  // after the backslash. Checking the separator keeps "AB\C" from counting as below "A".
  return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
         SameKeyName(path.substr(0, parent.size()), parent);
}

constexpr std::string_view kKeyHexDigits = "0123456789ABCDEF";

std::string EscapeKeyText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // A plain char may be negative, so the byte is made unsigned before it is compared and shifted
    // into a digit index. Bytes from 0x80 up are written unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '%' || c == ' ' || c == '[' || c == ']') {
      out += '%';
      out += kKeyHexDigits[byte >> 4];
      out += kKeyHexDigits[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int KeyHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = KeyLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses EscapeKeyText: "a%20b" gives "a b". One bad escape rejects the whole text, and hex
// digits of either case are accepted.
std::optional<std::string> UnescapeKeyText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%2" has size 2, so 0 + 2 >= 2 rejects it.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = KeyHexValue(text[i + 1]), low = KeyHexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::optional<std::string> KeyBytesFromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = KeyHexValue(hex[i]), low = KeyHexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

// "type name hex"; nothing when the line is malformed.
std::optional<TKeyValue> ParseKeyValueLine(std::string_view line) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  // The search starts right after the first blank, so an empty name, written as two blanks in a
  // row, comes back as an empty string. Empty bytes likewise leave the line ending in its second
  // blank.
  const std::size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::uint32_t type = 0;
  const std::string_view typeText = line.substr(0, first);
  const auto [end, error] =
      std::from_chars(typeText.data(), typeText.data() + typeText.size(), type);
  // The whole field has to be digits; without the end check "3x" would pass as 3.
  if (error != std::errc() || end != typeText.data() + typeText.size()) return std::nullopt;
  // These are the values of TKeyValueType, so the cast below cannot make an undeclared one.
  if (type != 1 && type != 3 && type != 4) return std::nullopt;
  std::optional<std::string> name = UnescapeKeyText(line.substr(first + 1, second - first - 1));
  // Everything after the second blank is taken as hex, so a further blank makes the line
  // malformed.
  std::optional<std::string> bytes = KeyBytesFromHex(line.substr(second + 1));
  if (!name || !bytes) return std::nullopt;
  return TKeyValue{std::move(*name), static_cast<TKeyValueType>(type), std::move(*bytes)};
}

}  // namespace

TKeyStore TKeyStore::Parse(std::string_view text) {
  TKeyStore store;
  std::optional<std::string> current;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A carriage return left in place would hide the closing "]" and spoil the hex of a value
    // line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Forgetting the previous key first means that values under a malformed heading are dropped
      // instead of landing in the key before it.
      current.reset();
      if (line.back() != ']' || line.size() < 3) continue;
      current = UnescapeKeyText(line.substr(1, line.size() - 2));
      if (current) store.CreateKey(*current);
      continue;
    }
    if (!current) continue;
    if (std::optional<TKeyValue> value = ParseKeyValueLine(line))
      store.SetValue(*current, std::move(*value));
  }
  return store;
}

std::string TKeyStore::Serialize() const {
  std::string text(kKeyStoreHeader);
  for (const TKey& key : keys_) {
    text += "[" + EscapeKeyText(key.path) + "]\n";
    for (const TKeyValue& value : key.values) {
      text += std::to_string(static_cast<std::uint32_t>(value.type)) + " " +
              EscapeKeyText(value.name) + " ";
      for (const char c : value.bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += kKeyHexDigits[byte >> 4];
        text += kKeyHexDigits[byte & 15];
      }
      text += "\n";
    }
  }
  return text;
}

// Scans the list in order. The pointer goes into keys_, so adding or erasing keys can invalidate
// it.
TKeyStore::TKey* TKeyStore::Find(std::string_view path) {
  const auto found = std::find_if(keys_.begin(), keys_.end(),
                                  [path](const TKey& key) { return SameKeyName(key.path, path); });
  return found == keys_.end() ? nullptr : &*found;
}

const TKeyStore::TKey* TKeyStore::Find(std::string_view path) const {
  return const_cast<TKeyStore*>(this)->Find(path);
}

bool TKeyStore::HasKey(std::string_view path) const { return Find(path) != nullptr; }

void TKeyStore::CreateKey(std::string_view path) {
  if (path.empty()) return;
  // Visits each prefix that ends before a backslash: "A\B\C" adds "A", then "A\B", and the line
  // after the loop adds the full path. Prefixes already present in any letter case are left as
  // they are.
  for (std::size_t at = path.find('\\'); at != std::string_view::npos;
       at = path.find('\\', at + 1)) {
    if (at > 0 && !Find(path.substr(0, at))) keys_.push_back({std::string(path.substr(0, at)), {}});
  }
  if (!Find(path)) keys_.push_back({std::string(path), {}});
}

bool TKeyStore::DeleteKey(std::string_view path) {
  const std::size_t before = keys_.size();
  std::erase_if(keys_, [path](const TKey& key) {
    return SameKeyName(key.path, path) || IsKeyBelow(key.path, path);
  });
  return keys_.size() != before;
}

std::vector<std::string> TKeyStore::SubKeys(std::string_view path) const {
  std::vector<std::string> found;
  for (const TKey& key : keys_) {
    // The search skips the separator after `path`: for "A", the key "A\B" has no further backslash
    // and is listed, while "A\B\C" is not.
    if (IsKeyBelow(key.path, path) && key.path.find('\\', path.size() + 1) == std::string::npos)
      found.push_back(key.path);
  }
  return found;
}

// The result points into the store, so it must not be kept across a change to it.
const TKeyValue* TKeyStore::FindValue(std::string_view path, std::string_view name) const {
  const TKey* key = Find(path);
  if (!key) return nullptr;
  for (const TKeyValue& value : key->values) {
    if (SameKeyName(value.name, name)) return &value;
  }
  return nullptr;
}

bool TKeyStore::SetValue(std::string_view path, TKeyValue value) {
  TKey* key = Find(path);
  if (!key) return false;
  for (TKeyValue& old : key->values) {
    // A match keeps its place and the spelling of its name; only the type and bytes change.
    if (SameKeyName(old.name, value.name)) {
      old.type = value.type;
      old.bytes = std::move(value.bytes);
      return true;
    }
  }
  key->values.push_back(std::move(value));
  return true;
}

bool TKeyStore::DeleteValue(std::string_view path, std::string_view name) {
  TKey* key = Find(path);
  if (!key) return false;
  return std::erase_if(key->values, [name](const TKeyValue& value) {
           return SameKeyName(value.name, name);
         }) > 0;
}

std::optional<TKeyStore> TKeyStoreFile::Load() const {
  std::string text;
  if (const std::optional<TFileError> error =
          ReadWholeFile(path_, limits::kMaxKeyStoreBytes, text)) {
    // Only a missing file counts as empty, which lets the first Update create it. Other errors
    // return nothing, and Update then stops before Save.
    if (error->errorCode == ENOENT) return TKeyStore();
    return std::nullopt;
  }
  return TKeyStore::Parse(text);
}

bool TKeyStoreFile::Save(const TKeyStore& store) const {
  const std::size_t slash = path_.rfind('/');
  // A bare file name or one directly under the root has no folder to create.
  if (slash != std::string::npos && slash > 0) {
    std::error_code ignored;
    // The error is dropped because a folder that is still missing makes the write below fail, and
    // that result is reported.
    std::filesystem::create_directories(path_.substr(0, slash), ignored);
  }
  return !WriteFileAtomically(path_, store.Serialize()).has_value();
}

}  // namespace qm::platform
