// The start-up environment: program folder and drive, removable and portable
// running, interface metrics, login name and the relaunch after exit.
#include "core/Environment.h"

#include "core/CommandLine.h"
#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Process.h"

namespace qm {

namespace {

// Counted in UTF-16 units, the unit of the string that LoginUserName cuts.
constexpr std::size_t kMaxLoginNameLength = 256;

struct TEnvironmentState {
  std::u16string programFolder;
  std::u16string programDrive;
  bool removable = false;
  bool portable = false;
  int zoom = kNoZoom;
  TInterfaceMetrics metrics;
};

struct TRelaunchRecord {
  std::u16string program;
  std::vector<std::u16string> arguments;
};

TEnvironmentState& EnvironmentState() { return ProgramState().Part<TEnvironmentState>(); }

TRelaunchRecord& Relaunch() { return ProgramState().Part<TRelaunchRecord>(); }

// The character after the matched prefix must be a slash, so "/usr/bin/" lies inside "/usr" but
// "/usrlocal" does not. The size test comes first because a path equal to the folder has no
// character at that index. The folder is expected without a trailing slash.
bool LiesInside(std::u16string_view path, std::u16string_view folder) {
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == u'/');
}

// Keeps the slash, so "/opt/q/app" gives "/opt/q/". A path without any slash gives an empty
// folder, which DecidePortable takes as not portable unless the drive is removable.
std::u16string FolderOf(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(path.substr(0, slash + 1));
}

std::vector<std::string> NativeWords(const std::vector<std::u16string>& words) {
  std::vector<std::string> native;
  native.reserve(words.size());
  for (const std::u16string& word : words) native.push_back(Utf16ToUtf8(word));
  return native;
}

}  // namespace

// ---- Interface metrics ----

int ScaleByZoom(int value, int zoom, int cap) {
  // Returns before the cap is looked at, so a cap below 100 has no effect at this zoom.
  if (zoom == kNoZoom) return value;
  // A cap of 0 means no cap. With a cap of 120, a zoom of 150 scales by 120 and a zoom of 110
  // stays 110.
  const int factor = cap > 0 && zoom > cap ? cap : zoom;
  // Widened before multiplying so that a large value cannot overflow int here.
  const long long scaled = static_cast<long long>(value) * factor;
  // Integer division cuts towards zero, so the half must carry the sign of the product. At zoom
  // 150, 15 gives (2250 + 50) / 100 = 23 and -15 gives (-2250 - 50) / 100 = -23.
  const long long half = scaled >= 0 ? 50 : -50;
  return static_cast<int>((scaled + half) / 100);
}

TInterfaceMetrics ScaleInterfaceMetrics(TInterfaceMetrics system, int zoom) {
  // Done before the copy and the loop so that the default is zoomed too: a width of 0 becomes 2,
  // and 3 at zoom 150.
  if (system.caretWidth < 1) system.caretWidth = kDefaultCaretWidth;
  TInterfaceMetrics scaled = system;
  // Reads from the unscaled metrics and writes to the copy, so no value is scaled twice. A new
  // field that follows the plain zoom has to be added to this list, or it keeps the system's size.
  for (int TInterfaceMetrics::*field :
       {&TInterfaceMetrics::verticalScrollBarWidth, &TInterfaceMetrics::horizontalScrollBarHeight,
        &TInterfaceMetrics::menuCheckWidth, &TInterfaceMetrics::menuCheckHeight,
        &TInterfaceMetrics::dragWidth, &TInterfaceMetrics::dragHeight,
        &TInterfaceMetrics::captionFontHeight, &TInterfaceMetrics::statusFontHeight,
        &TInterfaceMetrics::messageFontHeight, &TInterfaceMetrics::caretWidth})
    scaled.*field = ScaleByZoom(system.*field, zoom);
  scaled.messageFontHeightUnscaled = system.messageFontHeight;
  // The menu sizes stay out of the loop because each has its own cap: at zoom 200 the font grows
  // to 120 percent and the height to 125.
  scaled.menuFontHeight = ScaleByZoom(system.menuFontHeight, zoom, kMenuFontZoomCap);
  scaled.menuHeight = ScaleByZoom(system.menuHeight, zoom, kMenuHeightZoomCap);
  return scaled;
}

// ---- Start-up ----

bool IsInSystemFolder(std::u16string_view folder) {
  for (std::string_view system : kSystemFolders) {
    if (LiesInside(folder, Utf8ToUtf16(system))) return true;
  }
  return false;
}

