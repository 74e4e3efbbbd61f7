// The handler of the object commands (the range from 15000): pictures,
// horizontal lines, drop caps, templates, the Format Brush, sections, page
// numbers, the Format Palette and tables.
#pragma once

#include <cstdint>

namespace qm {

// Runs one command of the range on the command target; numbers it does not
// know do nothing.
void ExecuteObjectCommand(std::int32_t command);
// Installs it, and the valued handler of the table range, as the handlers of
// their ranges.
void InstallObjectCommands();

}  // namespace qm
