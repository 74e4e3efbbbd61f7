// The password dialogs: the saving dialog refuses a short password, a blank
// one and two entries that differ, in that order, and keeps itself open;
// the opening dialog's "Try opening all…" hands the password to the next
// encrypted document without asking.
#include "ui/dialogs/PasswordDialogs.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "support/ScriptedUserInterface.h"
#include "ui/dialogs/QtUserInterface.h"
#include "ui/UiTestSupport.h"

namespace qm {
namespace {

// Fills in the password dialogs through armed TOnModal actions and checks what the asking call
// returns. Refusals go to a scripted user interface that records their texts, while accepted
// passwords come back as TSecretBytes, turned into strings here for comparison. Ticking the memory
// check box leaves a password behind that outlasts its dialog, and two tests depend on that
// carrying over to the next call.
std::string Plain(const TSecretBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class PasswordDialogsTest : public ::testing::Test {
 protected:
  // Passwords remembered through the check box belong to the program, not to a dialog, so they are
  // dropped here or they would fill in or skip dialogs of later tests.
  ~PasswordDialogsTest() override { ForgetRememberedPasswords(); }
  testing::TScriptedUserInterfaceScope ui_;
};

// The cases sit on the edges: seven77 is one character short, eight888 is just long enough, and
// Eight888 differs from it by case alone.
TEST_F(PasswordDialogsTest, TheSavingDialogRefusesUntilTwoEqualEntriesOfEightCharacters) {
  struct TCase {
    QString first, second;
    std::string message;  // empty: accepted
  } const cases[] = {
      {"", "", "This value cannot be blank."},
      {"seven77", "seven77", "The password cannot be shorter than 8 characters."},
      {"eight888", "", "Please reenter password."},
      {"Eight888", "eight888", "Both password entries must match."},
      {"eight888", "eight888", ""},
  };
  for (const TCase& test : cases) {
    // One scripted interface serves every case, so texts of the previous case must go before the
    // count below.
    ui_->asked.clear();
    TSecretBytes password;
    bool stayedOpen = false;
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TEncPswdForSavingForm&>(modal);
      form.Edt->setText(test.first);
      form.Edt2->setText(test.second);
      form.Buttons().Button(TDlgButtonKind::kOK)->click();
      stayedOpen = form.isVisible();
      // A refused dialog stays in its modal loop, so it is cancelled here to let
      // AskPasswordForSaving return.
      if (stayedOpen) form.Buttons().Button(TDlgButtonKind::kCancel)->click();
    });
    const bool accepted = AskPasswordForSaving(password);
    if (test.message.empty()) {
      EXPECT_TRUE(accepted);
      EXPECT_EQ(Plain(password), test.first.toStdString());
      EXPECT_TRUE(ui_->asked.empty());
    } else {
      EXPECT_FALSE(accepted) << test.message;
      EXPECT_TRUE(stayedOpen) << test.message;
      // Exactly one message: a blank entry is also too short, yet the first check that fails ends
      // the checking.
      ASSERT_EQ(ui_->asked.size(), 1u) << test.message;
      EXPECT_EQ(ui_->asked[0].text, test.message);
    }
  }
}

TEST_F(PasswordDialogsTest, SuggestFillsTheNextSavingDialog) {
  TSecretBytes password;
  {
    uitest::TOnModal act([](QWidget& modal) {
      auto& form = dynamic_cast<TEncPswdForSavingForm&>(modal);
      form.Edt->setText("remember");
      form.Edt2->setText("remember");
      form.MemChkBx->setChecked(true);
      form.Buttons().Button(TDlgButtonKind::kOK)->click();
    });
    ASSERT_TRUE(AskPasswordForSaving(password));
  }
  QString shown, shown2;
  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<TEncPswdForSavingForm&>(modal);
    shown = form.Edt->text();
    shown2 = form.Edt2->text();
    form.Buttons().Button(TDlgButtonKind::kCancel)->click();
  });
  // Cancelled, so the call reports false; the test is about what the fields held when the dialog
  // opened, and both must be filled for OK to work at once.
  EXPECT_FALSE(AskPasswordForSaving(password));
  EXPECT_EQ(shown, "remember");
  EXPECT_EQ(shown2, "remember");
}

TEST_F(PasswordDialogsTest, TryForAllOpensTheNextDocumentWithoutAsking) {
  // Called directly, since the installed interface is the scripted one, which would not show the
  // dialog.
  TQtUserInterface qt;
  TSecretBytes password;
  int asked = 0;
  {
    uitest::TOnModal act([&](QWidget& modal) {
      ++asked;
      auto& form = dynamic_cast<TEncPswdForOpeningForm&>(modal);
      form.Edt->setText("secret12");
      form.MemChkBx->setChecked(true);
      form.Buttons().Button(TDlgButtonKind::kOK)->click();
    });
    ASSERT_TRUE(qt.PromptPassword(u"a.cod", 0, password));
  }
  EXPECT_EQ(asked, 1);
  TSecretBytes second;
  // No action is armed any more, so this call has to be answered from the remembered password.
  ASSERT_TRUE(qt.PromptPassword(u"b.cod", 0, second));
  EXPECT_EQ(Plain(second), "secret12");
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace qm
