// A copy of every spellchecker file, taken before the dictionaries dialog
// changes files at once, so that Cancel (of that dialog or of the options
// around it) can put them all back.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qm {

struct TSpellcheckBackup {
  bool exists = false;
  std::u16string folder;  // the temporary folder, with a trailing "/"
  // (file, its copy) in the order of copying; copies are named "0", "1", ...
  std::vector<std::pair<std::u16string, std::u16string>> files;
};

// Copies the settings, lexicons (with an engine's ".aff"), user
// dictionaries, word-completion cache, hyphenation and thesaurus file of
// every spellchecker whose settings load, after writing what is pending.
// Nothing when a backup exists already.
void BackupSpellcheckFiles();
// Drops the spellcheckers, copies every file back over its original and
// reads the spellcheckers again. Nothing without a backup.
void RestoreSpellcheckFiles();
// Forgets the backup and deletes its folder; the spelling marks go stale.
void DiscardSpellcheckBackup();
bool SpellcheckBackupExists();

// The current backup, handed over and no longer current (the dictionaries
// dialog sets the options' backup aside while it makes its own), and the
// way back.
TSpellcheckBackup TakeSpellcheckBackup();
void PutBackSpellcheckBackup(TSpellcheckBackup backup);

}  // namespace qm
