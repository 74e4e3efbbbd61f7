// The desktop's shell services: starting the desktop opener and the file
// manager, the freedesktop.org trash, and link files.
#include "platform/base/Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/base/AsciiText.h"
#include "platform/base/FileIO.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Limits.h"
#include "platform/base/Process.h"

namespace qm::platform {
namespace {

using namespace std::chrono_literals;

// How long a launch is watched for an early failure. The opener normally
// hands over to the program it starts and ends at once; one that stays (a
// browser started in the foreground) is taken as a success after this.
constexpr int kOpenerWaitMilliseconds = 3000;
// One second longer than the 3000 ms reply timeout that ShowItemInFileManager gives dbus-send, so
// a file manager that never answers normally shows up as a failed dbus-send and not as one still
// running.
constexpr int kFileManagerWaitMilliseconds = 4000;

constexpr std::string_view kDesktopEntryGroup = "Desktop Entry";
// Keys beginning with "X-" are extensions in the desktop entry format. This one keeps the argument
// string as one value, so ReadShellLink gets it back without rebuilding it from the Exec line.
constexpr std::string_view kArgumentsKey = "X-Quilmere-Arguments";
constexpr std::string_view kWorkingFolderKey = "X-Quilmere-WorkingFolder";

// ---- Starting programs ----

bool IsExecutableFile(const std::string& path) {
  // stat follows symbolic links, so a link to a program counts. The file type matters because
  // folders usually carry the execute bit too.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The program file for a name as the shell's PATH search would find it; empty
// folders in PATH (the current folder) are not searched.
std::string FindProgram(const std::string& name) {
  // A name with a slash is a path already and is not looked up in PATH.
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* pathVariable = std::getenv("PATH");
  const std::string_view path =
      (pathVariable && *pathVariable) ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The position after the last folder is size() + 1, which ends the loop; a start equal to size()
  // is the empty folder after a trailing colon and is skipped below.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view folder = path.substr(start, end - start);
    if (!folder.empty()) {
      const std::string candidate = std::string(folder) + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// A child that outlives the wait is reaped when it ends, so it leaves no
// zombie behind.
void ReapWhenDone(pid_t child) {
  try {
    // The thread owns nothing but a copy of the process id, so it can be detached and outlive the
    // launcher.
    std::thread([child] {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child stays a zombie until this process ends.
  }
}

// Starts a program and polls it every 10 ms until it ends or the wait is over. The result tells
// three cases apart: not started, started but not seen to end, and finished. A child still running
// at the deadline is left alone and handed to ReapWhenDone.
class TSystemLauncher final : public IProgramLauncher {
 public:
  TProgramRun Run(const std::vector<std::string>& argv, int waitMilliseconds) override {
    TProgramRun run;
    if (argv.empty()) return run;
    const std::string program = FindProgram(argv.front());
    if (program.empty()) return run;
    // The resolved path, not the name the caller gave, becomes the child's argv[0]; the remaining
    // elements follow as its arguments.
    const pid_t child = StartProgram(program, {argv.begin() + 1, argv.end()});
    if (child == 0) return run;
    run.started = true;
    const auto deadline = std::chrono::steady_clock::now() + waitMilliseconds * 1ms;
    for (;;) {
      int status = 0;
      // WNOHANG gives 0 while the child still runs, its id once it has ended, and a negative value
      // on error.
      const pid_t ended = ::waitpid(child, &status, WNOHANG);
      if (ended == child) {
        run.finished = true;
        // After death by a signal `finished` is set but `exitCode` keeps its initial value.
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        return run;
      }
      // The child can no longer be waited for, for instance because it was reaped elsewhere; the
      // run stays started but not finished.
      if (ended < 0 && errno != EINTR) return run;
      // Tested after the poll, so even a wait of 0 looks at the child once.
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(10ms);
    }
    ReapWhenDone(child);
    return run;
  }
};

// ---- Paths and escapes ----

bool IsUnreservedUriByte(unsigned char c) {
  // The ranges are spelled out because isalnum follows the locale. The slash is let through so
  // that the path keeps its separators.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

// Works byte by byte, so each byte of a UTF-8 character gets its own escape: "/a b,é" becomes
// "/a%20b%2C%C3%A9".
std::string PercentEscapePath(std::string_view path) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : path) {
    // A plain char may be negative for bytes from 0x80 on, and the shift below would then index
    // before the digit table.
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreservedUriByte(byte)) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHexDigits[byte >> 4];
      escaped += kHexDigits[byte & 0xF];
    }
  }
  return escaped;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns "%41" into "A" (4 * 16 + 1 = 65). A percent sign without two hex digits after it stays as
// written, so "%zz" and a final "%4" come through unchanged.
std::string PercentDecode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexDigitValue(text[i + 1]);
      const int low = HexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        // With the loop's own step this passes the three characters of the escape.
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

// The absolute path of the item itself: its folder's real path and its own
// name, so that a symbolic link stays the link. Empty for ".", ".." or "/".
std::string AbsoluteItemPath(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.pop_back();
  const std::string name = BaseName(trimmed);
  if (name.empty() || name == "." || name == "..") return {};
  // Resolving the whole path would follow a link in its last part, and the link's target would
  // then be trashed or shown in its place. The result is allocated by realpath and freed below,
  // after the join.
  char* folder = ::realpath(ParentFolder(trimmed).c_str(), nullptr);
  if (folder == nullptr) return {};
  const std::string absolute = JoinPath(folder, name);
  std::free(folder);
  return absolute;
}

// ---- Trash ----

// The device of the folder, or of its nearest existing parent when it does
// not exist yet.
bool DeviceOfFolder(std::string folder, dev_t& device) {
  // Climbs until a folder can be examined: for a trash folder not created yet, its nearest
  // existing parent shows which file system it would be on. The root, "." and an empty path end
  // the climb.
  for (;;) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
      device = info.st_dev;
      return true;
    }
    if (folder == "/" || folder == "." || folder.empty()) return false;
    folder = ParentFolder(folder);
  }
}

// The top folder of the mount that holds the item: the highest folder above
// it on the same device. Empty when the item is a mount point itself.
std::string MountTopOf(const std::string& absolutePath, dev_t device) {
  std::string top = ParentFolder(absolutePath);
  struct stat info {};
  // A parent on another device means that the item is itself the root of a mount, which a rename
  // cannot move off its file system.
  if (::stat(top.c_str(), &info) != 0 || info.st_dev != device) return {};
  // For "/media/usb/a/b.txt" on a stick mounted at "/media/usb", the top goes from "/media/usb/a"
  // to "/media/usb" and stops there, as "/media" is on another device.
  while (top != "/") {
    const std::string parent = ParentFolder(top);
    if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) break;
    top = parent;
  }
  return top;
}

// Picks the trash of a mount other than the home one. For user 1000 on "/media/usb" it tries
// "/media/usb/.Trash/1000" first, then "/media/usb/.Trash-1000"; empty when neither folder can be
// had.
std::string TopFolderTrash(const std::string& top) {
  const std::string uid = std::to_string(::getuid());
  const std::string shared = JoinPath(top, ".Trash");
  struct stat info {};
  // lstat keeps a symbolic link from passing as the shared folder. The sticky bit is required
  // because it stops users from removing or renaming each other's entries there.
  if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) {
    const std::string own = JoinPath(shared, uid);
    if (EnsurePrivateFolder(own)) return own;
  }
  const std::string own = JoinPath(top, ".Trash-" + uid);
  return EnsurePrivateFolder(own) ? own : std::string();
}

// The number goes before the last extension: "photo.jpg" with 2 gives "photo.2.jpg". Number 1 is
// the plain name.
std::string NumberedName(const std::string& name, int number) {
  if (number == 1) return name;
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden file and not an extension, so ".profile" with 2 gives
  // ".profile.2".
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  return stem + "." + std::to_string(number) + extension;
}

// Moves the item into one trash folder. The info file is written first and reserves the name, then
// the item is renamed to the same name under "files"; a failure after the reservation removes the
// info file again. `infoPath` is the path to record, which may be relative to the mount.
bool TrashInto(const std::string& trash, const std::string& absolutePath,
               std::string_view infoPath) {
  if (trash.empty()) return false;
  const std::string files = JoinPath(trash, "files");
  const std::string infos = JoinPath(trash, "info");
  if (!EnsurePrivateFolder(trash) || !EnsurePrivateFolder(files) || !EnsurePrivateFolder(infos)) {
    return false;
  }
  const std::time_t now = std::time(nullptr);
  std::tm localTime{};
  ::localtime_r(&now, &localTime);
  const std::string info = FormatTrashInfo(infoPath, localTime);
  const std::string name = BaseName(absolutePath);
  for (int number = 1; number <= limits::kMaxTrashNameTries; ++number) {
    const std::string candidate = NumberedName(name, number);
    const std::string infoFile = JoinPath(infos, candidate + ".trashinfo");
    // O_EXCL makes creating the file and claiming the name one step, so two programs trashing
    // items of the same name cannot both get it. An existing info file sends the loop on to the
    // next number.
    const int fd =
        ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const std::string target = JoinPath(files, candidate);
    // An item may lie in "files" without an info file. The rename below could replace it, so the
    // claim is given up and the next number tried.
    if (PathExists(target)) {
      ::close(fd);
      ::unlink(infoFile.c_str());
      continue;
    }
    // The record is synced to disk before the item moves, so that a trashed item does not lose its
    // original path in a crash.
    const bool written = WriteAll(fd, info) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // rename works within one file system, which is why MoveToTrash chooses a trash on the item's
    // own device.
    if (!written || !closed || ::rename(absolutePath.c_str(), target.c_str()) != 0) {
      ::unlink(infoFile.c_str());
      return false;
    }
    return true;
  }
  return false;
}

// ---- Desktop entries ----

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // The carriage return is dropped at the end so that text with CRLF line ends reads the same.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The keys of one group of an INI-style text (desktop entry, trash info);
// the first of repeated keys wins, localised keys ("Name[de]") are kept as
// written.
std::vector<std::pair<std::string, std::string>> ReadGroup(std::string_view text,
                                                           std::string_view group) {
  std::vector<std::pair<std::string, std::string>> keys;
  bool inGroup = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its newline.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimBlanks(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Each header sets the flag anew: another group's header ends the reading, and a second
      // header of the wanted group resumes it into the same list.
      inGroup = line.size() >= 2 && line.back() == ']' && line.substr(1, line.size() - 2) == group;
      continue;
    }
    // The first "=" divides key from value, so "URL=a=b" gives the value "a=b". Lines without one
    // are skipped.
    const std::size_t equals = line.find('=');
    if (!inGroup || equals == std::string_view::npos) continue;
    std::string key(TrimBlanks(line.substr(0, equals)));
    bool seen = false;
    for (const auto& entry : keys) seen = seen || entry.first == key;
    if (!seen) keys.emplace_back(std::move(key), std::string(TrimBlanks(line.substr(equals + 1))));
  }
  return keys;
}

