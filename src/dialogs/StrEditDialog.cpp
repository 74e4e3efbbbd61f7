/*
 * Edits one line of text in a modal form and gives it back to the caller only after OK and the
 * caller's own check.
 */
#include "dialogs/StrEditDialog.h"

#include <algorithm>
#include <utility>

#include "ui/windows/ScreenUnits.h"

namespace qm {

TStrEditForm::TStrEditForm(const std::string& caption, const std::u16string& text, int maxLength,
                           TStrEditCheck check, QWidget* parent)
    : TStdDlgForm(parent), edit_(new QLineEdit(this)), check_(std::move(check)) {
  setWindowTitle(QString::fromStdString(caption));
  edit_->setObjectName(QStringLiteral("Edt"));
  // Set before the text, so that a longer starting text is cut as well.
  if (maxLength > 0) edit_->setMaxLength(maxLength);
  edit_->setText(QString::fromStdU16String(text));
  edit_->setGeometry(ScaleByUIFont(7), ScaleByUIFont(7), ScaleByUIFont(310), ScaleByUIFont(21));
  edit_->setFocus();
  edit_->selectAll();
  const TDlgButtons& buttons = Buttons();
  // The width grows when two buttons with their margins need more than the line does.
  setFixedSize(std::max(ScaleByUIFont(325),
                        2 * buttons.buttonWidth + buttons.spacing + 2 * buttons.rightMargin),
               ScaleByUIFont(7 + 21 + 8) + buttons.buttonHeight + buttons.bottomMargin);
}

void TStrEditForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // The base class has set the result by now; without a check, any text passes.
  if (ModalResult() != kModalOK || !check_) return;
  if (!check_(Text())) {
    SetModalResult(kModalNone);
    edit_->setFocus();
    edit_->selectAll();
  }
}

bool ShowStrEditDialog(const std::string& caption, std::u16string& text, int maxLength,
                       const TStrEditCheck& check) {
  TStrEditForm form(caption, text, maxLength, check);
  if (form.exec() != kModalOK) return false;
  text = form.Text();
  return true;
}

void InstallStrEditDialog() { SetStrEditDialog(ShowStrEditDialog); }

}  // namespace qm
