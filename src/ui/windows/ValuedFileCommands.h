// The valued file commands: adding a favourite and opening an address.
#pragma once

#include <cstdint>
#include <string>

#include "ui/commands/CommandManager.h"

namespace qm {

// The folder of the favourites, without a trailing "/".
std::u16string FavouritesFolder();
// Set when a favourite was added (and at start), so that the favourites
// menu reads the folder again; the menu clears it.
bool& FavouritesChangedMark();

// Writes the link of a favourite document into the subfolder (relative to
// the favourites folder, "\" or "/" between its parts; empty for the folder
// itself); false when the link could not be written.
bool AddFavourite(const std::u16string& file, const std::u16string& subfolder);

void ExecuteValuedFileCommand(std::int32_t command, const TCommandValue& value);
void InstallValuedFileCommands();

}  // namespace qm
