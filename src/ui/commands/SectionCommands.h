// The object commands of sections: columns, section breaks and their kinds,
// merging and deleting sections, the sections panel's navigation, and page
// numbering.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Runs one of these commands on the target; false when the number is not one
// of them.
bool ExecuteSectionCommand(TDoc& target, std::int32_t command);

}  // namespace qm
