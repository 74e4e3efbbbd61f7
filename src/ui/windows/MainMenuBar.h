// The main window's menu bar, built from the definition "MAIN".
#pragma once

class QMainWindow;

namespace qm {

// Gives the window a menu bar built from "MAIN", its items hooked to the
// command manager as items of the main menu.
void InstallMainMenuBar(QMainWindow& window);

}  // namespace qm
