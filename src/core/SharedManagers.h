// The process-wide formatting managers that several subsystems share,
// reached through accessors and created on first use.
#pragma once

#include "core/TabStops.h"

namespace qm {

TTabManager& SharedTabManager();

}  // namespace qm
