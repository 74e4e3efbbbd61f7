// The table commands of the object range and the valued cell shading.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;
struct TCommandValue;

// Runs one table command on the target inside the object range's frame.
// Returns false when the number is not a table command. A command that
// leaves the frame an editing command to run without data at the end sets
// `editingCommand` to its number (it stays 0 otherwise).
bool ExecuteTableCommand(TDoc& target, std::int32_t command, std::int32_t& editingCommand);
// The valued table commands (the cell shading colour).
void ExecuteValuedTableCommand(std::int32_t command, const TCommandValue& value);

}  // namespace qm
