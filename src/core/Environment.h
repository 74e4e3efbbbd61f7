// The start-up environment of the process: the program folder and its drive,
// removable and portable running, the scaled interface metrics, the login
// name, and relaunching the program (the restart after a configuration change).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The folder name of the program's per-user folders under the XDG base
// folders (cache, state).
inline constexpr std::string_view kPerUserFolderName = "Quilmere";
// The settings file whose presence beside the program makes it run portable.
inline constexpr std::string_view kPortableSettingsFileName = "Quilmere.ini";

inline constexpr std::string_view kDefaultFontName = "Arial";
inline constexpr std::string_view kSymbolFontName = "Symbol";

// Folders in which an installed program lives; a program there never runs
// portable.
inline constexpr std::string_view kSystemFolders[] = {
    "/usr",    "/opt",  "/bin", "/sbin",      "/lib",       "/lib32",          "/lib64",
    "/libx32", "/snap", "/app", "/nix/store", "/gnu/store", "/var/lib/flatpak"};

// ---- Interface metrics ----

// Sizes the window code takes from the system, in pixels (font heights as the
// system gives them, which may be negative).
struct TInterfaceMetrics {
  int verticalScrollBarWidth = 0;
  int horizontalScrollBarHeight = 0;
  int menuCheckWidth = 0;
  int menuCheckHeight = 0;
  int dragWidth = 0;
  int dragHeight = 0;
  int captionFontHeight = 0;
  int statusFontHeight = 0;
  int messageFontHeight = 0;
  int messageFontHeightUnscaled = 0;  // left as the system gave it
  int menuFontHeight = 0;
  int menuHeight = 0;
  int caretWidth = 0;
};

// The interface zoom, in percent, that changes nothing.
inline constexpr int kNoZoom = 100;
inline constexpr int kMenuFontZoomCap = 120;
inline constexpr int kMenuHeightZoomCap = 125;
inline constexpr int kDefaultCaretWidth = 2;

// value × zoom / 100 rounded to the nearest integer (halves away from zero);
// a positive cap below the zoom replaces it. A zoom of 100 changes nothing.
int ScaleByZoom(int value, int zoom, int cap = 0);
// The system's metrics scaled by the interface zoom; a caret width below 1
// becomes 2 first.
TInterfaceMetrics ScaleInterfaceMetrics(TInterfaceMetrics system, int zoom);

// ---- Start-up ----

// What start-up needs from parts that come later: reading the per-user item
// file (which yields the interface zoom in percent) and the window system's
// metrics. Either may be left empty: zoom 100, all metrics 0.
struct TStartupServices {
  std::function<int()> loadSysData;
  std::function<TInterfaceMetrics()> systemMetrics;
};

// The first set-up routine of the program, run once before every other:
// parses the command line, finds the program folder and drive, decides
// removable and portable running, loads the item file and takes the metrics.
void InitEnvironment(int argc, const char* const* argv, const TStartupServices& services);

// The program folder with a trailing "/".
std::u16string ProgramFolder();
// The mount point of the program's file system ("/" or no trailing "/").
std::u16string ProgramDrive();
bool RunsFromRemovableDrive();
bool IsPortable();
const TInterfaceMetrics& InterfaceMetrics();
int InterfaceZoom();

// Sets the program's place directly (tests; InitEnvironment does it from the
// program path) and decides removable and portable running for it.
void SetProgramPath(std::u16string_view programPath);

// Whether a folder lies inside one of the system folders.
bool IsInSystemFolder(std::u16string_view folder);
// Portable running: always from a removable drive; never from a system folder;
// otherwise exactly when the settings file lies in the program folder.
bool DecidePortable(bool removable, std::u16string_view programFolder);

// ---- Process-level services ----

// The user's login name (at most 256 characters); empty when unknown.
std::u16string LoginUserName();

// A process here has every right of its user; there is no separate elevated
// state to reach, so this is always true.
bool IsElevated();
// Starts the program again with this start's command line and the program
// folder as working folder, with the same rights (see IsElevated). The result
// is not checked.
void RunElevated();

// Records the program and BuildCommandArguments (or the given arguments) to be
// started once this process ends; ForgetRelaunch drops the record.
void RememberRelaunch();
void RememberRelaunch(std::vector<std::u16string> arguments);
void ForgetRelaunch();
bool RelaunchRecorded();
const std::vector<std::u16string>& RecordedRelaunchArguments();
// At the very end of the process: starts the recorded program, if any. True
// when it was started.
bool LaunchRecordedProgram();

// Tells the user that a configuration change needs a restart and arranges it:
// true when the user agreed and no other instance runs (the relaunch is then
// recorded). `countRunningInstances` counts this instance too.
bool NotifyRestartNeeded(bool mainWindowClosing, const std::function<int()>& countRunningInstances);

}  // namespace qm
