// Walking a document word by word with the spellcheckers: the Spelling
// dialog's check, the background marking in short slices, the marking of a
// range just typed, the search for the next misspelt word (or the next word
// that no spellchecker serves) and the replacement of the word at the caret.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "document/Positions.h"

namespace qm {

class TDoc;
class TSpellcheckManager;
class TSpellchecker;
struct TSpellWord;

enum TCheckMode : int {
  kCheckWithDialog = 0,
  kCheckBackgroundStep = 1,
  kCheckMarkRange = 2,
  kCheckNextMisspelling = 3,
  kCheckNextUnchecked = 4,
  kCheckReplaceCaretWord = 5,
};

// Background steps work in slices of this many characters until this many
// milliseconds have passed, so that input is never held up for long.
inline constexpr std::int32_t kCheckSliceChars = 32;
inline constexpr std::int64_t kCheckStepMs = 10;

// `range`: mode 2's range (with a forced spellchecker its end reports how far
// the check went); `replacement`: mode 5's text.
void CheckDocument(TSpellcheckManager& manager, TDoc& document, int mode, TDocRange* range,
                   const std::u16string& replacement);

// One turn of the background scan of a scanning document (state 5): mode 1
// steps, and at the scan's end the state that reports what was found.
void RunSpellScanStep(TDoc& document);

// The request of the status bar's spelling panel (command 845), carried out
// at the next idle moment.
void RequestPendingSpellcheck();
bool TakePendingSpellcheckRequest();

// With spelling as you type on: in a document whose scan found misspellings
// (or words without a spellchecker) the caret goes to the next one; a
// document not scanned yet starts its scan. True when the caret now stands
// at such a word, whose spelling menu the caller opens.
bool RunPendingSpellcheck();

// The word before `word`, separated from it by spaces only, is the same
// word ("the the", "the The"; never numbers), and the lexicon and the
// context do not take the pair: the doubled text and its range.
struct TDoubledWord {
  TDocRange range;
  std::u16string text;
};
std::optional<TDoubledWord> FindDoubledWord(TDoc& document, const TSpellWord& word,
                                            TSpellchecker& spellchecker);

// A check runs (the background scan waits).
bool SpellcheckInProgress();

}  // namespace qm
