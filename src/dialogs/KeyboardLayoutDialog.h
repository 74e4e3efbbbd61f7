// The question which keyboard layout was wrongly used to type some text and
// which one should have been, before the text is typed again in the other;
// and the desktop's layouts behind the text conversion.
#pragma once

#include <QListWidget>

#include "ui/dialogs/Forms.h"

namespace qm {

class TLayoutManager;

class TChooseKeyLayoutForm final : public TStdDlgForm {
 public:
  // Layouts by their index in the manager's list.
  TChooseKeyLayoutForm(TLayoutManager& layouts, int source, int destination,
                       QWidget* parent = nullptr);

  QListWidget& Source() { return *source_; }
  QListWidget& Destination() { return *destination_; }

 private:
  // The other list moves off the layout just chosen in this one.
  void Chosen(QListWidget& list, QListWidget& other);

  QListWidget* source_;
  QListWidget* destination_;
};

// True on OK with the two chosen layouts.
bool ExecChooseKeyLayoutDialog(TLayoutManager& layouts, int& source, int& destination);

// The text conversion's layouts: the desktop's, this dialog to confirm the
// pair, and the X server's group to switch to the layout the text now uses.
void InstallKeyboardLayoutServices();

}  // namespace qm
