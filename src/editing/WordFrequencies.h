// The word and phrase frequencies of a document for the overused-words
// tool: every visible paragraph's word index grouped by text, letter case
// ignored, with phrases that say nothing a word or a longer phrase does not
// left out.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/OptionalService.h"

namespace qm {

class TDoc;

struct TWordFrequencyOptions {
  // Asked every 50 paragraphs or entries (the caller handles pending input
  // first): true ends the work and leaves no list. Empty: never.
  TOptionalService<bool()> escPressed;
  // A word every text uses, listed whatever its count. Empty: none is.
  TOptionalService<bool(std::int32_t language, std::u16string_view word)> isCommonWord;
};

// Fills document.WordFrequencies unless it was made for the same undo
// history; false when Esc ended the work (the list is then freed).
bool CollectWordFrequencies(TDoc& document, const TWordFrequencyOptions& options = {});

}  // namespace qm
