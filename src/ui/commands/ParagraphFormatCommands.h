// The handler of the paragraph, list and style commands (the range from
// 9000) and of their valued forms (style, tabs and outline level boxes).
#pragma once

#include <cstdint>

namespace qm {

struct TCommandValue;

// Runs one command of the range on the command target; numbers it does not
// know do nothing.
void ExecuteParagraphCommand(std::int32_t command);
void ExecuteValuedParagraphCommand(std::int32_t command, const TCommandValue& value);
// Installs both as the handlers of their ranges.
void InstallParagraphCommands();

}  // namespace qm
