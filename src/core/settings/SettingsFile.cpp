// The folders of the settings and user files and the start-up and exit steps
// around the settings file.
#include "core/settings/SettingsFile.h"

#include <charconv>
#include <filesystem>
#include <memory>
#include <string>

#include "core/CommandLine.h"
#include "core/settings/ConfigMan.h"
#include "core/Environment.h"
#include "core/Files.h"
#include "core/settings/Settings.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/settings/SysData.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// The largest interface zoom a settings file may ask for.
constexpr int kMaxInterfaceZoom = 150;

// State shared by the functions below. The folder is filled by LoadSysData and again by
// ChangeUserFolder. The two flags start as false and are only ever set here, never cleared, so
// once saving is stopped it stays stopped.
struct TSettingsFileState {
  std::u16string userFolder;
  bool writingTurnedOff = false;  // the program's drive is being released
  bool replacedByUser = false;    // the user put another settings file in its place
};

TSettingsFileState& SettingsFileState() { return ProgramState().Part<TSettingsFileState>(); }

std::u16string SysDataPath() {
  return GetProgramFolder(kPerUserFolder) + std::u16string(kSysDataFileName);
}

// The overload with an error code does not throw on a file system error. Such an error, a missing
// path and a folder all read as false.
bool FileExists(std::u16string_view path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(Utf16ToUtf8(path)), error);
}

bool HasFolderPart(std::u16string_view name) {
  return name.find(u'/') != std::u16string_view::npos;
}

// The copy of the tree of one user data folder into another, as chosen.
bool MoveUserFiles(const std::u16string& from, const std::u16string& to,
                   const TUserFolderChoice& choice) {
  // Ignoring the files counts as success, so the change of folder still goes ahead.
  if (choice.files == TUserFolderFiles::kIgnore) return true;
  // Either name may be empty, which stands for the default folder.
  const std::u16string source = UserFilesFolderOrDefault(from);
  const std::u16string target = UserFilesFolderOrDefault(to);
  if (!ForceFolders(target)) return false;
  return CopyFolderTree(source, target, choice.overwrite, choice.files == TUserFolderFiles::kMove);
}

}  // namespace

// Remembers the user folder for UserFolderSetting and returns the interface zoom. kNoZoom is
// returned when the item is empty, not a plain number, or out of range: "150" is taken, "151" is
// not.
int LoadSysData() {
  TSysData data(SysDataPath());
  data.Load();
  data.Validate();
  SettingsFileState().userFolder = Utf8ToUtf16(data.GetItem(kSysItemUserFolder));
  const std::string zoomText = data.GetItem(kSysItemUiZoom);
  int zoom = kNoZoom;
  const auto [end, error] =
      std::from_chars(zoomText.data(), zoomText.data() + zoomText.size(), zoom);
  // from_chars reads "100%" as 100 without an error, so the end of the text has to be tested too
  // and zoom set back.
  if (error != std::errc() || end != zoomText.data() + zoomText.size() || zoom < kNoZoom ||
      zoom > kMaxInterfaceZoom)
    zoom = kNoZoom;
  return zoom;
}

const std::u16string& UserFolderSetting() { return SettingsFileState().userFolder; }

// Carries out a pending request to move the user folder. It is dropped when another instance is
// running, when the user declines, or when copying the files fails; the old folder then stays in
// force.
void ChangeUserFolder(const TChangeUserFolderServices& services) {
  TSysData data(SysDataPath());
  data.Load();
  data.Validate();
  // A reference to the shared state, so UserFolderSetting gives the new folder as soon as it is
  // assigned below.
  std::u16string& current = SettingsFileState().userFolder;
  current = Utf8ToUtf16(data.GetItem(kSysItemUserFolder));
  // During an uninstall the request stays in the file as it is.
  if (CommandLine().Has(kSwitchUninstall)) return;
  const std::u16string requested = Utf8ToUtf16(data.GetItem(kSysItemMoveFolderTo));
  if (requested == current) return;

  // Without a service that counts instances, this one is taken to be the only one.
  const int instances = services.countRunningInstances ? services.countRunningInstances() : 1;
  if (instances <= 1) {
    const std::u16string currentFolder = UserFilesFolderOrDefault(current);
    TUserFolderChoice choice;
    const bool holdsFiles = FolderExists(currentFolder) && !FolderHasNoFiles(currentFolder);
    // With no files in the old folder there is nothing to ask and nothing to copy.
    const bool agreed = !holdsFiles || UserInterface().AskUserFolderChange(choice);
    // The files must be moved before current changes, because current still names the source.
    if (agreed && (!holdsFiles || MoveUserFiles(current, requested, choice))) {
      current = requested;
      data.SetItem(kSysItemUserFolder, Utf16ToUtf8(current));
    }
  }
  // The request is settled whether it was carried out or dropped.
  data.SetItem(kSysItemMoveFolderTo, Utf16ToUtf8(current));
  // The saved request now equals the current folder, so the next call returns early and does not
  // ask again.
  if (const auto error = data.Save())
    UserInterface().MessageBox(FormatUiText(kTxtErrorWritingFile, data.FileName()),
                               TMsgKind::kError, kBtnOK);
  // The user data folder may have moved: computed again on next use.
  SetShellServices(ShellServices());
}

// A bare name belongs to the user data folder. A name with any "/" is used as given, so "./x.ini"
// depends on the working directory.
std::u16string ResolveDataFilePath(std::u16string_view name) {
  if (HasFolderPart(name)) return std::u16string(name);
  return GetProgramFolder(kUserDataFolder) + std::u16string(name);
}

