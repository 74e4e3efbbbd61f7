// Where the settings and the user's files live, and the start-up and exit
// steps around them: the per-user item file, a requested move of the user
// data folder, choosing and opening the settings file, and writing it at
// exit with a backup copy of the previous one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/OptionalService.h"

namespace qm {

inline constexpr std::u16string_view kSettingsFileName = u"Quilmere.ini";
inline constexpr std::u16string_view kSysDataFileName = u"xqv.dat";

// Reads "xqv.dat" of the per-user folder: the user folder setting and the
// interface zoom (100 to 150 percent; 100 when missing or out of range),
// which it returns.
int LoadSysData();
// The user data folder the item file records; empty for the default one.
const std::u16string& UserFolderSetting();

struct TChangeUserFolderServices {
  // Instances of the program running, this one included. Empty: 1.
  std::function<int()> countRunningInstances;
};
// Carries out a move of the user data folder asked for in the Options
// dialog (item 7 of the item file), asking what becomes of the current
// folder's files. Whatever the outcome, the request is settled.
void ChangeUserFolder(const TChangeUserFolderServices& services);

// The settings file of this start: "-sfn"'s value (a bare name lies in the
// user data folder), else "Quilmere.ini" there.
std::u16string SettingsFilePath();
// Opens the settings file (unless "-dls") as the current store, with
// "Cannot open file" for a named file that does not exist, and reads the
// settings start-up needs first.
void OpenSettings();
// Settings files and user dictionaries may not be written: the program
// started with "-dss", or the drive it runs from is being released.
bool SettingsWritingOff();
// From now on nothing writes settings or user dictionaries (the program's
// drive is going away).
void TurnSettingsWritingOff();
// The settings file was replaced by one the user chose: this run's settings
// are not written over it any more.
void KeepReplacedSettingsFile();
// Writes every setting to the settings file, unless writing is off or the
// file was replaced. With a backup,
// the previous file is first copied into the backup folder. A file that
// cannot be written is reported ("Error writing file") and the previous one
// stays as it was. False when the file could not be written.
bool SaveSettingsToFile(bool makeBackupCopy);
// Writes every setting to the file at `path`, replacing it safely; false,
// with nothing reported, when it cannot.
[[nodiscard]] bool WriteSettingsFile(std::u16string_view path);
// With the periodic save on ("AutoSave" above 0): the settings without a
// backup, then every loaded spellchecker's settings and user dictionaries.
void SaveSettingsAndDictionaries(const TOptionalService<void()>& saveSpellcheckers);
// The backup copy SaveSettingsToFile makes of the settings file.
std::u16string SettingsBackupPath();

// A name without folder part placed into the user data folder.
std::u16string ResolveDataFilePath(std::u16string_view name);
// Kind 0 the user data folder, 5 the user's pictures folder, any other the
// "Documents" folder inside the user data folder; with a trailing "/".
std::u16string GetDefaultFolder(int kind);
std::u16string GetDefaultTablePath();
std::u16string LangPackPath(std::string_view code);
// The folder when not empty, else the default user data folder.
std::u16string UserFilesFolderOrDefault(std::u16string_view folder);
// False, after "This file location is not allowed.", for a path naming a
// folder (ending with a separator).
bool CheckFileLocationAllowed(std::u16string_view path);

}  // namespace qm
