// The Customize Colors dialog: edits the list of colours every palette grid
// shows; the user's palette changes only when the dialog closes with OK.
#pragma once

#include <QListWidget>
#include <QPushButton>

#include <vector>

#include "core/Colors.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TEditColPalForm final : public TStdDlgForm {
 public:
  explicit TEditColPalForm(QWidget* parent = nullptr);

  // Lists entries 1..n of the palette (the automatic entry stays out of the
  // list), selects the first and sets the buttons.
  void LoadPalette(const std::vector<TColor>& palette);
  // The automatic entry, then the listed colours in list order.
  std::vector<TColor> ListedPalette() const;

  QListWidget& List() const { return *lstBx_; }
  QPushButton& NewBtn() const { return *newBtn_; }
  QPushButton& EditBtn() const { return *editBtn_; }
  QPushButton& DelBtn() const { return *delBtn_; }
  QPushButton& UpBtn() const { return *upBtn_; }
  QPushButton& DownBtn() const { return *downBtn_; }
  QPushButton& RestoreBtn() const { return *restoreBtn_; }

  void NewBtnClick();
  void EditBtnClick();
  void DelBtnClick();
  void UpBtnClick();
  void DownBtnClick();
  void RestoreBtnClick();
  void UpdateButtons();

 private:
  void AddEntry(TColor color);
  void SetEntry(int row, TColor color);
  void SwapWith(int offset);

  QListWidget* lstBx_;
  QPushButton* newBtn_;
  QPushButton* editBtn_;
  QPushButton* delBtn_;
  QPushButton* upBtn_;
  QPushButton* downBtn_;
  QPushButton* restoreBtn_;
};

// Runs the dialog over the user's palette; true when OK stored the list.
bool EditColorPalette(QWidget* parent = nullptr);

}  // namespace qm