std::u16string SettingsFilePath() {
  // A switch without a value reads and writes the usual file.
  std::u16string name = GetSwitchValue(kSwitchSettingsFile, "");
  if (name.empty()) name = kSettingsFileName;
  return ResolveDataFilePath(name);
}

void OpenSettings() {
  // Drops the old store first, so that each way on without a file leaves the null store and its
  // defaults.
  SetCurrentSettings(nullptr);
  if (!CommandLine().Has(kSwitchDontLoadSettings)) {
    const std::u16string path = SettingsFilePath();
    if (FileExists(path)) {
      SetCurrentSettings(std::make_unique<TIniFile>(path, false));
    } else if (!GetSwitchValue(kSwitchSettingsFile, "").empty()) {
      // Only a file named by the switch is reported as missing; without the usual file the program
      // goes on with defaults and no message.
      UserInterface().MessageBox(FormatUiText(kTxtCannotOpenFile, path), TMsgKind::kError, kBtnOK);
    }
  }
  // Runs in every case, also with the null store, so the early options get their defaults when no
  // file was opened.
  GetConfigMan().LoadEarly(CurrentSettings());
}

std::u16string SettingsBackupPath() {
  std::u16string folder = GetConfigMan().Options().loadSave.backupFolder;
  if (folder.empty()) folder = DataFilePath(u"Backup");
  const std::filesystem::path file(Utf16ToUtf8(SettingsFilePath()));
  // Only the file name of the settings path is used: "/a/b.ini" is backed up as "b.ini.bak" in the
  // backup folder.
  return WithBackslash(folder) + Utf8ToUtf16(file.filename().string()) + u".bak";
}

// Writes through a store of its own, so the current store is not touched.
bool WriteSettingsFile(std::u16string_view path) {
  TIniFile file{std::u16string(path), true};
  GetConfigMan().Save(file);
  // Save returns an error or nothing, so the negation gives true on success.
  return !file.Save();
}

// A file replaced by the user is not counted here; SaveSettingsToFile tests for that separately.
bool SettingsWritingOff() {
  return CommandLine().Has(kSwitchDontSaveSettings) || SettingsFileState().writingTurnedOff;
}

void TurnSettingsWritingOff() { SettingsFileState().writingTurnedOff = true; }

void KeepReplacedSettingsFile() { SettingsFileState().replacedByUser = true; }

bool SaveSettingsToFile(bool makeBackupCopy) {
  // Having nothing to write is a success, so callers see no failure when saving is off.
  if (SettingsWritingOff() || SettingsFileState().replacedByUser) return true;
  const std::u16string path = SettingsFilePath();
  // The copy must be made before the new file replaces the old one. If the old file cannot be read
  // or the backup folder cannot be made, the copy is skipped and the settings are still saved.
  if (makeBackupCopy && FileExists(path)) {
    std::string previous;
    const std::u16string backup = SettingsBackupPath();
    const std::filesystem::path backupFolder =
        std::filesystem::path(Utf16ToUtf8(backup)).parent_path();
    if (!platform::ReadWholeFile(Utf16ToUtf8(path), limits::kMaxSettingsFileBytes, previous) &&
        ForceFolders(Utf8ToUtf16(backupFolder.string())))
      SaveStringToFile(backup, previous);
  }
  if (!WriteSettingsFile(path)) {
    UserInterface().MessageBox(FormatUiText(kTxtErrorWritingFile, path), TMsgKind::kError, kBtnOK);
    return false;
  }
  return true;
}

void SaveSettingsAndDictionaries(const TOptionalService<void()>& saveSpellcheckers) {
  // With automatic saving off, neither the settings nor the dictionaries are saved here.
  if (GetConfigMan().Options().loadSave.autoSaveMinutes <= 0) return;
  SaveSettingsToFile(false);
  saveSpellcheckers.Call();
}

// Kind 0 is the user data folder itself and kind 5 the pictures folder; every other kind gives
// "Documents/" below the user data folder.
std::u16string GetDefaultFolder(int kind) {
  if (kind == 0) return GetProgramFolder(kUserDataFolder);
  if (kind == 5) return WithBackslash(GetShellFolder(TShellFolder::kPictures));
  return GetProgramFolder(kUserDataFolder) + u"Documents/";
}

std::u16string GetDefaultTablePath() { return DataFilePath(u"Default Table.rtf"); }

// The code becomes the file name: "de" gives "Lang/de.zip", looked up through DataFilePath.
std::u16string LangPackPath(std::string_view code) {
  return DataFilePath(u"Lang/" + Utf8ToUtf16(code) + u".zip");
}

// Empty means the default, a folder named after the program's per-user folder inside the documents
// folder.
std::u16string UserFilesFolderOrDefault(std::u16string_view folder) {
  if (!folder.empty()) return WithoutBackslash(folder);
  const std::u16string documents = GetShellFolder(TShellFolder::kDocuments);
  return WithBackslash(documents) + Utf8ToUtf16(kPerUserFolderName);
}

// Refuses, with a message, a path that ends in a separator and so has no file name. An empty path
// is let through.
bool CheckFileLocationAllowed(std::u16string_view path) {
  if (!path.empty() && (path.back() == u'/' || path.back() == u'\\')) {
    UserInterface().MessageBox(UiText(kTxtFileLocationNotAllowed), TMsgKind::kInformation, kBtnOK);
    return false;
  }
  return true;
}

}  // namespace qm
