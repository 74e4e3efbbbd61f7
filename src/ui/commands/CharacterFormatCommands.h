// The handler of the character format and language commands (the range
// from 12000) and of their valued forms (font, size and colour boxes).
#pragma once

#include <cstdint>

namespace qm {

struct TCommandValue;

// Runs one command of the range on the command target; numbers it does not
// know do nothing.
void ExecuteFontCommand(std::int32_t command);
void ExecuteValuedFontCommand(std::int32_t command, const TCommandValue& value);
// Installs both as the handlers of their ranges.
void InstallCharacterCommands();

}  // namespace qm
