/*
 * Works out where the other kind of copy goes, lists what has to be copied there and completes an
 * installed copy afterwards. GetInstallFolder and ProposedDestination supply folders,
 * NormalizeDestination brings a chosen one into a fixed form, RefuseDestination judges it, and
 * BuildInstallFileList turns the result into entries that CopyInstallFile takes one at a time.
 * FinishInstalledCopy belongs after the copying, because it edits the item file that the copying
 * put into the per-user folder. The key store path and the drive path form are settings held
 * outside this code; each is switched for one write and then put back.
 */
#include "core/InstallCopy.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/Environment.h"
#include "core/Files.h"
#include "core/Registry.h"
#include "core/ShellHelpers.h"
#include "core/Uninstall.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/SysData.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

constexpr std::u16string_view kInstallFolderName = u"Quilmere";
// The running copy's temporary files are not the new copy's.
constexpr std::u16string_view kRunningTempFolderName = u"Temp";
// A portable copy's own key store; the installed copy keeps its own.
constexpr std::u16string_view kPortableKeyStoreName = u"Registry.keys";
constexpr std::u16string_view kInstallStampName = u"install_stamp";
constexpr std::string_view kInstalledProductName = "Quilmere Word Processor";
constexpr std::u16string_view kInstalledLauncherDescription =
    u"Compact, fast-loading, but still powerful and efficient word processor";

// The character after the match must be a slash or the end of the path, so "/home/a/lib2" does not
// lie in "/home/a/lib", while "/home/a/lib" itself does.
bool PathLiesIn(std::u16string_view path, std::u16string_view folder) {
  const std::u16string bare = WithoutBackslash(folder);
  // Every path starts with an empty string and an absolute one has its slash at index 0, so
  // without this test an unknown folder would contain every absolute path.
  if (bare.empty()) return false;
  return path.starts_with(bare) && (path.size() == bare.size() || path[bare.size()] == u'/');
}

// The path with every symbolic link of its existing part resolved, so that
// a link cannot carry a destination into a refused folder unseen.
std::u16string LinksResolved(std::u16string_view path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(Utf16ToUtf8(path), error);
  // When the links cannot be resolved, the path is compared as written, so the check by name still
  // applies.
  if (error) return WithoutBackslash(path);
  return WithoutBackslash(Utf8ToUtf16(resolved.string()));
}

// Lies in the folder by name or once links are resolved on both sides.
bool PathLiesInFolder(std::u16string_view path, std::u16string_view folder) {
  if (folder.empty()) return false;
  return PathLiesIn(path, folder) || PathLiesIn(LinksResolved(path), LinksResolved(folder));
}

// "Dialogs/a.txt" gives "Dialogs"; a name without a slash comes back whole, since the failed find
// yields the largest length.
std::u16string FirstPathName(std::u16string_view relative) {
  return std::u16string(relative.substr(0, relative.find(u'/')));
}

// Registry writes go to whichever key store file is set, so the path is pointed at the new copy's
// store for the block and restored after it. The block ends the registry object before the path
// changes back.
void WriteInstalledUninstallRecord(const TInstalledFolders& installed, std::u16string_view executable) {
  const std::string previous = KeyStoreFilePath();
  SetKeyStoreFilePath(Utf16ToUtf8(installed.perUser + std::u16string(kPortableKeyStoreName)));
  {
    TRegistry registry;
    registry.SetRootKey(TRegistryRoot::HKEY_LOCAL_MACHINE);
    registry.OpenKey("\\" + std::string(kUninstallRegistryKey));
    registry.WriteString("DisplayName", kInstalledProductName);
    // The quotes keep a path with spaces together as one word of the command.
    registry.WriteString("UninstallString", "\"" + Utf16ToUtf8(executable) + "\" -ui");
  }
  SetKeyStoreFilePath(previous);
}

// The stamp is the current time as the raw bytes of a double, in this machine's byte order, so a
// reader has to copy them back into a double. Without a hidden folder there is nowhere to put it
// and nothing is written.
void WriteInstalledStamp(const TInstalledFolders& installed) {
  if (installed.hidden.empty()) return;
  const double now = CurrentDateTime();
  std::string bytes(sizeof now, '\0');
  std::memcpy(bytes.data(), &now, sizeof now);
  (void)platform::WriteFileAtomically(Utf16ToUtf8(installed.hidden + std::u16string(kInstallStampName)),
                                      bytes);
}

}  // namespace

TInstallMode CurrentInstallMode() {
  return IsPortable() ? TInstallMode::kMakeInstalled : TInstallMode::kMakePortable;
}

