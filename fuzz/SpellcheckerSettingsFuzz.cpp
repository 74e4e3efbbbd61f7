// Feeds arbitrary bytes as a spellchecker's settings file, then loads the
// lexicons it names (none of which exist: every question is answered No)
// and checks a word with suggestions.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/text/Unicode.h"
#include "language/SpellcheckManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("qm-fuzz-asc-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  const std::filesystem::path file = folder / "fuzz.asc";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  qm::TSpellServices services;
  services.settingsWritingAllowed = [] { return false; };
  services.systemDictionaryFolder = [] { return std::u16string(u"/nonexistent/"); };
  qm::SetSpellServices(services);
  qm::TSpellcheckManager manager(qm::Utf8ToUtf16(folder.string()) + u"/");
  qm::TSpellchecker spellchecker(manager, qm::Utf8ToUtf16(file.string()));
  spellchecker.LoadLexicons();
  qm::TSuggestions suggestions;
  (void)spellchecker.CheckWord(u"Recieve", false, &suggestions, spellchecker.Language());
  // Missing user dictionaries are created empty: clear them for the next run.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path() != file) std::filesystem::remove_all(entry.path());
  }
  return 0;
}
