// The word lists built into the program: the lexicon files a new spellcheck
// folder is seeded with, and the front-coded word-list resources. Both are
// compiled from the system's word lists when the program is built.
#pragma once

#include <span>
#include <string_view>

namespace qm {

struct TBuiltInFile {
  std::string_view name;  // UTF-8
  std::string_view bytes;
};

// "english.zlx", "us.zlx", "uk.zlx" and "français.zlx".
std::span<const TBuiltInFile> BuiltInLexicons();
// "PRIORITYWORDS_9", "SNHARB_9", "PLHARB_9": zlib streams of front-coded lines.
std::span<const TBuiltInFile> BuiltInWordLists();

}  // namespace qm
