// The program's main window: the document area that bars and boards will
// share, the idle pass that runs when the event queue empties, the timers
// that run only while they have work, coalesced user-interface updates, the
// files handed over by a second start, the close query, and the handler of
// an error that escapes an event (a document damaged inside an edit is
// offered for an emergency copy and closed alone).
#pragma once

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/OptionalService.h"
#include "platform/base/InstanceProtocol.h"
#include "ui/windows/ClipboardIdle.h"
#include "ui/windows/MainWindowRules.h"

namespace qm {

class TDoc;
class TCommandBarBand;
class TStatusBar;
struct TNotificationSources;
class TDocBar;

// True from module set-up until the main window has handled its first run;
// meanwhile timers, the idle pass and auto-hide do nothing.
bool StartingUp();
void SetStartingUp(bool value);

// What the main window asks of the parts around it. Every member may be
// empty; the comment says what happens then, and the caller writes that
// fallback. The damaged-document hooks are plain functions: they go on to
// the damaged-document handling, which decides what their absence means.
struct TMainWindowServices {
  // Opens a handed-over file (and prints and closes it when `print`).
  // Empty: the file is dropped.
  TOptionalService<void(const std::u16string& path, bool print)> openFile;
  // Asks the open documents whether the program may close. Empty: yes.
  TOptionalService<bool()> closeQuery;
  // Brings menus, bars, boards and the status bar in line. Empty: nothing
  // besides the window itself.
  TOptionalService<void()> updateUi;
  // The periodic work of open documents (backups, safe copies, background
  // pagination); `pausing` says whether the user counts as pausing. The
  // timer runs only while `hasTimedWork` answers true.
  TOptionalService<void(bool pausing)> periodicWork;
  TOptionalService<bool()> hasTimedWork;
  // The idle work of the active document (the steps of a fragment being
  // shown); true while it waits to run again, which the periodic timer then
  // brings about. Empty: none.
  TOptionalService<bool()> activeDocumentWork;
  // The find panel's search, a slice at a time: true while documents are
  // still searched. Its list and label follow the results. Empty: no panel.
  TOptionalService<bool()> findPanelWork;
  TOptionalService<void()> findPanelResults;
  // Shows the Writing Target dialog for the document. Empty: the status
  // bar's target section takes no click.
  TOptionalService<void(TDoc& document)> writingTarget;
  // A damaged document: its emergency copy (the error text, empty when it
  // worked), its close, and another place for the copy when the first
  // failed (empty: cancelled). Empty save: no copy is offered; empty place:
  // none is offered.
  std::function<std::string(TDoc& document, const std::u16string& path)> saveDocumentCopy;
  TOptionalService<void(TDoc& document)> closeDocument;
  std::function<std::u16string(TDoc& document, const std::u16string& suggested)> chooseSavePlace;
};

class TMainWindow : public QMainWindow {
 public:
  explicit TMainWindow(TMainWindowServices services);
  ~TMainWindow() override;

  // The room of the document windows, one child window each.
  QMdiArea* DocumentArea() const;

  // ---- User-interface updates ----
  // Asks for an update at the next idle pass; many requests make one.
  void RequestUIUpdate();
  // Runs the update at once: with the active document as the command
  // target, each step in its place, then the services' own update. Nothing
  // runs inside another update, while updates are suspended, while the
  // program closes or while a damaged document is handled.
  void UpdateUINow();
  // The title: the program's name, with the open document project's name.
  void UpdateCaption();
  int UpdateCount() const { return updateCount_; }
  // The places of the update's steps, in order: "menu bar", "view
  // settings", "toolbars", "active document bars", "boards", "status bar",
  // "document bar", "go to window", "placement". The part that owns a place
  // joins its step there (replacing the one before).
  void JoinUpdateStep(std::string_view place, std::function<void()> step);
  std::vector<std::string> UpdateStepNames();
  // While one lives, updates wait (a request stays pending).
  class TUpdateSuspension {
   public:
    explicit TUpdateSuspension(TMainWindow& window) : window_(window) {
      ++window_.uiUpdateSuspended_;
    }
    ~TUpdateSuspension() { --window_.uiUpdateSuspended_; }
    TUpdateSuspension(const TUpdateSuspension&) = delete;
    TUpdateSuspension& operator=(const TUpdateSuspension&) = delete;

