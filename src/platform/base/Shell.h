// The desktop's shell services: starting the desktop opener and the file
// manager (by argument vector, never through a command interpreter), the
// trash of the freedesktop.org trash standard, and link files (desktop
// entries and symbolic links). Paths are UTF-8 byte strings.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

// ---- Starting programs ----

struct TProgramRun {
  bool started = false;   // the program could be started
  bool finished = false;  // it ended within the wait
  int exitCode = -1;      // its exit status when it ended normally
};

// Starts programs for the shell services; the program state holds the one in
// use, and tests install one that records the argument vectors instead of
// starting anything.
class IProgramLauncher {
 public:
  virtual ~IProgramLauncher() = default;
  // Starts argv[0] (searched along PATH when it holds no "/") with the other
  // elements as its arguments, and waits at most `waitMilliseconds` for it to
  // end. A program still running then goes on by itself.
  virtual TProgramRun Run(const std::vector<std::string>& argv, int waitMilliseconds) = 0;
};

// The launcher that starts real programs.
std::unique_ptr<IProgramLauncher> MakeSystemLauncher();

// What opening went to, shaped like the shell's codes: above 32 is success.
enum TShellResult : int {
  kShellFailed = 0,
  kShellFileNotFound = 2,
  kShellNoHandler = 31,  // no opener, or nothing to open this kind of file with
  kShellOpened = 42,
};

// Opens a file, folder or address with the desktop's opener ("xdg-open").
TShellResult DesktopOpen(IProgramLauncher& launcher, const std::string& target);

// Asks the file manager to show the file selected in its folder (the
// org.freedesktop.FileManager1 service); false when no file manager answered.
bool ShowItemInFileManager(IProgramLauncher& launcher, const std::string& path);

// ---- Addresses of local files ----

// "file://" and the absolute path with every byte outside the unreserved
// characters and "/" written as "%XX".
std::string FileUriFromPath(std::string_view absolutePath);
// The path of a "file:" address with an empty or "localhost" host, "%XX"
// decoded; empty for anything else.
std::string PathFromFileUri(std::string_view uri);

// ---- Trash ----

// The user's home trash: XdgDataHome() + "/Trash".
std::string HomeTrashFolder();

// The text of a ".trashinfo" file for an item that lay at `originalPath`
// (absolute for the home trash, else relative to the trash's top folder) and
// was deleted at `localTime`.
std::string FormatTrashInfo(std::string_view originalPath, const std::tm& localTime);

struct TTrashInfo {
  std::string path;  // "%XX" decoded
  std::string deletionDate;
};
// The "[Trash Info]" group of a ".trashinfo" text; empty when it has no path.
std::optional<TTrashInfo> ParseTrashInfo(std::string_view text);

// Moves a file, folder or symbolic link (never its target) into the trash:
// the home trash when the item lies on the same file system, else the trash
// of the top folder of its mount ("$topdir/.Trash/$uid" when the
// administrator made ".Trash" a sticky folder, else "$topdir/.Trash-$uid").
// The info file is made first, with a name no other item uses; when the move
// fails it is removed again and the item stays where it was.
bool MoveToTrash(const std::string& path);
// The same with another home trash (tests).
bool MoveToTrash(const std::string& path, const std::string& homeTrash);

// ---- Link files ----

// Link files are desktop entries. A link to an executable file is an entry
// of type Application (its Exec line runs the target with the arguments as
// one argument, in the working folder); a link to anything else is an entry
// of type Link whose URL is the target's "file:" address. Both keep the
// arguments and working folder in keys of their own, so that they read back
// exactly.
inline constexpr std::string_view kLinkFileExtension = ".desktop";

struct TShellLink {
  std::string target;
  std::string arguments;
  std::string description;
  std::string workingFolder;
};

// Writes the link file (replacing an old one); false when it cannot.
bool WriteShellLink(const std::string& linkFile, const TShellLink& link);
// Reads a desktop entry of type Link or Application; a symbolic link gives its
// target (made absolute against the link's folder). Empty for anything else,
// a file larger than limits::kMaxLinkFileBytes included.
std::optional<TShellLink> ReadShellLink(const std::string& linkFile);

// The string escapes of desktop entries ("\s", "\n", "\t", "\r", "\\").
std::string EscapeDesktopEntryValue(std::string_view value);
std::string UnescapeDesktopEntryValue(std::string_view value);
// An Exec line's arguments (after the string escapes are undone): quoted
// arguments lose their quotes and backslash escapes, "%%" becomes "%" and
// field codes such as "%f" are dropped.
std::vector<std::string> SplitExecLine(std::string_view exec);
// One argument of an Exec line: in double quotes, with the characters that
// must be escaped there escaped and "%" doubled.
std::string QuoteExecArgument(std::string_view argument);

}  // namespace qm::platform
