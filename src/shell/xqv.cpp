// Program entry: sets up the modules in order, hands the command line's
// files to an instance that already runs (and ends) or becomes the running
// instance, shows the main window, runs the event loop until the window
// closes or the desktop asks the program to end, then saves the settings
// with a backup of the previous file and frees everything in order.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sysexits.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSessionManager>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text/CharClasses.h"
#include "core/CommandLine.h"
#include "core/settings/ConfigMan.h"
#include "core/Environment.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/LangPackArchive.h"
#include "core/settings/Settings.h"
#include "core/SoundEvents.h"
#include "core/Sounds.h"
#include "core/settings/SettingsFile.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/Uninstall.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogsInstall.h"
#include "dialogs/FindPanel.h"
#include "dialogs/WindowedParts.h"
#include "dialogs/WritingTargetDialog.h"
#include "document/DocWindow.h"
#include "document/DocumentServices.h"
#include "editing/BackgroundPagination.h"
#include "editing/ClipboardManager.h"
#include "editing/FieldUpdate.h"
#include "formats/Dispatch.h"
#include "formats/Open.h"
#include "formats/OpeningContext.h"
#include "language/DocumentSpelling.h"
#include "language/HyphenationData.h"
#include "language/OccurrenceSearch.h"
#include "language/SpellcheckBackup.h"
#include "language/SpellcheckManager.h"
#include "layout/ViewGeometry.h"
#include "platform/base/FileIO.h"
#include "platform/base/FileSystem.h"
#include "platform/base/InstanceProtocol.h"
#include "platform/base/Locale.h"
#include "platform/gui/QtInstanceChannel.h"
#include "program/DocDispatcher.h"
#include "program/DocProjects.h"
#include "program/ProgramServices.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/FormatPalette.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/BookmarkPanel.h"
#include "ui/windows/ClipLibPanel.h"
#include "ui/windows/ClipNamePopup.h"
#include "ui/windows/DocumentFiles.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/PrintCommand.h"
#include "ui/windows/FormatPalettePanel.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/Notifications.h"
#include "ui/windows/MainWindowRules.h"
#include "ui/windows/WindowPlacement.h"
#include "ui/ProgramRun.h"
#include "ui/dialogs/HotKeysForm.h"
#include "ui/dialogs/QtUserInterface.h"
#include "ui/dialogs/SpellcheckEditForm.h"
#include "ui/windows/ScreenServices.h"
#include "ui/windows/ToolsCommands.h"
#include "ui/windows/UpdateCheck.h"

namespace {

using namespace qm;

Q_LOGGING_CATEGORY(lcShell, "quilmere.shell", QtInfoMsg)

// Bit of "FlagsDOff": a start without files opens another instance.
constexpr std::uint32_t kFlagAllowMultipleInstances = 1u << 14;
// Two starts handing over at once wait for each other this long at most.
constexpr int kHandOverLockTries = 51;
constexpr int kHandOverLockPauseMs = 100;

// ---- Documents ----

// Prints a file: an open document as it is, any other opened for the print
// and closed after it. The command line's printer skips the dialog; a file
// that is missing is only logged, since nobody may be there to answer a
// message.
void PrintDocumentFile(const std::u16string& path) {
  TDocDispatcher& dispatcher = DocDispatcher();
  const std::u16string full = ShellCanonicalPath(path);
  TDoc* document = nullptr;
  for (const auto& open : dispatcher.Documents())
    if (open->FileName == full) document = open.get();
  const bool openedHere = document == nullptr;
  if (openedHere) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(Utf16ToUtf8(full), error)) {
      qCWarning(lcShell).noquote() << "nothing to print:" << QString::fromStdU16String(full);
      return;
    }
    if (!dispatcher.OpenDocument(full, kDetectFormat, kOpenDocNoRecent)) return;
    document = dispatcher.ActiveDocument();
    if (!document) return;
  }
  const TCommandLine& line = CommandLine();
  TPrintRequestSwitches switches;
  const bool ownRun = line.mode == TCommandLineMode::kPrintFiles;
  switches.namedPrinter = ownRun && (line.Has(kSwitchPrintTo) || !line.printerName.empty());
  switches.printerName = ownRun ? Utf16ToUtf8(line.printerName) : std::string();
  switches.pressOkAtOnce = ownRun && line.Has(kSwitchNoPrintDialog);
  const bool printed = PrintDocument(*document, switches);
  qCInfo(lcShell).noquote() << (printed ? "printed" : "not printed")
                            << QString::fromStdU16String(full);
  if (openedHere) dispatcher.DocClosed(*document);
}

