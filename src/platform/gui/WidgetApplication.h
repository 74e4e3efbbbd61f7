// The application object for tools, tests and benchmarks that show widgets.
#pragma once

namespace qm::platform {

// A widget application (dialogs, styles, the caret's width from the style),
// made as EnsureGuiApplication makes one; nothing when an application exists.
void EnsureWidgetApplication();

}  // namespace qm::platform
