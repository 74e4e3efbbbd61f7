// The side boards' Bookmarks panel: the active document's bookmarks in the
// order the sort option gives, with type-ahead search, a hover preview of
// the bookmarked text, and the commands of its tool bar (go to, rename,
// delete, link the selection to the highlighted bookmark).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/windows/FieldListPanel.h"

namespace qm {

class TBookmarkPanel final : public TFieldListPanel {
 public:
  explicit TBookmarkPanel(QWidget* host);

  // Reads the active document's bookmarks again, unless a hover preview is
  // showing one of them in the document.
  void Refresh() override { UpdateFromDoc(); }
  void UpdateFromDoc();
  void AddState(TPanelsState& state) const override;
  void AfterCommand(TDoc& document, std::int32_t command) override;

  // The commands of the panel's tool bar on its highlighted bookmarks.
  void GoToSelected();
  void RenameSelected();
  void DeleteSelected();
  void InsertLinkToSelected();

 private:
  void RowDoubleClicked() override { GoToSelected(); }
  void Hovered(const QPoint& at) override;
  void EndHover() override;
  void LogItems();

  std::vector<std::u16string> names_;
};

// Installs the panel's maker on the board and its command runner.
void InstallBookmarkPanel();
// The panel once a board made it; null before.
TBookmarkPanel* BookmarkPanel();

}  // namespace qm