// Opening (or printing) a handed-over file through the dispatcher; the
// hand-over tests watch the log line.
void OpenDocumentFile(const std::u16string& path, bool print) {
  qCInfo(lcShell).noquote() << (print ? "print" : "open") << QString::fromStdU16String(path);
  if (!MainWindow()) return;
  if (print) {
    PrintDocumentFile(path);
    return;
  }
  DocDispatcher().OpenFile(path);
}

// A save in place that a crash cut short leaves the file's old contents in a
// backup beside it; they go back before any document opens, from the folders
// of the recent documents, of the files to open and of the program. The
// message waits until the window shows.
void RestoreInterruptedSaves(QObject* messageParent) {
  std::vector<std::string> folders = {
      Utf16ToUtf8(GetProgramFolder(kUserDataFolder)), Utf16ToUtf8(GetProgramFolder(kPerUserFolder)),
      Utf16ToUtf8(GetTempFolder())};
  for (const auto& files : {GetConfigMan().RecentDocuments().Entries(), CommandLine().files}) {
    for (const std::u16string& file : files) folders.push_back(platform::ParentFolder(Utf16ToUtf8(file)));
  }
  const platform::TInterruptedSaves found = platform::RestoreInterruptedSaves(folders);
  const auto lines = [](const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += (text.empty() ? "" : "\r") + path;
    return text;
  };
  std::string text;
  if (!found.restored.empty())
    text = FormatUiText(kTxtInterruptedSavesRestored, lines(found.restored));
  if (!found.keptBackups.empty()) {
    text += (text.empty() ? "" : "\r\r") +
            FormatUiText(kTxtInterruptedSavesBackupsKept, lines(found.keptBackups));
  }
  if (text.empty()) return;
  QMetaObject::invokeMethod(
      messageParent,
      [text] { UserInterface().MessageBox(text, TMsgKind::kInformation, kBtnOK); },
      Qt::QueuedConnection);
}

void CloseDocumentNow(TDoc& document) {
  ForgetDocSpelling(document);
  DocDispatcher().DocClosed(document);
}

// The open project is written while its documents are still open, and every
// open document agrees to the program's end.
bool DocumentsMayClose() {
  if (const TDocProject* project = CurrentProject(); project && !project->Save(project->path))
    return false;
  TDocDispatcher& dispatcher = DocDispatcher();
  for (const auto& document : dispatcher.Documents()) {
    if (!dispatcher.services.MayClose(*document)) return false;
  }
  return true;
}

// The hot keys' lists, the toolbar sets, the Format Palette and the
// documents to reopen go back into the options before the settings are
// written. A run that printed its command-line files keeps the documents
// of the run before.
bool SaveSettingsWithHotKeys(bool backup) {
  if (CommandLine().mode != TCommandLineMode::kPrintFiles)
    StoreDocumentsToReload(DocDispatcher(), GetConfigMan().Options().loadSave);
  GetHotKeyManager().SaveTo(GetConfigMan().Options().general);
  SaveToolbarSets(GetConfigMan().Options().general);
  if (const TFormatPalette* palette = ProgramFormatPalette())
    palette->SaveToSettings(GetConfigMan().Options().general);
  return SaveSettingsToFile(backup);
}

// ---- Services ----

// The Qt user interface, which also leaves each message in the log: a box
// nobody sees (a test, a closed session) still says what it was about.
class TShellUserInterface : public TQtUserInterface {
 public:
  TMsgResult MessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons,
                        std::uint32_t defaultButton) override {
    qCWarning(lcShell).noquote() << "message:" << QString::fromStdString(text);
    return TQtUserInterface::MessageBox(text, kind, buttons, defaultButton);
  }
  TMsgResult OptionalMessage(int id, const std::string& text, TMsgKind kind,
                             std::uint32_t buttons) override {
    qCWarning(lcShell).noquote() << "message:" << QString::fromStdString(text);
    return TQtUserInterface::OptionalMessage(id, text, kind, buttons);
  }
};

