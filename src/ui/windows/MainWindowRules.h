// The main window's rules that need no window: the idle clock, coalesced
// user-interface updates, the ordered idle pass, the pause that backups wait
// for, the toolbar auto-hide tests, the size left for documents, and
// what happens to a document damaged by an error inside an edit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/OptionalService.h"
#include "ui/commands/ContextToolbars.h"

namespace qm {

// ---- Clock ----

using TTicks = std::uint64_t;  // milliseconds of a monotonic clock

// The program's clock; tests install a fake. Empty restores the real one.
void SetProgramClock(std::function<TTicks()> clock);
TTicks ProgramTicks();

// The idle clock: the time of the last user activity. Input, commands, hot
// keys and clipboard changes reset it.
void ResetIdleTimer();
// True when at least `milliseconds` have passed since the last activity.
bool IdleFor(TTicks milliseconds);
// The milliseconds since the last activity.
TTicks IdleTime();

// ---- Coalesced updates ----

// Many requests between two passes make one update.
class TUpdateRequests {
 public:
  // True for the first request since the last Take: the caller arms a pass.
  bool Request();
  bool Pending() const { return pending_; }
  // Clears the request; true when there was one.
  bool Take();

 private:
  bool pending_ = false;
};

// ---- The idle pass ----

// Steps run in the order they were added; a step answers whether it left
// work, and a pass that left work arms the next one.
class TIdlePass {
 public:
  using TStep = std::function<bool()>;
  void Add(std::string name, TStep step);
  // Runs every step; true when one of them left work.
  bool Run();
  std::vector<std::string> Names() const;

 private:
  struct TNamedStep {
    std::string name;
    TStep run;
  };
  std::vector<TNamedStep> steps_;
};

// ---- Pauses for backups and safe copies ----

inline constexpr TTicks kPauseIdleMs = 5000;     // the user stopped for 5 s
inline constexpr TTicks kLongestBusyMs = 60000;  // or has worked for a minute

// Called on every tick of the periodic timer: true when the user counts as
// pausing (idle for 5 s, or a busy stretch began more than 60 s ago); a tick
// while busy begins the stretch, a pause ends it.
class TPauseTracker {
 public:
  bool Tick();

 private:
  std::optional<TTicks> busySince_;
};

struct TBackupCandidate {
  std::int64_t secondsSinceLastBackup = 0;
  bool modified = false;
  bool undoMovedSinceBackup = false;
  bool emptyClipBank = false;
};
// Whether a document gets a backup copy in this pass, with "Back up every"
// set to `intervalMinutes`.
bool BackupDue(const TBackupCandidate& document, int intervalMinutes);

// ---- Toolbars ----

// The bar mask: ToolbarMask of ui/commands/ContextToolbars.h.

enum class TToolbarPlace { kTop = 0, kLeft = 1, kRight = 2 };

struct TAutoHideInput {
  int toolbarsSetting = 1;  // 0 hidden, 1 shown, 2 auto-hide
  bool fullScreen = false;
  bool fullScreenHidesToolbars = false;
  bool customizing = false;
};
bool ToolbarsAutoHide(const TAutoHideInput& input);

struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Whether the auto-hidden band is to disappear now. The mouse is in window
// coordinates.
struct TShouldHideInput {
  bool customizing = false;
  bool bandMenuOpen = false;
  bool startingUp = false;
  bool applicationActive = true;
  bool windowEnabled = true;
  bool documentBusy = false;
  TToolbarPlace place = TToolbarPlace::kTop;
  int mouseX = 0, mouseY = 0;
  int windowWidth = 0;
  int frameWidth = 0;
  int bandHeight = 0;
  int bandWidth = 0;
  bool sideFullScreenMenuHidden = false;  // side bars in full screen, menu not kept
  int menuHeight = 0;
  bool bandVisible = false;
  TRect band;
  bool barActive = false;  // a bar tracks, drops down or has the focus
};
bool ToolbarsShouldHide(const TShouldHideInput& input);

// ---- The document area ----

enum class TBarPlacement { kTop, kBottom, kLeft, kRight };

struct TDocAreaInput {
  bool maximized = false;
  int workAreaWidth = 0, workAreaHeight = 0;  // of the window's monitor
  int monitorWidth = 0, monitorHeight = 0;
  int frameWidth = 0, frameHeight = 0, captionHeight = 0, menuHeight = 0;
  int clientWidth = 0, clientHeight = 0;
  bool fullScreen = false;
  bool menuKeptInFullScreen = false;
  bool hideTaskbar = false;
  bool toolbarsShown = false;
  bool sideToolbars = false;
  int toolbarHeight = 0;  // a side band's width
  int bandHeight = 0;     // a top band's height
  bool documentBarShown = false;
  TBarPlacement documentBarPlacement = TBarPlacement::kTop;
  int documentBarRowHeight = 0;
  int documentBarWidth = 0;
  bool statusBarShown = false;
  int statusBarHeight = 0;
  int sideBoardsWidth = 0;
};
struct TAreaSize {
  int width = 0, height = 0;
  bool operator==(const TAreaSize&) const = default;
};
TAreaSize GetDocAreaSize(const TDocAreaInput& input);

// ---- A document damaged inside an edit ----

struct TDamagedDocument {
  std::u16string path;  // its file, or its default name in its folder
  bool modified = false;
  bool clipBank = false;
};

struct TDocumentErrorServices {
  std::function<void(const std::string& text)> showError;
  std::function<bool(const std::string& question)> askYesNo;
  // The error text of a failed save; empty when it worked.
  std::function<std::string(const std::u16string& path)> saveAs;
  // Empty: no file is taken to exist.
  TOptionalService<bool(const std::u16string& path)> fileExists;
  // Another place for the copy, asked after a failed save (empty answer:
  // cancelled, and the user is asked whether to try again); empty: none.
  TOptionalService<std::u16string(const std::u16string& suggested)> choosePlace;
  std::function<void()> closeDocument;
};

// The name of the emergency copy beside the document: "Emergency saving
// <name>", numbered " (2)", " (3)"... before the extension while such a file
// exists, so that no file is ever overwritten.
std::u16string EmergencySavePath(const std::u16string& documentPath,
                                 const TOptionalService<bool(const std::u16string&)>& fileExists);

// Tells the user the document will be closed, offers an emergency copy of a
// modified one, reports a copy that failed and offers another place until
// one works or the user, asked once more, gives up; then closes the document.
void HandleDamagedDocument(const std::string& errorMessage, const TDamagedDocument& document,
                           const TDocumentErrorServices& services);

}  // namespace qm
