// The word lists built into the program (priority words, harbinger lists)
// by resource name, expanded once and kept for the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The lines of the resource, 8-bit, in their stored (sorted) order; empty
// when there is no such resource or it is damaged. Safe on any thread.
const std::vector<std::string>& LoadWordListResource(std::string_view name);

// Whether the sorted 8-bit list holds the word, letter case ignored by the
// Windows-1252 rules the lists are sorted by.
bool ContainsNoCase(const std::vector<std::string>& list, std::string_view word);

}  // namespace qm
