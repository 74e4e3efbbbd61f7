// The spellchecker files' backup.
#include "language/SpellcheckBackup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "language/SpellFiles.h"
#include "language/SpellcheckManager.h"
#include "language/Thesaurus.h"

namespace qm {
namespace {

// Copies the spellcheckers' files into a temporary folder, and later copies them back or deletes
// the folder. One record in the program state ties the steps together: while its `exists` flag is
// set a second backup does nothing, and while it is clear restoring and discarding do nothing.
// Restoring leaves the record in place, so a discard is still needed afterwards to remove the
// folder.
TSpellcheckBackup& CurrentBackup() { return ProgramState().Part<TSpellcheckBackup>(); }

std::filesystem::path NativePath(const std::u16string& path) {
  return std::filesystem::path(Utf16ToUtf8(path));
}

bool CopyOver(const std::u16string& from, const std::u16string& to) {
  std::error_code error;
  std::filesystem::copy_file(NativePath(from), NativePath(to),
                             std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

void BackUpFile(TSpellcheckBackup& backup, const std::u16string& path) {
  if (path.empty()) return;
  std::error_code error;
  // A file that is not there, such as a cache never written, gets no pair, so restoring does not
  // look for it.
  if (!std::filesystem::is_regular_file(NativePath(path), error)) return;
  // Spellcheckers can share a lexicon, as the two English ones share "english.zlx"; it is copied
  // once.
  const bool listed = std::any_of(backup.files.begin(), backup.files.end(),
                                  [&](const auto& pair) { return pair.first == path; });
  if (listed) return;
  // The list only grows during a backup, so its size is a free name: with two pairs listed, the
  // third copy is "2".
  std::u16string copy = backup.folder + Utf8ToUtf16(std::to_string(backup.files.size()));
  backup.files.emplace_back(path, copy);
  CopyOver(path, copy);
}

}  // namespace

bool SpellcheckBackupExists() { return CurrentBackup().exists; }

void BackupSpellcheckFiles() {
  TSpellcheckBackup& backup = CurrentBackup();
  if (backup.exists) return;
  backup = {};
  backup.folder = MakeTempFolder();
  if (backup.folder.empty()) return;
  backup.exists = true;
  TSpellcheckManager& manager = GetSpellcheckManager();
  // What the spellcheckers hold in memory is written first, so the copies
  // are the state the user sees.
  for (const auto& spellchecker : manager.Spellcheckers()) {
    if (!spellchecker->SettingsLoaded()) spellchecker->LoadSettings();
    if (!spellchecker->SettingsLoaded()) continue;
    spellchecker->UnloadLexicons();
    spellchecker->SaveSettings();
  }
  // A second pass, because of the shared lexicons: every spellchecker has written its state before
  // the first file is copied.
  for (const auto& spellchecker : manager.Spellcheckers()) {
    if (!spellchecker->SettingsLoaded()) continue;
    const std::u16string& settings = spellchecker->SettingsPath();
    BackUpFile(backup, settings);
    for (const TLexiconEntry& entry : spellchecker->FixedLexicons()) {
      if (spellchecker->UsesEngine()) BackUpFile(backup, WithExtension(entry.path, u".aff"));
      BackUpFile(backup, entry.path);
    }
    for (const TLexiconEntry& entry : spellchecker->EditableLexicons())
      BackUpFile(backup, entry.path);
    BackUpFile(backup, WithExtension(settings, u".cache"));
    BackUpFile(backup, WithExtension(settings, u".hyph"));
    BackUpFile(backup, GetThesaurusFileName(spellchecker->Language()));
  }
}

void RestoreSpellcheckFiles() {
  const TSpellcheckBackup& backup = CurrentBackup();
  if (!backup.exists) return;
  TSpellcheckManager& manager = GetSpellcheckManager();
  // Dropping the spellcheckers writes what they hold; the copies go over
  // that afterwards.
  manager.ClearSpellcheckers();
  for (const auto& [file, copy] : backup.files) {
    // The original's folder may have gone since the backup, and the copy needs it.
    ForceFolders(FolderOfPath(file));
    CopyOver(copy, file);
  }
  manager.LoadSpellcheckers();
}

void DiscardSpellcheckBackup() {
  TSpellcheckBackup& backup = CurrentBackup();
  if (!backup.exists) return;
  if (!backup.folder.empty()) DeleteFolderTree(backup.folder, false);
  backup = {};
  // Asks for an existing manager, so that discarding does not create one just to mark it stale.
  if (TSpellcheckManager* manager = ExistingSpellcheckManager()) manager->InvalidateMarks();
}

TSpellcheckBackup TakeSpellcheckBackup() {
  TSpellcheckBackup taken = std::move(CurrentBackup());
  // Moving leaves the `exists` flag as it was, so without this reset the emptied record would
  // still count as a backup.
  CurrentBackup() = {};
  return taken;
}

// Replaces the current record without deleting its folder, so a backup made in the meantime has to
// be discarded first.
void PutBackSpellcheckBackup(TSpellcheckBackup backup) { CurrentBackup() = std::move(backup); }

}  // namespace qm
