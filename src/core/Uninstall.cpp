/*
 * Undoes an installation by reading its log, asking first and stopping before anything is removed
 * if the log cannot be read. The log's text becomes a list of items, which are removed from last
 * to first; what cannot be removed stays on the list and is shown at the end. Two passes are
 * needed, because the log lies in a folder it may name itself. Each path must match a known
 * launcher exactly or lie inside the program folder, where it is reached one folder at a time.
 * Registry keys and file types go after the files.
 */
#include "core/Uninstall.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "core/Environment.h"
#include "core/FileTypes.h"
#include "core/Registry.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

constexpr std::string_view kLauncherName = "Quilmere Word Processor";
// A long list of leftovers would make a box taller than the screen.
constexpr std::size_t kMaxListedLeftovers = 20;

// The names below the program folder, when the path lies inside it and
// names no "." or ".." on the way; nothing otherwise. The folder itself
// gives an empty list.
std::optional<std::vector<std::string>> NamesInsideProgramFolder(std::string_view path,
                                                                 std::string_view folder) {
  // One trailing "/" is dropped, so that the folder matches whether or not a path to it ends in
  // "/".
  const std::string_view bare =
      folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
  // A folder of "/" or "" leaves nothing to compare with, and every absolute path would then count
  // as inside; it is refused.
  if (bare.empty() || !path.starts_with(bare)) return std::nullopt;
  std::string_view rest = path.substr(bare.size());
  if (rest.empty() || rest == "/") return std::vector<std::string>();
  // The prefix must end at a name boundary: "/opt/app2/x" begins with "/opt/app" but lies in
  // another folder.
  if (rest.front() != '/') return std::nullopt;
  std::vector<std::string> names;
  // Each round starts at a "/". "/a/b/" gives "a" and "b" and stops at the last "/", while "/a//b"
  // has an empty name in the middle and is refused.
  while (!rest.empty()) {
    rest.remove_prefix(1);
    const std::size_t end = rest.find('/');
    const std::string_view name = rest.substr(0, end);
    if (name.empty() && end == std::string_view::npos) break;  // a trailing "/"
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    names.emplace_back(name);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  return names;
}

// Reads errno, so it must get the result straight from the system call, with no other call
// between.
bool RemovalDone(int result) { return result == 0 || errno == ENOENT; }

// Walks from the program folder to the item's own folder without following
// any symbolic link, then removes the item there, so that a link placed on
// the way cannot send the removal elsewhere.
bool RemoveInsideProgramFolder(std::string_view folder, const std::vector<std::string>& names,
                               bool isFolder) {
  // No names means the program folder itself; rmdir refuses it while anything is still inside.
  if (names.empty()) return RemovalDone(::rmdir(std::string(folder).c_str()));
  std::optional<platform::TFileDescriptor> at;
  at.emplace(::open(std::string(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (at->Get() < 0) return errno == ENOENT;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    const int next =
        ::openat(at->Get(), names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A missing folder means the item is gone too. A symbolic link in its place fails to open with
    // another error, so the item is reported as left.
    if (next < 0) return errno == ENOENT;
    at.emplace(next);
  }
  // The last name is taken relative to the open parent. A link there is removed rather than its
  // target, and a folder goes only when isFolder is set and it is empty.
  return RemovalDone(::unlinkat(at->Get(), names.back().c_str(), isFolder ? AT_REMOVEDIR : 0));
}

bool RemoveInstalledItem(const TInstalledItem& item, std::string_view programFolder,
                         const std::vector<std::string>& launchers) {
  // Launchers lie outside the program folder, so they are matched by their whole path, and only
  // for file entries.
  if (!item.folder && std::find(launchers.begin(), launchers.end(), item.path) != launchers.end())
    return RemovalDone(::unlink(item.path.c_str()));
  const std::optional<std::vector<std::string>> names =
      NamesInsideProgramFolder(item.path, programFolder);
  if (!names) return false;
  // The folder itself, as its log names it, is removed only as a folder.
  if (names->empty() && !item.folder) return false;
  return RemoveInsideProgramFolder(programFolder, *names, item.folder);
}

std::string LeftoverList(const std::vector<TInstalledItem>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < kMaxListedLeftovers; ++i)
    text += (text.empty() ? "" : "\r") + items[i].path;
  if (items.size() > kMaxListedLeftovers) text += "\r...";
  return text;
}

}  // namespace

// Lines end at either "\r" or "\n"; a "\r\n" pair just yields an empty line, which matches no
// prefix. A prefix with no path after it gives no item.
std::vector<TInstalledItem> ParseInstallLog(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<TInstalledItem> items;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with(kFileCopyPrefix) && line.size() > kFileCopyPrefix.size())
      items.push_back({std::string(line.substr(kFileCopyPrefix.size())), false});
    else if (line.starts_with(kMadeDirPrefix) && line.size() > kMadeDirPrefix.size())
      items.push_back({std::string(line.substr(kMadeDirPrefix.size())), true});
  }
  return items;
}

