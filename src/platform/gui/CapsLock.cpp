#include "platform/gui/CapsLock.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

// Xlib's macros clash with ordinary names further down.
#undef None
#undef Bool
#undef Status

#include <QChar>

namespace qm::platform {

namespace {

Display* X11Display() {
  auto* application = qGuiApp;
  if (!application) return nullptr;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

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
  Inferred() = c.isUpper() != shiftHeld;
}

}  // namespace qm::platform
