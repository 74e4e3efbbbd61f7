// The panels of the Rorizuz Oziva's boards. Each panel is one instance for
// the whole run: made the first time a board shows it, kept afterwards, and
// moved (not copied) when the other board shows it. The shell installs the
// maker of each panel once; a board asked for a panel without a maker shows
// its empty host.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

#include "ui/commands/CommandContext.h"

namespace qm {

class TDoc;

class TSidePanel : public QWidget {
 public:
  using QWidget::QWidget;

  // Reads the active document (or, for the clip library, its folder) again.
  virtual void Refresh() = 0;
  // Takes the interface colours again after the theme changed.
  virtual void ApplyColors() {}
  // What the panel's commands need to know of it: its highlighted items.
  virtual void AddState(TPanelsState&) const {}
  // A command changed what the panel may list in `document`.
  virtual void AfterCommand(TDoc&, std::int32_t) {}

 protected:
  // The panel fills its host, whichever host it is moved into.
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Makes the panel inside `host` (its parent and owner).
using TSidePanelMaker = std::function<TSidePanel*(QWidget* host)>;
void SetBoardPanelMaker(int panel, TSidePanelMaker maker);
bool HasBoardPanelMaker(int panel);

// The panel once made; null before.
TSidePanel* ExistingBoardPanel(int panel);
// The panel inside `host`: made there the first time, moved there after;
// null when no maker is installed.
TSidePanel* EnsureBoardPanelIn(int panel, QWidget* host);
// Forgets every panel and maker (tests).
void ResetBoardPanels();

// Brings the panel forward on the board that holds it, when that board is
// shown.
void ShowControlBoardPanel(int panel);
// The same, showing hidden boards first.
void BringBoardPanelForward(int panel);

// The boards' facts for the command context: whether they show, and what
// each made panel highlights.
TPanelsState BoardPanelsState();
// A command ran on `document`: every made panel hears of it.
void RefreshPanelsAfterCommand(TDoc& document, std::int32_t command);

}  // namespace qm
