// The offer to set the program up: when it is due, its relabelled question,
// and what Yes and No lead to.
#include "ui/windows/FirstRunOffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/dialogs/MessageBoxes.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {
namespace {

// The first test checks the decision alone, on options built by hand; the flow tests then run the
// whole offer with scripted answers and a recorder in place of the wizard. Being due depends on
// the run count and on one flag bit, which the decision clears as it reads it, so asking twice can
// give two different answers.
TEST(FirstRunOfferTest, DueOnTheFirstRunOrWhenAskedForAgainWhichIsForgotten) {
  struct TRow {
    std::int32_t runCount, flags;
    bool due;
    std::int32_t flagsAfter;
  };
  // With a run count of 0 the offer is due whatever the flags, and 0x13 stays as it was. At 7 runs
  // only bit 0x04 makes it due: 0x14 becomes 0x10, and 0x10 alone gives no offer.
  for (const TRow& row : {TRow{0, 0, true, 0}, TRow{0, 0x13, true, 0x13},
                          TRow{7, 0x04 | 0x10, true, 0x10}, TRow{7, 0x10, false, 0x10}}) {
    TGeneralOptions general;
    general.runCount = row.runCount;
    general.flags = row.flags;
    EXPECT_EQ(TakeFirstRunOffer(general), row.due) << row.runCount << " " << row.flags;
    EXPECT_EQ(general.flags, row.flagsAfter);
  }
}

class FirstRunOfferFlowTest : public testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  void SetUp() override {
    // While this variable is set the offer is held back, so it has to go before each flow test;
    // TearDown sets it again for the tests that follow.
    unsetenv("QUILMERE_NO_FIRST_RUN_OFFER");
    ToolWindows().personalization = [this](bool firstRun) { runs_.push_back(firstRun); };
  }
  void TearDown() override { setenv("QUILMERE_NO_FIRST_RUN_OFFER", "1", 1); }
  std::vector<bool> runs_;
};

TEST_F(FirstRunOfferFlowTest, YesRunsTheWizardAsTheFirstRunsAndNoTellsWhereToFindIt) {
  testing::TScriptedUserInterfaceScope ui;
  ui->answers = {kResultYes};
  OfferPersonalizationOnFirstRun({});
  EXPECT_EQ(runs_, std::vector<bool>{true});
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text.rfind("Thanks for installing Quilmere Word Processor.", 0), 0u);
  EXPECT_EQ(NextMessageBox().buttonCaptions[0], "Yes, let's do it right now");
  EXPECT_EQ(NextMessageBox().buttonCaptions[1], "No, I will do it later");

  GetConfigMan().Options().general.flags |= 1 << 2;  // offered again
  ui->answers = {kResultNo};
  OfferPersonalizationOnFirstRun({});
  EXPECT_EQ(runs_.size(), 1u);
  // The list of questions runs on through the test: one from the Yes round, then the question and
  // the closing hint from the No round make three.
  ASSERT_EQ(ui->asked.size(), 3u);
  EXPECT_EQ(ui->asked[2].text,
            "To set up Quilmere later, choose the \"Tools | Quick Personalization...\" command "
            "of the main menu.");
  // The program ending while it asks: nothing follows the question.
  GetConfigMan().Options().general.flags |= 1 << 2;
  OfferPersonalizationOnFirstRun([] { return true; });
  // Just the question is added to the three before; a hint would have made it five.
  EXPECT_EQ(ui->asked.size(), 4u);
  EXPECT_EQ(runs_.size(), 1u);
}

}  // namespace
}  // namespace qm
