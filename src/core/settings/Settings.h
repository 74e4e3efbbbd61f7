// The typed settings store: the null store that answers every read with its
// default, the INI settings file, the conventions every setting follows
// (defaults are not written, text is UTF-8, paths in the user data folder are
// portable, binary values are hexadecimal, small bytes share one key) and the
// process's current store.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/FileIO.h"

namespace qm {

// Up to four byte-sized settings kept in one integer key, byte 0 the lowest;
// the first null entry ends the list.
using TByteTargets = std::array<std::uint8_t*, 4>;
using TByteSources = std::array<const std::uint8_t*, 4>;

// The base class is the null store: every read returns its default and every
// write is dropped. Keys are read from and written to the section that the
// last OpenSection named.
class TSettingsStorage {
 public:
  TSettingsStorage() = default;
  TSettingsStorage(const TSettingsStorage&) = delete;
  TSettingsStorage& operator=(const TSettingsStorage&) = delete;
  virtual ~TSettingsStorage() = default;

  // Section names opened after a push are prefixed with `text` (callers pass
  // text ending in a backslash, "Sounds\"). Pushes and pops must balance.
  void PushSectionPrefix(std::string_view text);
  void PopSectionPrefix();

  virtual void OpenSection(std::string_view name);
  virtual bool ReadBool(std::string_view name, bool defaultValue) const;
  // A value outside minimum..maximum reads as the nearer bound.
  virtual std::int32_t ReadInteger(std::string_view name, std::int32_t minimum,
                                   std::int32_t maximum, std::int32_t defaultValue) const;
  // A key present with an empty value reads as the empty text.
  virtual std::string ReadString(std::string_view name, std::string_view defaultValue) const;
  virtual void WriteBool(std::string_view name, bool value);
  virtual void WriteInteger(std::string_view name, std::int32_t value);
  virtual void WriteString(std::string_view name, std::string_view value);

  std::int32_t ReadIntegerDef(std::string_view name, std::int32_t defaultValue) const;
  std::int32_t ReadIntegerOr0(std::string_view name) const;
  // Reads the integer (default `defaultValue`); its byte k goes to targets[k].
  // A byte below byte k of `minimum` or above byte k of `maximum` (unsigned)
  // becomes byte k of `defaultValue`.
  void ReadBytes(std::string_view name, const TByteTargets& targets, std::int32_t minimum,
                 std::int32_t maximum, std::int32_t defaultValue) const;
  std::string ReadRaw(std::string_view name) const;
  // A present value, also an empty one, is the stored UTF-8 as UTF-16.
  std::u16string ReadWideStringDef(std::string_view name, std::u16string_view defaultValue) const;
  std::u16string ReadWideString(std::string_view name) const;
  // The stored portable form expanded (ExpandPortablePath).
  std::u16string ReadPath(std::string_view name) const;
  // The bytes of a hexadecimal value. An absent or empty value, and one that
  // is not an even number of hexadecimal digits, read as absent.
  std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view name) const;
  // Fills `destination` from a value of exactly two digits per byte, else
  // copies `defaultBytes` (which must be as long as `destination`).
  void ReadBinaryInto(std::string_view name, std::span<std::uint8_t> destination,
                      std::span<const std::uint8_t> defaultBytes) const;

  void WriteIntegerDef(std::string_view name, std::int32_t value, std::int32_t defaultValue);
  void WriteIntegerNonZero(std::string_view name, std::int32_t value);
  void WriteBytes(std::string_view name, const TByteSources& sources, std::int32_t defaultValue);
  void WriteWideString(std::string_view name, std::u16string_view text);
  void WriteStringDef(std::string_view name, std::string_view value, std::string_view defaultValue);
  void WriteWideStringDef(std::string_view name, std::u16string_view text,
                          std::u16string_view defaultValue);
  void WriteStringIfSet(std::string_view name, std::string_view value);
  void WriteWideStringIfSet(std::string_view name, std::u16string_view text);
  // Writes the portable form of a non-empty path (MakePortablePath).
  void WritePath(std::string_view name, std::u16string_view path);
  void WriteBinary(std::string_view name, std::span<const std::uint8_t> bytes);

 protected:
  const std::string& SectionPrefix() const { return prefix_; }

 private:
  std::string prefix_;
  std::vector<std::size_t> prefixLengths_;
};

