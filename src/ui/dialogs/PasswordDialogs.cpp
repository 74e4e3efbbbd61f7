// The password dialogs and the passwords remembered for the run.
#include "ui/dialogs/PasswordDialogs.h"
#include "ui/dialogs/MessageBoxes.h"

#include <QLabel>
#include <QToolButton>

#include <optional>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "formats/EncryptedDocument.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/UiSession.h"

namespace qm {

namespace {

// Asks for the password of an encrypted document, in one dialog for opening and another for
// saving, and keeps it for the session if the user ticks the box. The forms' CheckInput turns
// unfit input away while the dialog is up; after OK the Ask functions convert the text to Latin-1
// bytes, store a protected copy through Remember and hand the bytes to the caller. The two
// memories live in UiSession: the opening one is given out without a dialog by
// RememberedOpeningPassword, the saving one fills in the next saving dialog.
// ForgetRememberedPasswords resets both.
TRememberedPassword& OpeningMemory() { return UiSession().openingPassword; }
TRememberedPassword& SavingMemory() { return UiSession().savingPassword; }

// %1 is filled in by QString::arg in each form, so the text must keep exactly that placeholder.
constexpr const char* kRamNote =
    "For maximum security, this password will be encrypted and stored in RAM for the current "
    "Quilmere working session only. No password will ever be saved to your %1.";

QLineEdit* PasswordEdit(QWidget* parent, int x, int y, int width) {
  auto* edit = new QLineEdit(parent);
  edit->setEchoMode(QLineEdit::Password);
  // Qt cuts longer typed or pasted text at this length, so CheckInput needs no test for an upper
  // limit.
  edit->setMaxLength(kMaxPasswordLength);
  edit->setGeometry(x, y, width, 23);
  return edit;
}

QLabel* Label(QWidget* parent, const QString& text, int x, int y, int width, int height) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setGeometry(x, y, width, height);
  return label;
}

QCheckBox* BoldCheckBox(QWidget* parent, const QString& text, int x, int y, int width) {
  auto* box = new QCheckBox(text, parent);
  QFont font = box->font();
  font.setBold(true);
  box->setFont(font);
  box->setGeometry(x, y, width, 36);
  return box;
}

// An empty result counts as failure. Blank fields are turned away by CheckInput, so callers take
// nullopt to mean characters that Latin-1 cannot hold.
std::optional<TSecretBytes> PasswordOf(const QLineEdit& edit) {
  TSecretBytes bytes = Latin1Password(edit.text().toStdString());
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

// The password counts only while active is set; the code that reads a memory tests the flag first.
void Remember(TRememberedPassword& memory, bool active, const TSecretBytes& password) {
  memory.active = active;
  if (active) memory.password = ProtectPassword({password.data(), password.size()});
}

}  // namespace

// Takes the room for the button from the field itself, so beside must already have its final
// geometry. A field at x 12 and 272 wide shrinks to 242 and the button covers 260 to 283, ending
// where the field used to end with a gap of 6.
QToolButton* AddShowPasswordButton(QLineEdit* beside, std::initializer_list<QLineEdit*> edits) {
  const QRect place = beside->geometry();
  beside->setGeometry(place.x(), place.y(), place.width() - 30, place.height());
  auto* button = new QToolButton(beside->parentWidget());
  button->setCheckable(true);
  button->setToolTip(QStringLiteral("Show password"));
  button->setText(QStringLiteral("\u2022"));
  button->setGeometry(place.right() - 23, place.y(), 24, place.height());
  // The list's elements do not outlive the call, but the lambda does, so the pointers are copied.
  // The fields must exist as long as the button can be toggled; here they are children of the same
  // form.
  const std::vector<QLineEdit*> targets(edits);
  QObject::connect(button, &QToolButton::toggled, [targets](bool shown) {
    for (QLineEdit* edit : targets)
      edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  return button;
}

TEncPswdForOpeningForm::TEncPswdForOpeningForm(QWidget* parent) : TStdDlgForm(parent) {
  setWindowTitle(QStringLiteral("Specify Password"));
  resize(296, 195);
  Label(this, QStringLiteral("This document is password-protected. Specify &password:"), 12, 10,
        272, 18);
  Edt = PasswordEdit(this, 12, 32, 272);
  AddShowPasswordButton(Edt, {Edt});
  MemChkBx = BoldCheckBox(
      this, QStringLiteral("Try opening &all encrypted documents\nwith this password."), 12, 62,
      272);
  Label(this, QString::fromUtf8(kRamNote).arg(QStringLiteral("hard disk")), 12, 100, 272, 52);
}

// The base class settles the modal result first, so leaving without OK works with a blank field.
// Going back to kModalNone withdraws the OK.
void TEncPswdForOpeningForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK || !Edt->text().isEmpty()) return;
  TellUser(kTxtValueCannotBeBlank, TMsgKind::kWarning);
  Edt->setFocus();
  SetModalResult(kModalNone);
}

TEncPswdForSavingForm::TEncPswdForSavingForm(QWidget* parent) : TStdDlgForm(parent) {
  setWindowTitle(QStringLiteral("Specify Password"));
  resize(422, 214);
  Label(this,
        QStringLiteral("Please specify the password you would like to use to open this document "
                       "in future (Quilmere passwords are case sensitive)."),
        12, 8, 398, 34);
  Label(this, QStringLiteral("&Enter password:"), 12, 50, 130, 18);
  Edt = PasswordEdit(this, 150, 47, 260);
  Label(this, QStringLiteral("&Re-enter password:"), 12, 80, 130, 18);
  // 230 wide from the start, the width that Edt is cut to by the button added next, so both fields
  // end at the same x.
  Edt2 = PasswordEdit(this, 150, 77, 230);
  // One button shows or hides both entries together.
  AddShowPasswordButton(Edt, {Edt, Edt2});
  MemChkBx = BoldCheckBox(
      this, QStringLiteral("&Suggest this password when creating other encrypted documents."), 12,
      106, 398);
  Label(this, QString::fromUtf8(kRamNote).arg(QStringLiteral("disk")), 12, 140, 398, 36);
}

// The tests run from blank to too short, not repeated, different and not Latin-1, and the first
// that fails ends the method, so the user sees one message at a time.
void TEncPswdForSavingForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  // Sends the user back to a field and withdraws the OK; each failing test must end through it.
  const auto refuse = [this](QLineEdit* focus) {
    focus->setFocus();
    SetModalResult(kModalNone);
  };
  if (Edt->text().isEmpty()) {
    TellUser(kTxtValueCannotBeBlank, TMsgKind::kWarning);
    Edt2->clear();
    return refuse(Edt);
  }
  // Counts the UTF-16 units of the text, before any conversion to bytes.
  if (Edt->text().size() < kMinPasswordLength) {
    UserInterface().MessageBox(
        FormatUiText(kTxtPasswordCannotShorterCharacters, kMinPasswordLength), TMsgKind::kWarning,
        kBtnOK);
    Edt->clear();
    Edt2->clear();
    return refuse(Edt);
  }
  if (Edt2->text().isEmpty()) {
    UserInterface().MessageBox("Please reenter password.", TMsgKind::kWarning, kBtnOK);
    // The first entry is kept, as only the second is missing. A mismatch clears both, because
    // hidden text does not show which one was mistyped.
    return refuse(Edt2);
  }
  if (Edt->text() != Edt2->text()) {
    TellUser(kTxtBothPasswordEntriesMustMatch, TMsgKind::kWarning);
    Edt->clear();
    Edt2->clear();
    return refuse(Edt);
  }
  // Tested while the dialog is still up, so the text stays there to be corrected.
  if (!PasswordOf(*Edt)) {
    TellUser(kTxtPasswordLatin1Only, TMsgKind::kWarning);
    return refuse(Edt);
  }
}

