// The POSIX file services the core needs: XDG folders, splitting and joining
// paths, private folders, temporary files made without races, removal that
// never follows symbolic links, file facts, and the mount table with the
// removable-drive test.
// Paths are UTF-8 byte strings without a trailing slash unless stated.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

// ---- Folders of the user ----

// $HOME when it is an absolute path, else the home folder of the user's
// account entry; empty when neither is known.
std::string HomeFolder();

// The XDG base folders: the variable when it holds an absolute path, else the
// default under the home folder (~/.config, ~/.cache, ~/.local/state,
// ~/.local/share).
std::string XdgConfigHome();
std::string XdgCacheHome();
std::string XdgStateHome();
std::string XdgDataHome();

// $TMPDIR when it is an absolute path, else "/tmp".
std::string SystemTempFolder();

// A folder of the user named in user-dirs.dirs of the config folder by `key`
// ("XDG_PICTURES_DIR"), else `fallbackName` in the home folder; empty when
// neither is known.
std::string XdgUserFolder(std::string_view key, std::string_view fallbackName);
// The user's documents folder: XDG_DOCUMENTS_DIR, else ~/Documents.
std::string XdgDocumentsFolder();

// The value of `key` in the text of a user-dirs.dirs file ("$HOME/Documents"
// with $HOME replaced by `home`); empty when the key is missing or its value
// is neither absolute nor under $HOME.
std::string UserDirsEntry(std::string_view userDirsText, std::string_view key,
                          std::string_view home);

// ---- Path text ----

// The folder part of a path: "." when it has no "/", "/" for an item of the
// root folder.
std::string ParentFolder(const std::string& path);
// The part after the last "/".
std::string BaseName(const std::string& path);
// The name appended to the folder with one "/" between them.
std::string JoinPath(std::string_view folder, std::string_view name);

// ---- Current folder ----

// Empty when the current folder no longer exists.
std::string CurrentFolder();
bool SetCurrentFolder(const std::string& folder);

// ---- Facts about one file ----

struct FileFacts {
  bool isFolder = false;
  bool isRegular = false;
  std::int64_t size = 0;
  std::time_t modified = 0;
  // The birth time when the file system records it, else the modification time.
  std::time_t created = 0;
};

// Facts of the file a path names, following symbolic links; empty when there
// is none.
std::optional<FileFacts> QueryFile(const std::string& path);
// True when the path names anything, a dangling symbolic link included.
bool PathExists(const std::string& path);

// Compares two files chunk by chunk over the length of `first`; false when
// either cannot be read or `second` ends earlier.
bool FilePrefixEqual(const std::string& first, const std::string& second);

bool RewindFile(int fd);

// ---- Private folders and temporary items ----

// Creates the folder and any missing parents; the folder itself gets mode
// 0700. True when it then is a real folder (no symbolic link) owned by this
// user; its mode is tightened to 0700 when it was wider.
bool EnsurePrivateFolder(const std::string& folder);

// A new empty file "<folder>/<prefix>XXXXXX<suffix>" made atomically
// (mkstemps, mode 0600); its path, or empty when it cannot be made.
std::string CreateTempFile(const std::string& folder, std::string_view prefix,
                           std::string_view suffix);
// A new folder "<folder>/<prefix>XXXXXX" made atomically (mkdtemp, mode 0700);
// its path, or empty.
std::string CreateTempFolder(const std::string& folder, std::string_view prefix);

// True when a file of that name in the folder can be opened for reading or
// can be created (the test file is removed again). Only a single name is
// accepted: no "/", no "." or "..", nothing empty.
bool CanUseFileName(const std::string& folder, std::string_view name);

// Removes a file, a symbolic link (never its target) or a folder with all its
// content. Symbolic links inside are removed as links; no link is ever
// followed; folders deeper than limits::kMaxRemoveDepth are left in place.
// True when nothing of that name is left.
bool RemoveTree(const std::string& path);

// Removes every entry of the folder whose name begins with `prefix` (and
// does not end with `keepSuffix`, when given), each as RemoveTree does. The
// folder itself is opened without following a link.
void RemoveEntriesWithPrefix(const std::string& folder, std::string_view prefix,
                             std::string_view keepSuffix = {});

// ---- Mount table and drives ----

struct MountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string mountPoint;
  std::string fsType;
  std::string source;
};

// Parses the text of /proc/self/mountinfo; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
std::vector<MountEntry> ReadMountTable();

// The entry whose mount point is the longest folder prefix of the absolute
// path (a later entry wins over an earlier one on the same point); null when
// none matches.
const MountEntry* MountEntryOfPath(const std::vector<MountEntry>& mounts, std::string_view path);

// The drive kinds, numbered as the rest of the program knows them.
enum class DriveKind : int {
  kUnknown = 0,
  kNoRootFolder = 1,
  kRemovable = 2,
  kFixed = 3,
  kRemote = 4,
  kOptical = 5,
  kRamDisk = 6,
};

struct BlockDeviceFacts {
  bool removableMedia = false;  // the disk's "removable" flag
  bool externalBus = false;     // attached through USB or IEEE 1394
};

// What /sys (or a stand-in tree at `sysRoot`) tells about a block device,
// following device-mapper devices to the disk beneath; empty when the device
// is unknown there.
std::optional<BlockDeviceFacts> QueryBlockDevice(const std::string& sysRoot, unsigned major,
                                                 unsigned minor);

struct DriveFacts {
  std::string mountPoint;  // the "drive part": "/" or a path without trailing slash
  DriveKind kind = DriveKind::kUnknown;
  bool removable = false;  // removable media, or a fixed disk on USB or IEEE 1394
};

// Classifies the drive of an absolute path from a mount table and a /sys tree.
DriveFacts ClassifyDrive(std::string_view path, const std::vector<MountEntry>& mounts,
                         const std::string& sysRoot);
// The same from the live mount table and /sys; symbolic links in the path are
// resolved first where the path exists.
DriveFacts QueryDrive(const std::string& path);

}  // namespace qm::platform
