// The Window commands.
#include "ui/windows/WindowCommands.h"

#include <QVariant>

#include <algorithm>
#include <string>
#include <utility>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "resources/UiTexts.h"
#include "ui/commands/BrowseObjects.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/HelpCommands.h"
#include "ui/windows/MainWindow.h"

namespace qm {

namespace {

// The ids from 90105 to 90113, 90160 to 90162 and 90400 to 90407 are tested as ranges in
// ExecuteWindowCommand, and the first two are turned into an index or a state by subtraction.
// Their numbers must stay consecutive and in order.
enum : std::int32_t {
  kCmdCascade = 90000,
  kCmdTileHorizontally = 90020,
  kCmdTileVertically = 90040,
  kCmdMinimizeAll = 90060,
  kCmdUndoMinimizeAll = 90080,
  kCmdChooseWindow = 90100,
  // Ids 90105 to 90113 stand for places 0 to 8 among the open documents, so 90107 brings the third
  // one forward.
  kCmdFirstWindow = 90105,
  kCmdLastWindow = 90113,
  // The distance from this id is the state SetSubWindowState takes: 90161 gives 1, minimised, and
  // 90162 gives 2, maximised.
  kCmdWindowNormal = 90160,
  kCmdWindowMaximized = 90162,
  kCmdSideBySide = 90400,
  kCmdSynchronizedScrolling = 90401,
  kCmdSideBySideHorizontal = 90402,
  kCmdSideBySideVertical = 90403,
  kCmdRestoreSideBySide = 90405,
  kCmdSwapSideBySide = 90406,
  kCmdCloseSideBySide = 90407,
};

constexpr std::int32_t kHelpChooseWindow = 35000;

// What Minimize all keeps on each window it minimised.
constexpr const char* kRememberedStateProperty = "quilmereRememberedState";
// Kept apart from the state because a property that was never set reads as 0, which also means
// normal. The mark alone tells that Minimize all touched the window.
constexpr const char* kMinimizedByAllProperty = "quilmereMinimizedByAll";

// Created on first use and shared by the commands and both public accessors. SetSideBySideServices
// replaces the contents, not the object, so references to it stay valid.
TSideBySideServices& SideBySide() {
  static TSideBySideServices services;
  return services;
}

// Repaints the area once, after all its windows have moved.
class TAreaRedrawPause {
 public:
  // A null area is allowed and makes the pause do nothing.
  explicit TAreaRedrawPause(QMdiArea* area) : area_(area) {
    if (area_) area_->setUpdatesEnabled(false);
  }
  // Switches updates on whatever they were before, so an inner pause on the same area would end an
  // outer one early.
  ~TAreaRedrawPause() {
    if (area_) area_->setUpdatesEnabled(true);
  }
  // A copy would switch updates back on when it is destroyed, while the original pause still runs.
  TAreaRedrawPause(const TAreaRedrawPause&) = delete;
  TAreaRedrawPause& operator=(const TAreaRedrawPause&) = delete;

 private:
  QMdiArea* area_;
};

QMdiArea* DocumentAreaOfProgram() {
  TMainWindow* window = MainWindow();
  return window ? window->DocumentArea() : nullptr;
}

// Null when the document has no view state or no form, which callers must check.
QMdiSubWindow* SubWindowOf(const TDoc& document) {
  const TDocForm* form = document.ViewState ? DocFormOf(document) : nullptr;
  return form ? form->SubWindow() : nullptr;
}

// Every document window of the area, the Daderu Vavi's among them.
std::vector<QMdiSubWindow*> AreaWindows() {
  std::vector<QMdiSubWindow*> windows;
  if (QMdiArea* area = DocumentAreaOfProgram()) {
    for (QMdiSubWindow* window : area->subWindowList()) windows.push_back(window);
  }
  return windows;
}

void BringDocumentToFront(TDoc& document) {
  if (TDocForm* form = DocFormOf(document)) form->BringToFront();
}

// Falls back to the file name for a document without a form.
std::u16string WindowCaption(const TDoc& document) {
  const TDocForm* form = DocFormOf(document);
  return form ? form->windowTitle().toStdU16String() : document.FileName;
}

// The list-choice window over the documents' captions; the chosen document,
// or none on Cancel.
TDoc* ChooseDocument(const std::vector<TDoc*>& documents, const TDoc* preselected, TUiText title,
                     int helpTopic) {
  // Captions stand in the order of the documents, so the row chosen is also the index of the
  // document.
  std::vector<std::u16string> captions;
  // Stays -1, no row, when the preselected document is null or not in the list.
  int selected = -1;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    captions.push_back(WindowCaption(*documents[i]));
    if (documents[i] == preselected) selected = static_cast<int>(i);
  }
  const int chosen = ListChoiceDialog(UiText(title), captions, selected, helpTopic);
  if (chosen < 0 || chosen >= static_cast<int>(documents.size())) return nullptr;
  return documents[static_cast<std::size_t>(chosen)];
}

// With two documents open the other one is the partner; with more the user
// chooses it.
void StartSideBySide(TDoc& target) {
  std::vector<TDoc*> others;
  for (TDoc* document : CommandContext().OpenDocuments()) {
    if (document != &target) others.push_back(document);
  }
  if (others.empty()) return;
  TDoc* partner = others.size() == 1 ? others.front()
                                     : ChooseDocument(others, nullptr, kTxtViewSideBySideWith, 0);
  // The partner is null when the choice was cancelled, and the view is then left as it was.
  if (partner) SideBySide().setSideBySide.Call(&target, partner);
}

// Hands the present pair back to setSideBySide, which arranges both documents again. An empty
// answer counts as null, and a pair of nulls ends the view.
void RearrangeSideBySide() {
  const TSideBySideServices& view = SideBySide();
  view.setSideBySide.Call(view.first.Call().value_or(nullptr),
                          view.second.Call().value_or(nullptr));
}

void RunSideBySideCommand(std::int32_t command, TDoc* target) {
  const TSideBySideServices& view = SideBySide();
  switch (command) {
    case kCmdSideBySide:
    case kCmdCloseSideBySide:
      // Both commands come here: a view that is on ends, otherwise the target document is given a
      // partner.
      if (view.on.Call().value_or(false)) {
        view.setSideBySide.Call(nullptr, nullptr);
      } else if (target) {
        StartSideBySide(*target);
      }
      break;
    case kCmdSynchronizedScrolling:
      view.toggleSynchronizedScrolling.Call();
      CommandContext().RequestUiUpdate();
      break;
    case kCmdSideBySideHorizontal:
    case kCmdSideBySideVertical:
      // The direction is set before the pair is arranged again, so that the new arrangement can
      // follow it.
      view.setTileHorizontally.Call(command == kCmdSideBySideHorizontal);
      RearrangeSideBySide();
      break;
    case kCmdRestoreSideBySide:
      RearrangeSideBySide();
      break;
    case kCmdSwapSideBySide:
      view.swap.Call();
      break;
    default:
      break;
  }
}

}  // namespace