// A missing key and a key with an empty value both give an empty string.
std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& keys,
                    std::string_view key) {
  for (const auto& [name, value] : keys) {
    if (name == key) return value;
  }
  return {};
}

std::string LinkName(const std::string& linkFile) {
  std::string name = BaseName(linkFile);
  // A file whose whole name is the extension keeps it, so the link's name does not become empty.
  if (name.size() > kLinkFileExtension.size() && name.ends_with(kLinkFileExtension)) {
    name.erase(name.size() - kLinkFileExtension.size());
  }
  return name;
}

std::optional<TShellLink> ReadSymbolicLink(const std::string& linkFile) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(linkFile.c_str(), target.data(), target.size());
  // readlink cuts a long target short without an error, so a completely filled buffer is taken as
  // too long.
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(length));
  // A relative target counts from the link's folder, not from the current one.
  if (!target.starts_with('/')) target = JoinPath(ParentFolder(linkFile), target);
  TShellLink link;
  link.target = std::move(target);
  return link;
}

}  // namespace

// Quotes one argument for an Exec line. Quotes, backticks, dollar signs and backslashes get a
// backslash, and a percent sign is doubled because it starts a field code there: 50%"x becomes
// "50%%\"x" with the outer quotes. SplitExecLine undoes this.
std::string QuoteExecArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

