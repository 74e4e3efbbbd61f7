// The Writing Target dialog: it starts from the document's target or the
// last one used, keeps an amount out of range from closing it, and sets
// the target on OK.
#include "dialogs/WritingTargetDialog.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/DlgButtons.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/WritingTarget.h"

namespace qm {
namespace {

class WritingTargetDialogTest : public testing::TWithFreshProgramState, public ::testing::Test {};

// A new document has no target of its own, so the form has to fall back on the program options set
// here.
TEST_F(WritingTargetDialogTest, WithoutATargetTheLastOneUsedIsOfferedDisabled) {
  TGeneralOptions& defaults = GetConfigMan().Options().general;
  defaults.writingTarget = 700;
  defaults.writingTargetType = kTargetCharsNoSpaces;
  auto doc = uitest::NewDocumentOfParagraphs({u"one two three"});
  TTargetForm form(*doc);
  EXPECT_FALSE(form.ChkBx().isChecked());
  EXPECT_EQ(form.Edt().Value(), 700);
  EXPECT_EQ(form.CmbBx().currentIndex(), kTargetCharsNoSpaces);
  // The remembered amount is shown but locked; ticking the box must unlock the amount and the unit
  // together.
  EXPECT_FALSE(form.Edt().isEnabled());
  form.ChkBx().click();
  EXPECT_TRUE(form.Edt().isEnabled());
  EXPECT_TRUE(form.CmbBx().isEnabled());
  EXPECT_EQ(form.HelpTopic(), 20030u);
}

TEST_F(WritingTargetDialogTest, AnAmountOutOfRangeKeepsTheDialogOpen) {
  testing::TScriptedUserInterfaceScope ui;
  auto doc = uitest::NewDocumentOfParagraphs({u"one two three", u"four five"});
  // One below the lower bound, one above the upper bound, then a valid amount: the first two each
  // raise a message and only 12 closes the dialog.
  const char* const typed[] = {"9", "1000001", "12"};
  int shown = 0;
  // Set up before the dialog runs, because all three attempts happen inside the single modal call
  // below.
  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<TTargetForm&>(modal);
    form.ChkBx().setChecked(true);
    form.CmbBx().setCurrentIndex(kTargetWords);
    for (const char* text : typed) {
      // Counts passes through the list, so the 3 checked afterwards means the handler ran through
      // it exactly once.
      ++shown;
      EXPECT_TRUE(form.isVisible()) << text;
      form.Edt().setText(text);
      form.Buttons().Button(TDlgButtonKind::kOK)->click();
    }
  });
  ASSERT_TRUE(ExecWritingTargetDialog(*doc));
  ASSERT_TRUE(act.Ran());
  EXPECT_EQ(shown, 3);
  // Asserted before the two entries are read, since a shorter list would be indexed past its end.
  ASSERT_EQ(ui->asked.size(), 2u);
  EXPECT_EQ(ui->asked[0].text, "The number must be between 10 and 1000000.");
  EXPECT_EQ(ui->asked[1].text, "The number must be between 10 and 1000000.");
  EXPECT_EQ(doc->WritingTarget, 12);
  EXPECT_EQ(doc->WritingTargetKind, kTargetWords);
  // The paragraphs hold 3 + 2 = 5 words, and that count is stored beside the target as its
  // starting point.
  EXPECT_EQ(doc->WritingTargetRelativeTo, 5);
}

}  // namespace
}  // namespace qm