// ---- Document windows ----

int SubWindowState(const QMdiSubWindow& window) {
  // Minimised is asked first and so wins if the window reports both states.
  if (window.isMinimized()) return 1;
  return window.isMaximized() ? 2 : 0;
}

void SetSubWindowState(QMdiSubWindow& window, int state) {
  switch (state) {
    case 1:
      window.showMinimized();
      break;
    case 2:
      window.showMaximized();
      break;
    default:
      window.showNormal();
      break;
  }
}

// The area hands a maximised window's state on to the window it activates
// next: a maximised window goes first, so that none is left to hand it on.
bool MinimizeAllWindows(const std::vector<QMdiSubWindow*>& windows) {
  std::vector<QMdiSubWindow*> minimizing;
  for (QMdiSubWindow* window : windows) {
    const int state = SubWindowState(*window);
    // A window that is minimised already keeps its mark and remembered state, so a second Minimize
    // all does not overwrite a remembered 2 with 1.
    if (state == 1) continue;
    window->setProperty(kRememberedStateProperty, state);
    window->setProperty(kMinimizedByAllProperty, true);
    minimizing.push_back(window);
  }
  // The order is otherwise kept: normal A, maximised B and normal C are minimised as B, A, C.
  std::stable_partition(minimizing.begin(), minimizing.end(),
                        [](const QMdiSubWindow* window) { return window->isMaximized(); });
  // Starts only after every state has been recorded, because minimising one window can change the
  // state of the next.
  for (QMdiSubWindow* window : minimizing) window->showMinimized();
  return !minimizing.empty();
}

// A maximised window comes back last: giving another window its normal
// state afterwards would take the maximisation away again.
bool UndoMinimizeAllWindows(const std::vector<QMdiSubWindow*>& windows) {
  std::vector<std::pair<QMdiSubWindow*, int>> restoring;
  for (QMdiSubWindow* window : windows) {
    // Windows the user minimised one by one carry no mark and stay minimised.
    if (!window->property(kMinimizedByAllProperty).toBool()) continue;
    // The mark goes even if the window needs no change, so that a later undo does not move it.
    window->setProperty(kMinimizedByAllProperty, false);
    const int remembered = window->property(kRememberedStateProperty).toInt();
    // A window already back in its remembered state is left out and does not count as changed.
    if (SubWindowState(*window) != remembered) restoring.emplace_back(window, remembered);
  }
  // The remembered states are 0 or 2, since minimised windows were never recorded, so ascending
  // order puts the maximised ones last: 2, 0, 0 becomes 0, 0, 2.
  std::stable_sort(restoring.begin(), restoring.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [window, state] : restoring) SetSubWindowState(*window, state);
  return !restoring.empty();
}

TOpenWindowsState OpenWindowsOf(const std::vector<QMdiSubWindow*>& windows) {
  TOpenWindowsState state;
  for (const QMdiSubWindow* window : windows) {
    if (!window->isMinimized()) state.someNotMinimized = true;
    // The mark counts whatever state the window has now, so a window reopened by hand still
    // reports it until the undo clears it.
    if (window->property(kMinimizedByAllProperty).toBool()) state.minimizedByMinimizeAll = true;
  }
  return state;
}

