// Removing an installed copy: what its "Install.log" names, the shared
// program folder, the program's keys and its file types. The user's data
// folder is never touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The installation log in the program folder of an installed copy, and
// its lines' beginnings.
inline constexpr std::string_view kInstallLogName = "Install.log";
inline constexpr std::string_view kFileCopyPrefix = "File Copy: ";
inline constexpr std::string_view kMadeDirPrefix = "Made Dir: ";

// One line of the installation log that names something installed.
struct TInstalledItem {
  std::string path;
  bool folder = false;  // "Made Dir: " rather than "File Copy: "
  bool operator==(const TInstalledItem&) const = default;
};

// The items of the log's text (UTF-8, with or without byte-order mark), in
// the log's order; lines of other kinds are left out.
std::vector<TInstalledItem> ParseInstallLog(std::string_view text);

// Removes the items from the last to the first and returns those still
// there afterwards, in the same order. Only the program folder's contents
// (`programFolder` with a trailing "/"), the folder itself and the exact
// launcher files given are removed; a path elsewhere, or one that reaches
// them through a symbolic link, is left. A symbolic link named itself is
// removed as a link. Folders go only when empty. An item already gone
// counts as removed.
std::vector<TInstalledItem> RemoveInstalledItems(const std::vector<TInstalledItem>& items,
                                                 std::string_view programFolder,
                                                 const std::vector<std::string>& launchers);

// The launchers an installation makes: its entries in the applications
// menu and on the desktop.
std::vector<std::string> InstalledLaunchers();

// The uninstaller of the "ui" switch; `otherInstanceRuns` refuses it.
void Uninstall(bool otherInstanceRuns);

}  // namespace qm
