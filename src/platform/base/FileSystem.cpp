// The POSIX file services the core needs: XDG folders, private folders,
// race-free temporary items, removal without following links, the mount table.
#include "platform/base/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm::platform {

namespace {

// Answers questions about folders, files and drives straight from system calls, reporting failure
// by an empty string, false or an empty optional. Folder lookups prefer an absolute environment
// value, then fall back to the home folder. Removal works on open folder descriptors and recurses
// between two helpers, one for an entry and one for a folder's contents. Drive queries run as a
// chain: the path is resolved, matched to the deepest mount in the mount table, sorted by file
// system type, and otherwise judged by the sysfs folder of its block device.
constexpr std::string_view kUsbComponent = "usb";
constexpr std::string_view kFirewireComponents[] = {"firewire", "fw", "ieee1394"};
constexpr std::string_view kRemoteFileSystems[] = {
    "nfs", "nfs4", "cifs",      "smb3",       "smbfs",       "ncpfs",      "afs",
    "9p",  "ceph", "glusterfs", "fuse.sshfs", "fuse.rclone", "fuse.davfs", "davfs"};
constexpr std::string_view kOpticalFileSystems[] = {"iso9660", "udf"};
constexpr std::string_view kRamFileSystems[] = {"tmpfs", "ramfs"};
// Bounds the recursion through stacked block devices; at this depth the device itself answers and
// its slaves are no longer followed.
constexpr int kMaxDeviceMapperDepth = 8;

bool Contains(const auto& list, std::string_view value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// A relative or empty value counts as unset, so callers get either an absolute path or an empty
// string.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// Stops at one character so that the root folder "/" survives; "/a//" becomes "/a".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string XdgFolder(const char* variable, std::string_view fallback) {
  std::string folder = AbsoluteEnv(variable);
  if (!folder.empty()) return WithoutTrailingSlash(folder);
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  // A home of "/" is dropped before joining, giving "/.config" and not "//.config".
  return (home == "/" ? std::string() : home) + "/" + std::string(fallback);
}

// Guards functions that join a name to a folder: a slash or a dot name would lead out of that
// folder, and an embedded NUL would cut the name short once it is passed on as a C string.
bool IsSingleName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on error.
ssize_t ReadFully(int fd, char* buffer, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const ssize_t got = ::read(fd, buffer + total, size - total);
    // A signal that arrives before any data is no error; the read is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

bool RemoveEntryAt(int parentFd, const char* name, int depth);

// Removes everything inside the open folder; the descriptor is consumed.
bool RemoveFolderContents(int folderFd, int depth) {
  // On success the stream owns the descriptor and closedir releases it; on failure the descriptor
  // is still ours, so it is closed by hand.
  DIR* folder = ::fdopendir(folderFd);
  if (folder == nullptr) {
    ::close(folderFd);
    return false;
  }
  bool ok = true;
  // Names are gathered first because readdir leaves unspecified what it returns for entries that
  // are removed while the folder is being read.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  for (const std::string& name : names)
    ok = RemoveEntryAt(::dirfd(folder), name.c_str(), depth) && ok;
  ::closedir(folder);
  return ok;
}

// Removes one entry relative to an open parent folder, so renaming or relinking the path above it
// cannot redirect the work. An entry that is already gone counts as success. Folders go through
// RemoveFolderContents, which calls back here one level deeper.
bool RemoveEntryAt(int parentFd, const char* name, int depth) {
  struct stat facts {};
  if (::fstatat(parentFd, name, &facts, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  // Everything but a real folder is unlinked by name; a symbolic link lands here because of
  // AT_SYMLINK_NOFOLLOW, so the link goes and its target stays.
  if (!S_ISDIR(facts.st_mode)) return ::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;
  // Each level holds an open folder and a stack frame, so the depth limit bounds both; a tree that
  // is deeper fails here.
  if (depth >= limits::kMaxRemoveDepth) return false;
  const int folderFd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd < 0) return false;
  struct stat opened {};
  // The entry may have been swapped for another folder between the two calls.
  if (::fstat(folderFd, &opened) != 0 || opened.st_dev != facts.st_dev ||
      opened.st_ino != facts.st_ino) {
    ::close(folderFd);
    return false;
  }
  // The result can be ignored: if anything was left inside, removing the folder below fails as not
  // empty and reports it. The call also closes folderFd, which must not be used afterwards.
  RemoveFolderContents(folderFd, depth + 1);
  return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Mount points in mountinfo escape blanks, tabs, line feeds and backslashes as
// three octal digits.
std::string DecodeMountField(std::string_view field) {
  std::string decoded;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // All three digits must lie within the field, so a backslash near the end is copied as it is.
    const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                       std::all_of(field.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   field.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                                   [](char c) { return c >= '0' && c <= '7'; });
    if (octal) {
      // Each digit supplies three bits: "\040" gives 0, 32 and 0, which is 32, a blank; "\134"
      // gives 64 + 24 + 4 = 92, the backslash itself.
      decoded += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                   (field[i + 3] - '0'));
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return decoded;
}

// Runs of blanks separate fields and yield no empty ones. The results are views into the line, so
// they live only as long as its text.
std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Accepts "8:1" as major 8 and minor 1. Both sides need at least one digit, and a second colon
// fails the digit check. On failure the outputs may already have been changed.
bool ParseDeviceNumber(std::string_view text, unsigned& major, unsigned& minor) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size()) return false;
  auto parse = [](std::string_view digits, unsigned& value) {
    // Nine digits reach at most 999999999, which fits a 32-bit unsigned, so the sum below cannot
    // overflow.
    if (digits.size() > 9) return false;
    value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
  };
  return parse(text.substr(0, colon), major) && parse(text.substr(colon + 1), minor);
}

// Compares whole path components: "/mnt/a" covers "/mnt/a" and "/mnt/a/x" but not "/mnt/ab". The
// root is handled apart because it already ends in the slash that the last test looks for.
bool IsPathPrefix(std::string_view prefix, std::string_view path) {
  if (prefix == "/") return !path.empty() && path.front() == '/';
  if (path.substr(0, prefix.size()) != prefix) return false;
  return path.size() == prefix.size() || path[prefix.size()] == '/';
}

// Mount tables, sysfs attributes and user-dirs.dirs; empty when unreadable.
std::string ReadSystemFile(const std::string& path) {
  std::string text;
  if (ReadWholeFile(path, limits::kMaxSystemFileBytes, text)) return {};
  return text;
}

// Resolves links and dot components; the path must exist, otherwise the result is empty.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

bool HasExternalBusComponent(std::string_view devicePath) {
  std::size_t i = 0;
  while (i < devicePath.size()) {
    // After the last slash find returns npos, and the minimum turns that into the end of the text.
    const std::size_t end = std::min(devicePath.find('/', i), devicePath.size());
    const std::string_view component = devicePath.substr(i, end - i);
    // USB host controllers and ports: "usb1", "usb2"; the ports below them
    // are named "1-2", "1-2:1.0" and carry no prefix.
    if (component.substr(0, kUsbComponent.size()) == kUsbComponent) return true;
    for (std::string_view firewire : kFirewireComponents) {
      // The short prefix "fw" needs a digit after it, so "fw0" matches while a name such as
      // "fwnode" does not.
      if (component.substr(0, firewire.size()) == firewire &&
          (firewire != "fw" ||
           (component.size() > 2 && component[2] >= '0' && component[2] <= '9')))
        return true;
    }
    i = end + 1;
  }
  return false;
}

// The facts of the disk whose sysfs folder (partition or whole disk) is given.
std::optional<BlockDeviceFacts> FactsOfDeviceFolder(const std::string& sysRoot,
                                                    const std::string& folder, int depth) {
  const std::string slaves = folder + "/slaves";
  // A device built on others, such as an encrypted or logical volume, lists them under "slaves";
  // the facts of the disk underneath are wanted, so these are tried before the device itself.
  if (depth < kMaxDeviceMapperDepth) {
    if (DIR* list = ::opendir(slaves.c_str())) {
      std::vector<std::string> names;
      while (const dirent* entry = ::readdir(list)) {
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
      }
      ::closedir(list);
      // Sorting makes the choice independent of the order in which the folder lists its entries;
      // the first slave that yields facts decides.
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) {
        const std::string below = RealPath(slaves + "/" + name);
        if (below.empty()) continue;
        if (auto facts = FactsOfDeviceFolder(sysRoot, below, depth + 1)) return facts;
      }
    }
  }
  std::string disk = folder;
  // Only a partition's folder has a "partition" attribute, while "removable" belongs to the whole
  // disk one folder up: for ".../sda/sda1" the disk is ".../sda".
  if (::access((folder + "/partition").c_str(), F_OK) == 0) disk = ParentFolder(folder);
  const std::string flag = ReadSystemFile(disk + "/removable");
  if (flag.empty()) return std::nullopt;
  BlockDeviceFacts facts;
  facts.removableMedia = flag[0] == '1';
  // The root is cut off so that its own folder names cannot look like a bus; the minimum keeps
  // substr from throwing when the folder is shorter than the root.
  facts.externalBus = HasExternalBusComponent(disk.substr(std::min(sysRoot.size(), disk.size())));
  return facts;
}

}  // namespace

