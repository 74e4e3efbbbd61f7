// The Edit Style dialog: a style's name, base, next style, hot key and
// formats (through the font, paragraph, tabs, list and borders dialogs),
// with its description kept up to date. It edits a private copy of a style
// of a visit's working copy; the caller assigns it back on OK.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <memory>

#include "resources/HotKeyTable.h"
#include "ui/dialogs/Forms.h"

class QComboBox;

namespace qm {

class TStyle;
class TStyleListVisit;
class THotKeyBox;

class TEditStyleForm final : public TStdDlgForm {
 public:
  // `style` is a copy (not in the list) of the style at `ownIndex` of the
  // visit's working copy.
  TEditStyleForm(TStyleListVisit& visit, TStyle& style, int ownIndex, bool isNew,
                 QWidget* parent = nullptr);

  QLineEdit& NameEdit() const { return *name_; }
  QComboBox& BasedOnBox() const { return *basedOn_; }
  QComboBox& NextBox() const { return *next_; }
  THotKeyBox& HotKeyBox() const { return *hotKey_; }
  QPushButton& ListButton() const { return *listBtn_; }
  QLabel& Description() const { return *description_; }

  // The buttons' work, also for tests.
  void EditFont();
  void EditParagraph();
  void EditTabs();
  void EditList();
  void EditBorders();

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Fill();
  void Changed(QObject* sender);
  void RevertHotKey();

  TStyleListVisit& visit_;
  TStyle& style_;
  int ownIndex_;
  THotKey openingKey_;
  bool live_ = false;

  QLineEdit* name_;
  QComboBox* basedOn_;
  QComboBox* next_;
  THotKeyBox* hotKey_;
  QPushButton* listBtn_ = nullptr;
  QLabel* description_;
};

// Runs the dialog on a copy of the style at `index` of the visit's working
// copy; on OK the style takes the edited copy and true is returned.
bool ExecEditStyleDialog(TStyleListVisit& visit, int index, bool isNew);

}  // namespace qm