std::unique_ptr<IProgramLauncher> MakeSystemLauncher() { return std::make_unique<TSystemLauncher>(); }

// Hands the target to xdg-open and turns its exit code into a result. A launch that cannot start
// means there is no opener, while one still running after the wait counts as opened.
TShellResult DesktopOpen(IProgramLauncher& launcher, const std::string& target) {
  if (target.empty()) return kShellFileNotFound;
  // The opener would read a leading "-" as one of its options.
  const std::string argument = target.starts_with('-') ? "./" + target : target;
  const TProgramRun run = launcher.Run({"xdg-open", argument}, kOpenerWaitMilliseconds);
  if (!run.started) return kShellNoHandler;
  if (!run.finished) return kShellOpened;
  // xdg-open ends with 2 when the file does not exist and with 3 when a tool it needs is not
  // found.
  switch (run.exitCode) {
    case 0:
      return kShellOpened;
    case 2:
      return kShellFileNotFound;
    case 3:
      return kShellNoHandler;
    default:
      return kShellFailed;
  }
}

bool ShowItemInFileManager(IProgramLauncher& launcher, const std::string& path) {
  const std::string absolute = AbsoluteItemPath(path);
  if (absolute.empty()) return false;
  // Asked to print the reply, dbus-send waits for the file manager's answer, so its exit code
  // tells whether the call succeeded. The last argument is the empty startup id that ShowItems
  // takes after the array.
  const TProgramRun run =
      launcher.Run({"dbus-send", "--session", "--print-reply", "--reply-timeout=3000",
                    "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                    "org.freedesktop.FileManager1.ShowItems",
                    // The array's elements are separated by commas, which the address
                    // escapes.
                    "array:string:" + FileUriFromPath(absolute), "string:"},
                   kFileManagerWaitMilliseconds);
  return run.finished && run.exitCode == 0;
}

