// Seeding a new spellcheck folder.
#include "language/SpellcheckFolder.h"

#include <algorithm>

#include "core/Files.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "core/Unicode.h"
#include "language/LanguageIds.h"
#include "language/SpellFiles.h"
#include "language/SpellServices.h"
#include "resources/WordLists.h"

namespace qm {
namespace {

struct TBuiltInSpellchecker {
  std::u16string_view settingsName;
  int language;
  std::vector<std::u16string> lexicons;
};

const TBuiltInSpellchecker kBuiltInSpellcheckers[] = {
    {u"English (US).asc", kLangEnglishUS, {u"english.zlx", u"us.zlx"}},
    {u"English (UK).asc", kLangEnglishUK, {u"english.zlx", u"uk.zlx"}},
    {u"Français.asc", kLangFrench, {u"français.zlx"}},
};

std::u16string SystemDictionaryFolder() {
  const auto& folder = SpellServices().systemDictionaryFolder;
  return folder ? folder() : std::u16string(u"/usr/share/hunspell/");
}

}  // namespace

std::string SpellcheckerSettingsText(int language, bool engine,
                                     const std::vector<std::u16string>& fixedLexicons) {
  std::string text = "[General]\r\nLanguage=" + std::to_string(language) + "\r\n";
  if (engine) text += "Engine=hunspell\r\n";
  text += "\r\n[Fixed Lexicons]\r\nCount=" + std::to_string(fixedLexicons.size()) + "\r\n";
  for (std::size_t i = 0; i < fixedLexicons.size(); ++i) {
    text += "Lexicon" + std::to_string(i + 1) + "=" + Utf16ToUtf8(fixedLexicons[i]) + "\r\n";
  }
  return text;
}

bool SeedSpellcheckFolder(const std::u16string& folder) {
  const std::u16string base = WithBackslash(folder);
  if (!ForceFolders(base) || !FolderHasNoFiles(base)) return false;
  for (const TBuiltInFile& file : BuiltInLexicons()) {
    (void)SaveStringToFile(base + Utf8ToUtf16(file.name), file.bytes);
  }
  std::vector<int> languages;
  for (const TBuiltInSpellchecker& spellchecker : kBuiltInSpellcheckers) {
    (void)SaveStringToFile(
        base + std::u16string(spellchecker.settingsName),
        SpellcheckerSettingsText(spellchecker.language, false, spellchecker.lexicons));
    languages.push_back(spellchecker.language);
  }
  // One engine spellchecker per other language the system has a dictionary
  // of; the dictionary stays where it is and is found there.
  for (const std::u16string& dictionary : ListFiles(SystemDictionaryFolder(), u".dic")) {
    std::u16string stem = WithExtension(FileNameOf(dictionary), u"");
    std::string tag = Utf16ToUtf8(stem);
    std::replace(tag.begin(), tag.end(), '_', '-');
    const int language = NormalizeLangId(LangIdFromISOCode(tag));
    if (LangIdFromISOCode(tag) == 0 ||
        std::find(languages.begin(), languages.end(), language) != languages.end())
      continue;
    if (!SpellFileExists(WithExtension(dictionary, u".aff"))) continue;
    languages.push_back(language);
    (void)SaveStringToFile(base + stem + u".asc",
                           SpellcheckerSettingsText(language, true, {FileNameOf(dictionary)}));
  }
  return true;
}

}  // namespace qm