// The program's set: its user interface and what the windows provide.
void InstallServices() {
  TProgramServices services;
  services.userInterface = std::make_unique<TShellUserInterface>();
  AddScreenServices(services);
  InstallProgramServices(std::move(services));
  // The Spelling dialog is the windowed user interface's.
  ToolWindows().spelling = RunSpellingCheck;
  ToolWindows().hotKeys = [] { ShowHotKeysDialog(MainWindow()); };
  InstallWindowedParts();
  SetUnsupportedHyphenationReport(NotifyHyphenationUnsupported);
}

void LoadInterfaceLanguage() {
  TLangPackOptions options;
  options.interfaceLanguage = GetConfigMan().Options().general.interfaceLanguage;
  if (CommandLine().Has(kSwitchInterfaceLanguage)) {
    options.uilpSwitch = Utf16ToUtf8(GetSwitchValue(kSwitchInterfaceLanguage, ""));
  }
  options.langFolder = std::filesystem::path(Utf16ToUtf8(DataFilePath(u"Lang")));
  options.downloadPack = DownloadLangPack;
  options.openArchive = OpenZipLangPack;
  options.makeTempFolder = []() -> std::optional<std::filesystem::path> {
    const std::u16string folder = MakeTempFolder();
    if (folder.empty()) return std::nullopt;
    return std::filesystem::path(Utf16ToUtf8(folder));
  };
  options.deleteFolderTree = [](const std::filesystem::path& folder) {
    DeleteFolderTree(Utf8ToUtf16(folder.string()), false);
  };
  options.fetchAgain =
      (GetConfigMan().Options().general.flagsDefaultOff & kFlagFetchLangPackAgain) != 0;
  LoadLangPack(options);
  ClearSwitch(kSwitchInterfaceLanguage);
}

// Notes the first paint of anything inside the main window in the log, the
// end of a start as the user sees it. Which widget paints first depends on
// what covers what (a maximised document hides the area behind it), so every
// widget of the window is watched until one paints.
class TFirstPaintNote : public QObject {
 public:
  void Watch(QWidget& window) {
    window_ = &window;
    qApp->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_) {
      qApp->removeEventFilter(this);
      qCDebug(lcShell) << "first paint";
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* window_ = nullptr;
};

// Notes in the log where a document window stands when it becomes the
// active one, and the room the document area gives it.
void NoteActiveDocumentWindow(const QMdiArea& area, const QMdiSubWindow& window) {
  const QRect place = window.geometry();
  const QSize room = area.viewport()->size();
  qCDebug(lcShell).noquote() << "active document window:" << window.windowTitle()
                             << QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                    .arg(place.x())
                                    .arg(place.y())
                                    .arg(place.width())
                                    .arg(place.height())
                                    .arg(room.width())
                                    .arg(room.height())
                             << (window.isMaximized() ? "maximized" : "normal");
}

// ---- SIGTERM ----

// The signal only writes a byte; the event loop reads it and closes the
// main window as the user would.
int signalPipe[2] = {-1, -1};

void OnTerminateSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// ---- The program ----

class TProgram {
 public:
  TProgram(int argc, char** argv) : argc_(argc), argv_(argv) {}
  int Run();

 private:
  TProgramRun Steps();
  void MakeApplication();
  bool HandOver();
  void ListenForInstances();
  // This instance and the others that answer on the instance socket.
  int RunningInstances() const;
  void MakeMainWindow();
  void OpenStartupDocuments(const std::vector<std::u16string>& files);
  void WatchTermination();
  void WatchProgramDrive();
  std::uint8_t AnswerInstance(const platform::TInstanceRequest& request);

