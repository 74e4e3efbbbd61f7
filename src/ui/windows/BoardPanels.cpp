/*
 * Keeps one slot per board panel, holding the maker and the panel made from it, and routes
 * requests for a panel to its slot. EnsureBoardPanelIn fills a slot on demand; the state and
 * command functions at the end walk the slots and skip the empty ones. Bringing a panel forward
 * goes through the control board hooks, which do the showing. A panel keeps to its host's size by
 * filtering the host's events.
 */
#include "ui/windows/BoardPanels.h"

#include <QEvent>
#include <QPointer>

#include <array>
#include <cstddef>
#include <utility>

#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "ui/commands/ControlBoardState.h"

namespace qm {

// During setParent, ParentAboutToChange arrives while parentWidget() is still the old host and
// ParentChange when it is the new one, so the filter moves from one to the other.
bool TSidePanel::event(QEvent* event) {
  if (event->type() == QEvent::ParentAboutToChange && parentWidget()) {
    parentWidget()->removeEventFilter(this);
  } else if (event->type() == QEvent::ParentChange && parentWidget()) {
    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
  }
  return QWidget::event(event);
}

bool TSidePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

namespace {

// The host owns the panel, so the guarded pointer turns null when a host is destroyed with it;
// EnsureBoardPanelIn then makes a new one.
struct TBoardPanelSlots {
  std::array<TSidePanelMaker, kBoardPanelCount> makers;
  std::array<QPointer<TSidePanel>, kBoardPanelCount> panels;
};

TBoardPanelSlots& Slots() { return ProgramState().Part<TBoardPanelSlots>(); }

bool ValidPanel(int panel) { return panel >= 0 && panel < kBoardPanelCount; }
std::size_t At(int panel) { return static_cast<std::size_t>(panel); }

}  // namespace

void SetBoardPanelMaker(int panel, TSidePanelMaker maker) {
  if (ValidPanel(panel)) Slots().makers[At(panel)] = std::move(maker);
}

bool HasBoardPanelMaker(int panel) {
  return ValidPanel(panel) && static_cast<bool>(Slots().makers[At(panel)]);
}

TSidePanel* ExistingBoardPanel(int panel) {
  return ValidPanel(panel) ? Slots().panels[At(panel)].data() : nullptr;
}

TSidePanel* EnsureBoardPanelIn(int panel, QWidget* host) {
  if (!ValidPanel(panel)) return nullptr;
  TBoardPanelSlots& slots = Slots();
  TSidePanel* made = slots.panels[At(panel)].data();
  if (!made) {
    if (!slots.makers[At(panel)]) return nullptr;
    made = slots.makers[At(panel)](host);
    slots.panels[At(panel)] = made;
  } else if (made->parentWidget() != host) {
    // Qt hides a widget whose parent changes, so the caller has to show a moved panel again.
    made->setParent(host);
  }
  return made;
}

void ResetBoardPanels() {
  TBoardPanelSlots& slots = Slots();
  for (QPointer<TSidePanel>& panel : slots.panels) delete panel.data();
  slots = {};
}

void ShowControlBoardPanel(int panel) {
  if (!ValidPanel(panel)) return;
  TViewOptions& view = GetConfigMan().Options().view;
  const TControlBoardState boards(view);
  // Board 1 is chosen when both boards are in use and the panel is assigned to the second; in
  // every other mode the panel goes to board 0.
  const int board = boards.Mode() == kBoardBoth && boards.OnSecond(panel) ? 1 : 0;
  ControlBoardHooks().showPanel.Call(board, panel);
}

void BringBoardPanelForward(int panel) {
  TControlBoardState boards(GetConfigMan().Options().view);
  if (!boards.Visible()) {
    boards.SetVisible(true);
    // The boards are laid out before the panel is brought forward on one of them.
    ControlBoardHooks().layout.Call(0);
    if (boards.Mode() == kBoardBoth) ControlBoardHooks().layout.Call(1);
  }
  ShowControlBoardPanel(panel);
}

TPanelsState BoardPanelsState() {
  TViewOptions& view = GetConfigMan().Options().view;
  const TControlBoardState boards(view);
  TPanelsState state;
  state.shown = boards.Visible();
  state.shownOnBothSides = boards.Visible() && boards.Mode() == kBoardBoth;
  state.clipLibraryTabShown = boards.Visible() && IsControlBoardTabShown(view, kPanelClipLibrary);
  for (const QPointer<TSidePanel>& panel : Slots().panels)
    if (panel) panel->AddState(state);
  return state;
}

void RefreshPanelsAfterCommand(TDoc& document, std::int32_t command) {
  for (const QPointer<TSidePanel>& panel : Slots().panels)
    if (panel) panel->AfterCommand(document, command);
}

}  // namespace qm
