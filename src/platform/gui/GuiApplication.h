// How the application object for tools, tests and benchmarks is made.
#pragma once

class QGuiApplication;

namespace qm::platform {

// Builds Qt's application object from the arguments it keeps.
using TGuiApplicationMaker = QGuiApplication* (*)(int& argc, char** argv);

// EnsureGuiApplication with the application built by `make`: a widget
// application where dialogs follow (see EnsureWidgetApplication). The plain
// form makes a GUI application, which loads no widget library.
void EnsureGuiApplication(TGuiApplicationMaker make);

}  // namespace qm::platform