// ---- Folders of the user ----

std::string HomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return WithoutTrailingSlash(home);
  // The strings of the passwd entry point into this buffer, so the folder is copied out before
  // returning. An entry that does not fit makes the lookup fail, and the result is empty.
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return {};
  return WithoutTrailingSlash(found->pw_dir);
}

std::string XdgConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string XdgCacheHome() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }
std::string XdgStateHome() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }
std::string XdgDataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

// Finds a line such as XDG_DOCUMENTS_DIR="$HOME/Docs" and, with home "/home/u", returns
// "/home/u/Docs". The first line with a usable value wins; lines that are malformed or hold a
// relative path are passed over, and without a match the result is empty.
std::string UserDirsEntry(std::string_view userDirsText, std::string_view key,
                          std::string_view home) {
  std::size_t start = 0;
  while (start < userDirsText.size()) {
    std::size_t end = userDirsText.find('\n', start);
    if (end == std::string_view::npos) end = userDirsText.size();
    std::string_view line = userDirsText.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // The key comparison must come first: it proves that the line is at least as long as the key,
    // without which the second substr could throw.
    if (line.substr(0, key.size()) != key || line.substr(key.size(), 2) != "=\"") continue;
    line.remove_prefix(key.size() + 2);
    const std::size_t quote = line.find('"');
    if (quote == std::string_view::npos) continue;
    const std::string_view value = line.substr(0, quote);
    constexpr std::string_view kHomeVariable = "$HOME";
    // The variable must end the value or be followed by a slash, so "$HOMEPAGE/x" is not expanded.
    if (value.substr(0, kHomeVariable.size()) == kHomeVariable &&
        (value.size() == kHomeVariable.size() || value[kHomeVariable.size()] == '/'))
      return WithoutTrailingSlash(std::string(home) +
                                  std::string(value.substr(kHomeVariable.size())));
    if (!value.empty() && value.front() == '/') return WithoutTrailingSlash(std::string(value));
  }
  return {};
}

