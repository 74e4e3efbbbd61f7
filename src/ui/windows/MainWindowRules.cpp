// The main window's rules that need no window.
#include "ui/windows/MainWindowRules.h"

#include <chrono>

#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "ui/dialogs/UiSession.h"

namespace qm {

// ---- Clock ----

namespace {

// Answers timing, toolbar, layout and rescue questions from plain input structs and callbacks. The
// idle and pause rules read time through ProgramTicks, whose replaceable clock sits in the program
// state, while the stamp of the last activity sits in the UI session. The backup, toolbar and area
// tests keep nothing between calls. The update requests, idle pass and pause tracker hold their
// own small state and depend on the caller to keep calling them.
struct TProgramClockOverride {
  std::function<TTicks()> clock;
};

std::function<TTicks()>& ClockOverride() {
  return ProgramState().Part<TProgramClockOverride>().clock;
}

TTicks& LastActivity() { return UiSession().lastActivity; }

}  // namespace

void SetProgramClock(std::function<TTicks()> clock) { ClockOverride() = std::move(clock); }

TTicks ProgramTicks() {
  if (ClockOverride()) return ClockOverride()();
  // The steady clock ignores changes of the system time, so the difference of two readings stays
  // true. Its starting point is arbitrary, so a single reading means nothing.
  return static_cast<TTicks>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

void ResetIdleTimer() { LastActivity() = ProgramTicks(); }

bool IdleFor(TTicks milliseconds) { return IdleTime() >= milliseconds; }

TTicks IdleTime() {
  const TTicks now = ProgramTicks();
  // Ticks are unsigned: a stamp later than now, possible after the clock is swapped, would wrap to
  // a huge idle time, so it counts as 0.
  return now >= LastActivity() ? now - LastActivity() : 0;
}

// ---- Coalesced updates ----

bool TUpdateRequests::Request() {
  const bool first = !pending_;
  pending_ = true;
  return first;
}

bool TUpdateRequests::Take() {
  const bool was = pending_;
  pending_ = false;
  return was;
}

// ---- The idle pass ----

void TIdlePass::Add(std::string name, TStep step) {
  steps_.push_back({std::move(name), std::move(step)});
}

bool TIdlePass::Run() {
  bool workLeft = false;
  for (const TNamedStep& step : steps_) {
    // An earlier answer doesn't stop the loop. An empty step is skipped, though Names still lists
    // it. A step must not call Add, as growing the vector would invalidate this loop.
    if (step.run && step.run()) workLeft = true;
  }
  return workLeft;
}

std::vector<std::string> TIdlePass::Names() const {
  std::vector<std::string> names;
  for (const TNamedStep& step : steps_) names.push_back(step.name);
  return names;
}

// ---- Pauses ----

bool TPauseTracker::Tick() {
  const TTicks now = ProgramTicks();
  // The limit itself doesn't count: a stretch begun at 10000 is not yet long at 70000, but is at
  // 70001.
  const bool longBusy = busySince_ && now - *busySince_ > kLongestBusyMs;
  if (IdleFor(kPauseIdleMs) || longBusy) {
    // Forgetting the start lets the next busy tick open a new stretch; otherwise each tick after
    // the first busy minute would count as a pause.
    busySince_.reset();
    return true;
  }
  // Only the first busy tick sets the start; moving it on each tick would keep the stretch from
  // ever growing long.
  if (!busySince_) busySince_ = now;
  return false;
}

bool BackupDue(const TBackupCandidate& document, int intervalMinutes) {
  // An interval of 0 or less turns backups off. The product is widened to 64 bits before
  // multiplying, so a large interval cannot overflow. With 5 minutes, 300 seconds is not yet due
  // and 301 is.
  return intervalMinutes > 0 &&
         document.secondsSinceLastBackup > static_cast<std::int64_t>(intervalMinutes) * 60 &&
         document.modified && document.undoMovedSinceBackup && !document.emptyClipBank;
}

// ---- Toolbars ----

bool ToolbarsAutoHide(const TAutoHideInput& in) {
  if (in.customizing) return false;
  return in.toolbarsSetting == 2 ||
         (in.toolbarsSetting == 1 && in.fullScreen && in.fullScreenHidesToolbars);
}

bool ToolbarsShouldHide(const TShouldHideInput& in) {
  // Tested before the next line on purpose: customizing or an open band menu keeps the bars even
  // while the application is inactive or the document busy.
  if (in.customizing || in.bandMenuOpen) return false;
  if (in.startingUp || !in.applicationActive || !in.windowEnabled || in.documentBusy) return true;
  // Used twice: as the depth of the strip along the bars' edge that keeps them, and as the slack
  // around a visible band.
  const int margin = in.place == TToolbarPlace::kTop ? in.bandHeight : in.frameWidth + in.bandWidth;
  switch (in.place) {
    case TToolbarPlace::kTop:
      if (in.mouseY >= 0 && in.mouseY < margin) return false;
      break;
    case TToolbarPlace::kLeft:
      if (in.mouseX >= 0 && in.mouseX < margin) return false;
      break;
    case TToolbarPlace::kRight:
      // In a window 1000 wide with a margin of 60, x from 940 to 999 keeps the bars.
      if (in.mouseX < in.windowWidth && in.mouseX >= in.windowWidth - margin) return false;
      break;
  }
  if (in.place != TToolbarPlace::kTop && in.sideFullScreenMenuHidden && in.bandVisible &&
      in.mouseY >= 0 && in.mouseY < in.menuHeight + margin)
    return false;
  // A band not shown stays away unless the mouse reached an edge strip above; its rectangle and
  // barActive are not consulted.
  if (!in.bandVisible) return true;
  const TRect grown{in.band.left - margin, in.band.top - margin, in.band.right + margin,
                    in.band.bottom + margin};
  return !(grown.Contains(in.mouseX, in.mouseY) || in.barActive);
}

// ---- The document area ----

TAreaSize GetDocAreaSize(const TDocAreaInput& in) {
  // A maximized size is worked out from the work area and ignores the client size. A work area
  // 1040 high with caption 23, menu 20 and frame 8 leaves 981.
  TAreaSize size =
      in.maximized
          ? TAreaSize{in.workAreaWidth - 2 * in.frameWidth,
                      in.workAreaHeight - in.captionHeight - in.menuHeight - 2 * in.frameHeight}
          : TAreaSize{in.clientWidth, in.clientHeight};
  if (in.fullScreen) {
    size.height += in.captionHeight + (in.menuKeptInFullScreen ? 0 : in.menuHeight);
    if (in.hideTaskbar) {
      size.width += in.monitorWidth - in.workAreaWidth;
      size.height += in.monitorHeight - in.workAreaHeight;
    }
  }
  if (in.toolbarsShown) {
    if (in.sideToolbars) {
      size.width -= in.toolbarHeight;
    } else {
      size.height -= in.bandHeight;
    }
  }
  if (in.documentBarShown) {
    const bool across = in.documentBarPlacement == TBarPlacement::kTop ||
                        in.documentBarPlacement == TBarPlacement::kBottom;
    (across ? size.height : size.width) -= across ? in.documentBarRowHeight : in.documentBarWidth;
  }
  if (in.statusBarShown) size.height -= in.statusBarHeight;
  size.width -= in.sideBoardsWidth;
  return size;
}

// ---- A damaged document ----

std::u16string EmergencySavePath(const std::u16string& documentPath,
                                 const TOptionalService<bool(const std::u16string&)>& fileExists) {
  const std::size_t slash = documentPath.rfind(u'/');
  const std::u16string folder =
      slash == std::u16string::npos ? std::u16string() : documentPath.substr(0, slash + 1);
  const std::u16string name =
      slash == std::u16string::npos ? documentPath : documentPath.substr(slash + 1);
  const std::u16string base = Utf8ToUtf16(FormatUiText(kTxtEmergencySavingName, Utf16ToUtf8(name)));
  const std::size_t dot = base.rfind(u'.');
  const std::u16string stem = dot == std::u16string::npos ? base : base.substr(0, dot);
  // Split at the last dot: a base of "x.tar.gz" gives ".gz" here, so its second candidate is
  // "x.tar (2).gz". Without a dot the number goes at the end.
  const std::u16string extension = dot == std::u16string::npos ? u"" : base.substr(dot);
  std::u16string candidate = folder + base;
  for (int number = 2; fileExists.Call(candidate).value_or(false); ++number)
    candidate = folder + stem + u" (" + Utf8ToUtf16(std::to_string(number)) + u")" + extension;
  return candidate;
}

void HandleDamagedDocument(const std::string& errorMessage, const TDamagedDocument& document,
                           const TDocumentErrorServices& services) {
  const std::string shownPath = Utf16ToUtf8(document.path);
  services.showError(FormatUiText(kTxtDocumentWillBeClosed, errorMessage, shownPath));
  if (document.modified && !document.clipBank &&
      services.askYesNo(FormatUiText(kTxtAskEmergencySave, shownPath))) {
    std::u16string target = EmergencySavePath(document.path, services.fileExists);
    // Unlike a silent attempt, a failed copy is reported and another place
    // offered, so the user never loses the document untold. Giving up on the
    // other place is asked once more before the changes go.
    while (!target.empty()) {
      const std::string error = services.saveAs(target);
      if (error.empty()) break;
      services.showError(FormatUiText(kTxtErrorWritingFile, Utf16ToUtf8(target)) + "\n" + error);
      if (!services.choosePlace.Present()) break;
      // Kept because the answer overwrites target, with an empty string on cancel; a renewed
      // question can then still suggest the path that failed.
      const std::u16string failed = target;
      target = services.choosePlace.Call(failed).value_or(std::u16string());
      // Leaving this loop with an empty target means the user said no, which also ends the outer
      // loop.
      while (target.empty() && services.askYesNo(FormatUiText(kTxtAskEmergencySave, shownPath)))
        target = services.choosePlace.Call(failed).value_or(std::u16string());
    }
  }
  // Reached whether the copy was saved, declined or given up; the questions only decide what is
  // written before.
  services.closeDocument();
}

}  // namespace qm
