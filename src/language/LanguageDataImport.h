// Turns the system's hyphenation patterns (hyph_*.dic) and thesaurus data
// (th_*_v2.dat) into the program's own ".hyph" and ".thes" files: UTF-8 with
// a byte-order mark, the charset line dropped. No dependencies, so that the
// build-time importer can use it as well as the spellcheck folder's seeding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The ".hyph" text of a pattern file: the minima first, then the patterns
// (the second level of a two-level file). Nothing when the charset is not
// one we read (UTF-8, ISO8859-1 or ISO8859-15).
std::optional<std::string> HyphFromPatternFile(std::string_view bytes);

// The ".thes" text of a thesaurus data file (its encoding line dropped).
std::optional<std::string> ThesFromThesaurusData(std::string_view bytes);

}  // namespace qm