std::string SystemTempFolder() {
  const std::string folder = AbsoluteEnv("TMPDIR");
  return folder.empty() ? std::string("/tmp") : WithoutTrailingSlash(folder);
}

std::string XdgUserFolder(std::string_view key, std::string_view fallbackName) {
  const std::string home = HomeFolder();
  const std::string config = XdgConfigHome();
  if (!config.empty()) {
    const std::string folder =
        UserDirsEntry(ReadSystemFile(JoinPath(config, "user-dirs.dirs")), key, home);
    if (!folder.empty()) return folder;
  }
  // Without a home there is no fallback; joining the name to an empty folder would give a path
  // directly under the root.
  return home.empty() ? std::string() : JoinPath(home, fallbackName);
}

std::string XdgDocumentsFolder() { return XdgUserFolder("XDG_DOCUMENTS_DIR", "Documents"); }

// ---- Path text ----

std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// ---- Current folder ----

std::string CurrentFolder() {
  std::array<char, PATH_MAX> buffer{};
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return buffer.data();
}

bool SetCurrentFolder(const std::string& folder) {
  return !folder.empty() && ::chdir(folder.c_str()) == 0;
}

// ---- Facts about one file ----

std::optional<FileFacts> QueryFile(const std::string& path) {
  struct statx facts {};
  if (path.empty() ||
      ::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &facts) != 0)
    return std::nullopt;
  FileFacts result;
  result.isFolder = S_ISDIR(facts.stx_mode);
  result.isRegular = S_ISREG(facts.stx_mode);
  result.size = static_cast<std::int64_t>(facts.stx_size);
  result.modified = static_cast<std::time_t>(facts.stx_mtime.tv_sec);
  // Not every file system records a creation time; the mask tells whether it was filled in, and
  // the modification time stands in otherwise.
  result.created = (facts.stx_mask & STATX_BTIME) != 0
                       ? static_cast<std::time_t>(facts.stx_btime.tv_sec)
                       : result.modified;
  return result;
}

bool PathExists(const std::string& path) {
  struct stat facts {};
  return !path.empty() && ::lstat(path.c_str(), &facts) == 0;
}

