// Helpers of the spellchecking tests: a spellcheck folder of our own seeded
// with the built-in lexicons, the system's word lists and the list of common
// misspellings, read as the tests need them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/text/Unicode.h"
#include "language/SpellServices.h"
#include "language/SpellcheckFolder.h"
#include "language/SpellcheckManager.h"
#include "support/TempFiles.h"

namespace qm::testing {

inline constexpr const char* kAmericanWords = "/usr/share/dict/american-english";
inline constexpr const char* kCodespellList =
    "/usr/lib/python3/dist-packages/codespell_lib/data/dictionary.txt";
inline constexpr const char* kSystemHunspell = "/usr/share/hunspell/";

// The lines of a UTF-8 word list; empty when it is missing.
inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Misspellings with their one correction, where the correction is an
// American word and the misspelling is not.
inline std::vector<std::pair<std::string, std::string>> CodespellPairs() {
  const std::vector<std::string> american = ReadLines(kAmericanWords);
  const std::set<std::string> words(american.begin(), american.end());
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& line : ReadLines(kCodespellList)) {
    const std::size_t arrow = line.find("->");
    if (arrow == std::string::npos) continue;
    std::string correction = line.substr(arrow + 2);
    while (!correction.empty() && (correction.back() == ',' || correction.back() == ' '))
      correction.pop_back();
    const std::string misspelling = line.substr(0, arrow);
    if (correction.find(',') != std::string::npos || !words.count(correction) ||
        words.count(misspelling))
      continue;
    pairs.emplace_back(misspelling, correction);
  }
  return pairs;
}

// A spellcheck folder seeded as a new one is, with a manager over it; the
// system's Hunspell dictionaries are left out unless asked for.
class TSpellFolder {
 public:
  explicit TSpellFolder(bool seed = true, std::u16string systemDictionaries = u"/nonexistent/") {
    TSpellServices services;
    services.systemDictionaryFolder = [systemDictionaries] { return systemDictionaries; };
    SetSpellServices(std::move(services));
    folder_ = Utf8ToUtf16(folder.Path().string()) + u"/";
    if (seed) SeedSpellcheckFolder(folder_);
  }
  ~TSpellFolder() {
    manager.reset();
    SetSpellServices({});
  }

  TSpellcheckManager& Manager() {
    if (!manager) {
      manager = std::make_unique<TSpellcheckManager>(folder_);
      manager->LoadSpellcheckers();
    }
    return *manager;
  }
  TSpellchecker& Spellchecker(std::int32_t language) {
    TSpellchecker* spellchecker = Manager().FindSpellchecker(language, true, false);
    if (!spellchecker) throw std::runtime_error("no spellchecker");
    return *spellchecker;
  }
  const std::u16string& Folder() const { return folder_; }
  std::filesystem::path File(std::string_view name) const { return folder / name; }

  TTempFolder folder{"qm-spell-"};
  std::unique_ptr<TSpellcheckManager> manager;

 private:
  std::u16string folder_;
};

}  // namespace qm::testing
