// The folder history editor: the recent folders of the open and save
// dialogs in their stored order, and whether the list is locked (a locked
// list is never reordered or trimmed). Changes reach the list only on OK.
#pragma once

#include <string>
#include <vector>

#include "core/FileList.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace qm {

class TEdtFldrHistoryLstForm final : public TStdDlgForm {
 public:
  explicit TEdtFldrHistoryLstForm(const TFileList& list, QWidget* parent = nullptr);

  // Appends the folder (with its trailing "/") unless it is there, and
  // selects its row. An empty path does nothing.
  void AddFolder(std::u16string folder);
  void RemoveSelected();
  std::vector<std::u16string> Rows() const;
  bool LockedChecked() const;

 private:
  QListWidget* list_;
  QPushButton* add_;
  QPushButton* remove_;
  QCheckBox* locked_;
};

// True on OK, with the list's entries and locked flag replaced by the dialog's.
bool ExecEditFolderHistoryDialog(TFileList& list);
// The file dialogs' "Edit History List..." opens this editor.
void InstallFolderHistoryEditor();

}  // namespace qm
