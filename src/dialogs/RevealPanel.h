// The side boards' Reveal Formatting panel: the scope box (the text at the
// caret or the selection, or the whole document or the header or footer
// being edited) above the report in a hyper box, whose links act on the
// document; while a formatting comparison runs it shows the comparison.
#pragma once

#include <string>
#include <vector>

#include "editing/RevealReport.h"
#include "ui/windows/BoardPanels.h"

class QComboBox;
class QLabel;

namespace qm {

class THyperBox;

class TRevealPanel final : public TSidePanel {
 public:
  explicit TRevealPanel(QWidget* host);
  ~TRevealPanel() override;

  void Refresh() override { UpdateFromDoc(); }
  void UpdateFromDoc();
  void ApplyColors() override;

  THyperBox& Report() { return *report_; }
  const TRevealReport& Shown() const { return shown_; }
  QComboBox& ScopeBox() { return *scope_; }
  // Runs the click of the link as the report box would.
  void ClickLink(std::int32_t id, std::int32_t value, const std::u16string& key, bool ctrl);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();
  void ScopeChosen(int index);
  void HotChanged();
  void ContextMenu(QPoint at);
  std::u16string Markup(const TRevealReport& report) const;
  void LogReport();
  std::u16string LinkLead(int linkIndex) const;

  QLabel* title_;
  QComboBox* scope_;
  QLabel* compareTitle_;
  THyperBox* report_;
  TRevealReport shown_;
  TDoc* shownDocument_ = nullptr;
  bool updating_ = false;
  bool layoutPending_ = false;
  bool highlighting_ = false;
  bool logPending_ = false;
};

// Report elements as hyper-box markup, in the interface colours.
std::u16string RevealMarkup(const std::vector<TRevealElement>& elements);

// Installs the panel's maker on the board.
void InstallRevealPanel();
// The panel once a board made it; null before.
TRevealPanel* RevealPanel();

}  // namespace qm
