// Small tests on ASCII text of the system's protocols and files (header
// names, URI schemes), shared by the services of this folder.
#pragma once

#include <cctype>
#include <cstddef>
#include <string_view>

namespace qm::platform {

// Whether the text begins with the prefix, the text's letters compared in
// lower case: the prefix must be written in lower case.
inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace qm::platform
