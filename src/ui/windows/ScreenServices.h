// The program's services that need a screen, as the windows provide them:
// document windows in the main window's document area, the desktop's
// clipboard and screen, the idle time, searches that watch for Esc, and the
// windows' own commands, keys and typed characters. The shell adds them to
// its set before the one installing routine.
#pragma once

#include "program/ProgramServices.h"

namespace qm {

// Fills the window factory and the screen part of the set, and the hooks
// of the other parts that reach a window. Documents made with a window
// before the main window exists are an internal error.
void AddScreenServices(TProgramServices& services);

}  // namespace qm
