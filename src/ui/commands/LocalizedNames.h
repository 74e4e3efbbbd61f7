// Names looked up by number in the built-in name tables, translated by the
// language pack's name lists: command captions (list 0, "Commands"), command
// hints (list 1, "CommandHints") and sound events (list 2, "Events").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "resources/CommandNames.h"

namespace qm {

enum TNameList : std::uint8_t {
  kNameListCommands = 0,
  kNameListCommandHints = 1,
  kNameListEvents = 2,
  kNameListNone = 255,
};

// The language's name of the id when the list has it, else the table's; empty
// for an id in neither. Each list is read from the language pack on first use
// and kept for the rest of the run.
std::string LocalizedNameOf(std::span<const TNameEntry> table, std::int32_t id, TNameList list);

struct TNamedItem {
  std::int32_t id;
  std::string name;
};
// Every entry of the table in table order, with the language's name where it
// has one.
std::vector<TNamedItem> FillLocalizedNames(std::span<const TNameEntry> table, TNameList list);

// Forgets the lists read so far, so that the next lookup reads the active
// pack's again (a pack loaded after the first lookup; tests).
void ResetLocalizedNameLists();

}  // namespace qm
