// A spellcheck folder of the benchmarks' own, seeded as a new one is (the
// system's Hunspell dictionaries left out), with a manager over it and its
// US English spellchecker loaded; the folder goes when it does.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/text/Unicode.h"
#include "language/SpellServices.h"
#include "language/SpellcheckFolder.h"
#include "language/SpellcheckManager.h"

namespace qm::bench {

struct TSeededSpellchecker {
  std::filesystem::path folder;
  std::unique_ptr<TSpellcheckManager> manager;
  TSpellchecker* spellchecker = nullptr;

  explicit TSeededSpellchecker(const char* folderName) {
    folder = std::filesystem::temp_directory_path() / folderName;
    std::filesystem::remove_all(folder);
    TSpellServices services;
    services.systemDictionaryFolder = [] { return std::u16string(u"/nonexistent/"); };
    SetSpellServices(services);
    const std::u16string path = Utf8ToUtf16(folder.string()) + u"/";
    SeedSpellcheckFolder(path);
    manager = std::make_unique<TSpellcheckManager>(path);
    manager->LoadSpellcheckers();
    spellchecker = manager->FindSpellchecker(1033, true, false);
  }
  ~TSeededSpellchecker() {
    manager.reset();
    std::filesystem::remove_all(folder);
  }
  TSeededSpellchecker(const TSeededSpellchecker&) = delete;
  TSeededSpellchecker& operator=(const TSeededSpellchecker&) = delete;
};

}  // namespace qm::bench