   private:
    TMainWindow& window_;
  };

  // ---- The tool band ----
  TCommandBarBand* Band() const { return band_; }
  // Shows, places and fills the band by the Toolbars view setting and the
  // command target (the update's "toolbars" step).
  void UpdateToolBand();
  // The band's popup menu (display, position, style of the toolbars).
  QMenu* BandMenu() const { return bandMenu_; }
  // With auto-hide the band floats over the document area and is there only
  // while the pointer is near the edge it lives at; false otherwise.
  bool BandFloats() const { return bandFloats_; }
  // Whether the floating band is to go now, from the pointer's place.
  bool BandShouldHide() const;

  // ---- The status bar ----
  // The bar of panels at the bottom, which is also the progress display.
  TStatusBar* StatusBarWidget() const { return statusBar_; }
  // The bar is shown: its option is on, unless toolbars are being customised.
  bool StatusBarShown() const;
  // Fills the panels from the active document (the update's "status bar" step).
  void UpdateStatusBar();

  // ---- Idle work ----
  // Arms an idle pass once the event queue has emptied.
  void ArmIdlePass();
  // One pass of the idle steps (also run by tests).
  void RunIdlePass();
  std::vector<std::string> IdleStepNames() const { return idle_.Names(); }
  // Deferred requests that an idle pass serves: every open document laid
  // out again; the Daderu Vavi opened (a start-up option).
  void RequestRelayoutAll();
  void RequestOpenClippyBank();
  // The clipboard's capture into the clip history and the Daderu Vavi.
  TClipboardCapture& ClipboardCaptureState() { return clipboard_; }

  // ---- The hand-over ----
  // The answer to a second start's request.
  std::uint8_t HandleInstanceRequest(const platform::TInstanceRequest& request);
  std::size_t PendingFileCount() const { return pendingFiles_.size(); }

  // ---- Timers ----
  // Starts or stops the periodic timer as its work requires.
  void ArmTimers();
  bool NotificationsStep();
  TNotificationSources NotificationSources();
  bool PeriodicTimerActive() const { return periodicTimer_.isActive(); }
  // The spelling timer runs only while the active document has scan or
  // language-check work; each tick runs one step and rearms it.
  void ArmSpellScanTimer();
  bool SpellScanTimerActive() const { return spellScanTimer_.isActive(); }
  void SpellScanTick();
  // The settings are saved at the next tick with no modal dialog open.
  void SetSettingsSavePending();

  // ---- Errors ----
  // An error escaped an event handler. Inside an edit the edited document
  // is damaged: the user is told, offered an emergency copy, and it alone
  // is closed. Otherwise the message is only shown.
  void AppException(const std::string& message);
  bool HandlingDocumentError() const { return handlingDocumentError_; }

