// The main window's place on the screen kept in the settings: the normal
// rectangle and whether it was maximised, taken when the settings are
// written and given back before the window first shows.
#pragma once

class QWidget;

namespace qm {

// Sets the window's normal rectangle from the settings (already moved onto
// a monitor when the settings were read); true when it is to show maximised.
bool RestoreMainWindowPlacement(QWidget& window);
// Keeps the window's normal rectangle and state in the settings.
void StoreMainWindowPlacement(const QWidget& window);

}  // namespace qm
