// The commands of the field menu on the fields of the selection: updating,
// selecting, copying, converting them to text and deleting them.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Runs the command when it is one of these; false otherwise. The marks of
// the selection are collected already.
bool RunFieldMenuCommand(TDoc& doc, std::int32_t command);

}  // namespace qm
