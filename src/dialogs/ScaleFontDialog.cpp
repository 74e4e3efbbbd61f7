/*
 * Asks for a scaling percentage and remembers it in the general settings. The form starts from the
 * remembered value, CheckInput writes an accepted one back, and ExecScaleFontDialog hands it to
 * the caller; InstallScaleFontDialog makes the dialog available to the character commands.
 */
#include "dialogs/ScaleFontDialog.h"

#include <QLabel>

#include <algorithm>

#include "core/settings/ConfigMan.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kScaleFontHelpTopic = 17000;
constexpr std::int32_t kDefaultFontScale = 200;

std::int32_t& ScaleSetting() { return GetConfigMan().Options().general.fontScale; }

}  // namespace

std::int32_t RememberedFontScale() {
  const std::int32_t scale = ScaleSetting();
  // A stored value outside the box's range of 1 to 1000, such as 0 or 5000, gives 200 instead.
  return scale >= 1 && scale <= 1000 ? scale : kDefaultFontScale;
}

TScaleFontForm::TScaleFontForm(QWidget* parent) : TStdDlgForm(parent), box_(new TUpDownEdit(this)) {
  setWindowTitle(QStringLiteral("Proportional Font Scaling"));
  SetHelpTopic(kScaleFontHelpTopic);
  const int margin = ScaleByUIFont(10);
  const int rowHeight = ScaleByUIFont(22);
  auto* label = new QLabel(QStringLiteral("&Scale by"), this);
  label->setBuddy(box_);
  label->setGeometry(margin, margin, ScaleByUIFont(60), rowHeight);
  box_->minimum = 1;
  box_->maximum = 1000;
  box_->increment = 10;
  box_->SetSepDigits(0);
  box_->SetTailString("%");
  box_->SetValue(RememberedFontScale());
  // The button row is made first; the box takes the focus the user types into.
  box_->setFocus();
  box_->selectAll();
  box_->setGeometry(margin + ScaleByUIFont(60), margin, ScaleByUIFont(80), rowHeight);
  const TDlgButtons& buttons = Buttons();
  setFixedSize(std::max(ScaleByUIFont(180),
                        2 * buttons.buttonWidth + buttons.spacing + 2 * buttons.rightMargin),
               margin + rowHeight + margin + buttons.buttonHeight + buttons.bottomMargin + margin);
}

void TScaleFontForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  // A value the box rejects keeps the form open and leaves the setting as it was.
  if (!box_->Validate()) {
    SetModalResult(kModalNone);
    return;
  }
  ScaleSetting() = box_->Value();
}

bool ExecScaleFontDialog(std::int32_t& percent) {
  TScaleFontForm form;
  if (form.exec() != kModalOK) return false;
  percent = form.Box().Value();
  // 100 would change nothing, so the caller gets false, although CheckInput has already remembered
  // it.
  return percent != 100;
}

void InstallScaleFontDialog() {
  // Starts from the dialogs already registered, so that replacing one entry keeps the others.
  TCharacterDialogs dialogs = CharacterDialogs();
  dialogs.scaleFont = [](std::int32_t& percent) { return ExecScaleFontDialog(percent); };
  SetCharacterDialogs(std::move(dialogs));
}

}  // namespace qm
