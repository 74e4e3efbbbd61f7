// The style chooser: a style of the active document picked by name from a
// list, with its description, for the style criterion of a search.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <string>

#include "ui/dialogs/Forms.h"

namespace qm {

class TDoc;

class TStyleNameForm final : public TStdDlgForm {
 public:
  TStyleNameForm(const TDoc& document, const std::u16string& name, QWidget* parent = nullptr);

  QLineEdit& Edit() const { return *edit_; }
  QListWidget& List() const { return *list_; }
  QPlainTextEdit& Memo() const { return *memo_; }

 protected:
  void CheckInput(QObject* sender) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EditChanged();

  const TDoc& document_;
  QLineEdit* edit_;
  QListWidget* list_;
  QPlainTextEdit* memo_;
};

// The chosen display name (possibly empty) on OK.
bool ExecStyleNameDialog(const TDoc& document, std::u16string& name);

}  // namespace qm
