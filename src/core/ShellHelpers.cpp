// Free routines between the program and the desktop and file system: opening
// hyperlinks and files, special and program folders, link files, paths, and
// folder trees.
#include "core/ShellHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <memory>

#include "core/text/AsciiText.h"
#include "core/Environment.h"
#include "core/Errors.h"
#include "core/FileErrorReport.h"
#include "core/Files.h"
#include "core/FormatTypes.h"
#include "core/ProgramState.h"
#include "core/settings/Settings.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/text/WebAddress.h"
#include "platform/base/FileIO.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Limits.h"
#include "platform/base/Shell.h"

namespace qm {
namespace {

using platform::JoinPath;
using platform::ParentFolder;
using platform::TFileDescriptor;
using std::string;
using std::u16string;
using std::u16string_view;

// The folder names end in their separator, so appending one to a program folder gives a path that
// again ends in one.
constexpr u16string_view kHiddenFolderName = u"Hidden/";
constexpr u16string_view kPublicFolderName = u"Public/";
constexpr u16string_view kSpellcheckFolderName = u"Spellcheck/";
constexpr u16string_view kMailtoPrefix = u"MAILTO:";
constexpr std::string_view kInternetShortcutUrlKey = "URL=";
// Both the size of the cached folder array and the upper bound GetProgramFolder checks, so a
// further kind needs this raised as well as a case in ComputeProgramFolder.
constexpr int kProgramFolderKinds = 6;

// The chunk in which WipeFile overwrites and CopyFolderTree copies.
constexpr std::size_t kWorkBufferSize = 64 * 1024;

// The folders start empty, and an empty string means "not worked out yet". SetShellServices puts
// them back to that state.
struct TState {
  TShellServices services;
  std::array<u16string, kProgramFolderKinds> programFolders;
};

TState& ShellState() { return ProgramState().Part<TState>(); }

// Starts with the system launcher, so ProgramLauncher has something to dereference before
// SetProgramLauncher is ever called.
struct TInstalledProgramLauncher {
  std::unique_ptr<platform::IProgramLauncher> launcher = platform::MakeSystemLauncher();
};

std::unique_ptr<platform::IProgramLauncher>& InstalledLauncher() {
  return ProgramState().Part<TInstalledProgramLauncher>().launcher;
}

string Native(u16string_view path) { return Utf16ToUtf8(path); }

// ---- Messages ----

void ShowError(const string& text) { UserInterface().MessageBox(text, TMsgKind::kError, kBtnOK); }

// Retry and Cancel for a file that cannot be created; true for Retry.
bool AskRetryFileError(const string& file) {
  const auto& services = ShellState().services;
  const u16string name = Utf8ToUtf16(file);
  // The fallback shows a message, so it runs only when the hook is absent.
  const std::optional<TMsgResult> reported = services.reportFileError.Call(name);
  const TMsgResult answer =
      reported ? *reported : ReportFileError(name, TFileErrorKind::kCreateFile);
  // Any answer other than Retry counts as a cancel.
  return answer == kResultRetry;
}

// Runs the step until it succeeds or the user cancels; false on cancel.
template <typename Step>
bool RetryUntilDone(const string& file, Step step) {
  // The step may run many times, so it must be repeatable after a failure. The file name serves
  // only for the question to the user.
  while (!step()) {
    if (!AskRetryFileError(file)) return false;
  }
  return true;
}

// ---- Opening ----

bool Is(const TOptionalService<bool(const u16string&)>& test, const u16string& file) {
  // A hook that is not installed answers false, so callers need no separate test for it.
  return test.Call(file).value_or(false);
}

// Something that runs rather than shows: an executable file, or a desktop
// entry (which names a program to run).
bool IsProgramFile(const u16string& file) {
  // The extension alone decides for desktop entries, since they need no execute permission to name
  // a program.
  if (EndsWithNoCase(file, kShellLinkExtension)) return true;
  // stat follows links, so a link to an executable counts too. Folders carry execute bits as well,
  // hence the regular-file test. A file that cannot be examined is not taken for a program.
  struct stat info {};
  return ::stat(Native(file).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

bool IsMailAddress(const u16string& address) {
  return address.find(u'@') != u16string::npos && address.find(u"//") == u16string::npos;
}

// The address as the opener gets it: a web address with its scheme, a mail
// address with "mailto:".
u16string CompletedAddress(const u16string& address) {
  if (IsMailAddress(address)) {
    return StartsWithNoCase(address, kMailtoPrefix) ? address : u16string(kMailtoPrefix) + address;
  }
  u16string url = EnsureURLScheme(address);
  // The desktop's opener takes "www.x.org" for a file name: it needs a scheme.
  if (ParseURL(url).scheme.empty()) url.insert(0, u"http://");
  return url;
}

// ShellOpen results above 32 mean success. A failed mail address gets its own message. For a web
// address the "file not found" result is passed over silently, and any other failure puts the
// address on the clipboard, if that hook is installed, and shows it in the message.
void OpenWebOrMailAddress(const u16string& url) {
  if (StartsWithNoCase(url, kMailtoPrefix)) {
    if (ShellOpen(url) <= 32) ShowError(UiText(kTxtErrorLaunchingMailClient));
    return;
  }
  const int result = ShellOpen(url);
  if (result > 32 || result == platform::kShellFileNotFound) return;
  ShellState().services.copyTextToClipboard.Call(url);
  ShowError(FormatUiText(kTxtErrorLaunchingWebBrowserMight, url));
}

// Every local file, whatever its kind, is opened only after the user has
// confirmed the path it resolves to: a link in a received document must not
// start a program or open a file on a single click.
bool OpenLinkedFile(const u16string& file) {
  // No is the default button, so pressing Enter does not open the file.
  const TMsgResult answer =
      UserInterface().MessageBox(FormatUiText(kTxtOpenPossiblyHarmfulFile, file),
                                 TMsgKind::kConfirmation, kBtnYes | kBtnNo, kBtnNo);
  if (answer != kResultYes) return false;
  const TShellServices& services = ShellState().services;
  // A document that is already open is brought forward first, which avoids opening it a second
  // time in the program or through the desktop.
  if (Is(services.activateOpenDocument, file)) return true;
  // A program file skips the in-program route even if its name looks like a document or picture.
  // When openInProgram fails, control also falls through to the desktop's opener.
  const bool inProgram = services.openLinkedFilesInProgram.Call().value_or(false);
  // Without the hook the desktop's opener below opens it.
  if (inProgram && !IsProgramFile(file) &&
      (Is(services.isDocumentFileName, file) || Is(services.isPictureFileName, file)) &&
      services.openInProgram.Call(file))
    return true;
  if (ShellOpen(file) > 32) return true;
  ShowError(FormatUiText(kTxtUnableToOpenLinkedFile, file));
  return false;
}

// The scheme of an address ("http" of "http://x"); empty when there is none.
// One letter before the colon is a drive, not a scheme.
u16string_view SchemeOf(u16string_view text) {
  const std::size_t colon = text.find(u':');
  if (colon == u16string_view::npos || colon < 2) return {};
  const auto isAlpha = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  };
  // The first character must be a letter; later ones may also be digits, "+", "-" or ".". A blank,
  // slash or "@" before the colon therefore means that there is no scheme.
  if (!isAlpha(text[0])) return {};
  for (std::size_t i = 1; i < colon; ++i) {
    const char16_t c = text[i];
    if (!isAlpha(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') return {};
  }
  return text.substr(0, colon);
}

// With the sizes equal, the prefix test amounts to a whole-word comparison that ignores case:
// "HTTP" passes, "httpx" does not. ClassifyLink opens only these schemes without asking.
bool IsAllowedScheme(u16string_view scheme) {
  for (u16string_view allowed : {u"http", u"https", u"ftp", u"mailto"}) {
    if (scheme.size() == allowed.size() && StartsWithNoCase(scheme, allowed)) return true;
  }
  return false;
}

bool IsAbsolutePath(u16string_view path) { return !path.empty() && path.front() == u'/'; }

// ---- Folders ----

u16string ProgramFolderName() { return Utf8ToUtf16(kPerUserFolderName) + kPathSeparator; }

// Gives the path without creating anything; GetShellFolder does that. The common desktop and
// programs folders share the per-user ones, while the two application data kinds differ: state
// home for kAppData, data home for kCommonAppData.
u16string ShellFolderPath(TShellFolder folder) {
  switch (folder) {
    case TShellFolder::kDocuments:
      return Utf8ToUtf16(platform::XdgDocumentsFolder());
    case TShellFolder::kPictures:
      return Utf8ToUtf16(platform::XdgUserFolder("XDG_PICTURES_DIR", "Pictures"));
    case TShellFolder::kDesktop:
    case TShellFolder::kCommonDesktop:
      return Utf8ToUtf16(platform::XdgUserFolder("XDG_DESKTOP_DIR", "Desktop"));
    case TShellFolder::kPrograms:
    case TShellFolder::kCommonPrograms: {
      const string dataHome = platform::XdgDataHome();
      // An unknown data home must stay empty, because joining "applications" to it would give a
      // path that GetShellFolder would then create.
      return dataHome.empty() ? u16string() : Utf8ToUtf16(JoinPath(dataHome, "applications"));
    }
    case TShellFolder::kAppData:
      return Utf8ToUtf16(platform::XdgStateHome());
    case TShellFolder::kCommonAppData:
      return Utf8ToUtf16(platform::XdgDataHome());
  }
  return {};
}

// The folder of kind 0 or 3: "Quilmere" in the special folder, or in the
// documents folder when there is no such folder.
u16string ApplicationFolder(TShellFolder base) {
  // GetShellFolder also creates the folder, so the fall back to the documents folder covers both a
  // missing path and a folder that could not be made.
  u16string folder = GetShellFolder(base);
  if (folder.empty()) folder = GetShellFolder(TShellFolder::kDocuments);
  if (folder.empty()) return {};
  return WithBackslash(folder) + ProgramFolderName();
}

// Works out the path without caching it or creating the program folder itself. The hidden and
// public folders are built on the shared one and the spellcheck folder on the user data folder,
// through GetProgramFolder, so those parents are created and cached on the way.
u16string ComputeProgramFolder(int kind) {
  const TShellServices& services = ShellState().services;
  const bool portable = IsPortable();
  switch (kind) {
    case kSharedFolder:
      // A portable copy keeps its shared, per-user and user data folders all in the program's own
      // folder.
      return portable ? WithBackslash(ProgramFolder())
                      : ApplicationFolder(TShellFolder::kCommonAppData);
    case kSharedHiddenFolder:
      return GetProgramFolder(kSharedFolder) + u16string(kHiddenFolderName);
    case kSharedPublicFolder:
      return GetProgramFolder(kSharedFolder) + u16string(kPublicFolderName);
    case kPerUserFolder:
      return portable ? WithBackslash(ProgramFolder()) : ApplicationFolder(TShellFolder::kAppData);
    case kUserDataFolder: {
      if (portable) return WithBackslash(ProgramFolder());
      // A configured folder wins over the documents folder. A hook that is absent and one that
      // returns an empty string are treated alike.
      u16string folder = services.configuredUserFolder.Call().value_or(u"");
      if (folder.empty()) {
        const u16string documents = GetShellFolder(TShellFolder::kDocuments);
        if (documents.empty()) return {};
        folder = WithBackslash(documents) + ProgramFolderName();
      }
      return WithBackslash(folder);
    }
    case kSpellcheckFolder:
      return GetProgramFolder(kUserDataFolder) + u16string(kSpellcheckFolderName);
  }
  return {};
}

// ---- Folder scans ----

enum class TEntryKind { kFile, kFolder, kLink, kOther };

// The info comes from a stat that does not follow links, so for a link it describes the link
// itself. TreeSize reads the file size from it.
struct TEntry {
  string name;
  TEntryKind kind;
  struct stat info;
};

bool IsHiddenName(const string& name) { return name.starts_with('.'); }

// The entries of a folder sorted by name, without "." and ".."; links are
// not followed. Empty when the folder cannot be read.
std::vector<TEntry> ReadFolder(const string& folder, bool withHidden) {
  std::vector<TEntry> entries;
  // The folder is closed when this function returns, before any caller descends into a subfolder,
  // so a deep recursion does not pile up open descriptors.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return entries;
  while (const dirent* item = ::readdir(dir.get())) {
    const string name = item->d_name;
    if (name == "." || name == "..") continue;
    if (!withHidden && IsHiddenName(name)) continue;
    // Pipes, sockets and devices stay kOther.
    TEntry entry{name, TEntryKind::kOther, {}};
    // An entry that vanishes between the listing and this call is left out rather than failing the
    // whole folder.
    if (::fstatat(::dirfd(dir.get()), item->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    if (S_ISREG(entry.info.st_mode)) {
      entry.kind = TEntryKind::kFile;
    } else if (S_ISDIR(entry.info.st_mode)) {
      entry.kind = TEntryKind::kFolder;
    } else if (S_ISLNK(entry.info.st_mode)) {
      entry.kind = TEntryKind::kLink;
    }
    entries.push_back(std::move(entry));
  }
  // readdir gives no fixed order; sorting makes listings and copies repeatable. The comparison is
  // by byte, so "B" comes before "a".
  std::sort(entries.begin(), entries.end(),
            [](const TEntry& a, const TEntry& b) { return a.name < b.name; });
  return entries;
}

bool HasExtension(const string& name, const string& extension) {
  // An empty extension matches every name. Otherwise it must include its dot and is compared with
  // the text from the last dot on: "a.tar.gz" matches ".gz", but not ".tar.gz" or "gz".
  if (extension.empty()) return true;
  const std::size_t dot = name.rfind('.');
  if (dot == string::npos || name.size() - dot != extension.size()) return false;
  return std::equal(extension.begin(), extension.end(), name.begin() + static_cast<long>(dot),
                    [](char a, char b) {
                      // tolower is undefined for negative values, which a plain char above 127 may
                      // have, hence the casts.
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

// Lists the tree into `files`; true when the folder itself held a subfolder
// or a listed file.
bool ListTree(const string& folder, const string& extension, int options, int depth,
              std::vector<u16string>& files) {
  // Bounds the recursion; folders below the limit are not read.
  if (depth > limits::kMaxRemoveDepth) return false;
  const auto entries = ReadFolder(folder, (options & kListHidden) != 0);
  bool holdsSomething = false;
  for (const TEntry& entry : entries) {
    if (entry.kind != TEntryKind::kFolder) continue;
    // A subfolder counts as content even when it is empty itself. So of an empty chain a/b only
    // "a/b/" is listed, and creating that path later creates "a" too.
    holdsSomething = true;
    const string subfolder = JoinPath(folder, entry.name);
    const bool subfolderHolds = ListTree(subfolder, extension, options, depth + 1, files);
    // The closing "/" marks a folder among the files, and AddTreeCopyEntries relies on it. "Empty"
    // here means without a listed entry: a folder whose files all have another extension is
    // included.
    if ((options & kListEmptyFolders) && !subfolderHolds) {
      files.push_back(Utf8ToUtf16(subfolder + "/"));
    }
  }
  // A second pass, so that everything in the subfolders comes before the folder's own files:
  // "a/x.txt" precedes "b.txt".
  for (const TEntry& entry : entries) {
    // A link is listed like a file, even when it points to a folder, and is not entered.
    const bool isFile = entry.kind == TEntryKind::kFile || entry.kind == TEntryKind::kLink;
    if (!isFile || !HasExtension(entry.name, extension)) continue;
    holdsSomething = true;
    files.push_back(Utf8ToUtf16(JoinPath(folder, entry.name)));
  }
  return holdsSomething;
}

// Adds up regular files only; hidden entries, links and special files count nothing.
std::uint64_t TreeSize(const string& folder, std::uint64_t cluster, int depth) {
  if (depth > limits::kMaxRemoveDepth) return 0;
  std::uint64_t total = 0;
  for (const TEntry& entry : ReadFolder(folder, false)) {
    if (entry.kind == TEntryKind::kFolder) {
      total += TreeSize(JoinPath(folder, entry.name), cluster, depth + 1);
    } else if (entry.kind == TEntryKind::kFile) {
      const auto size = static_cast<std::uint64_t>(entry.info.st_size);
      // Rounds up to whole clusters: 5000 bytes at a cluster of 4096 give (5000 + 4095) / 4096 = 2
      // clusters, or 8192 bytes. An empty file stays 0. A cluster of 0, which ClusterSize gives on
      // failure, means the plain size and avoids a division by zero.
      total += cluster == 0 ? size : (size + cluster - 1) / cluster * cluster;
    }
  }
  return total;
}

// Recycles the files one by one and then removes the emptied folder. Hidden entries are included
// because rmdir refuses a folder that still holds anything; for the same reason a folder with a
// file that could not be recycled stays.
void RecycleTree(const string& folder, int depth) {
  if (depth > limits::kMaxRemoveDepth) return;
  for (const TEntry& entry : ReadFolder(folder, true)) {
    const string path = JoinPath(folder, entry.name);
    if (entry.kind == TEntryKind::kFolder) {
      RecycleTree(path, depth + 1);
    } else {
      RecycleFile(Utf8ToUtf16(path));
    }
  }
  ::rmdir(folder.c_str());
}

// ---- Copying ----

struct TTreeEntry {
  string relative;
  TEntryKind kind;
  bool copied = false;
};

// Every entry of the tree, parents before their contents; symbolic links are
// listed, never followed.
void CollectTree(const string& root, const string& relative, int depth,
                 std::vector<TTreeEntry>& entries) {
  if (depth > limits::kMaxRemoveDepth) return;
  for (const TEntry& entry : ReadFolder(relative.empty() ? root : JoinPath(root, relative), true)) {
    // Pipes, sockets and devices are not copied. In a move they stay behind, and so do the folders
    // that hold them.
    if (entry.kind == TEntryKind::kOther) continue;
    const string path = relative.empty() ? entry.name : JoinPath(relative, entry.name);
    // For a root holding folder "a" with file "x" the list becomes "a", "a/x". CopyFolderTree
    // needs this order to make folders before their files and the reverse order to remove them.
    entries.push_back({path, entry.kind});
    if (entry.kind == TEntryKind::kFolder) CollectTree(root, path, depth + 1, entries);
  }
}

// Copies from the current positions to the end of the input. An interrupted read is repeated, a
// read of 0 bytes is the end, and an empty file succeeds without a write.
bool CopyContents(int from, int to) {
  std::vector<char> buffer(kWorkBufferSize);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!platform::WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      return false;
    }
  }
}

// Copies a regular file into a new file beside the target and renames it
// over the target, so that a failed copy leaves the target as it was and a
// symbolic link at the target is replaced, not written through.
bool CopyFileReplacing(const string& source, const string& target, bool durable) {
  TFileDescriptor in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  // The type is checked on the open descriptor, not the path, so the file examined is the one that
  // is copied.
  if (in.Get() < 0 || ::fstat(in.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // The temporary file must be in the target's own folder, because rename works only within one
  // file system.
  const string temp = platform::CreateTempFile(ParentFolder(target), ".~qmcopy", "");
  if (temp.empty()) return false;
  TFileDescriptor out(::open(temp.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  const std::array<timespec, 2> times = {info.st_atim, info.st_mtim};
  // The order matters: writing changes the modification time, so the source's times are set after
  // the contents. The flush comes last, so it covers the permissions and times as well. The mask
  // 0777 leaves out the set-user, set-group and sticky bits.
  const bool copied = out.Get() >= 0 && CopyContents(in.Get(), out.Get()) &&
                      ::fchmod(out.Get(), info.st_mode & 0777) == 0 &&
                      ::futimens(out.Get(), times.data()) == 0 &&
                      (!durable || ::fsync(out.Get()) == 0);
  // Closed before the rename and its result checked, since some file systems report a failed write
  // only at close.
  const bool closed = out.Get() >= 0 && out.Close();
  if (!copied || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool CopyLinkReplacing(const string& source, const string& target) {
  string linkText(PATH_MAX, '\0');
  const ssize_t length = ::readlink(source.c_str(), linkText.data(), linkText.size());
  // readlink cuts off a longer text without an error, so a result that fills the buffer may be
  // incomplete and is refused.
  if (length <= 0 || static_cast<std::size_t>(length) >= linkText.size()) return false;
  linkText.resize(static_cast<std::size_t>(length));
  // symlink cannot replace an existing entry, so the link is made under a temporary name and
  // renamed over the target. A name already in use moves on to the next number: process 4242 tries
  // ".~qmlink4242.0", then ".~qmlink4242.1", up to 99. The link text is copied as it is, so a
  // relative link is then resolved from its new place.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const string temp = JoinPath(ParentFolder(target), ".~qmlink" + std::to_string(::getpid()) +
                                                           "." + std::to_string(attempt));
    if (::symlink(linkText.c_str(), temp.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::rename(temp.c_str(), target.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
  }
  return false;
}

// A real folder at the target, made when missing; a symbolic link there is
// not taken for one, so that nothing is written through it.
bool EnsureTargetFolder(const string& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (::mkdir(target.c_str(), 0777) == 0) return true;
  // Another process may have made the folder between the two calls; that counts as success as long
  // as it is a real folder.
  return errno == EEXIST && ::lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Inode numbers are unique only within one file system, so the device must match too. Two hard
// links to one file compare equal.
bool SameItem(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void SetShellServices(TShellServices services) {
  ShellState().services = std::move(services);
  // The user data folder depends on the configuredUserFolder hook, so paths worked out with the
  // old services must not be kept.
  ShellState().programFolders = {};
}

const TShellServices& ShellServices() { return ShellState().services; }

platform::IProgramLauncher& ProgramLauncher() { return *InstalledLauncher(); }

std::unique_ptr<platform::IProgramLauncher> SetProgramLauncher(
    std::unique_ptr<platform::IProgramLauncher> launcher) {
  // Null puts the system launcher back, so that ProgramLauncher does not dereference a null
  // pointer.
  if (!launcher) launcher = platform::MakeSystemLauncher();
  // After the swap the variable holds the previous launcher. The caller receives it with its
  // ownership and can install it again later.
  InstalledLauncher().swap(launcher);
  return launcher;
}

// ---- Opening ----

int ShellOpen(const u16string& fileOrAddress) {
  return platform::DesktopOpen(ProgramLauncher(), Native(fileOrAddress));
}

// Only decides and opens nothing. An address that is empty after trimming gives the default
// result.
TLinkTarget ClassifyLink(const u16string& address, const u16string& baseFolder) {
  const u16string text(TrimBlanks(address));
  if (text.empty()) return {};
  // Tested before the schemes: "file" is not an allowed one, so the address would otherwise be
  // passed on whole instead of as a path.
  if (IsFileURL(text)) {
    const auto path = FileURLToPath(text);
    return {TLinkAction::kAskFirst, path ? *path : StripFileScheme(text)};
  }
  const u16string_view scheme = SchemeOf(text);
  if ((!scheme.empty() && IsAllowedScheme(scheme)) || (scheme.empty() && LooksLikeURL(text))) {
    // "www.x.org" and "joe@x.org" are completed; whatever the completion
    // gives must still be a web or mail address.
    u16string url = CompletedAddress(text);
    if (IsAllowedScheme(SchemeOf(url))) return {TLinkAction::kOpenAtOnce, std::move(url)};
  }
  // An address with any other scheme goes on unchanged and needs the user's consent. It is not
  // joined to the base folder, as it is no relative path.
  if (!scheme.empty()) return {TLinkAction::kAskFirst, text};
  if (IsAbsolutePath(text) || baseFolder.empty()) return {TLinkAction::kAskFirst, text};
  // What remains is a relative path: "a.txt" with the base folder "/docs" becomes "/docs/a.txt".
  return {TLinkAction::kAskFirst, WithBackslash(baseFolder) + text};
}

bool OpenHyperlink(const u16string& address, const u16string& baseFolder) {
  const TLinkTarget target = ClassifyLink(address, baseFolder);
  switch (target.action) {
    case TLinkAction::kNothing:
      return false;
    case TLinkAction::kOpenAtOnce:
      OpenWebOrMailAddress(target.resolved);
      // True means that the address was handed on; a failure to open it has already been shown to
      // the user.
      return true;
    case TLinkAction::kAskFirst:
      return OpenLinkedFile(target.resolved);
  }
  return false;
}

void ShowInFolder(const u16string& file) {
  const string path = Native(file);
  // When the file is gone or the file manager cannot select it, the folder that holds it is opened
  // instead.
  if (platform::PathExists(path) && platform::ShowItemInFileManager(ProgramLauncher(), path)) return;
  ShellOpen(Utf8ToUtf16(ParentFolder(path)));
}

bool BrowseForFolder(const u16string& title, u16string& folder) {
  // The dialog works on a copy, so the caller's folder is unchanged when the user cancels.
  u16string chosen = WithoutBackslash(folder);
  if (!UserInterface().BrowseForFolder(title, chosen)) return false;
  folder = std::move(chosen);
  return true;
}

// ---- Special and program folders ----

u16string GetShellFolder(TShellFolder folder) {
  const u16string path = ShellFolderPath(folder);
  if (path.empty() || !ForceFolders(path)) return {};
  return path;
}

u16string GetProgramFolder(int kind) {
  Check(kind >= 0 && kind < kProgramFolderKinds, "GetProgramFolder: unknown kind");
  // The reference stays valid while ComputeProgramFolder calls back into this function for a
  // parent kind, since the elements of a std::array do not move.
  u16string& cached = ShellState().programFolders[static_cast<std::size_t>(kind)];
  if (!cached.empty()) return cached;
  const u16string folder = ComputeProgramFolder(kind);
  if (folder.empty()) return {};
  // An installed program's shared and per-user folders are made through EnsurePrivateFolder. The
  // user data and spellcheck folders, and everything in a portable copy, are made as ordinary
  // folders.
  const bool privateFolder = !IsPortable() && kind <= kPerUserFolder;
  const bool made = privateFolder ? platform::EnsurePrivateFolder(Native(WithoutBackslash(folder)))
                                  : ForceFolders(folder);
  // Only a folder that could be made is cached. After a failure the path is still returned, and
  // the next call tries to create it again.
  if (made) cached = folder;
  return folder;
}

// Gives the folders an installed copy uses, whether or not this copy is portable, so it goes round
// GetProgramFolder and its cache. Kinds other than the shared and per-user ones give an empty
// string, as does a folder that cannot be made.
u16string InstalledCopyFolder(int kind) {
  u16string folder;
  if (kind == kSharedFolder) folder = ApplicationFolder(TShellFolder::kCommonAppData);
  if (kind == kSharedHiddenFolder || kind == kSharedPublicFolder) {
    folder = ApplicationFolder(TShellFolder::kCommonAppData);
    if (!folder.empty())
      folder += u16string(kind == kSharedHiddenFolder ? kHiddenFolderName : kPublicFolderName);
  }
  if (kind == kPerUserFolder) folder = ApplicationFolder(TShellFolder::kAppData);
  if (folder.empty() || !ForceFolders(folder)) return {};
  return folder;
}

u16string DataFilePath(u16string_view name) {
  return GetProgramFolder(kUserDataFolder) + u16string(name);
}

// ---- Paths ----

u16string FileNamePart(u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  // "/a/b.txt" gives "b.txt", a path without a slash is returned whole, and one that ends in a
  // slash gives an empty name.
  return u16string(slash == u16string_view::npos ? path : path.substr(slash + 1));
}

bool HasTrailingBackslash(u16string_view path) {
  return !path.empty() && path.back() == kPathSeparator;
}

void AddBackslash(u16string& path) {
  // An empty path stays empty; a separator added to it would turn "no folder" into the root.
  if (!path.empty() && !HasTrailingBackslash(path)) path += kPathSeparator;
}

u16string WithBackslash(u16string_view path) {
  u16string result(path);
  AddBackslash(result);
  return result;
}

u16string WithoutBackslash(u16string_view path) {
  // Removes one separator at most, so a path that is only a separator becomes empty.
  if (HasTrailingBackslash(path)) path.remove_suffix(1);
  return u16string(path);
}

u16string MakeFileMask(u16string_view folder, u16string_view extension) {
  return WithBackslash(folder) + u"*" + u16string(extension);
}

std::vector<u16string> SplitPathComponents(u16string_view path) {
  std::vector<u16string> components;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find(kPathSeparator, start);
    if (end == u16string_view::npos) end = path.size();
    // Empty pieces are dropped, so leading, doubled and trailing separators leave no trace:
    // "/a//b/" gives "a" and "b".
    if (end > start) components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

bool FolderExists(u16string_view path) {
  if (path.empty()) return false;
  struct stat info {};
  // Follows links, so a link to a folder counts as a folder here, unlike in EnsureTargetFolder.
  return ::stat(Native(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ForceFolders(u16string_view path) {
  const string folder = Native(WithoutBackslash(path));
  if (folder.empty()) return false;
  // Makes each parent in turn: for "/a/b/c" first "/a", then "/a/b", and the whole path after the
  // loop. The search starts at 1 to pass over the leading slash.
  for (std::size_t slash = folder.find('/', 1); slash != string::npos;
       slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0777);
  }
  ::mkdir(folder.c_str(), 0777);
  // The mkdir results are ignored because most failures just mean that the folder exists already.
  // This final check decides.
  return FolderExists(path);
}

// ---- Folder scans ----

bool FolderHasNoFiles(u16string_view folder) {
  const auto entries = ReadFolder(Native(folder), false);
  // Subfolders and links count as content too; hidden names and special files do not. A folder
  // that cannot be read also gives true, so the answer alone does not prove that the folder is
  // empty.
  return std::none_of(entries.begin(), entries.end(),
                      [](const TEntry& entry) { return entry.kind != TEntryKind::kOther; });
}

std::uint32_t ClusterSize(u16string_view folder) {
  struct statvfs info {};
  if (::statvfs(Native(folder).c_str(), &info) != 0) return 0;
  // Block counts are given in units of f_frsize; f_bsize stands in where a file system leaves that
  // at 0.
  const unsigned long size = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  return static_cast<std::uint32_t>(size);
}

std::uint64_t FolderSizeOnDisk(u16string_view folder) {
  return TreeSize(Native(folder), ClusterSize(folder), 0);
}

std::vector<u16string> ListFiles(u16string_view folder, u16string_view extension, int options) {
  std::vector<u16string> files;
  ListTree(Native(WithoutBackslash(folder)), Native(extension), options, 0, files);
  return files;
}

void RemoveEmptySubfolders(u16string_view folder) {
  const string root = Native(folder);
  for (const TEntry& entry : ReadFolder(root, false)) {
    if (entry.kind != TEntryKind::kFolder) continue;
    const string subfolder = JoinPath(root, entry.name);
    // rmdir itself refuses a folder that still holds something, so hidden files, which
    // FolderHasNoFiles passes over, keep their folder in place. Only direct subfolders are looked
    // at.
    if (FolderHasNoFiles(Utf8ToUtf16(subfolder))) ::rmdir(subfolder.c_str());
  }
}

// ---- Removing and copying ----

void WipeFile(u16string_view file) {
  const string path = Native(file);
  // O_NOFOLLOW: a link is deleted below, never written through; O_NONBLOCK
  // keeps a pipe from stalling the open.
  TFileDescriptor fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  // Only a regular file is overwritten; for anything else the loop is skipped.
  if (fd.Get() >= 0 && ::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode)) {
    const std::vector<char> zeros(kWorkBufferSize, 0);
    auto left = static_cast<std::uint64_t>(info.st_size);
    while (left > 0) {
      // The last chunk is cut to what is left, so the file does not grow: 150000 bytes are written
      // as 65536, 65536 and 18928.
      const std::size_t chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
      if (!platform::WriteAll(fd.Get(), std::string_view(zeros.data(), chunk))) break;
      left -= chunk;
    }
    ::fsync(fd.Get());
  }
  fd.Close();
  ::unlink(path.c_str());
}

bool RecycleFile(u16string_view file) {
  const string path = Native(file);
  const TShellServices& services = ShellState().services;
  const bool turnedOff = services.recyclingTurnedOff.Call().value_or(false);
  // A portable copy, or one with recycling turned off, deletes at once. A file that cannot be
  // moved to the trash is deleted as well.
  if (!IsPortable() && !turnedOff && platform::MoveToTrash(path)) return true;
  // A file that is already gone counts as removed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void DeleteFolderTree(u16string_view folder, bool toRecycleBin) {
  if (folder.empty()) return;
  // The trailing separator must go: with it, lstat would follow a link to its folder instead of
  // describing the link.
  const string path = Native(WithoutBackslash(folder));
  if (!toRecycleBin) {
    platform::RemoveTree(path);
    return;
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  // A link or a plain file is recycled as a single item, so the folder a link points to is not
  // touched.
  if (!S_ISDIR(info.st_mode)) {
    RecycleFile(Utf8ToUtf16(path));
    return;
  }
  RecycleTree(path, 0);
}

bool CopyFolderTree(u16string_view source, u16string_view target, bool overwrite, bool move) {
  const string from = Native(WithoutBackslash(source));
  const string to = Native(WithoutBackslash(target));
  // Nothing to copy counts as success.
  if (from.empty() || to.empty() || !FolderExists(source)) return true;
  // Listed first, so that entries the copy makes (a target inside the source)
  // are never copied.
  std::vector<TTreeEntry> entries;
  CollectTree(from, "", 0, entries);
  if (!RetryUntilDone(to, [&] { return ForceFolders(target); })) return false;
  for (TTreeEntry& entry : entries) {
    const string sourcePath = JoinPath(from, entry.relative);
    const string targetPath = JoinPath(to, entry.relative);
    if (entry.kind == TEntryKind::kFolder) {
      // The parent is there already, as it came earlier in the list. ForceFolders would accept a
      // link to a folder here, which EnsureTargetFolder refuses.
      if (!RetryUntilDone(targetPath, [&] { return EnsureTargetFolder(targetPath); })) {
        return false;
      }
      continue;
    }
    // The same file reached twice (the same folder, or a hard link) is not
    // copied onto itself, and so never deleted by a move.
    TFileCopyOutcome outcome = TFileCopyOutcome::kFailed;
    const bool done = RetryUntilDone(targetPath, [&] {
      // A move asks for a durable copy, so the new file is flushed to disk before its source is
      // deleted. Only kFailed leads to the retry question; a kept target, a missing source or the
      // same file ends the step without a copy.
      outcome = CopyOneFile(Utf8ToUtf16(sourcePath), Utf8ToUtf16(targetPath), overwrite, move);
      return outcome != TFileCopyOutcome::kFailed;
    });
    if (!done) return false;
    entry.copied = outcome == TFileCopyOutcome::kCopied;
  }
  if (!move) return true;
  // Contents before their folders; a folder that still holds anything stays.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const string path = JoinPath(from, it->relative);
    if (it->kind == TEntryKind::kFolder) {
      ::rmdir(path.c_str());
    } else if (it->copied) {
      ::unlink(path.c_str());
    }
  }
  return true;
}

TFileCopyOutcome CopyOneFile(u16string_view source, u16string_view target, bool overwrite,
                             bool durable) {
  const string from = Native(source);
  const string to = Native(target);
  struct stat sourceInfo {};
  // lstat looks at a link itself, so a link whose target is missing can still be copied.
  if (::lstat(from.c_str(), &sourceInfo) != 0) {
    return errno == ENOENT ? TFileCopyOutcome::kSourceMissing : TFileCopyOutcome::kFailed;
  }
  struct stat targetInfo {};
  if (::lstat(to.c_str(), &targetInfo) == 0) {
    // Tested before overwrite, so the same file is reported as such in either case and is not
    // replaced by a copy of itself.
    if (SameItem(sourceInfo, targetInfo)) return TFileCopyOutcome::kSameFile;
    if (!overwrite) return TFileCopyOutcome::kTargetKept;
  }
  if (S_ISLNK(sourceInfo.st_mode)) {
    return CopyLinkReplacing(from, to) ? TFileCopyOutcome::kCopied : TFileCopyOutcome::kFailed;
  }
  // A link at the target is replaced, never written through, so the file it
  // names stays as it was.
  return CopyFileReplacing(from, to, durable) ? TFileCopyOutcome::kCopied
                                              : TFileCopyOutcome::kFailed;
}

void AddTreeCopyEntries(TFileCopyList& list, u16string_view from, u16string_view to, int options,
                        const std::function<bool(u16string_view relative)>& keep) {
  const u16string root = WithBackslash(from);
  const u16string target = WithBackslash(to);
  // Folders without listed entries are always asked for, since no file path would cause them to be
  // created at the target. All other folders come into being through their files.
  for (const u16string& path : ListFiles(root, u"", options | kListEmptyFolders)) {
    if (!path.starts_with(root)) continue;
    // With the root "/s/" and the target "/t/", "/s/a/x" gives the relative path "a/x" and the
    // destination "/t/a/x". The keep function sees the relative path, with a closing "/" for a
    // folder; without one everything is kept.
    const u16string relative = path.substr(root.size());
    if (relative.empty() || (keep && !keep(relative))) continue;
    list.push_back({path, target + relative, relative.ends_with(u'/')});
  }
}

TFileCopyOutcome CopyFileEntry(const TFileCopyEntry& entry, bool overwrite, bool durable) {
  if (entry.folder) {
    return ForceFolders(entry.destination) ? TFileCopyOutcome::kCopied : TFileCopyOutcome::kFailed;
  }
  // Without a slash rfind gives npos, and adding 1 wraps to 0, so the folder is empty and
  // ForceFolders does nothing. Its result is not needed, as the outcome of the copy decides.
  ForceFolders(entry.destination.substr(0, entry.destination.rfind(u'/') + 1));
  return CopyOneFile(entry.source, entry.destination, overwrite, durable);
}

TFileCopyList FolderCopyEntries(u16string_view source, u16string_view target) {
  // The target folder itself comes first, so that an empty source still produces it.
  TFileCopyList entries = {{u16string(source), WithBackslash(target), true}};
  AddTreeCopyEntries(entries, source, target, kListHidden);
  return entries;
}

bool CopyFolderEntry(const TFileCopyEntry& entry, bool overwrite, bool move) {
  // As in CopyFolderTree, a move passes itself on as durable, so the copy is flushed before the
  // source is deleted.
  const TFileCopyOutcome outcome = CopyFileEntry(entry, overwrite, move);
  if (outcome == TFileCopyOutcome::kFailed) return false;
  // The source is deleted only after a real copy: a kept target or the same file leaves it alone.
  // Source folders are not removed here.
  if (!move || entry.folder || outcome != TFileCopyOutcome::kCopied) return true;
  return ::unlink(Native(entry.source).c_str()) == 0 || errno == ENOENT;
}

// ---- Records ----

void FillUndefined(std::span<std::int32_t> slots) {
  std::fill(slots.begin(), slots.end(), kUndefined);
}

// ---- Link files and internet shortcuts ----

bool IsShortcutFile(u16string_view name) {
  if (EndsWithNoCase(name, kShellLinkExtension)) return true;
  struct stat info {};
  // lstat is needed because stat would follow the link and describe its target.
  return ::lstat(Native(name).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

u16string ResolveShortcut(u16string_view linkFile) {
  const auto link = platform::ReadShellLink(Native(linkFile));
  // A file that cannot be read as a link stands for itself, so callers may pass any file.
  if (!link) return u16string(linkFile);
  // Arguments that begin with "%" take precedence over the stored target and are expanded as a
  // portable path.
  if (link->arguments.starts_with('%')) return ExpandPortablePath(Utf8ToUtf16(link->arguments));
  return Utf8ToUtf16(link->target);
}

bool CreateShellLink(u16string_view linkFile, u16string_view target, u16string_view arguments,
                     u16string_view description, u16string_view workingFolder) {
  platform::TShellLink link;
  link.target = Native(target);
  link.arguments = Native(arguments);
  link.description = Native(description);
  link.workingFolder = Native(workingFolder);
  return platform::WriteShellLink(Native(linkFile), link);
}

string GetInternetShortcutURL(u16string_view fileName, std::optional<std::string_view> text) {
  string contents;
  if (text) {
    contents = *text;
  } else if (platform::ReadWholeFile(Native(fileName), limits::kMaxLinkFileBytes, contents)) {
    return {};
  }
  std::size_t start = 0;
  while (start < contents.size()) {
    // A "\r\n" pair ends the line at "\r" and leaves an empty line before "\n", which matches
    // nothing.
    std::size_t end = contents.find_first_of("\r\n", start);
    if (end == string::npos) end = contents.size();
    const std::string_view line(contents.data() + start, end - start);
    if (line.size() > kInternetShortcutUrlKey.size() && line.starts_with(kInternetShortcutUrlKey)) {
      return string(line.substr(kInternetShortcutUrlKey.size()));
    }
    start = end + 1;
  }
  return {};
}

}  // namespace qm