// True when the whole first file equals the start of the second: "abc" matches "abcdef" but not
// the reverse. An empty first file matches any second file that opens.
bool FilePrefixEqual(const std::string& first, const std::string& second) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path names a pipe.
  const TFileDescriptor a(::open(first.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  const TFileDescriptor b(::open(second.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (a.Get() < 0 || b.Get() < 0) return false;
  std::array<char, 65536> bufferA{};
  std::array<char, 65536> bufferB{};
  for (;;) {
    const ssize_t gotA = ReadFully(a.Get(), bufferA.data(), bufferA.size());
    if (gotA < 0) return false;
    if (gotA == 0) return true;
    // Only as many bytes are requested as the first file gave, so a longer second file is no
    // mismatch, while a shorter one or a read error shows up as a different count.
    const ssize_t gotB = ReadFully(b.Get(), bufferB.data(), static_cast<std::size_t>(gotA));
    if (gotB != gotA) return false;
    if (std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(gotA)) != 0)
      return false;
  }
}

bool RewindFile(int fd) { return fd >= 0 && ::lseek(fd, 0, SEEK_SET) == 0; }

// ---- Private folders and temporary items ----

bool EnsurePrivateFolder(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return false;
  // Starts behind the leading slash and creates one level per round: "/a/b" makes "/a", then
  // "/a/b". Doubled slashes produce an empty component, which is skipped.
  std::size_t next = 1;
  while (next <= folder.size()) {
    const std::size_t slash = std::min(folder.find('/', next), folder.size());
    const std::string part = folder.substr(0, slash);
    // The result is not checked because existing levels fail with EEXIST; the open below decides
    // whether the folder is there.
    if (slash > next) ::mkdir(part.c_str(), 0700);
    next = slash + 1;
  }
  // Owner and mode are checked and changed through one descriptor, so they concern the same folder
  // even if the name is moved meanwhile. A symbolic link as the last component is refused.
  const TFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat facts {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &facts) != 0) return false;
  if (!S_ISDIR(facts.st_mode) || facts.st_uid != ::geteuid()) return false;
  // File systems without permissions (FAT on a stick) ignore the change.
  if ((facts.st_mode & 077) != 0) ::fchmod(fd.Get(), 0700);
  return true;
}

std::string CreateTempFile(const std::string& folder, std::string_view prefix,
                           std::string_view suffix) {
  std::string pattern = JoinPath(folder, prefix);
  pattern += "XXXXXX";
  pattern += suffix;
  // The system replaces the six X characters in place and creates the file exclusively with mode
  // 0600. It needs the suffix length to find them. The file stays behind, empty, and the caller
  // has to remove it.
  const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  return pattern;
}

std::string CreateTempFolder(const std::string& folder, std::string_view prefix) {
  std::string pattern = JoinPath(folder, prefix);
  pattern += "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Tests a name by trying it: a file that opens for reading will do, otherwise one is created and
// removed again. The answer reserves nothing, so the name may be taken by the time it is used.
bool CanUseFileName(const std::string& folder, std::string_view name) {
  if (!IsSingleName(name)) return false;
  const std::string path = JoinPath(folder, name);
  {
    const TFileDescriptor reader(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (reader.Get() >= 0) return true;
  }
  // O_EXCL ensures that the file unlinked below is the one made here; an existing entry that could
  // not be opened above, such as a symbolic link, makes this fail.
  const TFileDescriptor writer(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (writer.Get() < 0) return false;
  ::unlink(path.c_str());
  return true;
}

bool RemoveTree(const std::string& path) {
  if (path.empty()) return false;
  const std::string trimmed = WithoutTrailingSlash(path);
  const std::string name = BaseName(trimmed);
  // Refuses "/", whose base name is empty, and paths ending in "." or "..".
  if (!IsSingleName(name)) return false;
  const TFileDescriptor parent(
      ::open(ParentFolder(trimmed).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // With no parent folder the item cannot exist either, which counts as removed, just as in
  // RemoveEntryAt.
  if (parent.Get() < 0) return errno == ENOENT;
  return RemoveEntryAt(parent.Get(), name.c_str(), 0);
}

void RemoveEntriesWithPrefix(const std::string& folder, std::string_view prefix,
                             std::string_view keepSuffix) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* list = ::fdopendir(fd);
  if (list == nullptr) {
    ::close(fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(list)) {
    const std::string_view name = entry->d_name;
    // Every string ends with an empty suffix, so without the first test an empty keepSuffix would
    // keep all entries and remove nothing.
    const bool kept = !keepSuffix.empty() && name.ends_with(keepSuffix);
    if (name != "." && name != ".." && name.substr(0, prefix.size()) == prefix && !kept)
      names.emplace_back(name);
  }
  for (const std::string& name : names) RemoveEntryAt(::dirfd(list), name.c_str(), 0);
  ::closedir(list);
}

// ---- Mount table and drives ----

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Splitting comes before decoding, so an escaped blank in a mount point cannot break it into
    // two fields.
    const std::vector<std::string_view> fields = SplitBlanks(text.substr(start, end - start));
    start = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source ...
    const auto separator = std::find(fields.begin(), fields.end(), "-");
    // Six fixed fields come first, so the separator has index 6 or more, and type and source must
    // follow it. In "36 35 98:0 / /mnt rw - ext4 /dev/sda1 rw" it is at 6, with "ext4" and
    // "/dev/sda1" behind it.
    if (fields.size() < 6 || separator == fields.end() || separator - fields.begin() < 6 ||
        fields.end() - separator < 3)
      continue;
    MountEntry entry;
    if (!ParseDeviceNumber(fields[2], entry.major, entry.minor)) continue;
    entry.mountPoint = DecodeMountField(fields[4]);
    if (entry.mountPoint.empty() || entry.mountPoint.front() != '/') continue;
    entry.fsType = DecodeMountField(separator[1]);
    entry.source = DecodeMountField(separator[2]);
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

std::vector<MountEntry> ReadMountTable() {
  return ParseMountInfo(ReadSystemFile("/proc/self/mountinfo"));
}

// The longest matching mount point wins: for "/home/u/x", "/home" beats "/". The result points
// into the given table and is valid only while that is kept unchanged.
const MountEntry* MountEntryOfPath(const std::vector<MountEntry>& mounts, std::string_view path) {
  const MountEntry* best = nullptr;
  for (const MountEntry& entry : mounts) {
    if (!IsPathPrefix(entry.mountPoint, path)) continue;
    // On equal length the later entry is taken, since a later mount on the same point covers the
    // earlier one.
    if (best == nullptr || entry.mountPoint.size() >= best->mountPoint.size()) best = &entry;
  }
  return best;
}

std::optional<BlockDeviceFacts> QueryBlockDevice(const std::string& sysRoot, unsigned major,
                                                 unsigned minor) {
  const std::string link =
      sysRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  const std::string folder = RealPath(link);
  if (folder.empty()) return std::nullopt;
  // Only the part below the root may reveal the bus.
  const std::string root = RealPath(sysRoot);
  return FactsOfDeviceFolder(root.empty() ? sysRoot : root, folder, 0);
}

DriveFacts ClassifyDrive(std::string_view path, const std::vector<MountEntry>& mounts,
                         const std::string& sysRoot) {
  DriveFacts drive;
  if (path.empty() || path.front() != '/') {
    drive.kind = DriveKind::kNoRootFolder;
    return drive;
  }
  const MountEntry* mount = MountEntryOfPath(mounts, path);
  if (mount == nullptr) return drive;
  drive.mountPoint = mount->mountPoint;
  if (Contains(kRemoteFileSystems, mount->fsType)) {
    drive.kind = DriveKind::kRemote;
  } else if (Contains(kOpticalFileSystems, mount->fsType)) {
    drive.kind = DriveKind::kOptical;
  } else if (Contains(kRamFileSystems, mount->fsType)) {
    drive.kind = DriveKind::kRamDisk;
  } else {
    // Only types outside the three lists reach the device lookup, as network and memory file
    // systems have no disk to ask.
    unsigned major = mount->major;
    unsigned minor = mount->minor;
    // Some file systems (btrfs) report an anonymous device; the source names
    // the real one.
    struct stat source {};
    if (major == 0 && mount->source.substr(0, 5) == "/dev/" &&
        ::stat(mount->source.c_str(), &source) == 0 && S_ISBLK(source.st_mode)) {
      // st_rdev is the device that the node stands for; st_dev would name the file system holding
      // the node.
      major = ::major(source.st_rdev);
      minor = ::minor(source.st_rdev);
    }
    const auto device = QueryBlockDevice(sysRoot, major, minor);
    // Kind and the removable flag differ on purpose: a USB hard disk without removable media is
    // kFixed yet has removable set. A device without facts is kFixed and not removable.
    drive.kind = device && device->removableMedia ? DriveKind::kRemovable : DriveKind::kFixed;
    drive.removable = device && (device->removableMedia || device->externalBus);
  }
  return drive;
}

DriveFacts QueryDrive(const std::string& path) {
  std::string resolved = RealPath(path);
  // A path that does not exist yet is classified by its text; if that is relative, the result is
  // kNoRootFolder.
  if (resolved.empty()) resolved = path;
  return ClassifyDrive(resolved, ReadMountTable(), "/sys");
}

}  // namespace qm::platform
