/*
 * Lets the user edit a document's writing target through a checkbox, an amount and a unit. The
 * constructor loads the document's own target, or the general defaults when it has none, and ties
 * the enabled state of amount and unit to the checkbox. OK passes through CheckInput, which can
 * keep the form open. The document is changed only after the form has ended with OK, when the
 * three values go to SetWritingTarget together.
 */
#include "dialogs/WritingTargetDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/WritingTarget.h"

namespace qm {

namespace {

constexpr std::uint32_t kWritingTargetHelpTopic = 20030;

}  // namespace

TTargetForm::TTargetForm(const TDoc& document, QWidget* parent)
    : TStdDlgForm(parent),
      check_(new QCheckBox(
          QStringLiteral("&Set the target amount of text that you want\nto add to the document:"),
          this)),
      amount_(new TUpDownEdit(this)),
      unit_(new QComboBox(this)) {
  setWindowTitle(QStringLiteral("Writing Target"));
  SetHelpTopic(kWritingTargetHelpTopic);
  check_->setObjectName(QStringLiteral("ChkBx"));
  amount_->setObjectName(QStringLiteral("Edt"));
  unit_->setObjectName(QStringLiteral("CmbBx"));
  QFont bold = check_->font();
  bold.setBold(true);
  check_->setFont(bold);
  // The position of an entry is the target kind itself: the index is loaded from the stored kind
  // and handed back as it stands, so reordering these texts would change what stored targets mean.
  unit_->addItems({QStringLiteral("characters (without spaces)"),
                   QStringLiteral("characters (with spaces)"), QStringLiteral("words")});
  auto* note = new QLabel(QStringLiteral("Progress towards the target will be indicated through "
                                         "the corresponding section of the status bar."),
                          this);
  note->setWordWrap(true);
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(330);
  check_->setGeometry(margin, margin, width - 2 * margin, ScaleByUIFont(36));
  const int row = check_->geometry().bottom() + ScaleByUIFont(8);
  amount_->setGeometry(margin + ScaleByUIFont(18), row, ScaleByUIFont(90), ScaleByUIFont(22));
  unit_->setGeometry(margin + ScaleByUIFont(130), row, ScaleByUIFont(180), ScaleByUIFont(22));
  note->setGeometry(margin, row + ScaleByUIFont(34), width - 2 * margin, ScaleByUIFont(36));
  const TDlgButtons& buttons = Buttons();
  setFixedSize(width,
               note->geometry().bottom() + margin + buttons.buttonHeight + buttons.bottomMargin);

  amount_->minimum = kMinWritingTarget;
  amount_->maximum = kMaxWritingTarget;
  amount_->increment = 10;
  amount_->SetSepDigits(0);
  const TGeneralOptions& defaults = GetConfigMan().Options().general;
  const bool hasTarget = document.WritingTarget > 0;
  check_->setChecked(hasTarget);
  // A stored amount outside the limits is pulled to the nearer one, so the box opens with a value
  // in its own range.
  amount_->SetValue(std::clamp(hasTarget ? document.WritingTarget : defaults.writingTarget,
                               kMinWritingTarget, kMaxWritingTarget));
  unit_->setCurrentIndex(
      std::clamp<std::int32_t>(hasTarget ? document.WritingTargetKind : defaults.writingTargetType,
                               kTargetCharsNoSpaces, kTargetWords));
  // The checkbox was set before the signal is connected below, so the first enabled state has to
  // be made here.
  ChkBxClick();
  connect(check_, &QCheckBox::toggled, this, [this] { ChkBxClick(); });
}

void TTargetForm::ChkBxClick() {
  amount_->setEnabled(check_->isChecked());
  unit_->setEnabled(check_->isChecked());
}

void TTargetForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // The base class settles the modal result first, so it can be tested here. With the checkbox off
  // the amount is disabled and goes unchecked; otherwise a failed validation takes the OK back.
  if (ModalResult() == kModalOK && check_->isChecked() && !amount_->Validate())
    SetModalResult(kModalNone);
}

bool ExecWritingTargetDialog(TDoc& document, QWidget* parent) {
  TTargetForm form(document, parent);
  if (form.exec() != kModalOK) return false;
  // Clearing the target is also an OK: the first argument is then false and the result is still
  // true.
  SetWritingTarget(document, form.ChkBx().isChecked(), form.Edt().Value(),
                   form.CmbBx().currentIndex());
  return true;
}

}  // namespace qm
