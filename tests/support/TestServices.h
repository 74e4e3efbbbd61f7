// The program's services as the tests start them: the program's own set and
// wiring, with a user interface that answers as the Esc key and shows
// nothing, and documents whose windows have no size. A test replaces what
// it fakes afterwards (TScriptedUserInterfaceScope, THeadlessWindows, the
// Set...Services of a part).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "document/DocWindow.h"
#include "program/ProgramServices.h"
#include "support/ScriptedUserInterface.h"

namespace qm::testing {

inline void InstallTestServices() {
  TProgramServices services;
  services.userInterface = std::make_unique<TScriptedUserInterface>();
  services.windowFactory = MakeNoWindowFactory();
  InstallProgramServices(std::move(services));
}

// A fixture base that installs the test services before the fixture's own
// members (the scopes of its fakes) are made.
class TWithTestServices {
 protected:
  TWithTestServices() { InstallTestServices(); }
};

}  // namespace qm::testing