void TileWindows(QMdiArea& area, const std::vector<QMdiSubWindow*>& windows, bool rows) {
  std::vector<QMdiSubWindow*> tiled;
  for (QMdiSubWindow* window : windows) {
    // Minimised and hidden windows get no share of the area.
    if (!window->isMinimized() && window->isVisible()) tiled.push_back(window);
  }
  if (tiled.empty()) return;
  for (QMdiSubWindow* window : tiled) {
    // Maximised windows return to normal before any is placed, as the geometry set below is for
    // normal windows.
    if (window->isMaximized()) window->showNormal();
  }
  const QRect room = area.viewport()->rect();
  const int count = static_cast<int>(tiled.size());
  const int length = rows ? room.height() : room.width();
  for (int i = 0; i < count; ++i) {
    // Both edges come from the whole length, so neighbours meet without gaps and rounding is
    // spread out. A height of 1000 for three windows gives 0 to 333, 333 to 666 and 666 to 1000.
    const int from = length * i / count;
    const int to = length * (i + 1) / count;
    tiled[static_cast<std::size_t>(i)]->setGeometry(
        rows ? QRect(0, from, room.width(), to - from) : QRect(from, 0, to - from, room.height()));
  }
}

int DocumentWindowState(const TDoc& document) {
  const QMdiSubWindow* window = SubWindowOf(document);
  return window ? SubWindowState(*window) : 0;
}

TOpenWindowsState OpenDocumentWindows() { return OpenWindowsOf(AreaWindows()); }

// ---- The side-by-side view ----

void SetSideBySideServices(TSideBySideServices services) { SideBySide() = std::move(services); }
const TSideBySideServices& SideBySideServices() { return SideBySide(); }

// ---- Commands ----

void ExecuteWindowCommand(std::int32_t command) {
  // May be null. The window state and side-by-side branches use it and check it before starting
  // anything on it.
  TDoc* target = CommandTargetDoc();
  QMdiArea* area = DocumentAreaOfProgram();
  switch (command) {
    case kCmdCascade:
      if (area) area->cascadeSubWindows();
      break;
    case kCmdTileHorizontally:
    case kCmdTileVertically:
      if (area) {
        const TAreaRedrawPause pause(area);
        TileWindows(*area, AreaWindows(), command == kCmdTileHorizontally);
      }
      break;
    case kCmdMinimizeAll:
    case kCmdUndoMinimizeAll: {
      bool changed = false;
      {
        // The inner block ends the pause before the user interface is updated below. Without an
        // area the window list is empty and nothing changes.
        const TAreaRedrawPause pause(area);
        changed = command == kCmdMinimizeAll ? MinimizeAllWindows(AreaWindows())
                                             : UndoMinimizeAllWindows(AreaWindows());
      }
      if (changed) CommandContext().UpdateUiNow();
      break;
    }
    case kCmdChooseWindow: {
      const std::vector<TDoc*> documents = CommandContext().OpenDocuments();
      if (TDoc* chosen = ChooseDocument(documents, CommandContext().ActiveDocument(),
                                        kTxtActivateWindow, kHelpChooseWindow)) {
        BringDocumentToFront(*chosen);
      }
      break;
    }
    default:
      if (command >= kCmdFirstWindow && command <= kCmdLastWindow) {
        const std::vector<TDoc*> documents = CommandContext().OpenDocuments();
        const auto place = static_cast<std::size_t>(command - kCmdFirstWindow);
        // An id beyond the open documents does nothing: 90110 is place 5 and needs at least six of
        // them.
        if (place < documents.size()) BringDocumentToFront(*documents[place]);
      } else if (command >= kCmdWindowNormal && command <= kCmdWindowMaximized) {
        if (QMdiSubWindow* window = target ? SubWindowOf(*target) : nullptr) {
          const TAreaRedrawPause pause(area);
          SetSubWindowState(*window, command - kCmdWindowNormal);
        }
      } else if (command >= kCmdSideBySide && command <= kCmdCloseSideBySide) {
        RunSideBySideCommand(command, target);
      }
      break;
  }
  // Runs for every id, also when the command found nothing to do.
  CommandContext().RequestUiUpdate();
}

void InstallWindowCommands() {
  GetCommandManager().SetHandler(TCommandRange::kWindows, ExecuteWindowCommand);
}

// The side-by-side view counts as installed by its setSideBySide service alone. Tools not named
// here are left to HelpToolInstalled.
bool WindowToolInstalled(TProgramTool tool) {
  switch (tool) {
    case TProgramTool::kSideBySideView:
      return SideBySide().setSideBySide.Present();
    case TProgramTool::kBrowseObjectToolbar:
      return BrowseObjectPicker().show.Present();
    default:
      return HelpToolInstalled(tool);
  }
}

}  // namespace qm
