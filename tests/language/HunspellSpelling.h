// Spellcheckers that hand their words to the system's Hunspell dictionaries,
// installed as the program's manager, and the document hooks of spelling
// over one open document: the setting of the tests that check real text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/text/Unicode.h"
#include "language/DocumentSpelling.h"
#include "language/SpellServices.h"
#include "language/SpellTestSupport.h"
#include "language/SpellcheckFolder.h"
#include "language/SpellcheckManager.h"
#include "support/TempFiles.h"

namespace qm::testing {

// One spellchecker: its settings file in the folder, its language and the
// system dictionary it reads.
struct THunspellLanguage {
  const char* settingsFile;
  std::int32_t language;
  const char16_t* dictionary;
};
inline constexpr THunspellLanguage kHunspellEnglish{"English.asc", 1033, u"en_US.dic"};
inline constexpr THunspellLanguage kHunspellGerman{"German.asc", 1031, u"de_DE.dic"};

// The system holds the Hunspell dictionary of every one of the languages.
inline bool HaveHunspellDictionaries(std::initializer_list<THunspellLanguage> languages) {
  for (const THunspellLanguage& each : languages) {
    if (!std::filesystem::exists(std::filesystem::path(kSystemHunspell) /
                                 Utf16ToUtf8(each.dictionary)))
      return false;
  }
  return true;
}

// A spellcheck folder holding one spellchecker per language, the program's
// manager while it lives.
class THunspellSpelling {
 public:
  explicit THunspellSpelling(std::initializer_list<THunspellLanguage> languages)
      : folder_(false, Utf8ToUtf16(kSystemHunspell)) {
    for (const THunspellLanguage& each : languages) {
      WriteFileBytes(folder_.File(each.settingsFile),
                     SpellcheckerSettingsText(each.language, true, {each.dictionary}));
    }
    auto manager = std::make_unique<TSpellcheckManager>(folder_.Folder());
    manager->LoadSpellcheckers();
    SetSpellcheckManager(std::move(manager));
  }
  ~THunspellSpelling() { SetSpellcheckManager(nullptr); }
  THunspellSpelling(const THunspellSpelling&) = delete;
  THunspellSpelling& operator=(const THunspellSpelling&) = delete;

  TSpellchecker& Spellchecker(std::int32_t language) {
    return *GetSpellcheckManager().FindSpellchecker(language, true, false);
  }
  const TSpellFolder& Folder() const { return folder_; }

 private:
  TSpellFolder folder_;
};

// Installs the document hooks of spelling over `document`, which is the one
// open and active document, with the options the variable holds.
inline void InstallSpellingOver(TDoc& document, const std::uint16_t& options) {
  TSpellServices services = SpellServices();
  services.openDocuments = [&document] { return std::vector<TDoc*>{&document}; };
  services.activeDocument = [&document] { return &document; };
  services.spellingOptions = [&options] { return options; };
  SetSpellServices(std::move(services));
  InstallDocumentSpelling();
}

}  // namespace qm::testing
