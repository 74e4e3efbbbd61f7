// Word completion while typing: counting the words and phrases typed right,
// and the ranked completions of the text before the caret.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/Positions.h"

namespace qm {

class TDoc;
class TSpellchecker;

inline constexpr std::size_t kMaxVededOrarTyped = 63;

struct TVededOrarCandidate {
  std::u16string text;
  std::int32_t score = 0;
  std::int32_t count = 0;  // its word count; -1 when it is an added plural or singular
};

// What ranking needs besides the spellchecker's counts.
struct TVededOrarRequest {
  // The caret's paragraph text before the caret.
  std::u16string before;
  std::int32_t language = 0;
  // Candidates must be longer than the typed text by at least this much.
  std::int32_t minExtraLength = 2;
  // Apostrophes end words too (the second pass of French and Italian).
  bool apostropheSeparates = false;
  // The typed text, starting at this offset of `before`, starts a sentence.
  // Empty: it does not.
  std::function<bool(std::size_t offset)> startsSentence;
  // The text of paragraph `index` relative to the caret's (0 is the
  // caret's, negative before it); nothing beyond the document. Empty: only
  // `before` is read.
  std::function<std::optional<std::u16string>(std::int32_t index)> paragraph;
  // Milliseconds of a steady clock, for the 50 ms bound of reading the
  // paragraphs. Empty: the system's.
  std::function<std::int64_t()> now;
  // The inflected forms of a word ("book": "books", "booked", ...), the
  // word among them; none when it has no group. Empty: forms are not
  // grouped.
  std::function<std::vector<std::u16string>(std::u16string_view word)> wordForms;
};

struct TVededOrarCompletions {
  std::vector<TVededOrarCandidate> items;
  // The typed text the completions replace: its offset in the paragraph and
  // its length.
  std::size_t prefixStart = 0;
  std::size_t prefixLength = 0;
};

// The ranked completions from one spellchecker (`second`: the other English
// variant, or null). Waits for the loaders of both.
TVededOrarCompletions RankVededOrarCompletions(TSpellchecker& spellchecker, TSpellchecker* second,
                                               const TVededOrarRequest& request);

// A word typed right is counted once it is three characters or longer: a
// new word at 0, a known one once more.
void CountVededOrarWord(TSpellchecker& spellchecker, std::u16string_view word);
// A phrase is counted: a new one at 1, a known one once more.
void CountVededOrarPhrase(TSpellchecker& spellchecker, std::u16string_view phrase);
// Counts the word of `text` that ends it, and the phrases of it with the one
// and the two words before it (text is the paragraph up to the word's end,
// the word `wordLength` long).
void LearnVededOrarText(TSpellchecker& spellchecker, std::u16string_view text,
                        std::size_t wordLength);
// Counts the word at `range` of the document and the phrases it ends, when
// its spellchecker collects words and the document is not excluded.
void LearnVededOrarWord(TDoc& document, const TDocRange& range, TSpellchecker& spellchecker);

// ---- The completions at the caret of a document ----

struct TVededOrarState {
  TVededOrarCompletions completions;
  TSpellchecker* spellchecker = nullptr;
  std::int32_t paragraph = 0;
  TDoc* document = nullptr;
};
TVededOrarState& VededOrarState();

// Fills the completions for the caret of the document; empty when Veded Orar
// is off, there is a selection, or nothing fits.
void CollectVededOrarWords(TDoc& document);
// Replaces the typed text with completion `index` as one undo step and
// learns it; false when there is no such completion.
bool AcceptVededOrarCompletion(TDoc& document, std::size_t index);
// After a separator was typed: the word before it is learned when the
// spellchecker accepts it.
void LearnVededOrarAfterTyped(TDoc& document, char32_t character);

// Installs the cache loader of the spellcheckers.
void InstallVededOrar();

}  // namespace qm