TInstalledFolders GetInstallFolder() {
  TInstalledFolders folders;
  folders.perUser = InstalledCopyFolder(kPerUserFolder);
  folders.hidden = InstalledCopyFolder(kSharedHiddenFolder);
  if (!folders.perUser.empty()) {
    TSysData data(folders.perUser + std::u16string(kSysDataFileName));
    data.Load();
    data.Validate();
    const std::u16string named = Utf8ToUtf16(data.GetItem(kSysItemUserFolder));
    // A named folder that no longer exists is passed over: the default below takes its place and
    // userFilesConfigured stays false, which also keeps FinishInstalledCopy from writing the item
    // file.
    if (!named.empty() && FolderExists(named)) {
      folders.userFiles = WithBackslash(named);
      folders.userFilesConfigured = true;
    }
  }
  if (folders.userFiles.empty()) {
    const std::u16string documents = GetShellFolder(TShellFolder::kDocuments);
    if (!documents.empty())
      folders.userFiles = WithBackslash(documents) + std::u16string(kInstallFolderName) + u"/";
  }
  // Still empty when neither the item file nor the documents folder gave a path; callers have to
  // allow for that.
  if (!folders.userFiles.empty()) ForceFolders(folders.userFiles);
  return folders;
}

std::u16string ProgramFilesFolder() {
  const std::string home = platform::HomeFolder();
  return Utf8ToUtf16(platform::JoinPath(home.empty() ? std::string("/") : home, ".local/lib"));
}

std::u16string ProposedDestination(TInstallMode mode) {
  if (mode == TInstallMode::kMakeInstalled) return NormalizeDestination(ProgramFilesFolder());
  const std::u16string own = DrivePart(ProgramFolder());
  std::u16string other;
  // The first writable removable volume wins at once. The first writable one that is not removable
  // is only remembered, and used if the whole table holds no removable one; failing both, the
  // program's own volume is proposed.
  for (const platform::MountEntry& mount : platform::ReadMountTable()) {
    const std::string& point = mount.mountPoint;
    const bool mediaFolder =
        point.starts_with("/media/") || point.starts_with("/run/media/") || point.starts_with("/mnt/");
    if (!mediaFolder || Utf8ToUtf16(point) == own || ::access(point.c_str(), W_OK) != 0) continue;
    if (platform::QueryDrive(point).removable) return NormalizeDestination(Utf8ToUtf16(point));
    if (other.empty()) other = Utf8ToUtf16(point);
  }
  return NormalizeDestination(other.empty() ? own : other);
}

std::u16string NormalizeDestination(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  std::u16string folder(text);
  // The size test keeps a lone "/" from becoming empty, which would turn it into the program-files
  // folder below.
  if (folder.size() > 1 && folder.ends_with(u'/')) folder.pop_back();
  const std::u16string programFiles = ProgramFilesFolder();
  if (folder.empty() || folder.front() != u'/') folder = programFiles;
  // Handled apart because appending to "/" as below would give "//Quilmere".
  if (folder == u"/") return u"/" + std::u16string(kInstallFolderName);
  // For example " /media/usb/ " is trimmed to "/media/usb", which is its own drive part, and
  // becomes "/media/usb/Quilmere". A relative "docs" was replaced by the program-files folder
  // above and so gets the name here too.
  if (folder == programFiles || DrivePart(folder) == folder)
    folder += u"/" + std::u16string(kInstallFolderName);
  return folder;
}

TDestinationRefusal RefuseDestination(TInstallMode mode, std::u16string_view destination) {
  const std::u16string folder = WithoutBackslash(destination);
  if (IsInSystemFolder(folder) || IsInSystemFolder(LinksResolved(folder)))
    return TDestinationRefusal::kSystemFolder;
  // The running copy's folder: every file would be copied onto itself.
  if (PathLiesInFolder(folder, ProgramFolder())) return TDestinationRefusal::kProgramFolder;
  // An installed copy may go into the program-files folder, its usual place, so the checks below
  // are for portable copies only.
  if (mode == TInstallMode::kMakeInstalled) return TDestinationRefusal::kAccepted;
  // A portable copy beside installed programs, or inside the installed
  // copy's own folders, would not be portable; inside the user files it
  // would copy them into themselves.
  for (const std::u16string& own :
       {ProgramFilesFolder(), InstalledCopyFolder(kSharedFolder), InstalledCopyFolder(kPerUserFolder),
        GetProgramFolder(kUserDataFolder)}) {
    // A folder that could not be determined is empty here and refuses nothing.
    if (PathLiesInFolder(folder, own)) return TDestinationRefusal::kProgramFolder;
  }
  return TDestinationRefusal::kAccepted;
}