bool DecidePortable(bool removable, std::u16string_view programFolder) {
  if (removable) return true;
  // Without the empty test, the lines below would look for the settings file in the root folder.
  if (programFolder.empty() || IsInSystemFolder(programFolder)) return false;
  std::u16string settingsFile(programFolder);
  if (!settingsFile.ends_with(u'/')) settingsFile += u'/';
  settingsFile += Utf8ToUtf16(kPortableSettingsFileName);
  const auto facts = platform::QueryFile(Utf16ToUtf8(settingsFile));
  // A folder that happens to bear the settings file's name does not count.
  return facts && facts->isRegular;
}

void SetProgramPath(std::u16string_view programPath) {
  TEnvironmentState& state = EnvironmentState();
  state.programFolder = FolderOf(programPath);
  state.programDrive = DrivePart(programPath);
  state.removable = !programPath.empty() && IsRemovableDrive(programPath);
  // Must come last, since it reads the folder and the removable flag stored just above.
  state.portable = DecidePortable(state.removable, state.programFolder);
}

void InitEnvironment(int argc, const char* const* argv, const TStartupServices& services) {
  // Parsing comes first because the next line takes the program path from its result.
  ParseCommandLine(argc, argv);
  SetProgramPath(CommandLine().programPath);
  TEnvironmentState& state = EnvironmentState();
  // Called once the program folder and portable running are settled, so the loader can already ask
  // for them. The zoom it returns is needed for the metrics below.
  state.zoom = services.loadSysData ? services.loadSysData() : kNoZoom;
  const TInterfaceMetrics system =
      services.systemMetrics ? services.systemMetrics() : TInterfaceMetrics{};
  state.metrics = ScaleInterfaceMetrics(system, state.zoom);
}

std::u16string ProgramFolder() { return EnvironmentState().programFolder; }
std::u16string ProgramDrive() { return EnvironmentState().programDrive; }
bool RunsFromRemovableDrive() { return EnvironmentState().removable; }
bool IsPortable() { return EnvironmentState().portable; }
const TInterfaceMetrics& InterfaceMetrics() { return EnvironmentState().metrics; }
int InterfaceZoom() { return EnvironmentState().zoom; }

// ---- Process-level services ----

std::u16string LoginUserName() {
  std::u16string name = Utf8ToUtf16(platform::LoginName());
  if (name.size() > kMaxLoginNameLength) name.resize(kMaxLoginNameLength);
  return name;
}

bool IsElevated() { return true; }

void RunElevated() {
  platform::StartProgram(Utf16ToUtf8(CommandLine().programPath),
                         NativeWords(BuildCommandArguments()), Utf16ToUtf8(ProgramFolder()));
}

void RememberRelaunch() { RememberRelaunch(BuildCommandArguments()); }

void RememberRelaunch(std::vector<std::u16string> arguments) {
  Relaunch().program = CommandLine().programPath;
  Relaunch().arguments = std::move(arguments);
}

void ForgetRelaunch() { Relaunch() = {}; }

bool RelaunchRecorded() { return !Relaunch().program.empty(); }

const std::vector<std::u16string>& RecordedRelaunchArguments() { return Relaunch().arguments; }

bool LaunchRecordedProgram() {
  // Takes a copy and clears the record before starting, so a record is used once: a second call
  // returns false even if this start fails.
  const TRelaunchRecord record = Relaunch();
  if (record.program.empty()) return false;
  Relaunch() = {};
  return platform::StartProgram(Utf16ToUtf8(record.program), NativeWords(record.arguments)) != 0;
}

bool NotifyRestartNeeded(bool mainWindowClosing,
                         const std::function<int()>& countRunningInstances) {
  constexpr std::uint32_t kButtons = kBtnOK | kBtnCancel;
  // When the main window is already closing, the first question is skipped, but the wait for other
  // instances below still applies.
  if (!mainWindowClosing &&
      UserInterface().MessageBox(UiText(kTxtNeedsRestartedOrderConfigurationChanges),
                                 TMsgKind::kConfirmation, kButtons) != kResultOK)
    return false;
  for (;;) {
    // The count includes this instance, so 1 means it runs alone. It is taken anew after each
    // answer, and without a counting function the program is taken to be alone.
    if (!countRunningInstances || countRunningInstances() <= 1) {
      RememberRelaunch();
      return true;
    }
    if (UserInterface().MessageBox(UiText(kTxtCloseOtherRunningInstances), TMsgKind::kConfirmation,
                                   kButtons) == kResultCancel)
      return false;
  }
}

}  // namespace qm
