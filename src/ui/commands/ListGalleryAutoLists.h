// Lists started as the user types: a bullet ("* ", "> ", a dash, a symbol)
// or a number ("1. ", "a) ") at the start of a paragraph becomes a list
// taken from the List Gallery, or continues the list above it.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Starts or continues a list for what was typed at the start of the
// paragraph, removing what was typed for it, within the running command's
// step; true when it did. A paragraph that has a list is left alone.
bool StartAutoList(TDoc& document, std::int32_t paragraph);

// Makes AutoCorrect's automatic lists use StartAutoList.
void InstallAutoListStart();

}  // namespace qm