std::string FileUriFromPath(std::string_view absolutePath) {
  return "file://" + PercentEscapePath(absolutePath);
}

std::string PathFromFileUri(std::string_view uri) {
  while (!uri.empty() && static_cast<unsigned char>(uri.front()) <= ' ') uri.remove_prefix(1);
  while (!uri.empty() && static_cast<unsigned char>(uri.back()) <= ' ') uri.remove_suffix(1);
  if (!StartsWithNoCase(uri, "file:")) return {};
  std::string_view rest = uri.substr(5);
  if (rest.starts_with("//")) {
    // The search starts behind the two slashes, so what lies between them and the next slash is
    // the host. For "//localhost/x" the path starts at 11 and the host is the 9 characters before
    // it; "file:/x" has no host part and skips this block.
    const std::size_t pathStart = rest.find('/', 2);
    const std::string_view host = rest.substr(
        2, pathStart == std::string_view::npos ? std::string_view::npos : pathStart - 2);
    // A file on another host has no local path.
    if (!host.empty() && host != "localhost") return {};
    rest.remove_prefix(pathStart == std::string_view::npos ? rest.size() : pathStart);
  }
  // The query and fragment are cut before decoding, so an escaped "%3F" or "%23" stays part of the
  // file name.
  const std::size_t end = rest.find_first_of("?#");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  std::string path = PercentDecode(rest);
  // A NUL byte cannot be part of a path.
  if (path.find('\0') != std::string::npos) return {};
  return path;
}

std::string HomeTrashFolder() {
  const std::string dataHome = XdgDataHome();
  // Without a data folder the result is empty, and MoveToTrash then turns to the trash of the
  // item's mount.
  return dataHome.empty() ? std::string() : JoinPath(dataHome, "Trash");
}

std::string FormatTrashInfo(std::string_view originalPath, const std::tm& localTime) {
  char date[32] = {};
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &localTime);
  // The path is percent-escaped, so a newline in a file name becomes "%0A" and cannot start a line
  // of its own in the record.
  return "[Trash Info]\nPath=" + PercentEscapePath(originalPath) + "\nDeletionDate=" + date + "\n";
}

