// The screens as the window settings see them: the primary screen's size in
// pixels and its resolution, and every monitor's rectangle, from QScreen.
#pragma once

#include "core/settings/ConfigMan.h"

namespace qm::platform {

// The screens of the running application; the defaults of TScreenInfo when
// no GUI application exists.
TScreenInfo QtScreenInfo();

}  // namespace qm::platform
