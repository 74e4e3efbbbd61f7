// The side boards' find panel: a Find what box whose text is searched in
// the current, the selected or all open documents from idle time, and every
// match listed in context as a link that selects it; Select All and Replace
// All work on the listed matches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/FindPanelListing.h"
#include "ui/windows/BoardPanels.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace qm {

class TDoc;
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
  void ReplaceWithEdited(const QString& text);
  // Shows or hides Replace with and the formats, as More/Less does.
  void ToggleMore();
  // The options menu, its saved searches and batches filled as it opens.
  QMenu& OptionsMenu();
  // A saved search chosen from the menu becomes the search; every result
  // is dropped and the panel takes the focus.
  void UseSavedSearch(const std::u16string& name);
  void RunBatch(const std::u16string& line);
  // The Find/Replace window is showing: the panel stands aside.
  bool Unavailable() const;
  void ClickLink(std::int32_t id, std::int32_t subId);
  void SelectAll();
  void ReplaceAll();

  // Milliseconds of a monotonic clock (tests give their own).
  void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

  QComboBox& FindBox() { return *findBox_; }
  QComboBox& ReplaceBox() { return *replaceBox_; }
  QComboBox& ScopeBox() { return *scopeBox_; }
  QCheckBox& FindFormatBox() { return *findFormat_; }
  QLabel& ResultsLabel() { return *resultsLabel_; }
  THyperBox& Results() { return *results_; }
  QPushButton& SelectAllButton() { return *selectAll_; }
  QPushButton& ReplaceAllButton() { return *replaceAll_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Esc in the boxes hands the keyboard back to the document.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayOut();
  void FillBoxes();
  void FillGeneratedItems(QMenu& submenu);
  void EnableControls(bool enabled);
  void ClearSearch();
  void Hovered();
  void EndPreview();
  bool Validate(std::u16string& problem);
  void Changed();
  void LogShown();

  QComboBox* scopeBox_;
  QToolButton* options_;
  QLabel* findLabel_;
  QComboBox* findBox_;
  QToolButton* findSymbol_;
  QPushButton* moreLess_;
  QCheckBox* findFormat_;
  QWidget* findBar_;
  QLabel* replaceLabel_;
  QComboBox* replaceBox_;
  QToolButton* replaceSymbol_;
  QCheckBox* replaceFormat_;
  QWidget* replaceBar_;
  QLabel* resultsLabel_;
  QToolButton* clear_;
  QMenu* menu_ = nullptr;
  // The document showing a match while the pointer rests on it.
  TDoc* previewed_ = nullptr;
  THyperBox* results_;
  QPushButton* selectAll_;
  QPushButton* replaceAll_;
  int scope_ = kFindScopeCurrent;
  // The scope of each entry of the scope box.
  std::vector<int> scopes_;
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
// The panel comes forward searching for text in that font, whatever the text.
void FindTextInFont(std::u16string_view font);
// With the Edit option that puts the panel in the Find/Replace window's
// place: brings the panel forward with Find what focused; false otherwise.
bool ShowFindPanelInstead();

}  // namespace qm
