// Inserting the current date or time: as text written now, or as a DATE or
// TIME field that shows the moment it is updated.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Set by the Date & Time dialog; kept for the program's run.
struct TDateTimeInsertOptions {
  bool updateAutomatically = false;  // insert a field rather than text
  std::uint8_t textCase = 0;         // 0 none, 1 "Upper", 2 "Lower", 3 "FirstCap", 4 "Caps"
};
TDateTimeInsertOptions& DateTimeInsertOptions();

// Inserts the date or time of the format index in the language's list at
// the target's selection.
void InsertDateTime(TDoc& doc, std::int32_t language, int formatIndex);

// Commands 3540, 3560 and 4260-4300; false for another number.
bool RunDateTimeCommand(TDoc& doc, std::int32_t command);

}  // namespace qm
