// The active keyboard layout as the X server's keyboard extension keeps it:
// the configured layouts are its groups, in their configured order. Other
// display servers switch layouts their own way, so there is nothing here.
#pragma once

#include <optional>

namespace qm::platform {

// The active group; nothing without an X server.
std::optional<int> ActiveKeyboardGroup();
// Makes the group active; false where that cannot be done (not X11).
bool LockKeyboardGroup(int group);

}  // namespace qm::platform
