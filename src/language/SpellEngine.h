// The Hunspell engine behind a spellchecker whose settings name it: one
// dictionary (an affix file and a word file) opened through the system's
// libhunspell, with words converted to and from the dictionary's encoding.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TSpellEngine {
 public:
  // Opens the dictionary at `dictionaryPath` with the ".aff" file beside it;
  // null when either cannot be read or the dictionary's encoding is unknown.
  static std::unique_ptr<TSpellEngine> Open(const std::u16string& dictionaryPath);
  ~TSpellEngine();
  TSpellEngine(const TSpellEngine&) = delete;
  TSpellEngine& operator=(const TSpellEngine&) = delete;

  // A word the dictionary's encoding cannot hold is misspelt.
  bool Spell(std::u16string_view word) const;
  // Appends the engine's suggestions in its order.
  void Suggest(std::u16string_view word, std::vector<std::u16string>& suggestions) const;

 private:
  struct TImpl;
  explicit TSpellEngine(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> impl_;
};

}  // namespace qm
