// Free routines between the program and the desktop and file system: opening
// hyperlinks and files, showing a file in its folder, special and program
// folders, link files and internet shortcuts, paths with and without a
// trailing separator, and listing, sizing, copying, moving, deleting, wiping
// and recycling folder trees.
//
// Paths are POSIX paths in UTF-16; the "Backslash" routines work on the
// path separator "/". Folder scans never follow a symbolic link into a
// folder, and leave out entries that are neither files, folders nor links
// (devices, pipes, sockets).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/OptionalService.h"
#include "core/UserInterface.h"
#include "platform/base/Shell.h"

namespace qm {

// ---- What the helpers need from the rest of the program ----

// Installed by start-up (and by tests); every member may stay empty, the
// comment says what happens then, and the caller writes that fallback.
// Portable running and the program folder come from the start-up
// environment (core/Environment.h).
struct TShellServices {
  // The user data folder the item file records; empty (or no function): the
  // folder "Quilmere" in the documents folder.
  TOptionalService<std::u16string()> configuredUserFolder;
  // Bit 0x8000 of the "FlagsDOff" options: recycling deletes. Unset: off.
  TOptionalService<bool()> recyclingTurnedOff;

  // Opening hyperlinks. Brings the window of an open document of that file to
  // the front; false when no document of the file is open. Unset: false.
  TOptionalService<bool(const std::u16string& file)> activateOpenDocument;
  // Bit 8 of the "Flags" word of "LoadSave": linked documents and pictures
  // open inside the program. Unset: off.
  TOptionalService<bool()> openLinkedFilesInProgram;
  // Opens a document, project or picture file in the program. Unset: the
  // desktop's opener opens it.
  TOptionalService<void(const std::u16string& file)> openInProgram;
  // File kinds by extension: a confirmed link to a document or a picture
  // opens in the program when the option above asks for it. Unset: false,
  // so the desktop's opener opens it.
  TOptionalService<bool(const std::u16string& file)> isDocumentFileName;
  TOptionalService<bool(const std::u16string& file)> isPictureFileName;
  // Puts the text on the clipboard. Unset: nothing.
  TOptionalService<void(const std::u16string& text)> copyTextToClipboard;
  // Shows the error for a file that cannot be created, with Retry and Cancel.
  // Unset: "Cannot create file "%s"." through the user-interface service.
  TOptionalService<TMsgResult(const std::u16string& file)> reportFileError;
};

// Replaces the services and forgets the cached program folders.
void SetShellServices(TShellServices services);
const TShellServices& ShellServices();

// The launcher the shell services start programs with: the system's unless
// another was installed.
platform::IProgramLauncher& ProgramLauncher();
// Installs a launcher and returns the previous one; null installs the system's.
std::unique_ptr<platform::IProgramLauncher> SetProgramLauncher(
    std::unique_ptr<platform::IProgramLauncher> launcher);

// ---- Opening ----

// Opens a file, folder or address with the desktop's opener. Above 32 is
// success; 2 means the file was not found (the codes of platform/base/Shell.h).
int ShellOpen(const std::u16string& fileOrAddress);

// What following a link does: http, https, ftp and mail addresses open at
// once; anything else (a local file, a relative path, "file:", any other
// scheme) only after the user confirmed the path it resolves to.
enum class TLinkAction { kNothing, kOpenAtOnce, kAskFirst };
struct TLinkTarget {
  TLinkAction action = TLinkAction::kNothing;
  // The address to open, or the file it names; a relative path is resolved
  // against the base folder (the current folder is never used).
  std::u16string resolved;
};
TLinkTarget ClassifyLink(const std::u16string& address, const std::u16string& baseFolder);

// Opens a web address in the browser, a mail address in the mail program,
// or, once the user has confirmed it (default No, every time), a file: a
// document open in the program comes to the front, documents and pictures
// may open in the program, other files with the desktop's opener. Relative
// paths resolve against `baseFolder`. Reports launch failures itself. False
// when nothing was opened (the user declined, or the launch failed).
bool OpenHyperlink(const std::u16string& address, const std::u16string& baseFolder = {});

// Shows the file selected in its folder, or opens the folder when the file
// does not exist.
void ShowInFolder(const std::u16string& file);

// The folder picker of the user-interface service; `folder` is the preset
// and, on OK, the choice.
bool BrowseForFolder(const std::u16string& title, std::u16string& folder);

// ---- Special and program folders ----

// The special folders, numbered as the shell's folder ids are.
enum class TShellFolder : int {
  kPrograms = 0x02,        // the applications menu: XDG data home + "/applications"
  kDocuments = 0x05,       // XDG_DOCUMENTS_DIR
  kDesktop = 0x10,         // XDG_DESKTOP_DIR
  kCommonPrograms = 0x17,  // the user's, as a user cannot write the system's
  kCommonDesktop = 0x19,   // the user's
  kAppData = 0x1A,         // XDG state home
  kCommonAppData = 0x23,   // XDG data home
  kPictures = 0x27,        // XDG_PICTURES_DIR
};

// The folder without a trailing "/", created when missing; empty when it
// cannot be found or made.
std::u16string GetShellFolder(TShellFolder folder);

enum TProgramFolderKind : int {
  kSharedFolder = 0,  // XDG data home + "Quilmere/"
  kSharedHiddenFolder = 1,
  kSharedPublicFolder = 2,
  kPerUserFolder = 3,     // XDG state home + "Quilmere/"
  kUserDataFolder = 4,    // the configured user data folder
  kSpellcheckFolder = 5,  // kind 4 + "Spellcheck/"
};

// The folder of the kind with a trailing "/", created when missing, computed
// once. Running portable, the program folder stands for kinds 0, 3 and 4.
std::u16string GetProgramFolder(int kind);
// The folder of kind 0 to 3 as an installed copy has it, whether or not
// this copy runs portable; with a trailing "/", made when missing, not
// cached; empty for another kind or when it cannot be made.
std::u16string InstalledCopyFolder(int kind);
// The user data folder + name.
std::u16string DataFilePath(std::u16string_view name);

// ---- Paths ----

// The name after the path's last separator; the whole path without one.
std::u16string FileNamePart(std::u16string_view path);

bool HasTrailingBackslash(std::u16string_view path);
// Adds the separator to a non-empty path that has none.
void AddBackslash(std::u16string& path);
std::u16string WithBackslash(std::u16string_view path);
// Removes one trailing separator.
std::u16string WithoutBackslash(std::u16string_view path);
// folder + "/" (when missing) + "*" + extension.
std::u16string MakeFileMask(std::u16string_view folder, std::u16string_view extension);
// The names of the path's folders in order ("a/b/" gives "a" and "b").
std::vector<std::u16string> SplitPathComponents(std::u16string_view path);

// True when the path names a folder, or a symbolic link to one.
bool FolderExists(std::u16string_view path);
// Creates the folder and its missing parents; true when it then exists.
bool ForceFolders(std::u16string_view path);

// ---- Folder scans ----

// Hidden entries (names beginning with ".") are left out unless asked for.
enum TListFilesOption : int {
  kListEmptyFolders = 1,  // also each subfolder holding nothing listed, with "/"
  kListHidden = 2,
};

// No file and no subfolder (hidden entries aside).
bool FolderHasNoFiles(std::u16string_view folder);
// The allocation unit of the folder's file system in bytes; 0 when unknown.
std::uint32_t ClusterSize(std::u16string_view folder);
// The sizes of the tree's files, each rounded up to whole clusters.
std::uint64_t FolderSizeOnDisk(std::u16string_view folder);
// Every file of the tree with the extension (".rtf"; all files when empty,
// letter case ignored), depth first, subfolders before files, names sorted.
std::vector<std::u16string> ListFiles(std::u16string_view folder, std::u16string_view extension,
                                      int options = 0);
// Removes each direct subfolder that FolderHasNoFiles.
void RemoveEmptySubfolders(std::u16string_view folder);

// ---- Removing and copying ----

// Overwrites a regular file's contents with zero bytes, then deletes it in
// any case. A symbolic link is deleted, never written through.
void WipeFile(std::u16string_view file);
// Moves the file to the trash; deletes it when running portable, when
// recycling is turned off, or when it cannot be trashed. True when it is gone.
bool RecycleFile(std::u16string_view file);
// Deletes (or recycles) the files of the tree, hidden ones included, and
// removes its folders. A symbolic link is removed as a link, never followed;
// a symbolic link given as the folder is removed itself.
void DeleteFolderTree(std::u16string_view folder, bool toRecycleBin);
// Copies the tree (hidden entries included) into `target`. Only entries that
// existed before the copy began are copied; symbolic links are copied as
// links, never followed. A file is skipped when `overwrite` is off and the
// target exists; a file that cannot be copied is reported until it copies or
// the user cancels, which stops the copy. With `move` and no cancel, each
// source file that was copied is deleted, then each emptied source folder
// (the source folder itself stays); nothing that was not copied is deleted.
// False only when the user cancelled.
bool CopyFolderTree(std::u16string_view source, std::u16string_view target, bool overwrite,
                    bool move);

// How copying one file went.
enum class TFileCopyOutcome { kCopied, kSourceMissing, kSameFile, kTargetKept, kFailed };
// Copies a file (a symbolic link as a link) over the target through a new
// file renamed into place, so that a failed copy leaves the target as it
// was. A target that is the source itself (the same device and inode, by
// any name or hard link) is refused and nothing is touched; an existing
// target is kept when `overwrite` is off. `durable` flushes the copy to the
// disk before it takes the target's place, for a source about to go.
TFileCopyOutcome CopyOneFile(std::u16string_view source, std::u16string_view target,
                             bool overwrite = true, bool durable = true);

// One entry of a list of files to copy: a file (a symbolic link is copied
// as a link), or (`folder`) a folder to make, so that empty folders come
// along too.
struct TFileCopyEntry {
  std::u16string source;
  std::u16string destination;
  bool folder = false;
  bool operator==(const TFileCopyEntry&) const = default;
};
using TFileCopyList = std::vector<TFileCopyEntry>;

// Adds the files and empty folders of the tree under `from` that `keep`
// accepts (by the path below `from`; all when empty), each to the same place
// below `to`. Hidden entries only with kListHidden in `options`.
void AddTreeCopyEntries(TFileCopyList& list, std::u16string_view from, std::u16string_view to,
                        int options,
                        const std::function<bool(std::u16string_view relative)>& keep = {});
// Copies one entry: a folder is made with its parents; a file gets its
// folder made and is copied as CopyOneFile copies it.
TFileCopyOutcome CopyFileEntry(const TFileCopyEntry& entry, bool overwrite, bool durable);

// The entries that copy the tree under `source` into `target`: the target
// folder, then each file and empty folder, hidden entries included.
TFileCopyList FolderCopyEntries(std::u16string_view source, std::u16string_view target);
// Copies one entry of FolderCopyEntries: a file that exists at the target
// is kept unless `overwrite` is on, and never copied onto itself; with
// `move` the source file is deleted once copied. False when it failed.
bool CopyFolderEntry(const TFileCopyEntry& entry, bool overwrite, bool move);

// ---- Records ----

// Writes the undefined marker (0x80000000) into every slot.
void FillUndefined(std::span<std::int32_t> slots);

// ---- Link files and internet shortcuts ----

// Our link files are desktop entries (platform/base/Shell.h).
inline constexpr std::u16string_view kShellLinkExtension = u".desktop";

// A desktop entry (by its extension) or a symbolic link.
bool IsShortcutFile(std::u16string_view name);
// What the link stands for: its arguments with the stored data-folder prefix
// expanded when they begin with "%" (the program's own links keep their
// target there in portable form), else its target; the link file's own name
// when it cannot be read.
std::u16string ResolveShortcut(std::u16string_view linkFile);
// Writes a link file; false when it cannot.
bool CreateShellLink(std::u16string_view linkFile, std::u16string_view target,
                     std::u16string_view arguments, std::u16string_view description,
                     std::u16string_view workingFolder);
// The rest of the first line longer than 4 characters that begins with
// "URL=" in `text`, or in the file when no text is given; empty when none.
std::string GetInternetShortcutURL(std::u16string_view fileName,
                                   std::optional<std::string_view> text = std::nullopt);

}  // namespace qm