// The path is needed and an entry without one gives nothing; the date is handed on as text,
// unchecked, and may be empty.
std::optional<TTrashInfo> ParseTrashInfo(std::string_view text) {
  const auto keys = ReadGroup(text, "Trash Info");
  TTrashInfo info;
  info.path = PercentDecode(ValueOf(keys, "Path"));
  info.deletionDate = ValueOf(keys, "DeletionDate");
  if (info.path.empty()) return std::nullopt;
  return info;
}

bool MoveToTrash(const std::string& path) { return MoveToTrash(path, HomeTrashFolder()); }

bool MoveToTrash(const std::string& path, const std::string& homeTrash) {
  struct stat item {};
  // lstat looks at the item itself: for a symbolic link the device that counts is the one holding
  // the link, not its target's.
  if (::lstat(path.c_str(), &item) != 0) return false;
  const std::string absolute = AbsoluteItemPath(path);
  if (absolute.empty()) return false;
  dev_t homeDevice = 0;
  // The home trash serves items on its own device and records their absolute path. Other items go
  // to a trash at the top of their mount, so that moving them stays a rename and not a copy.
  if (!homeTrash.empty() && DeviceOfFolder(homeTrash, homeDevice) && homeDevice == item.st_dev) {
    return TrashInto(homeTrash, absolute, absolute);
  }
  const std::string top = MountTopOf(absolute, item.st_dev);
  if (top.empty()) return false;
  // The recorded path is relative to the mount's top, so it stays right when the volume is mounted
  // elsewhere. With top "/media/usb" (10 characters) the cut is at 11, and "/media/usb/a/b.txt"
  // gives "a/b.txt"; the root is just its own slash, so the cut is at 1.
  const std::string relative = absolute.substr(top == "/" ? 1 : top.size() + 1);
  return TrashInto(TopFolderTrash(top), absolute, relative);
}

std::string EscapeDesktopEntryValue(std::string_view value) {
  std::string escaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == ' ' && i == 0) {
      // A reader drops blanks after "=".
      escaped += "\\s";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string UnescapeDesktopEntryValue(std::string_view value) {
  std::string plain;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      plain += value[i];
      continue;
    }
    const char next = value[++i];
    switch (next) {
      case 's':
        plain += ' ';
        break;
      case 'n':
        plain += '\n';
        break;
      case 't':
        plain += '\t';
        break;
      case 'r':
        plain += '\r';
        break;
      case '\\':
        plain += '\\';
        break;
      default:
        // An unknown escape is kept whole, backslash included, so "\q" stays "\q".
        plain += '\\';
        plain += next;
    }
  }
  return plain;
}

// Splits at blanks outside quotes, removes the quoting and drops field codes such as "%f". The
// line "/opt/a b" %f --x=50%% , with its first part in quotes, gives two arguments: /opt/a b and
// --x=50%.
std::vector<std::string> SplitExecLine(std::string_view exec) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < exec.size()) {
    if (exec[i] == ' ' || exec[i] == '\t') {
      ++i;
      continue;
    }
    std::string argument;
    // Stays true for a word made up of field codes, which then yields no argument. A quote clears
    // it, so "" still counts as an empty argument.
    bool onlyFieldCodes = true;
    bool quoted = false;
    while (i < exec.size() && (quoted || (exec[i] != ' ' && exec[i] != '\t'))) {
      const char c = exec[i++];
      if (c == '"') {
        quoted = !quoted;
        onlyFieldCodes = false;
      } else if (quoted && c == '\\' && i < exec.size()) {
        argument += exec[i++];
        onlyFieldCodes = false;
      } else if (c == '%' && i < exec.size()) {
        // Takes the code letter along with the percent sign; codes other than "%%" add nothing to
        // the argument.
        const char code = exec[i++];
        if (code == '%') {
          argument += '%';
          onlyFieldCodes = false;
        }
      } else {
        argument += c;
        onlyFieldCodes = false;
      }
    }
    if (!onlyFieldCodes) arguments.push_back(std::move(argument));
  }
  return arguments;
}

