// A new spellcheck folder's first contents: the built-in lexicons with the
// settings files of English (US and UK) and French, and a settings file
// naming the Hunspell engine for each installed Hunspell dictionary of
// another language.
#pragma once

#include <string>
#include <vector>

namespace qm {

// Seeds the folder when it holds no file (it is created when missing).
// Returns whether it did. The system's Hunspell dictionaries are looked for
// in `systemDictionaries`, by default the installed hook's folder; seeding
// reads no other hook, so it may run on a worker thread.
bool SeedSpellcheckFolder(const std::u16string& folder);
bool SeedSpellcheckFolder(const std::u16string& folder, const std::u16string& systemDictionaries);

// The settings text of a spellchecker of `language` with these fixed
// lexicons; `engine` names the Hunspell engine.
std::string SpellcheckerSettingsText(int language, bool engine,
                                     const std::vector<std::u16string>& fixedLexicons);

}  // namespace qm
