// The program's services as the tests start them: the program's own set and
// wiring, with the user interface, window factory, clipboard and search
// responsiveness in place (a scripted one, headless windows and a fake
// clipboard when a test's scope installed them before, else one that
// answers as the Esc key and shows nothing, windows of no size and a
// clipboard of the program's own). A test replaces what it fakes afterwards
// (TScriptedUserInterfaceScope, THeadlessWindows, the Set...Services of a
// part).
#pragma once

#include <memory>

#include "core/UserInterface.h"
#include "document/DocWindow.h"
#include "program/ProgramServices.h"
#include "support/FreshProgramState.h"

namespace qm::testing {

// Unless asked to follow them, a test loads no settings: the hooks that
// would read the user's options keep their defaults.
inline void InstallTestServices(bool followUserOptions = false) {
  TProgramServices services;
  services.userInterface = SetUserInterface(nullptr);
  services.windowFactory = SetWindowFactory(nullptr);
  services.screen.clipboard = SetClipboard(nullptr);
  services.screen.searchResponsiveness = SetSearchResponsiveness(nullptr);
  services.followUserOptions = followUserOptions;
  InstallProgramServices(std::move(services));
}

// A fixture base that starts the test in a fresh program state and installs
// the test services there before the fixture's own members (the scopes of
// its fakes) are made. A fake a test makes before the fixture stays in the
// state around it: make fakes after.
class TWithTestServices : private TWithFreshProgramState {
 protected:
  TWithTestServices() { InstallTestServices(); }
};

}  // namespace qm::testing
