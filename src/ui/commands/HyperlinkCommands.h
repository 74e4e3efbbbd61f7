// The hyperlink commands on the links of the selection: opening them, the
// history of links followed, selecting, copying, deactivating, showing
// their addresses and deleting them.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Runs the command when it is one of these; false otherwise. The marks of
// the selection are collected already.
bool RunHyperlinkCommand(TDoc& doc, std::int32_t command);

}  // namespace qm
