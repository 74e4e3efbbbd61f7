// Feeds arbitrary bytes to the settings-file reader and reads typed values
// from it, the remembered answers of optional messages among them (which must
// survive a write and read back unchanged); then writes the bytes as one
// value and checks that the written file reads back as that one value, so no
// value can break a file apart.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/NumberText.h"
#include "core/OptionalMessages.h"
#include "core/settings/Settings.h"

namespace {

void ReadEverything(qm::TSettingsStorage& store, std::string_view section) {
  store.OpenSection(section);
  for (const std::string_view key : {"Flags", "Zoom", "Path", "Blob", "Name"}) {
    (void)store.ReadInteger(key, 0, 30, 10);
    (void)store.ReadBool(key, true);
    (void)store.ReadWideStringDef(key, u"default");
    (void)store.ReadPath(key);
    (void)store.ReadBinary(key);
    std::uint8_t record[8];
    const std::uint8_t defaults[8] = {};
    store.ReadBinaryInto(key, record, defaults);
    std::uint8_t a = 0, b = 0, c = 0, d = 0;
    store.ReadBytes(key, {&a, &b, &c, &d}, 0, -1, 0);
  }
  qm::TOptionalAnswers answers;
  answers.Read(store);
  qm::TIniFile written(u"unused.ini", true);
  written.OpenSection("General");
  answers.Write(written);
  const auto back = qm::TIniFile::FromBytes(written.FileBytes());
  back->OpenSection("General");
  qm::TOptionalAnswers reread;
  reread.Read(*back);
  if (!(reread == answers)) __builtin_trap();
}

// What the writer stores for a value: CR LF as "||", other line breaks and
// NULs as blanks.
std::string StoredForm(std::string_view value) {
  std::string stored = qm::CRLFToBars(value);
  for (char& c : stored) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return stored;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::SetStoredPathRoots(u"/home/fuzz/Quilmere", u"/media/fuzz/STICK");

  const auto read = qm::TIniFile::FromBytes(bytes);
  for (const std::string_view section : {"General", "Sounds\\General Settings", ""}) {
    ReadEverything(*read, section);
  }
  read->PushSectionPrefix("Sounds\\");
  ReadEverything(*read, "General Settings");
  read->PopSectionPrefix();

  qm::TIniFile written(u"unused.ini", true);
  written.OpenSection("Section");
  written.WriteString("Key", bytes);
  written.OpenSection("After");
  written.WriteString("Key", "after");
  const auto back = qm::TIniFile::FromBytes(written.FileBytes());
  back->OpenSection("Section");
  if (back->ReadString("Key", "missing") != StoredForm(bytes)) __builtin_trap();
  back->OpenSection("After");
  if (back->ReadString("Key", "missing") != "after") __builtin_trap();
  return 0;
}
