// Cloning the running copy of the program into the other kind of copy: an
// installed copy makes a portable one in a folder of the user's choice (a
// removable drive, say), a portable copy installs one for this user. Here
// are the folders of the new copy, the destination rules, the list of files
// to copy, the worker that copies them and the steps that finish each kind;
// the wizard that drives them is a dialog.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/FileCopyWorker.h"

namespace qm {

// What the wizard makes: a portable copy (the running one is installed) or
// an installed one (the running one is portable).
enum class TInstallMode : int { kMakePortable = 0, kMakeInstalled = 1 };
TInstallMode CurrentInstallMode();

// The executable's name in a program folder.
inline constexpr std::u16string_view kExecutableName = u"xqv";

// The folders of an installed copy for this user, each with a trailing "/".
struct TInstalledFolders {
  std::u16string perUser;    // XDG state home + "Quilmere/": "xqv.dat", the key store
  std::u16string hidden;     // XDG data home + "Quilmere/Hidden/"
  std::u16string userFiles;  // the folder "xqv.dat" names, else documents + "Quilmere/"
  // The user files folder came from "xqv.dat" rather than the default.
  bool userFilesConfigured = false;
};
// Computed afresh (the running copy may be portable) and made when missing.
TInstalledFolders GetInstallFolder();

// Where this user's programs are installed: "~/.local/lib", no trailing "/".
std::u16string ProgramFilesFolder();
// The folder first proposed: the mount point of a removable (or else any
// other writable) volume than the program's own for a portable copy, the
// program-files folder for an installed one; normalised.
std::u16string ProposedDestination(TInstallMode mode);
// Spaces trimmed and a trailing "/" dropped; an empty or relative text
// becomes the program-files folder; a mount point or the program-files
// folder itself gets "/Quilmere" appended.
std::u16string NormalizeDestination(std::u16string_view text);

// Why a destination cannot take the copy: nothing, or the folder is a
// system folder, this user's program or settings folders, the running
// copy's own folder or the user files that would be copied into themselves.
enum class TDestinationRefusal { kAccepted, kSystemFolder, kProgramFolder };
TDestinationRefusal RefuseDestination(TInstallMode mode, std::u16string_view destination);

// One file to copy, or one folder to make so that empty folders come back
// too.
using TInstallEntry = TFileCopyEntry;
using TInstallFileList = TFileCopyList;

// The files of the running copy for the new one. `settingsFile` is a file
// holding the current settings, which a portable copy gets as "Quilmere.ini".
// Hidden entries are never listed; neither is the running copy's "Temp".
TInstallFileList BuildInstallFileList(TInstallMode mode, std::u16string_view destination,
                                      const TInstalledFolders& installed,
                                      std::u16string_view settingsFile);

// Copies one entry of the list, overwriting, its folder made first: true
// when it was copied or its source is gone, false when it failed, a file
// copied onto itself included.
bool CopyInstallFile(const TInstallEntry& entry);

// Copies the list on a thread of its own, each entry by CopyInstallFile. A
// copy that fails asks `askAfterFailure` (Abort, Retry or Ignore, on
// whichever thread may show it); the worker stops at a failed entry or once
// Abort() was called, and never in the middle of a file: Pause holds it
// between files.
class TInstallThread final : public TFileCopyWorker {
 public:
  TInstallThread(TInstallFileList files, TAskAfterFailure askAfterFailure)
      : TFileCopyWorker(std::move(files), CopyInstallFile, std::move(askAfterFailure)) {}
};

// After the copy of an installed copy: "Install.log" in the destination
// names exactly what the uninstaller then removes (the destination when the
// wizard made it, the executable, the two launchers); the launchers, the
// uninstall record in the new copy's key store, the settings in its user
// files folder, "xqv.dat" pointing at that folder, and the install stamp.
// False when the settings could not be written.
bool FinishInstalledCopy(std::u16string_view destination, const TInstalledFolders& installed,
                         bool destinationMade);

// The installation log's lines for the destination: its existing log with
// the new items added once each.
std::string InstallLogText(std::string_view existingLog, std::u16string_view destination,
                           bool destinationMade, const std::vector<std::string>& launchers);

}  // namespace qm
