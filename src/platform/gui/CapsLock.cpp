/*
 * Asks the X server for the locked modifiers, and falls back on a guess made from typed letters
 * when there is no X display or the query fails. The guess is one value for the process, and a
 * successful switch-off sets it too, so the two do not disagree afterwards.
 */
#include "platform/gui/CapsLock.h"

#include <QChar>
#include <QGuiApplication>

#include "platform/gui/X11Display.h"

// Last: Xlib's macros clash with names in the headers above.
#include "platform/gui/X11Headers.h"

namespace qm::platform {

namespace {

std::optional<bool>& Inferred() {
  static std::optional<bool> inferred;
  return inferred;
}

}  // namespace

std::optional<bool> CapsLockOn() {
  if (Display* display = X11Display()) {
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == 0) return (state.locked_mods & LockMask) != 0;
  }
  return Inferred();
}

bool SwitchCapsLockOff() {
  Display* display = X11Display();
  if (!display) return false;
  const int locked = XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0);
  XFlush(display);
  if (locked) Inferred() = false;
  return locked != 0;
}

void NoteTypedLetter(char32_t character, bool shiftHeld) {
  if (character > 0xFFFF) return;
  const QChar c(static_cast<char16_t>(character));
  if (!c.isLetter() || c.toUpper() == c.toLower()) return;
  // A capital typed without Shift gives true and one typed with Shift gives false; caseless
  // letters were turned away above.
  Inferred() = c.isUpper() != shiftHeld;
}

}  // namespace qm::platform

#include "platform/gui/X11Undef.h"
