// Loads arbitrary bytes as a whole settings file into the configuration
// manager and writes every option back; then decodes the bytes as both
// per-document data lists, whose entries must lie within them, and as the
// overused-words value and an inflection file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/ColorModes.h"
#include "core/settings/ConfigMan.h"
#include "core/OverusedWords.h"
#include "core/settings/Settings.h"
#include "core/ShellHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool prepared = [] {
    // Folders named by the file are never made while loading; the user data
    // folder is a fixed one, and the desktop is not asked about its theme.
    qm::TShellServices shell;
    shell.configuredUserFolder = [] { return std::u16string(u"/nonexistent/fuzz/Quilmere"); };
    qm::SetShellServices(std::move(shell));
    qm::SetDarkThemeProbe([] { return std::optional<bool>(false); });
    qm::SetStoredPathRoots(u"/nonexistent/fuzz/Quilmere", u"");
    return true;
  }();
  (void)prepared;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qm::SetCurrentSettings(qm::TIniFile::FromBytes(bytes));
  qm::TConfigMan manager;
  manager.Load();
  qm::TIniFile written(u"unused.ini", true);
  manager.Save(written);
  (void)written.FileBytes();
  qm::SetCurrentSettings(nullptr);

  const std::span<const std::uint8_t> raw(data, size);
  for (const bool writing : {false, true}) {
    std::size_t total = 0;
    for (const qm::TDocDataEntry& entry : qm::DecodeDocDataList(raw, writing))
      total += entry.data.size();
    if (!writing && total > size) __builtin_trap();
  }
  for (const std::int32_t version : {40402001, 50000015}) {
    qm::TOverusedWordsStore words;
    words.SetStoredValue(std::vector<std::uint8_t>(raw.begin(), raw.end()), version);
    words.ForLanguage(9);
    (void)words.StoredValue();
  }
  qm::TOverusedWordsLangData inflections(9);
  qm::ReadInflectionFile(raw, inflections);
  return 0;
}
