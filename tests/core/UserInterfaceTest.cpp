// Tests of the Esc and Enter rules of message-box button sets.
#include "core/UserInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qm {
namespace {

TEST(UserInterfaceTest, EnterPressesTheChosenButtonElseOkYesRetryCancel) {
  struct Case {
    std::uint32_t buttons;
    std::uint32_t chosen;
    std::uint32_t pressed;
  };
  const std::vector<Case> cases = {
      {kBtnYes | kBtnNo | kBtnCancel, kBtnCancel, kBtnCancel},
      {kBtnYes | kBtnNo | kBtnCancel, 0, kBtnYes},
      {kBtnOK | kBtnCancel, 0, kBtnOK},
      {kBtnRetry | kBtnCancel, 0, kBtnRetry},
      {kBtnNo | kBtnCancel, 0, kBtnCancel},
      {kBtnAbort | kBtnIgnore, 0, 0},
      // A button outside the set, or several bits, fall back to the rule.
      {kBtnYes | kBtnNo, kBtnCancel, kBtnYes},
      {kBtnYes | kBtnNo, kBtnYes | kBtnNo, kBtnYes},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultButton(c.buttons, c.chosen), c.pressed) << c.buttons << " " << c.chosen;
  }
}

TEST(UserInterfaceTest, SilentServiceAnswersAsEscWhateverTheDefault) {
  EXPECT_EQ(UserInterface().MessageBox("?", TMsgKind::kConfirmation, kBtnYes | kBtnNo | kBtnCancel,
                                       kBtnYes),
            kResultCancel);
  EXPECT_EQ(UserInterface().MessageBox("?", TMsgKind::kConfirmation, kBtnYes | kBtnNo), kResultNo);
  EXPECT_EQ(UserInterface().MessageBox("!", TMsgKind::kInformation, kBtnOK), kResultOK);
}

}  // namespace
}  // namespace qm
