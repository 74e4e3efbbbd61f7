// The built-in word lists by resource name.
#include "language/WordListResources.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "language/LexiconCodec.h"
#include "resources/WordLists.h"

namespace qm {

// The spellcheckers' worker expands lists ahead while the user-interface
// thread may ask for others: the table is locked, the expansion is not (an
// entry, once in, never moves or changes).
const std::vector<std::string>& LoadWordListResource(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, std::vector<std::string>, std::less<>> loaded;
  {
    const std::lock_guard lock(mutex);
    if (const auto found = loaded.find(name); found != loaded.end()) return found->second;
  }
  std::vector<std::string> lines;
  for (const TBuiltInFile& file : BuiltInWordLists()) {
    if (file.name != name) continue;
    if (auto read = lexicon::ReadWordList(file.bytes)) lines = std::move(*read);
  }
  const std::lock_guard lock(mutex);
  return loaded.emplace(std::string(name), std::move(lines)).first->second;
}

bool ContainsNoCase(const std::vector<std::string>& list, std::string_view word) {
  const auto at = std::lower_bound(list.begin(), list.end(), word,
                                   [](const std::string& entry, std::string_view key) {
                                     return lexicon::CompareNoCase1252(entry, key) < 0;
                                   });
  return at != list.end() && lexicon::CompareNoCase1252(*at, word) == 0;
}

}  // namespace qm
