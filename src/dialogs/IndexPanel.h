// The side boards' Index panel: the active document's index entries with
// their details, in document order or by their text, with type-ahead
// search, a hover preview of where each entry stands, and going to,
// editing and deleting the highlighted entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/windows/FieldListPanel.h"

namespace qm {

class TIndexPanel final : public TFieldListPanel {
 public:
  explicit TIndexPanel(QWidget* host);

  // Reads the active document's entries again, unless a hover preview is
  // showing one of them.
  void Refresh() override { UpdateFromDoc(); }
  void UpdateFromDoc();
  void AddState(TPanelsState& state) const override;
  void AfterCommand(TDoc& document, std::int32_t command) override;

  void GoToEntry();
  void EditEntry();
  void DeleteSelected();

  // The text of a row: the entry, then its details on a second line.
  const std::u16string& RowText(int row) const { return texts_[static_cast<std::size_t>(row)]; }

 private:
  void RowDoubleClicked() override;
  void Hovered(const QPoint& at) override;
  void EndHover() override;
  void LogItems();

  std::vector<std::u16string> texts_;
  std::vector<std::u16string> codes_;
  bool hovering_ = false;
};

void InstallIndexPanel();
// Go to (5320), edit (5305) or delete (5310) the panel's highlighted entries.
void RunIndexPanelCommand(std::int32_t command);
// The panel once a board made it; null before.
TIndexPanel* IndexPanel();

}  // namespace qm
