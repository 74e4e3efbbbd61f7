// Seeding a new spellcheck folder.
#include "language/SpellcheckFolder.h"

#include <algorithm>

#include "core/Files.h"
#include "core/settings/Settings.h"
#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "language/LanguageDataImport.h"
#include "language/LanguageIds.h"
#include "language/SpellFiles.h"
#include "language/SpellServices.h"
#include "platform/base/Limits.h"
#include "resources/WordLists.h"

namespace qm {
namespace {

// Fills an empty spellcheck folder. The built-in lexicons are written first, then the settings
// files of the built-in languages, then one settings file for each further language with a usable
// system dictionary. After each settings file, the system's hyphenation and thesaurus data for
// that language are converted and stored beside it. Failed writes and missing system data are
// passed over, so seeding still reports success.
struct TBuiltInSpellchecker {
  std::u16string_view settingsName;
  int language;
  std::vector<std::u16string> lexicons;
  std::u16string_view systemTag;  // of the system's hyphenation and thesaurus files
};

const TBuiltInSpellchecker kBuiltInSpellcheckers[] = {
    {u"English (US).asc", kLangEnglishUS, {u"english.zlx", u"us.zlx"}, u"en_US"},
    {u"English (UK).asc", kLangEnglishUK, {u"english.zlx", u"uk.zlx"}, u"en_GB"},
    {u"Français.asc", kLangFrench, {u"français.zlx"}, u"fr_FR"},
};

// Every English spellchecker shares the American thesaurus.
constexpr std::u16string_view kEnglishThesaurus = u"English (American).thes";

// Converts the system's hyphenation patterns and thesaurus of the language
// (tag "de_DE") into files beside the spellchecker's settings file.
void ImportLanguageData(const std::u16string& settingsPath, std::u16string_view tag) {
  // The tag "de_DE" gives "/usr/share/hyphen/hyph_de_DE.dic".
  const std::u16string hyphenation =
      std::u16string(u"/usr/share/hyphen/hyph_") + std::u16string(tag) + u".dic";
  std::string bytes;
  if (ReadSpellFile(hyphenation, limits::kMaxHyphFileBytes, bytes)) {
    if (const auto converted = HyphFromPatternFile(bytes)) {
      (void)SaveStringToFile(WithExtension(settingsPath, u".hyph"), *converted);
    }
  }
  const std::u16string thesaurus =
      std::u16string(u"/usr/share/mythes/th_") + std::u16string(tag) + u"_v2.dat";
  // English tags lead to one shared file in the same folder; others get a file named after their
  // settings file.
  const std::u16string target = tag.starts_with(u"en")
                                    ? FolderOfPath(settingsPath) + std::u16string(kEnglishThesaurus)
                                    : WithExtension(settingsPath, u".thes");
  // An existing target is kept. Once "en_US" has written the English thesaurus, "en_GB" stops
  // here; if the American data was missing, the British data can still fill it.
  if (SpellFileExists(target) || !ReadSpellFile(thesaurus, limits::kMaxThesFileBytes, bytes))
    return;
  if (const auto converted = ThesFromThesaurusData(bytes))
    (void)SaveStringToFile(target, *converted);
}

}  // namespace

// Lexicon keys count from 1: for "english.zlx" and "us.zlx" the section holds Count=2,
// Lexicon1=english.zlx and Lexicon2=us.zlx.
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
  return SeedSpellcheckFolder(folder, SystemDictionaryFolder());
}

bool SeedSpellcheckFolder(const std::u16string& folder, const std::u16string& systemDictionaries) {
  const std::u16string base = WithBackslash(folder);
  // A folder that already holds files is left untouched, so a user's own set of spellcheckers is
  // not added to.
  if (!ForceFolders(base) || !FolderHasNoFiles(base)) return false;
  for (const TBuiltInFile& file : BuiltInLexicons()) {
    (void)SaveStringToFile(base + Utf8ToUtf16(file.name), file.bytes);
  }
  // The languages already served; the loop over the system's dictionaries skips them, so each gets
  // one settings file here.
  std::vector<int> languages;
  for (const TBuiltInSpellchecker& spellchecker : kBuiltInSpellcheckers) {
    (void)SaveStringToFile(
        base + std::u16string(spellchecker.settingsName),
        SpellcheckerSettingsText(spellchecker.language, false, spellchecker.lexicons));
    languages.push_back(spellchecker.language);
    ImportLanguageData(base + std::u16string(spellchecker.settingsName), spellchecker.systemTag);
  }
  // One engine spellchecker per other language the system has a dictionary
  // of; the dictionary stays where it is and is found there.
  for (const std::u16string& dictionary : ListFiles(systemDictionaries, u".dic")) {
    std::u16string stem = WithExtension(FileNameOf(dictionary), u"");
    std::string tag = Utf16ToUtf8(stem);
    // The language lookup gets the tag with a hyphen: "de_DE.dic" has the stem "de_DE" and is
    // looked up as "de-DE". The stem itself keeps its underscore for the file names below.
    std::replace(tag.begin(), tag.end(), '_', '-');
    const int language = NormalizeLangId(LangIdFromISOCode(tag));
    // An id of 0 means the file name is no known language tag. When two dictionaries normalize to
    // the same language, the first usable one in the listing wins.
    if (LangIdFromISOCode(tag) == 0 ||
        std::find(languages.begin(), languages.end(), language) != languages.end())
      continue;
    // Tested before the language is recorded, so a dictionary without its ".aff" does not block a
    // later one of the same language.
    if (!SpellFileExists(WithExtension(dictionary, u".aff"))) continue;
    languages.push_back(language);
    (void)SaveStringToFile(base + stem + u".asc",
                           SpellcheckerSettingsText(language, true, {FileNameOf(dictionary)}));
    ImportLanguageData(base + stem + u".asc", stem);
  }
  return true;
}

}  // namespace qm
