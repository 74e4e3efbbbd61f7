// The "Bookmarks" dialog: picks one of the active document's bookmarks by
// name, typed or chosen from the list, in the order of the sort option.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "core/UserInterface.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TBookmarkForm final : public TStdDlgForm {
 public:
  // The form works on the choice; OK leaves the chosen name in it.
  explicit TBookmarkForm(TBookmarkChoice& choice, QWidget* parent = nullptr);

  QLineEdit& NameEdit() { return *nameEdit_; }
  QListWidget& NameList() { return *nameList_; }
  QRadioButton& ByNameButton() { return *byName_; }
  QRadioButton& ByPlaceButton() { return *byPlace_; }

 protected:
  void CheckInput(QObject* sender) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Fills the list from the choice, highlighting the name when listed.
  void Fill(const std::u16string& highlighted);
  void NameEdited();
  void ItemClicked();
  void SortClicked(bool byName);

  TBookmarkChoice& choice_;
  QLineEdit* nameEdit_;
  QListWidget* nameList_;
  QRadioButton* byName_;
  QRadioButton* byPlace_;
  // False while the form changes its own controls.
  bool ready_ = false;
};

// Runs the dialog modally on the choice; true on OK.
bool ExecBookmarkDialog(TBookmarkChoice& choice, QWidget* parent = nullptr);

}  // namespace qm
