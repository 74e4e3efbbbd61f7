// The commands on the tables of contents of the selection: rebuilding one,
// updating its page numbers, selecting, copying, deactivating and deleting
// it.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Runs the command when it is one of these; false otherwise. The marks of
// the selection are collected already.
bool RunTocCommand(TDoc& doc, std::int32_t command);

}  // namespace qm
