// The desktop clipboard as the editing engine's clipboard: installed by the
// program once its GUI application exists.
#pragma once

#include <memory>

#include "editing/Clipboard.h"

namespace qm {

std::unique_ptr<IClipboard> MakeSystemClipboard();

}  // namespace qm
