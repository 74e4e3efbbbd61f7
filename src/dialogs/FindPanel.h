// The side boards' find panel: a Find what box whose text is searched in
// the current, the selected or all open documents from idle time, and every
// match listed in context as a link that selects it; Select All and Replace
// All work on the listed matches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/FindPanelListing.h"
#include "ui/windows/BoardPanels.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace qm {

class TFindReplace;
class THyperBox;

class TFindPanel final : public TSidePanel {
 public:
  explicit TFindPanel(QWidget* host);
  ~TFindPanel() override;

  void Refresh() override { UpdateFromDoc(); }
  void UpdateFromDoc();
  void ApplyColors() override;

  // The documents the scope covers.
  std::vector<TDoc*> SearchDocs() const;
  // One idle-time slice over the searched documents; true while some are
  // still searched.
  bool CollectStep();
  // The list is rebuilt when its results changed and no typing is pending.
  void RefreshWhenDue();

  // The Find what text changed: every result is dropped.
  void FindWhatEdited(const QString& text);
  void ClickLink(std::int32_t id, std::int32_t subId);
  void SelectAll();
  void ReplaceAll();

  // Milliseconds of a monotonic clock (tests give their own).
  void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

  QComboBox& FindBox() { return *findBox_; }
  QLabel& ResultsLabel() { return *resultsLabel_; }
  THyperBox& Results() { return *results_; }
  QPushButton& SelectAllButton() { return *selectAll_; }
  QPushButton& ReplaceAllButton() { return *replaceAll_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();
  bool Validate(std::u16string& problem);
  void Changed();
  void LogShown();

  QComboBox* scopeBox_;
  QLabel* findLabel_;
  QComboBox* findBox_;
  QLabel* resultsLabel_;
  THyperBox* results_;
  QPushButton* selectAll_;
  QPushButton* replaceAll_;
  int scope_ = kFindScopeCurrent;
  bool filling_ = false;
  bool sized_ = false;
  std::int64_t lastChange_ = -1000000;
  std::function<std::int64_t()> clock_;
  std::u16string shownText_;
  int topLine_ = 0;
};

// The panel once a board made it; null before.
TFindPanel* FindPanel();
void InstallFindPanel();
// The idle-time steps: a slice of searching (true while more is to do), and
// the list brought up to date with the results.
bool FindPanelIdleStep();
void FindPanelIdleRefresh();
// With the Edit option that puts the panel in the Find/Replace window's
// place: brings the panel forward with Find what focused; false otherwise.
bool ShowFindPanelInstead();

}  // namespace qm