// Returns true and sets password only after OK with a usable entry; otherwise password is
// untouched. The Latin-1 test comes after the form has closed, so a failure there ends the
// question instead of returning to the field.
bool AskPasswordForOpening(TSecretBytes& password, QWidget* parent) {
  TEncPswdForOpeningForm form(parent);
  form.MemChkBx->setChecked(OpeningMemory().active);
  if (form.exec() != kModalOK) return false;
  auto typed = PasswordOf(*form.Edt);
  if (!typed) {
    TellUser(kTxtPasswordLatin1Only, TMsgKind::kWarning);
    return false;
  }
  // Must come before the move below, which takes the bytes out of typed.
  Remember(OpeningMemory(), form.MemChkBx->isChecked(), *typed);
  password = std::move(*typed);
  return true;
}

bool AskPasswordForSaving(TSecretBytes& password, QWidget* parent) {
  TEncPswdForSavingForm form(parent);
  TRememberedPassword& memory = SavingMemory();
  if (memory.active) {
    // The size is passed along, so the bytes need no closing zero. Filling both fields lets the
    // user accept the suggestion with OK alone, as the entries then match.
    const TSecretBytes plain = RevealPassword(memory.password);
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(plain.data()),
                                             static_cast<int>(plain.size()));
    form.Edt->setText(text);
    form.Edt2->setText(text);
  }
  form.MemChkBx->setChecked(memory.active);
  if (form.exec() != kModalOK) return false;
  auto typed = PasswordOf(*form.Edt);
  // CheckInput has already made this conversion for an accepted entry, so no message is shown
  // here.
  if (!typed) return false;
  Remember(memory, form.MemChkBx->isChecked(), *typed);
  password = std::move(*typed);
  return true;
}

// Gives the stored password without asking; on false the caller's password is left as it was.
bool RememberedOpeningPassword(TSecretBytes& password) {
  const TRememberedPassword& memory = OpeningMemory();
  if (!memory.active || memory.password.empty()) return false;
  password = RevealPassword(memory.password);
  return true;
}

void ForgetRememberedPasswords() {
  // Assigning a fresh value resets the flag and the stored password together, so neither is
  // offered again.
  OpeningMemory() = {};
  SavingMemory() = {};
}

}  // namespace qm
