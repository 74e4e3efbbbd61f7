// The mark commands of the editing range.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Runs the command on the document when it is one of these; false otherwise.
bool RunMarkCommand(TDoc& doc, std::int32_t command);
// Installs the services these commands reach (start-up; tests).
void InstallMarkCommands();

}  // namespace qm
