// The document side of the thesaurus command: which word it looks up, and
// how the chosen synonym replaces it (case adapted, apostrophes kept, one
// Undo step). The window that chooses the synonym is the caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "document/Positions.h"

namespace qm {

class TDoc;

// Longer texts are not looked up.
inline constexpr std::int32_t kMaxThesaurusWord = 63;

struct TThesaurusQuery {
  std::optional<TDocRange> range;  // the word replaced; none: the result goes to the selection
  std::u16string text;             // apostrophes made plain
  char16_t apostrophe = 0;         // the last apostrophe-like character made plain; 0: none
  std::int32_t language = 0;
};

// What the caller knows beyond the document.
struct TThesaurusPlaces {
  // Where the right-click stood that opened the context menu the command
  // came from; none for the main menu and keys.
  std::optional<TDocPos> rightClick;
  // The word at the caret when the spellchecker finds it misspelt.
  std::optional<TDocRange> misspeltAtCaret;
};

// The word of the selection (one range, one paragraph, exactly one word);
// over several ranges the one holding the right-click; without a
// selection the misspelt word at the caret, else the word there.
TThesaurusQuery ThesaurusQueryAt(TDoc& document, const TThesaurusPlaces& places);

// All capitals looked up give all capitals; a capital first letter gives a
// lower-case result its capital.
std::u16string AdaptThesaurusCase(std::u16string_view lookedUp, std::u16string result);

// Selects the query's word and types the result over it as one thesaurus step.
void ReplaceByThesaurus(TDoc& document, const TThesaurusQuery& query, std::u16string result);

// The whole command: `choose` is the thesaurus window (word, language →
// the chosen word, empty when the user closed it). True when the document
// changed.
using TThesaurusChooser =
    std::function<std::u16string(const std::u16string& word, std::int32_t language)>;
bool RunThesaurusCommand(TDoc& document, const TThesaurusChooser& choose,
                         const TThesaurusPlaces& places = {});

}  // namespace qm
