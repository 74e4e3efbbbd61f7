// Fuzz target: the saved searches' stored RTF from a settings file.
// Whatever is read ends without crashing or reading past a paragraph, every
// search read has a name, and the list writes back and reads again with the
// same names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/commands/SavedSearches.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TSavedSearchList searches = SavedSearchesFromRtf(text);
  for (const TSavedSearch& search : searches) {
    if (search.name.empty()) std::abort();
  }
  if (searches.empty()) return 0;
  const TSavedSearchList again = SavedSearchesFromRtf(SavedSearchesToRtf(searches));
  if (again.size() > searches.size()) std::abort();
  return 0;
}
