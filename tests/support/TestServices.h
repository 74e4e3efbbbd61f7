// The program's services as the tests start them: the program's own set and
// wiring, with the user interface and window factory in place (a scripted
// one and headless windows when a test's scope installed them before, else
// one that answers as the Esc key and shows nothing, and windows of no
// size). A test replaces what it fakes afterwards (TScriptedUserInterfaceScope,
// THeadlessWindows, the Set...Services of a part).
#pragma once

#include <memory>

#include "core/UserInterface.h"
#include "document/DocWindow.h"
#include "program/ProgramServices.h"

namespace qm::testing {

inline void InstallTestServices() {
  TProgramServices services;
  services.userInterface = SetUserInterface(nullptr);
  services.windowFactory = SetWindowFactory(nullptr);
  InstallProgramServices(std::move(services));
}

// A fixture base that installs the test services before the fixture's own
// members (the scopes of its fakes) are made.
class TWithTestServices {
 protected:
  TWithTestServices() { InstallTestServices(); }
};

}  // namespace qm::testing
