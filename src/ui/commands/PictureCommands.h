// The object commands of pictures, horizontal lines and drop caps: their
// format dialogs, selecting, copying and deleting them, the wrap and
// position of pictures, their stacking order and colour depth.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Runs one of these commands on the target; false when the number is not one
// of them.
bool ExecutePictureCommand(TDoc& target, std::int32_t command);

}  // namespace qm
