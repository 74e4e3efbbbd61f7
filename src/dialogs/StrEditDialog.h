// The one-line text editor: a name for a bookmark, a saved format or search.
// OK passes the caller's check first (which shows its own message); a refused
// text keeps the dialog open with the focus in the line.
#pragma once

#include <QLineEdit>

#include <string>

#include "ui/commands/StrEditDialog.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TStrEditForm final : public TStdDlgForm {
 public:
  TStrEditForm(const std::string& caption, const std::u16string& text, int maxLength,
               TStrEditCheck check, QWidget* parent = nullptr);
  QLineEdit& Edit() const { return *edit_; }
  std::u16string Text() const { return edit_->text().toStdU16String(); }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  QLineEdit* edit_;
  TStrEditCheck check_;
};

// True with the typed text on OK; Cancel leaves `text` as it was. A
// `maxLength` of 0 takes any length.
bool ShowStrEditDialog(const std::string& caption, std::u16string& text, int maxLength,
                       const TStrEditCheck& check);

void InstallStrEditDialog();

}  // namespace qm