// Writes an Application entry for an executable file and a Link entry for any other target. The
// kind is decided by the file's state at this moment, and ReadShellLink later follows the type
// stored here.
bool WriteShellLink(const std::string& linkFile, const TShellLink& link) {
  const bool program = IsExecutableFile(link.target);
  std::string text = "[Desktop Entry]\n";
  text += program ? "Type=Application\n" : "Type=Link\n";
  text += "Name=" + EscapeDesktopEntryValue(LinkName(linkFile)) + "\n";
  if (!link.description.empty()) {
    text += "Comment=" + EscapeDesktopEntryValue(link.description) + "\n";
  }
  if (program) {
    std::string exec = QuoteExecArgument(link.target);
    if (!link.arguments.empty()) exec += " " + QuoteExecArgument(link.arguments);
    // Two layers of escaping, undone in reverse order by ReadShellLink: a dollar sign becomes \$
    // by the Exec quoting, then \\$ as an entry value.
    text += "Exec=" + EscapeDesktopEntryValue(exec) + "\n";
    if (!link.workingFolder.empty()) {
      text += "Path=" + EscapeDesktopEntryValue(link.workingFolder) + "\n";
    }
  } else {
    // A target that does not start with a slash is taken to be an address already and is written
    // as it stands.
    const std::string url =
        link.target.starts_with('/') ? FileUriFromPath(link.target) : link.target;
    text += "URL=" + EscapeDesktopEntryValue(url) + "\n";
    if (!link.workingFolder.empty()) {
      text +=
          std::string(kWorkingFolderKey) + "=" + EscapeDesktopEntryValue(link.workingFolder) + "\n";
    }
  }
  if (!link.arguments.empty()) {
    text += std::string(kArgumentsKey) + "=" + EscapeDesktopEntryValue(link.arguments) + "\n";
  }
  // A returned value is an error; an empty result means that the file was written.
  if (WriteFileAtomically(linkFile, text)) return false;
  // Desktops start an application entry only when it may be executed.
  struct stat info {};
  if (program && ::stat(linkFile.c_str(), &info) == 0) {
    ::chmod(linkFile.c_str(), (info.st_mode & 07777) | S_IXUSR);
  }
  return true;
}

// Reads a symbolic link or a desktop entry into the same structure. The entry's values come out of
// ReadGroup still escaped and are unescaped one by one here.
std::optional<TShellLink> ReadShellLink(const std::string& linkFile) {
  struct stat info {};
  // lstat does not follow the link, so a symbolic link is reported with its target even when that
  // target is gone.
  if (::lstat(linkFile.c_str(), &info) != 0) return std::nullopt;
  if (S_ISLNK(info.st_mode)) return ReadSymbolicLink(linkFile);
  std::string text;
  if (ReadWholeFile(linkFile, limits::kMaxLinkFileBytes, text)) return std::nullopt;
  const auto keys = ReadGroup(text, kDesktopEntryGroup);
  const std::string type = ValueOf(keys, "Type");
  TShellLink link;
  if (type == "Link") {
    const std::string url = UnescapeDesktopEntryValue(ValueOf(keys, "URL"));
    const std::string path = PathFromFileUri(url);
    // An address without a local path, such as a web address, stays the target as written.
    link.target = path.empty() ? url : path;
    link.workingFolder = UnescapeDesktopEntryValue(ValueOf(keys, kWorkingFolderKey));
  } else if (type == "Application") {
    const auto exec = SplitExecLine(UnescapeDesktopEntryValue(ValueOf(keys, "Exec")));
    // The first word of Exec is the program; the arguments are taken from the entry's own key
    // below, so an entry without that key has none.
    if (!exec.empty()) link.target = exec.front();
    link.workingFolder = UnescapeDesktopEntryValue(ValueOf(keys, "Path"));
  }
  // Reached with no target by entries of another type and by those whose URL or Exec is missing or
  // empty.
  if (link.target.empty()) return std::nullopt;
  link.arguments = UnescapeDesktopEntryValue(ValueOf(keys, kArgumentsKey));
  link.description = UnescapeDesktopEntryValue(ValueOf(keys, "Comment"));
  return link;
}

}  // namespace qm::platform
