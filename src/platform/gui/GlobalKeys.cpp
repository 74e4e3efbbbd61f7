/*
 * Registers system-wide keys by grabbing them on the X root window and recognises their presses in
 * a native event filter. A grab is first tried on the server and enters the list only when nothing
 * was refused; the filter compares each key press with that list and queues a call of the handler
 * with the id. The list, the handler and the refusal flag are process-wide statics.
 */
#include "platform/gui/GlobalKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

#include "platform/gui/KeyCodes.h"
#include "platform/gui/X11Display.h"

// Last: Xlib's macros clash with names in the headers above.
#include "platform/gui/X11Headers.h"

namespace qm::platform {

namespace {

// The X key symbol of a Qt key; 0 for one that is never grabbed.
KeySym KeySymOfQtKey(int key) {
  // Letters, digits and function keys run in the same order in both numberings, so the distance
  // from the first carries over: Qt::Key_C lies 2 past Key_A and gives XK_c.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + static_cast<KeySym>(key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return XK_0 + static_cast<KeySym>(key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return XK_F1 + static_cast<KeySym>(key - Qt::Key_F1);
  static constexpr std::pair<int, KeySym> kOthers[] = {
      {Qt::Key_Escape, XK_Escape}, {Qt::Key_Tab, XK_Tab},       {Qt::Key_Backspace, XK_BackSpace},
      {Qt::Key_Return, XK_Return}, {Qt::Key_Insert, XK_Insert}, {Qt::Key_Delete, XK_Delete},
      {Qt::Key_Pause, XK_Pause},   {Qt::Key_Home, XK_Home},     {Qt::Key_End, XK_End},
      {Qt::Key_Left, XK_Left},     {Qt::Key_Up, XK_Up},         {Qt::Key_Right, XK_Right},
      {Qt::Key_Down, XK_Down},     {Qt::Key_PageUp, XK_Prior},  {Qt::Key_PageDown, XK_Next},
      {Qt::Key_Space, XK_space},
  };
  for (const auto& [qt, symbol] : kOthers) {
    if (qt == key) return symbol;
  }
  return 0;
}

// The grab holds with and without Num Lock and Caps Lock.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// The bits of an event's state that are compared with a grab; lock keys and mouse buttons are
// masked out, so they do not spoil a match.
constexpr unsigned kShiftMasks = ShiftMask | ControlMask | Mod1Mask;

struct TGrab {
  std::int32_t id = 0;
  unsigned keycode = 0;
  unsigned modifiers = 0;
};

std::vector<TGrab>& Grabs() {
  static std::vector<TGrab> grabs;
  return grabs;
}

std::function<void(std::int32_t)>& Handler() {
  static std::function<void(std::int32_t)> handler;
  return handler;
}

// A grab another client holds fails with BadAccess, reported only through
// the error handler after a round trip.
bool& GrabRefused() {
  static bool refused = false;
  return refused;
}
// Stands in for the current Xlib error handler during a grab. Errors other than BadAccess are
// swallowed while it is installed.
int NoteRefusal(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) GrabRefused() = true;
  return 0;
}

class TGlobalKeyFilter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off before the type
    // is compared.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    for (const TGrab& grab : Grabs()) {
      if (grab.keycode != key->detail || grab.modifiers != (key->state & kShiftMasks)) continue;
      if (Handler()) {
        // The id is copied because the grab may have left the list by the time the queued call
        // runs.
        const std::int32_t id = grab.id;
        // The command runs outside the event dispatch that brought the key.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [id] { Handler()(id); }, Qt::QueuedConnection);
      }
      // True keeps Qt from handling the press as well, even when no handler is set.
      return true;
    }
    return false;
  }
};

// Installs the filter on the first successful grab. Without an application object nothing is
// remembered, so the next grab tries again.
void InstallFilter() {
  static TGlobalKeyFilter* filter = nullptr;
  if (filter || !QCoreApplication::instance()) return;
  filter = new TGlobalKeyFilter;
  QCoreApplication::instance()->installNativeEventFilter(filter);
}

void Ungrab(Display* display, const TGrab& grab) {
  const Window root = DefaultRootWindow(display);
  for (const unsigned lock : kLockVariants)
    XUngrabKey(display, static_cast<int>(grab.keycode), grab.modifiers | lock, root);
}

}  // namespace

bool GrabGlobalKey(std::int32_t id, int virtualKey, std::uint32_t shift) {
  Display* display = X11Display();
  if (!display) return false;
  const TQtKey qt = QtKeyOfVirtualKey(virtualKey);
  const KeySym symbol = KeySymOfQtKey(qt.key);
  if (symbol == 0) return false;
  const KeyCode keycode = XKeysymToKeycode(display, symbol);
  if (keycode == 0) return false;
  TGrab grab{id, keycode, 0};
  if (shift & kShiftKey) grab.modifiers |= ShiftMask;
  if (shift & kCtrlKey) grab.modifiers |= ControlMask;
  if (shift & kAltKey) grab.modifiers |= Mod1Mask;
  // An id holds one grab at a time. The old one goes before the new is tried, so it is lost even
  // when the server refuses the new one.
  ReleaseGlobalKey(id);
  const Window root = DefaultRootWindow(display);
  // Errors of earlier requests are delivered here, to the previous handler, and cannot be taken
  // for a refusal of this grab.
  XSync(display, False);
  GrabRefused() = false;
  const auto previous = XSetErrorHandler(NoteRefusal);
  for (const unsigned lock : kLockVariants) {
    XGrabKey(display, keycode, grab.modifiers | lock, root, True, GrabModeAsync, GrabModeAsync);
  }
  // Waits until the server has dealt with the grabs, so that their errors arrive while NoteRefusal
  // is still installed.
  XSync(display, False);
  XSetErrorHandler(previous);
  if (GrabRefused()) {
    // The server may have taken some of the four lock variants before refusing another, so all of
    // them are given back.
    Ungrab(display, grab);
    XFlush(display);
    return false;
  }
  InstallFilter();
  Grabs().push_back(grab);
  return true;
}

void ReleaseGlobalKey(std::int32_t id) {
  auto& grabs = Grabs();
  const auto found =
      std::find_if(grabs.begin(), grabs.end(), [id](const TGrab& grab) { return grab.id == id; });
  if (found == grabs.end()) return;
  if (Display* display = X11Display()) {
    Ungrab(display, *found);
    XFlush(display);
  }
  grabs.erase(found);
}

void SetGlobalKeyHandler(std::function<void(std::int32_t id)> handler) {
  Handler() = std::move(handler);
}

}  // namespace qm::platform

#include "platform/gui/X11Undef.h"