  int argc_;
  char** argv_;
  std::unique_ptr<TApplication> application_;
  std::unique_ptr<TMainWindow> window_;
  std::unique_ptr<platform::TInstanceServer> instanceServer_;
  std::unique_ptr<QSocketNotifier> signalNotifier_;
  TFirstPaintNote firstPaint_;
  std::string instanceFolder_;
  bool anotherInstanceAtStart_ = false;
  bool settingsAlreadySaved_ = false;
  bool settingsSaveFailed_ = false;
  bool terminateRequested_ = false;
  // The removable drive the program runs from was released or removed.
  bool driveReleaseClose_ = false;
  bool driveRemoved_ = false;
  std::unique_ptr<QSocketNotifier> mountNotifier_;
  int mountTableFd_ = -1;
};

bool TProgram::HandOver() {
  if (instanceFolder_.empty()) return false;
  const TCommandLine& line = CommandLine();
  platform::THandOverStart start;
  start.anotherInstanceAtStart = anotherInstanceAtStart_;
  start.dontLoadSettings = line.Has(kSwitchDontLoadSettings);
  start.settingsFileNamed = line.Has(kSwitchSettingsFile);
  start.commandLineMode = static_cast<int>(line.mode);
  start.allowMultipleInstances =
      (GetConfigMan().Options().general.flagsDefaultOff & kFlagAllowMultipleInstances) != 0;
  start.printerNamed = line.Has(kSwitchPrintTo) || !line.printerName.empty();
  start.noPrintDialog = line.Has(kSwitchNoPrintDialog);
  for (const std::u16string& file : line.files) start.files.push_back(Utf16ToUtf8(file));
  if (platform::ChooseHandOverKind(start) == platform::THandOverKind::kNone) return false;

  const platform::THandOverLock lock(platform::HandOverLockPath(instanceFolder_),
                                     kHandOverLockTries, kHandOverLockPauseMs);
  platform::TLocalSocketPeers peers(instanceFolder_);
  const platform::THandOverResult result = platform::HandOverFiles(start, peers);
  if (result.handedOver) return true;
  // What the running instance did not take, this start opens itself.
  if (result.filesLeft.size() != start.files.size())
    qCWarning(lcShell) << "hand-over stopped; opening" << result.filesLeft.size() << "files here";
  TCommandLine rest = line;
  rest.files.clear();
  for (const std::string& file : result.filesLeft) rest.files.push_back(Utf8ToUtf16(file));
  SetCommandLine(std::move(rest));
  return false;
}

std::uint8_t TProgram::AnswerInstance(const platform::TInstanceRequest& request) {
  // An instance printing its own files ends by itself: it takes nothing.
  if (CommandLine().mode == TCommandLineMode::kPrintFiles || !window_) return 0;
  if (request.op == platform::TInstanceOp::kProbeTestCopy)
    return CommandLine().Has(kSwitchDontLoadSettings) ? 1 : 0;
  return window_->HandleInstanceRequest(request);
}

void TProgram::ListenForInstances() {
  if (instanceFolder_.empty()) return;
  instanceServer_ = std::make_unique<platform::TInstanceServer>();
  if (!instanceServer_->Listen(instanceFolder_, [this](const platform::TInstanceRequest& request) {
        return AnswerInstance(request);
      })) {
    qCWarning(lcShell) << "no instance socket: later starts will not find this one";
    instanceServer_.reset();
  }
}

int TProgram::RunningInstances() const {
  return 1 +
         (instanceFolder_.empty()
              ? 0
              : static_cast<int>(platform::TLocalSocketPeers(instanceFolder_).Endpoints().size()));
}

void TProgram::OpenStartupDocuments(const std::vector<std::u16string>& files) {
  for (const std::u16string& file : files)
    qCInfo(lcShell).noquote() << "open" << QString::fromStdU16String(file);
  TDocDispatcher& dispatcher = DocDispatcher();
  const std::u16string reload = GetConfigMan().Options().loadSave.documentsToReload;
  // The window shows before the question about safe copies and before the
  // documents open into it.
  if (dispatcher.FindSafeCopies() || !reload.empty() || !files.empty()) {
    window_->UpdateUINow();
    window_->show();
  }
  dispatcher.OpenStartupDocuments(reload, files, CommandLine().Has(kSwitchNoNewDocument),
                                  GetConfigMan().Options().loadSave.documentToActivate);
  for (const auto& document : dispatcher.Documents()) {
    if (const TDocForm* form = DocFormOf(*document))
      qCDebug(lcShell).noquote() << "document window:" << form->windowTitle();
  }
}

void TProgram::MakeMainWindow() {
  TMainWindowServices services;
  services.openFile = OpenDocumentFile;
  AddDamagedDocumentServices(services);
  services.closeQuery = DocumentsMayClose;
  services.closeDocument = CloseDocumentNow;
  services.periodicWork = [](bool pausing) {
    WriteDueSafeCopies(pausing);
    if (TDoc* active = ActiveDocument())
      BackgroundPaginate(*active, static_cast<std::int64_t>(IdleTime()));
  };
  services.hasTimedWork = [] {
    TDoc* active = ActiveDocument();
    return DocumentsNeedSafeCopies() || (active && BackgroundWorkPending(*active));
  };
  // From idle time: the search for the selected word's other occurrences,
  // a slice at a time.
  services.activeDocumentWork = [] {
    TDoc* active = ActiveDocument();
    return active && ContinueOccurrenceSearch(*active, std::chrono::milliseconds(20));
  };
  services.findPanelWork = FindPanelIdleStep;
  services.findPanelResults = FindPanelIdleRefresh;
  services.writingTarget = [](TDoc& document) { ExecWritingTargetDialog(document); };
  window_ = std::make_unique<TMainWindow>(std::move(services));
  Notifications().Services().instanceCount = [this] { return RunningInstances(); };
  new TFileDropTarget(*window_);
  firstPaint_.Watch(*window_);
  QObject::connect(window_->DocumentArea(), &QMdiArea::subWindowActivated, window_.get(),
                   [area = window_->DocumentArea()](QMdiSubWindow* window) {
                     if (window) NoteActiveDocumentWindow(*area, *window);
                   });
  application_->SetExceptionHandler([](const std::string& message) {
    if (TMainWindow* window = MainWindow()) {
      window->AppException(message);
    } else {
      UserInterface().MessageBox(message, TMsgKind::kError, kBtnOK);
    }
  });
  // The desktop's log-out: the documents are asked, then the settings are
  // written once, without a backup.
  QObject::connect(application_.get(), &QGuiApplication::commitDataRequest, window_.get(),
                   [this](QSessionManager& manager) {
                     if (!window_->close()) {
                       manager.cancel();
                       return;
                     }
                     StoreMainWindowPlacement(*window_);
                     if (!settingsAlreadySaved_) SaveSettingsWithHotKeys(false);
                     settingsAlreadySaved_ = true;
                   });
}

void TProgram::WatchTermination() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  signalNotifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, [this] {
    char byte = 0;
    [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
    // A box waiting for an answer is answered with Esc, then the program
    // closes as soon as it can.
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    if (TMainWindow* window = MainWindow()) {
      window->CloseProgram();
    } else {
      terminateRequested_ = true;
    }
  });
  struct sigaction action {};
  action.sa_handler = OnTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

// Running from a removable drive, the program ends when that drive goes:
// the kernel marks the mount table changed, and a program folder whose mount
// is gone means the drive was removed. Nothing more is written to it.
void TProgram::WatchProgramDrive() {
  if (!RunsFromRemovableDrive()) return;
  const std::string folder = Utf16ToUtf8(ProgramFolder());
  const auto mountOfFolder = [folder]() -> std::optional<platform::MountEntry> {
    const std::vector<platform::MountEntry> mounts = platform::ReadMountTable();
    const platform::MountEntry* entry = platform::MountEntryOfPath(mounts, folder);
    if (entry == nullptr) return std::nullopt;
    return *entry;
  };
  const std::optional<platform::MountEntry> atStart = mountOfFolder();
  if (!atStart) return;
  mountTableFd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (mountTableFd_ < 0) return;
  mountNotifier_ = std::make_unique<QSocketNotifier>(mountTableFd_, QSocketNotifier::Exception);
  QObject::connect(
      mountNotifier_.get(), &QSocketNotifier::activated, [this, atStart, mountOfFolder] {
        const std::optional<platform::MountEntry> now = mountOfFolder();
        if (now && now->major == atStart->major && now->minor == atStart->minor &&
            now->mountPoint == atStart->mountPoint)
          return;
        qCWarning(lcShell) << "the program's drive was removed; ending without writing to it";
        driveReleaseClose_ = driveRemoved_ = true;
        TurnSettingsWritingOff();
        if (TMainWindow* window = MainWindow()) window->CloseProgram();
      });
}

// Qt reads its scale factor once, when the application object is made; the
// variable goes back as it was, so that programs started from here (and this
// one when it restarts) do not inherit the zoom.
void TProgram::MakeApplication() {
  const QByteArray before = qgetenv("QT_SCALE_FACTOR");
  const int zoom = InterfaceZoom();
  if (zoom != kNoZoom) {
    bool valid = false;
    const double outer = before.toDouble(&valid);
    const double factor = (valid && outer > 0 ? outer : 1.0) * zoom / 100.0;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor, 'g', 6));
  }
  application_ = std::make_unique<TApplication>(argc_, argv_);
  if (zoom == kNoZoom) return;
  if (before.isNull())
    qunsetenv("QT_SCALE_FACTOR");
  else
    qputenv("QT_SCALE_FACTOR", before);
}

