// The Optional Messages dialog: the list in its order and as one line per
// message, the answers it stores when a message is switched off, and OK
// and Cancel on the caller's table.
#include "dialogs/OptionalMessagesDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidgetItem>

#include <gtest/gtest.h>

#include "dialogs/DialogPictures.h"
#include "support/FreshProgramState.h"
#include "ui/UiTestSupport.h"
#include "ui/controls/CheckListBox.h"
#include "ui/dialogs/DlgButtons.h"

namespace qm {
namespace {

class OptionalMessagesDialogTest : public testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // Answers -1 for an id without a row. FullText and Toggle use the row unchecked, so they need an
  // id that the form lists.
  static int RowOf(const TOptionalMsgForm& form, int id) {
    for (int row = 0; row < form.List().count(); ++row)
      if (form.IdAt(row) == id) return row;
    return -1;
  }
  // The text of the message as the list has it in full.
  static QString FullText(const TOptionalMsgForm& form, int id) {
    const QListWidgetItem* item = form.List().item(RowOf(form, id));
    return item->toolTip().isEmpty() ? item->text() : item->toolTip();
  }
  // The row is made current first because the answer box that the tests look at belongs to the
  // selected message.
  static void Toggle(TOptionalMsgForm& form, int id) {
    form.List().setCurrentRow(RowOf(form, id));
    form.List().ToggleChecked(RowOf(form, id));
  }
};

// A placeholder becomes three asterisks together with its position and type, as %0:s does, and a
// lone % at the end counts as one too. Each \r turns into one space, and \x01 cuts off the rest of
// the line. In that literal the escape ends at h, which is no hex digit; a letter from a to f
// would become part of it.
TEST_F(OptionalMessagesDialogTest, ListLinesLoseBreaksMarksAndPlaceholders) {
  struct TCase {
    const char* text;
    const char* line;
  };
  const TCase cases[] = {
      {"File \"%s\" is used by another program.", "File \"***\" is used by another program."},
      {"Install \"%0:s\" for %1:s first.", "Install \"***\" for *** first."},
      {"%d pages, %5 left", "*** pages, *** left"},
      {"First.\r\rSecond.", "First.  Second."},
      {"Shown\x01hidden link mark", "Shown"},
      {"100%", "100***"},
  };
  for (const TCase& c : cases) EXPECT_EQ(OptionalMessageLine(c.text), c.line) << c.text;
}

TEST_F(OptionalMessagesDialogTest, TheListShowsEveryMessageInItsOrderAndShortensLongOnes) {
  TOptionalAnswers answers;
  // Remembering an answer switches message 7 off, so its row alone must come up unchecked.
  answers.Remember(7, 1);
  TOptionalMsgForm form(answers);
  ASSERT_EQ(form.List().count(), kOptionalMessageCount);
  for (int row = 0; row < form.List().count(); ++row) {
    const int id = kOptionalMessageOrder[static_cast<std::size_t>(row)];
    EXPECT_EQ(form.IdAt(row), id);
    EXPECT_EQ(form.List().GetChecked(row), id == 7 ? kUnchecked : kChecked) << id;
    // A shortened line ends in an ellipsis and keeps the whole text as its hint.
    const QListWidgetItem* item = form.List().item(row);
    EXPECT_EQ(item->text().endsWith(QChar(0x2026)), !item->toolTip().isEmpty()) << id;
  }
  EXPECT_EQ(form.List().currentRow(), 0);
  EXPECT_EQ(FullText(form, 33).toStdString(),
            "Spellcheck-As-You-Type is required by the Quilmere Veded Orar feature (Tools | Veded "
            "Orar). Disabling Spellcheck-As-You-Type will also disable Veded Orar.  Do you still "
            "want to disable Spellcheck-As-You-Type?");
  EXPECT_EQ(FullText(form, 34).toStdString(),
            "Spellcheck-As-You-Type is now enabled. Would you like to also enable the Quilmere "
            "Veded Orar feature (Tools | Veded Orar)?");
  EXPECT_TRUE(form.List().item(RowOf(form, 33))->text().endsWith(QChar(0x2026)));
}

// A stored byte is 0 while the message is still asked. Switched off, it is 0x80 plus the number of
// the answer, here 0 for Yes, 1 for No and 2 for OK. The number names the button and not its place
// in the box: message 5 stores 0x81 although No is its first choice.
TEST_F(OptionalMessagesDialogTest, SwitchingOffStoresAnAnswerTheMessageCanGive) {
  // 8 has only OK; 6 asks Yes/No; 3 Yes/No/Cancel; 5 No/Ignore.
  TOptionalAnswers answers;
  TOptionalMsgForm form(answers);
  // Until the form is shown, isVisible answers false for its children, so the checks for a visible
  // box need this.
  form.show();
  Toggle(form, 8);
  EXPECT_EQ(form.Answers().Byte(8), 0x82);
  EXPECT_FALSE(form.AnswerCmbBx().isVisible());
  EXPECT_FALSE(form.Lbl2().isVisible());

  Toggle(form, 3);
  EXPECT_EQ(form.Answers().Byte(3), 0x80);
  ASSERT_TRUE(form.AnswerCmbBx().isVisible());
  EXPECT_TRUE(form.Lbl2().isVisible());
  ASSERT_EQ(form.AnswerCmbBx().count(), 2);  // Cancel is never an answer
  EXPECT_EQ(form.AnswerCmbBx().itemText(0), "Yes");
  EXPECT_EQ(form.AnswerCmbBx().itemText(1), "No");
  EXPECT_EQ(form.AnswerCmbBx().currentIndex(), 0);
  form.AnswerCmbBx().setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt keeps for the user's own choice, so the test
  // emits it.
  Q_EMIT form.AnswerCmbBx().activated(1);
  EXPECT_EQ(form.Answers().Byte(3), 0x81);

  Toggle(form, 5);
  EXPECT_EQ(form.Answers().Byte(5), 0x81);  // No, its first button
  EXPECT_EQ(form.AnswerCmbBx().itemText(1), "Ignore");

  // Shown again it is asked; the earlier answer is not kept.
  Toggle(form, 3);
  EXPECT_EQ(form.Answers().Byte(3), 0);
  EXPECT_FALSE(form.AnswerCmbBx().isVisible());
}

// Message 6 starts switched off as 0x81 and 39 starts switched on. Toggling both gives 0 and 0x82,
// which only OK may bring into the caller's table.
TEST_F(OptionalMessagesDialogTest, OkReplacesTheTableAndCancelKeepsIt) {
  for (const bool ok : {true, false}) {
    TOptionalAnswers answers;
    answers.Remember(6, 1);
    // The steps are set up before the dialog opens, because the call that opens it returns only
    // once it is closed.
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TOptionalMsgForm&>(modal);
      Toggle(form, 6);
      Toggle(form, 39);
      form.Buttons().Button(ok ? TDlgButtonKind::kOK : TDlgButtonKind::kCancel)->click();
    });
    EXPECT_EQ(ExecOptionalMessagesDialog(answers), ok);
    // Without this check the Cancel round could also pass if no dialog had opened at all.
    ASSERT_TRUE(act.Ran());
    EXPECT_EQ(answers.Byte(6), ok ? 0 : 0x81) << ok;
    EXPECT_EQ(answers.Byte(39), ok ? 0x82 : 0) << ok;
  }
}

class OptionalMessagesDialogPicturesTest : public test::TDialogPicturesTest {};

TEST_F(OptionalMessagesDialogPicturesTest, AMessageSwitchedOffShowsItsAnswer) {
  TOptionalAnswers answers;
  answers.Remember(0, 1);
  TOptionalMsgForm form(answers);
  Compare(form, "optional-messages");
}

}  // namespace
}  // namespace qm
