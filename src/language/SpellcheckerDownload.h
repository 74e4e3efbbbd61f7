// Spellcheckers fetched from the program's download site for languages that
// have none, and the word-form rules the overused-words check shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Offers the missing languages in turn (asking first unless `automatic`),
// downloads the first one accepted and installs it into the spellcheck
// folder. True when a module was installed; the manager has then read its
// folder again, so a spellchecker pointer held across the call is stale.
bool DownloadSpellchecker(bool automatic);

}  // namespace qm
