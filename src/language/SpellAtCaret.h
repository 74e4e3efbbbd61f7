// Spelling as the user types: the word at the caret is checked after each
// typed character, and a misspelt word is marked only once the caret has
// left it, so that a word is not flagged while it is still being typed.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "document/Positions.h"

namespace qm {

class TDoc;

// What the caret checks need of the program. Every hook may be left empty;
// the comment says what happens then.
struct TSpellAtCaretServices {
  // The spellchecker of the language accepts the word. Empty: every word is
  // accepted, and nothing is marked.
  std::function<bool(std::u16string_view word, std::int32_t language)> isCorrectlySpelt;
  // Repaints part of the document. Empty: nothing is repainted.
  std::function<void(TDoc&, const TDocRange&)> repaintRange;
  // The tick count in milliseconds. Empty: 0.
  std::function<std::int64_t()> now;
};
const TSpellAtCaretServices& SpellAtCaretServices();
void SetSpellAtCaretServices(TSpellAtCaretServices services);

// The spelling state of the document the user types in.
struct TCaretSpelling {
  TDoc* document = nullptr;
  bool pending = false;  // a misspelt word at the caret waits to be marked
  TDocRange range{};     // that word
  std::int64_t lastCheck = 0;
  bool checking = false;
};
TCaretSpelling& CaretSpelling();

// Checks the word that ends at or holds the caret (with spelling as you
// type on); a misspelt one becomes the pending word.
void CheckSpellingAtCaret(TDoc& document, bool repaint);
// Marks the pending word as misspelt, with every other misspelt word of
// the line holding it, and forgets it; then restarts the document's
// spelling scan.
void CommitPendingSpelling(TDoc& document, bool repaint);
// Commits the pending word once there is a selection or the caret has left
// the word; typing on at the word's end does not leave it.
void CommitPendingSpellingIfLeft(TDoc& document);
// After a typed character or a caret move: a pending word the caret has
// left is marked, then the word at the caret is checked.
void SpellingAfterCaretChange(TDoc& document);

}  // namespace qm