TProgramRun TProgram::Steps() {
  TProgramRun run;
  run.trace = [](const std::string& name) {
    qCDebug(lcShell).noquote() << "step:" << name.c_str();
  };
  run.reportError = [](const std::string& message) {
    UserInterface().MessageBox(message, TMsgKind::kError, kBtnOK);
  };
  const auto step = [](std::string name, std::function<void()> work) {
    return TProgramStep{std::move(name), [work = std::move(work)] {
                          work();
                          return true;
                        }};
  };

  run.setUp = {
      // The interface zoom of the item file scales everything Qt draws, so it
      // is known before the application object exists.
      step("environment and command line",
           [this] {
             InitEnvironment(argc_, argv_, {.loadSysData = LoadSysData, .systemMetrics = {}});
           }),
      // Messages need the application object and the services from the start.
      step("application object", [this] { MakeApplication(); }),
      step("services", [] { InstallServices(); }),
      step("termination signal", [this] { WatchTermination(); }),
      step("character classes", [] { InitCharClasses(); }),
      step("instance folder",
           [this] {
             instanceFolder_ = platform::InstanceFolder();
             anotherInstanceAtStart_ =
                 !instanceFolder_.empty() &&
                 !platform::TLocalSocketPeers(instanceFolder_).Endpoints().empty();
           }),
      step("starting up", [] { SetStartingUp(true); }),
  };

  run.start = {
      step("user folder",
           [this] {
             if (IsPortable()) return;
             ChangeUserFolder({.countRunningInstances = [this] { return RunningInstances(); }});
           }),
      // Temporaries of saves killed with the program, left beside what they replaced.
      step("stale save temporaries",
           [] {
             platform::RemoveStaleSaveTemporariesAtStart(std::array{
                 Utf16ToUtf8(GetProgramFolder(kUserDataFolder)),
                 Utf16ToUtf8(GetProgramFolder(kSpellcheckFolder)),
                 Utf16ToUtf8(GetProgramFolder(kPerUserFolder)), Utf16ToUtf8(GetTempFolder())});
           }),
      step("settings file",
           [] {
             OpenSettings();
             LoadInterfaceLanguage();
           }),
      {"uninstall",
       [this] {
         if (!CommandLine().Has(kSwitchUninstall)) return true;
         Uninstall(anotherInstanceAtStart_);
         return false;
       }},
      // What a newer installation left for each user reaches this user once.
      step("finished update",
           [] {
             if (!IsPortable()) FinishUpdateAtStart();
           }),
      {"hand-over", [this] { return !HandOver(); }},
      step("instance socket", [this] { ListenForInstances(); }),
      // Made once this start is the one that runs, so that a start handed
      // over to a running instance makes no sound.
      step("sound manager", [] { SetSoundManager(std::make_unique<TSoundManager>()); }),
      step("main window", [this] { MakeMainWindow(); }),
      step("option records",
           [] {
             GetConfigMan().Load();
             // The newer language pack was fetched as the settings were opened.
             GetConfigMan().Options().general.flagsDefaultOff &= ~kFlagFetchLangPackAgain;
             GetHotKeyManager().LoadFrom(GetConfigMan().Options().general);
             LoadToolbarSets(GetConfigMan().Options().general);
             Notifications().LoadLists();
             ApplyLoadedSettings();
           }),
      step("window placement",
           [this] {
             if (RestoreMainWindowPlacement(*window_))
               window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
           }),
      // The user's language and the documents' default are read while the
      // window opens, so that the first typed word finds them ready.
      step("spellcheckers",
           [] {
             LoadSpellcheckersInBackground(
                 {platform::UserDefaultLanguage(), platform::kLangEnglishUs});
           }),
      step("interrupted saves", [this] { RestoreInterruptedSaves(window_.get()); }),
      step("start-up documents",
           [this] {
             const TCommandLine& line = CommandLine();
             const bool print = line.mode == TCommandLineMode::kPrintFiles;
             if (!line.printerName.empty() || line.Has(kSwitchPrintTo)) window_->showMinimized();
             if (print) {
               for (const std::u16string& file : line.files) OpenDocumentFile(file, print);
             } else {
               OpenStartupDocuments(line.files);
             }
             // Printing to a named printer ends the run by itself and
             // leaves the settings as they were.
             if (print && (line.Has(kSwitchPrintTo) || line.Has(kSwitchNoPrintDialog))) {
               settingsAlreadySaved_ = true;
               QMetaObject::invokeMethod(
                   application_.get(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
             }
           }),
      step("first run", [this] { window_->PostFirstRun(); }),
      step("show window",
           [this] {
             if (window_->isMinimized()) return;
             window_->UpdateUINow();
             window_->show();
           }),
      step("start sound", [] { PlaySoundEvent(kSoundEventStart); }),
      step("user-interface update", [this] { window_->RequestUIUpdate(); }),
      step("dictionaries dialog on request",
           [this] {
             // A developer's way to the dialog until the options dialog that
             // opens it exists: QUILMERE_OPEN_DICTIONARIES=1 opens it once
             // the loop runs; its backup goes when it closes.
             if (!qEnvironmentVariableIsSet("QUILMERE_OPEN_DICTIONARIES")) return;
             QMetaObject::invokeMethod(
                 window_.get(),
                 [this] {
                   ExecSpellcheckersDialog(window_.get());
                   DiscardSpellcheckBackup();
                 },
                 Qt::QueuedConnection);
           }),
      step("program drive", [this] { WatchProgramDrive(); }),
      step("termination asked during start",
           [this] {
             // Closed once the loop runs, so that the loop sees the window go.
             if (terminateRequested_)
               QMetaObject::invokeMethod(
                   window_.get(), [this] { window_->CloseProgram(); }, Qt::QueuedConnection);
           }),
  };
  run.loop = [] { return QApplication::exec(); };

  run.shutdown = {
      // A running download of the update information ends within its time
      // limit; what it brought is read, so that forgotten news is saved.
      step("update information", [] { UpdateChecker().ProcessUpdateInfo(); }),
      step("settings saved",
           [this] {
             StoreMainWindowPlacement(*window_);
             if (!settingsAlreadySaved_ && !driveRemoved_)
               settingsSaveFailed_ = !SaveSettingsWithHotKeys(true);
           }),
      // The Daderu Vavi is kept in its file; our own copy leaves the
      // clipboard when the user asked for that.
      step("clipboard and Daderu Vavi",
           [this] {
             if (!driveRemoved_) ClipboardManager().Shutdown();
           }),
      step("main window freed",
           [this] {
             ResetDocDispatcher();
             window_.reset();
           }),
      step("spellcheckers read ahead", [] { StopLoadingSpellcheckers(); }),
  };
  run.closing = {
      step("recorded program",
           [this] {
             if (!driveReleaseClose_) LaunchRecordedProgram();
           }),
      step("leftover temporary files",
           [this] {
             if (driveRemoved_) return;
             DeleteLeftoverTempFiles([this] {
               return !instanceFolder_.empty() &&
                      !platform::TLocalSocketPeers(
                           instanceFolder_,
                           instanceServer_ ? instanceServer_->Endpoint() : std::string())
                           .Endpoints()
                           .empty();
             });
           }),
  };
  run.finalise = {
      step("instance socket closed", [this] { instanceServer_.reset(); }),
      // The handler stays: a late SIGTERM finds the program already ending.
      step("termination notice released", [this] { signalNotifier_.reset(); }),
      step("mount watch",
           [this] {
             mountNotifier_.reset();
             if (mountTableFd_ >= 0) ::close(mountTableFd_);
           }),
      step("language pack", [] { UnloadLangPack(); }),
      // Its last sound is heard to its end.
      step("sound manager freed", [] { SetSoundManager(nullptr); }),
      step("settings store", [] { SetCurrentSettings(nullptr); }),
      step("application object freed", [this] { application_.reset(); }),
  };
  return run;
}

int TProgram::Run() {
  const int code = RunProgram(Steps());
  if (code != 0) return code;
  return settingsSaveFailed_ ? EX_CANTCREAT : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    TProgram program(argc, argv);
    return program.Run();
  } catch (const EInternalError& error) {
    std::fprintf(stderr, "quilmere: internal error: %s\n", error.what());
    return EX_SOFTWARE;
  }
}