  // ---- Start and end ----
  // Posts the first-run message: StartingUp ends once the loop runs.
  void PostFirstRun();
  // Closes unless already closing.
  void CloseProgram();
  // The close was accepted: the program is ending.
  bool Closing() const { return closing_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildIdlePass();
  void FollowActiveDocumentWindow(QMdiSubWindow* window);
  void NoteClipboardChange();
  bool FollowSystemTheme();
  void PeriodicTick();
  bool OpenPendingFile();
  bool Quiet() const;

  struct TPendingFile {
    std::u16string path;
    bool print = false;
  };

  void BuildUpdateSteps();
  void CreateStatusBar();
  bool StatusStatisticsStep();
  void CreateToolBand();
  void PlaceBand(TToolbarPlace place, bool floating);
  void ShowBandMenu(QPoint at);
  void HideBand();
  void AutoHideTick();

  struct TUpdateStep {
    std::string place;
    std::function<void()> step;
  };

  TMainWindowServices services_;
  TUpdateRequests uiUpdates_;
  std::vector<TUpdateStep> updateSteps_;
  bool inUIUpdate_ = false;
  int uiUpdateSuspended_ = 0;
  TIdlePass idle_;
  TPauseTracker pauses_;
  TClipboardCapture clipboard_;
  QTimer idleTimer_;
  QTimer periodicTimer_;
  QTimer spellScanTimer_;
  // Brings the idle pass back when a typing-animation frame or a deferred
  // repaint of a document comes due.
  QTimer deferredWorkTimer_;
  std::deque<TPendingFile> pendingFiles_;
  // The active document window and whether it is maximised, kept up to date
  // so that the window that follows it when it closes can take its place.
  QPointer<QMdiSubWindow> activeDocumentWindow_;
  bool activeDocumentWindowMaximized_ = false;
  bool openingPendingFile_ = false;
  bool settingsSavePending_ = false;
  bool activeDocumentWorkWaits_ = false;
  // A temporary highlight of some document waits for its next step.
  bool documentRequestsWait_ = false;
  // The start-up update check waits for its download, or notifications wait
  // for their time to be shown.
  bool notificationsWait_ = false;
  std::int64_t firstIdleMs_ = -1;
  bool relayoutAllPending_ = false;
  bool openClippyBankPending_ = false;
  // The desktop's theme or palette changed since the last pass.
  bool systemThemeChanged_ = false;
  bool handlingDocumentError_ = false;
  bool closing_ = false;
  int updateCount_ = 0;
  // The band lives in a holder of the window's top, left or right edge.
  TCommandBarBand* band_ = nullptr;
  QToolBar* bandHolder_ = nullptr;
  QMenu* bandMenu_ = nullptr;
  bool bandMenuOpen_ = false;
  bool bandFloats_ = false;
  bool bandShown_ = false;  // by the last update
  // The display, position or style changed: the bars are laid out again
  // when the band next shows.
  bool bandLayoutPending_ = false;
  // Runs only while the band hides automatically: the pointer is watched
  // for reaching the band's edge.
  QTimer autoHideTimer_;
  // The status bar and the time of its last statistics slice.
  TStatusBar* statusBar_ = nullptr;
  std::int64_t lastStatisticsSliceMs_ = 0;
  QTimer statisticsTimer_;
  std::string loggedStatus_;
  std::array<QString, 2> loggedPanelPlaces_;

  // ---- The Document Bar ----
 public:
  TDocBar* DocumentBarWidget() const { return docBar_; }
  // The bar in the band's Document Bar slot while the bar is embedded; null
  // before the first time.
  TDocBar* EmbeddedDocumentBar() const { return embeddedDocBar_; }
  // Shows, places and fills the bar by its options (the update's "document
  // bar" step).
  void UpdateDocumentBar();

 private:
  void CreateDocumentBar();
  // Places and fills the bar in the band's slot; false when it does not show.
  bool UpdateEmbeddedDocumentBar(bool shown, TDoc* active, bool rebuild);
  TDocBar* docBar_ = nullptr;
  TDocBar* embeddedDocBar_ = nullptr;
  QToolBar* docBarHolder_ = nullptr;
  int docBarArea_ = 0;  // the Qt::ToolBarArea it stands in; 0 not placed
  TDoc* docBarActive_ = nullptr;
};

// The main window of the program, or null before it exists and after it is
// freed.
TMainWindow* MainWindow();

// The application object: an error that escapes an event handler goes to
// the installed handler instead of ending the program.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  void SetExceptionHandler(std::function<void(const std::string&)> handler);

 private:
  std::function<void(const std::string&)> exceptionHandler_;
};

}  // namespace qm
