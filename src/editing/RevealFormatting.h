// The formatting found in a fragment, attribute by attribute with the ranges
// of each value (the Reveal Formatting panel), and selecting every fragment
// formatted like the selection.
#pragma once

#include <cstdint>
#include <functional>

#include "document/Document.h"

namespace qm {

struct TRevealOptions {
  // Record only what differs from the paragraph's style.
  bool styleRelative = true;
  // At a bare caret, report the text's own format rather than the format
  // the next typed character would get.
  bool absoluteRunFormat = true;
};

// The user's choices, bits 6 and 5 of the general flags ("Flags" of the
// "General" settings).
TRevealOptions RevealOptionsFromFlags(std::uint32_t generalFlags);

// Fills document.Reveal for the fragment; nothing to do when it describes
// that fragment already.
void RevealFormatting(TDoc& document, const TCompoundFragment& fragment,
                      const TRevealOptions& options);

// The paragraphs a reveal of the range looks at, each with its part of the
// range; row ends are handed over apart, covered cells left out.
void ForEachRevealedPart(const TDoc& document, const TDocRange& range,
                         const std::function<void(std::int32_t rowEnd)>& onRowEnd,
                         const std::function<void(std::int32_t paragraph, const TDocRange& part)>& onPart);

// Whether the ranges of `where` together cover every range of the fragment.
bool FragmentCovers(const TCompoundFragment& where, const TCompoundFragment& fragment);

// Selects every fragment of the searchable text whose character format
// (byChars), paragraph format (byPars) or both match the selection's, and
// tells the user how many it found; with none but the selection itself it
// says so and the selection stays.
void SelectSimilarFormatting(TDoc& document, bool byChars, bool byPars);

}  // namespace qm