// One section read from a settings file: its key lines in file order, sorted
// stably by key (byte order) after loading, so of two equal keys the earlier
// one is found.
struct TIniFileGroup {
  std::vector<std::pair<std::string, std::string>> entries;
};

// The settings file in INI form. Read mode parses the whole file at once;
// write mode builds the file text in memory and writes it only in Save.
class TIniFile final : public TSettingsStorage {
 public:
  // Read mode: a missing or unreadable file reads as empty (ReadError tells
  // why, for a file that exists).
  TIniFile(std::u16string fileName, bool writeMode);
  // A read-mode store on file contents that are already in memory.
  static std::unique_ptr<TIniFile> FromBytes(std::string_view fileBytes);

  void OpenSection(std::string_view name) override;
  bool ReadBool(std::string_view name, bool defaultValue) const override;
  std::int32_t ReadInteger(std::string_view name, std::int32_t minimum, std::int32_t maximum,
                           std::int32_t defaultValue) const override;
  std::string ReadString(std::string_view name, std::string_view defaultValue) const override;
  void WriteBool(std::string_view name, bool value) override;
  void WriteInteger(std::string_view name, std::int32_t value) override;
  // Line breaks and NULs would break the file apart: a CR LF pair in a value
  // is stored as "||", any other CR, LF or NUL of a name or value as a blank.
  void WriteString(std::string_view name, std::string_view value) override;

  // Write mode: the file as Save writes it. Trailing line breaks are dropped
  // and a byte-order mark leads only when some byte is not ASCII.
  std::string FileBytes() const;
  // Write mode: replaces the file with FileBytes safely. Returns the error
  // when it could not; the old file then stays as it was. A store that is
  // destroyed without Save writes nothing.
  [[nodiscard]] std::optional<platform::TFileError> Save() const;

  const std::u16string& FileName() const { return fileName_; }
  bool WriteMode() const { return writeMode_; }
  const std::optional<platform::TFileError>& ReadError() const { return readError_; }

 private:
  TIniFile() = default;
  void Parse(std::string_view fileBytes);
  void AddLine(std::string_view line, TIniFileGroup*& group);

  std::u16string fileName_;
  bool writeMode_ = false;
  std::optional<platform::TFileError> readError_;
  // Read mode.
  std::map<std::string, TIniFileGroup, std::less<>> sections_;
  const TIniFileGroup* currentSection_ = nullptr;
  // Write mode.
  std::string output_;
  std::size_t sectionStart_ = 0;
  bool sectionIsEmpty_ = false;
};

// The folders that the two portable path forms stand for. Paths are POSIX:
// `userDataFolder` is the folder that "%" stands for (a trailing "/" is
// added); `removableDriveRoot` is the mount point of the removable drive the
// program runs from, empty when it does not run from one. "%%" stands for that
// mount point, so "the path without its drive" is the path relative to the
// mount point, beginning with "/". Set by start-up before settings are read.
void SetStoredPathRoots(std::u16string userDataFolder, std::u16string removableDriveRoot);
// While settings are written for a copy of the program installed elsewhere,
// the "%%" form is not used.
void SetDrivePathFormSuppressed(bool suppressed);

// "%" + the rest for a path inside the user data folder; else "%%" + the path
// from the mount point for a path on the removable drive the program runs
// from; else the path. Paths compare case-sensitively, as the file system does.
std::u16string MakePortablePath(std::u16string_view path);
// The reverse: "%%" + rest becomes the removable drive's mount point + rest
// (the rest alone, from "/", when the program runs from no removable drive);
// "%" + rest becomes the user data folder + rest; other text stays.
std::u16string ExpandPortablePath(std::u16string_view stored);

// The text of a file the settings file's way: a file with the UTF-8 byte-order
// mark is UTF-8; without it valid UTF-8 stays UTF-8 and anything else is
// taken as Windows-1252. Text after a null byte is ignored.
std::string FileTextAsUtf8(std::string_view bytes);
// UTF-8 text as file bytes, with the byte-order mark only when some character
// is outside ASCII (older readers then still see plain ASCII files).
std::string Utf8FileBytes(std::string_view text);

// The process's current settings store; the null store until one is set.
TSettingsStorage& CurrentSettings();
// Replaces the current store; null makes it the null store again.
void SetCurrentSettings(std::unique_ptr<TSettingsStorage> store);

}  // namespace qm
