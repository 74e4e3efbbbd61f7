// The side boards' Sections panel: the sections of the active document in a
// list, and the highlighted one described in a hyper box whose links open
// the dialogs that change it, flip its page options, change its breaks and
// create, show or delete its headers and footers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/RevealReport.h"
#include "ui/windows/BoardPanels.h"

class QLabel;
class QListWidget;

namespace qm {

class THyperBox;

class TSectionsPanel final : public TSidePanel {
 public:
  explicit TSectionsPanel(QWidget* host);
  ~TSectionsPanel() override;

  void Refresh() override { UpdateFromDoc(); }
  void UpdateFromDoc();
  void ApplyColors() override;
  void AddState(TPanelsState& state) const override;

  QListWidget& List() { return *list_; }
  THyperBox& Properties() { return *properties_; }
  // Runs the click of the link as the hyper box would.
  void ClickLink(std::int32_t id);
  // The Expand All (true) or Collapse All menu item.
  void ExpandAll(bool expand);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayOut();
  void RowChosen(int row);
  void ContextMenu(QPoint at);
  void ShowBreakMenu(std::int32_t id);
  void EditPageSetup(TDoc& document, int place, std::int32_t id);
  void EditLineNumbers(TDoc& document, int place);
  std::u16string LinkHint(std::int32_t id) const;
  void LogShown();
  void HoverRow(int row);

  QLabel* sectionsLabel_;
  QListWidget* list_;
  QLabel* propertiesLabel_;
  THyperBox* properties_;
  std::vector<TRevealElement> shown_;
  TDoc* shownDocument_ = nullptr;
  bool filling_ = false;
  bool layoutPending_ = false;
  bool logPending_ = false;
  bool hovering_ = false;
};

// Installs the panel's maker on the board.
void InstallSectionsPanel();
// The panel once a board made it; null before.
TSectionsPanel* SectionsPanel();

}  // namespace qm
