// Caps Lock for AutoCorrect: its state read from the X server's keyboard
// extension and switching it off there; on other display servers its state
// is inferred from the letters typed (a capital without Shift, or a small
// letter with it, means it is on) and it cannot be switched.
#pragma once

#include <optional>

namespace qm::platform {

// On, off, or nothing when neither the server nor the typed letters tell.
std::optional<bool> CapsLockOn();
// Switches Caps Lock off; false where that cannot be done (not X11).
bool SwitchCapsLockOff();
// Notes a letter typed from the keyboard with the Shift state at the time.
void NoteTypedLetter(char32_t character, bool shiftHeld);

}  // namespace qm::platform