TInstallFileList BuildInstallFileList(TInstallMode mode, std::u16string_view destination,
                                      const TInstalledFolders& installed,
                                      std::u16string_view settingsFile) {
  const std::u16string target = WithBackslash(destination);
  const std::u16string program = WithBackslash(ProgramFolder());
  const std::u16string executable = program + std::u16string(kExecutableName);
  const std::u16string sysData(kSysDataFileName);
  TInstallFileList list;
  if (mode == TInstallMode::kMakeInstalled) {
    list.push_back({program, installed.userFiles, true});
    // The running portable copy keeps user files beside the program, so its whole tree goes to the
    // user files folder. The three names held back are compared with the full relative path, so a
    // file of the same name in a subfolder is still copied.
    AddTreeCopyEntries(list, program, installed.userFiles, 0, [&](std::u16string_view relative) {
      // The length test limits this to what lies below the folder: "Temp/a.txt" has 10 characters
      // against 4 and is left out, while the bare "Temp" passes.
      if (FirstPathName(relative) == kRunningTempFolderName && relative.size() > kRunningTempFolderName.size())
        return false;
      return relative != kExecutableName && relative != sysData && relative != kPortableKeyStoreName;
    });
    list.push_back({executable, target + std::u16string(kExecutableName), false});
    // FinishInstalledCopy later opens this copied file to correct the user files folder in it.
    list.push_back({program + sysData, installed.perUser + sysData, false});
    return list;
  }
  list.push_back({program, target, true});
  list.push_back({executable, target + std::u16string(kExecutableName), false});
  const std::u16string userFiles = GetProgramFolder(kUserDataFolder);
  if (!userFiles.empty())
    AddTreeCopyEntries(list, userFiles, target, 0);
  list.push_back({GetProgramFolder(kPerUserFolder) + sysData, target + sysData, false});
  // The target name is fixed, whatever the file handed in is called.
  list.push_back({std::u16string(settingsFile), target + std::u16string(kSettingsFileName), false});
  return list;
}

// ---- The worker ----

bool CopyInstallFile(const TInstallEntry& entry) {
  const TFileCopyOutcome outcome = CopyFileEntry(entry, true, true);
  // The list names some files without checking that they exist, and others may vanish before their
  // turn; neither should stop the copying with a question.
  return outcome == TFileCopyOutcome::kCopied || outcome == TFileCopyOutcome::kSourceMissing;
}

// ---- Finishing an installed copy ----

std::string InstallLogText(std::string_view existingLog, std::u16string_view destination,
                           bool destinationMade, const std::vector<std::string>& launchers) {
  const std::string folder = Utf16ToUtf8(WithoutBackslash(destination));
  std::vector<TInstalledItem> items;
  // A folder that was there before is not listed, so the uninstaller does not take it for its own.
  // If an earlier run made it, the line from that run stays in the existing log.
  if (destinationMade) items.push_back({folder, true});
  for (const std::string& launcher : launchers) items.push_back({launcher, false});
  items.push_back({folder + "/" + Utf16ToUtf8(kExecutableName), false});

  std::string text(existingLog);
  // Ends an unfinished last line, so the first new item does not run on from it.
  if (!text.empty() && !text.ends_with('\n')) text += "\r\n";
  const std::vector<TInstalledItem> listed = ParseInstallLog(existingLog);
  for (const TInstalledItem& item : items) {
    if (std::find(listed.begin(), listed.end(), item) != listed.end()) continue;
    text += std::string(item.folder ? kMadeDirPrefix : kFileCopyPrefix) + item.path + "\r\n";
  }
  return text;
}

// Only the settings decide the result; a failed log, item file or stamp is passed over.
bool FinishInstalledCopy(std::u16string_view destination, const TInstalledFolders& installed,
                         bool destinationMade) {
  const std::u16string folder = WithoutBackslash(destination);
  const std::u16string executable = folder + u"/" + std::u16string(kExecutableName);
  const std::vector<std::string> launchers = InstalledLaunchers();
  for (const std::string& launcher : launchers)
    CreateShellLink(Utf8ToUtf16(launcher), executable, u"", kInstalledLauncherDescription, folder);

  const std::string logPath = Utf16ToUtf8(folder) + "/" + std::string(kInstallLogName);
  std::string existing;
  // ReadWholeFile gives a true value on failure, so a log that is absent or cannot be read starts
  // afresh.
  if (platform::ReadWholeFile(logPath, limits::kMaxInstallLogBytes, existing)) existing.clear();
  // The uninstaller works without a log too, only less thoroughly.
  (void)platform::WriteFileAtomically(
      logPath, InstallLogText(existing, folder, destinationMade, launchers));

  WriteInstalledUninstallRecord(installed, executable);

  SetDrivePathFormSuppressed(true);
  // With no user files folder the write is skipped and the result is false; the reset below runs
  // either way.
  const bool saved = !installed.userFiles.empty() &&
                     WriteSettingsFile(installed.userFiles + std::u16string(kSettingsFileName));
  SetDrivePathFormSuppressed(false);

  // The item file came from the portable copy; the new copy must find the
  // user files where they were just copied.
  if (installed.userFilesConfigured) {
    TSysData data(installed.perUser + std::u16string(kSysDataFileName));
    // Loading first keeps the file's other items when it is saved with the one changed.
    data.Load();
    data.Validate();
    data.SetItem(kSysItemUserFolder, Utf16ToUtf8(WithoutBackslash(installed.userFiles)));
    (void)data.Save();
  }
  WriteInstalledStamp(installed);
  return saved;
}

}  // namespace qm
