/*
 * Reads and locks the active layout group through the X keyboard extension; without an X display
 * both calls report failure.
 */
#include "platform/gui/KeyboardGroup.h"

#include "platform/gui/X11Display.h"

// Last: Xlib's macros clash with names in the headers above.
#include "platform/gui/X11Headers.h"

namespace qm::platform {

std::optional<int> ActiveKeyboardGroup() {
  Display* display = X11Display();
  if (!display) return std::nullopt;
  XkbStateRec state{};
  // Success is 0 in Xlib, so any other result means that state was not filled in.
  if (XkbGetState(display, XkbUseCoreKbd, &state) != 0) return std::nullopt;
  return static_cast<int>(state.group);
}

bool LockKeyboardGroup(int group) {
  Display* display = X11Display();
  // The extension knows four groups, 0 to 3.
  if (!display || group < 0 || group > 3) return false;
  const int locked = XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group));
  XFlush(display);
  return locked != 0;
}

}  // namespace qm::platform

#include "platform/gui/X11Undef.h"