std::vector<TInstalledItem> RemoveInstalledItems(const std::vector<TInstalledItem>& items,
                                                 std::string_view programFolder,
                                                 const std::vector<std::string>& launchers) {
  std::vector<TInstalledItem> left;
  // Going backwards empties a folder before its own turn comes, as its contents are logged after
  // it. Inserting at the front restores the log's order.
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    if (!RemoveInstalledItem(*item, programFolder, launchers)) left.insert(left.begin(), *item);
  }
  return left;
}

std::vector<std::string> InstalledLaunchers() {
  std::vector<std::string> launchers;
  for (const TShellFolder folder : {TShellFolder::kPrograms, TShellFolder::kDesktop}) {
    const std::u16string path = GetShellFolder(folder);
    // Without this test an unknown folder would give a launcher path directly under "/".
    if (!path.empty())
      launchers.push_back(Utf16ToUtf8(path) + "/" + std::string(kLauncherName) +
                          Utf16ToUtf8(kShellLinkExtension));
  }
  return launchers;
}

void Uninstall(bool otherInstanceRuns) {
  IUserInterface& ui = UserInterface();
  if (otherInstanceRuns) {
    ui.MessageBox(UiText(kTxtRunningInstancesWordProcessorComputer), TMsgKind::kInformation,
                  kBtnOK);
    return;
  }
  if (ui.MessageBox(UiText(kTxtSureWantCompletelyRemoveWord), TMsgKind::kConfirmation,
                    kBtnYes | kBtnNo) != kResultYes)
    return;
  const std::string folder = Utf16ToUtf8(ProgramFolder());
  const std::string logPath = folder + std::string(kInstallLogName);
  std::string log;
  // A true result means the log could not be read. Nothing has been removed yet, so the
  // installation stays whole.
  if (platform::ReadWholeFile(logPath, limits::kMaxInstallLogBytes, log)) {
    ui.MessageBox(FormatUiText(kTxtCannotOpenInstallLogFile, logPath), TMsgKind::kError, kBtnOK);
    return;
  }
  const std::vector<std::string> launchers = InstalledLaunchers();
  std::vector<TInstalledItem> left = RemoveInstalledItems(ParseInstallLog(log), folder, launchers);
  // The items are already in memory, so the log is no longer needed. Its own result is not
  // checked: if it stays, its folder stays on the list.
  RemoveInsideProgramFolder(folder, {std::string(kInstallLogName)}, false);
  // The log itself kept the folders that held it from going; once it is
  // gone they may.
  left = RemoveInstalledItems(left, folder, launchers);

  // Running portable, the shared folder is the program folder, which holds
  // the user's files.
  if (!IsPortable()) DeleteFolderTree(GetProgramFolder(kSharedFolder), false);
  TRegistry registry;
  // This key is deleted under the registry object's starting root, so it must come before the root
  // is switched.
  registry.DeleteKey("\\" + std::string(kProgramRegistryKey));
  registry.SetRootKey(TRegistryRoot::HKEY_LOCAL_MACHINE);
  registry.DeleteKey("\\" + std::string(kUninstallRegistryKey));
  RegisterFileTypes(true);

  // The user's folder is only named in the closing message, for the user to remove by hand.
  const std::string userFolder = Utf16ToUtf8(GetProgramFolder(kUserDataFolder));
  if (left.empty())
    ui.MessageBox(FormatUiText(kTxtUninstallationCompleteMightNeedRemove, userFolder),
                  TMsgKind::kInformation, kBtnOK);
  else
    ui.MessageBox(FormatUiText(kTxtUninstallationLeftItems, LeftoverList(left), userFolder),
                  TMsgKind::kWarning, kBtnOK);
}

}  // namespace qm
