// The set the shell installs: the windows' screen services and a user
// interface leave no required service out, so the start passes the check
// with the real window factory.
#include "ui/windows/ScreenServices.h"

#include <gtest/gtest.h>

#include "ui/dialogs/QtUserInterface.h"

namespace qm {
namespace {

TEST(ScreenServicesTest, TheShellsSetHoldsEveryRequiredService) {
  TProgramServices services;
  services.userInterface = MakeQtUserInterface();
  AddScreenServices(services);
  EXPECT_TRUE(MissingRequiredServices(services).empty());
  EXPECT_NE(services.screen.clipboard, nullptr);
  EXPECT_NE(services.screen.windows, nullptr);
}

}  // namespace
}  // namespace qm
