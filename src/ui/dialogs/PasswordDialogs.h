// The two password dialogs of encrypted documents: the one that opens a
// document (with "Try opening all encrypted documents with this password")
// and the one that chooses a new password, typed twice (with "Suggest this
// password…"). What the user asks to remember lives for the run only, and
// only enciphered in memory.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include <initializer_list>

#include "core/Encrypt.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TEncPswdForOpeningForm final : public TStdDlgForm {
 public:
  explicit TEncPswdForOpeningForm(QWidget* parent = nullptr);
  QLineEdit* Edt;
  QCheckBox* MemChkBx;

 protected:
  void CheckInput(QObject* sender) override;
};

class TEncPswdForSavingForm final : public TStdDlgForm {
 public:
  explicit TEncPswdForSavingForm(QWidget* parent = nullptr);
  QLineEdit* Edt;
  QLineEdit* Edt2;
  QCheckBox* MemChkBx;

 protected:
  void CheckInput(QObject* sender) override;
};

// The "Show password" toggle right of the first edit, which gives it room;
// it shows or hides the characters of every edit given.
QToolButton* AddShowPasswordButton(QLineEdit* beside, std::initializer_list<QLineEdit*> edits);

// The shortest password the saving dialog accepts, and the longest either takes.
inline constexpr int kMinPasswordLength = 8;
inline constexpr int kMaxPasswordLength = 64;

// The opening dialog; true on OK with the password's Latin-1 bytes.
bool AskPasswordForOpening(TSecretBytes& password, QWidget* parent = nullptr);
// The saving dialog, filled with the suggested password when the user asked
// for one; true on OK with the password's Latin-1 bytes.
bool AskPasswordForSaving(TSecretBytes& password, QWidget* parent = nullptr);
// The opening password remembered with "Try opening all…" (plain), for the
// first attempt at every encrypted document; false when there is none.
bool RememberedOpeningPassword(TSecretBytes& password);
// Forgets both remembered passwords (tests, the end of the run).
void ForgetRememberedPasswords();

}  // namespace qm
