// The X server connection of the running application, for the few services
// only X offers (the keyboard extension, key grabs).
#pragma once

struct _XDisplay;

namespace qm::platform {

// None without an application or on another display server.
_XDisplay* X11Display();

}  // namespace qm::platform
