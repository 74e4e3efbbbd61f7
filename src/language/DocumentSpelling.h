// Spelling around each open document: the state of its background scan, the
// restart after edits, the repaint that waits until neither a scan step nor
// the typing animation runs, the word finder of the spelling checks, and the
// hooks that tie them and the caret checks into the program.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "document/Positions.h"
#include "language/SpellServices.h"

namespace qm {

class TDoc;

enum TSpellScanState : std::uint8_t {
  kScanNotStarted = 1,
  kScanFoundNothing = 2,
  kScanFoundOtherLanguages = 3,  // words in a language without a spellchecker
  kScanFoundMisspellings = 4,
  kScanning = 5,
};

struct TDocSpelling {
  std::uint8_t state = kScanNotStarted;
  bool stepRunning = false;  // a scan step is under way
  bool sawMisspellings = false;
  bool sawOtherLanguages = false;
  // A restart interrupted a step; the next idle repaint shows the result.
  bool repaintPending = false;
  TDocPos scanPosition{};
  bool noSpelling = false;  // the document is never scanned (a preview, a clip)

  // The check for a better fitting language after a scan with many errors.
  static constexpr std::int32_t kLanguageCheckNotStarted = std::numeric_limits<std::int32_t>::max();
  bool languageCheckWanted = false;
  bool languageCheckOffered = false;  // asked once per document, whatever the answer
  // The paragraph the tally works on (downward), kLanguageCheckNotStarted
  // while spellcheckers are loaded, negative when finished.
  std::int32_t languageCheckPosition = kLanguageCheckNotStarted;
  std::size_t languageCheckLoaded = 0;  // spellcheckers loaded so far
  // Per paragraph, per spellchecker: unknown words found and offset reached.
  std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> languageTally;
};

// The document's spelling state, made on first use; documents are told apart
// by their serial, so a new document never inherits a closed one's state.
TDocSpelling& DocSpelling(const TDoc& document);
// Drops the state of a closed document.
void ForgetDocSpelling(const TDoc& document);

// Starts the background scan again from the start of the main text (or of
// the header or footer being edited) and forgets the word waiting at the
// caret; nothing for a document that takes no spelling or is not open.
void RestartSpellingScan(TDoc& document);
// The same unless the scan has not started yet.
void MaybeRestartSpellingScan(TDoc& document);
// Repaints the document unless a scan step or the typing animation runs.
void RepaintIfIdle(TDoc& document);

// The word at a position for spelling, with its language (the forced
// spellchecker's, else the text's at the word's second character). With a
// spellchecker, periods, hyphens and apostrophes stay inside the word where
// the longer form is correct ("U.S.A.", "well-known"), else the word is cut
// to the part holding the position; words touching through one punctuation
// character ("end.Next") are one unit. Roman numerals shown by page and
// count fields are no words. With "Ignore Internet and file addresses" on,
// the address around the position, flagged.
std::optional<TSpellWord> FindWordForSpelling(TDoc& document, const TDocPos& position);

// The spellchecker's word around a position for a language (an empty
// range at the position when there is none).
TDocRange SpellingWordRange(TDoc& document, const TDocPos& position, std::int32_t language);

// Installs the scan restart of the undo records, the document hooks of
// spellchecking (keeping the active and open documents the program gives),
// the caret checks' repaints and clock, and the check of a pending word when
// the caret moves away from it.
void InstallDocumentSpelling();

}  // namespace qm
