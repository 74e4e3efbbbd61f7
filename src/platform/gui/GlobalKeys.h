// System-wide keys: a key grabbed on the X server's root window reaches the
// program whichever window has the focus. Other display servers offer no
// such grab, and a key another program holds cannot be grabbed; both refuse
// the registration.
#pragma once

#include <cstdint>
#include <functional>

namespace qm::platform {

// Grabs the key (a virtual-key code with a shift state of TShiftBit) under
// the id; true when the server took it. Num Lock and Caps Lock do not
// change it.
bool GrabGlobalKey(std::int32_t id, int virtualKey, std::uint32_t shift);
void ReleaseGlobalKey(std::int32_t id);
// Runs with the id of a grabbed key when it is pressed.
void SetGlobalKeyHandler(std::function<void(std::int32_t id)> handler);

}  // namespace qm::platform
