// Two small standard dialogs the program's services ask through the user
// interface: choosing one item of a list, and what becomes of the files of
// the user data folder when the user moves it.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>

#include <array>
#include <string>
#include <vector>

#include "core/UserInterface.h"
#include "ui/dialogs/Forms.h"

namespace qm {

// One list box: as wide as its longest item (at least 300 scaled pixels, at
// most 4/5 of the screen, longer items shortened as paths), tall enough for
// 15 rows or all items (at most 2/3 of the screen). A double click accepts.
class TListChoiceForm final : public TStdDlgForm {
 public:
  TListChoiceForm(const std::string& caption, const std::vector<std::u16string>& items,
                  int selected, int helpContext, QWidget* parent = nullptr);

  QListWidget& List() { return *list_; }
  // The selected row, -1 when none.
  int Chosen() const { return list_->currentRow(); }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  QListWidget* list_;
};

// What becomes of the files of a program folder that moves (the user data
// folder, the backup folder): ignored, copied or moved, and whether they
// overwrite files of the same name in the new folder. The caption and the
// preselected action are the caller's; overwriting starts unticked and is
// off while the files are ignored.
class TUserFolderChangeForm final : public TStdDlgForm {
 public:
  explicit TUserFolderChangeForm(const TUserFolderChoice& preset, QWidget* parent = nullptr);

  TUserFolderChoice Choice() const;
  QRadioButton& Option(TUserFolderFiles files) {
    return *options_[static_cast<std::size_t>(files)];
  }
  QCheckBox& Overwrite() { return *overwrite_; }

 private:
  std::array<QRadioButton*, 3> options_{};
  QButtonGroup group_;
  QCheckBox* overwrite_;
};

// Run the dialogs modally over the active window.
int ExecListChoiceDialog(const std::string& caption, const std::vector<std::u16string>& items,
                         int selected, int helpContext);
bool ExecUserFolderChangeDialog(TUserFolderChoice& choice);

}  // namespace qm
