// Manual hyphenation: the selection (or the current story) is walked line
// by line, the user is asked where to hyphenate each word that a line end
// splits, and each choice puts an optional hyphen there as one undo step.
#pragma once

#include <cstdint>

#include "document/Document.h"

namespace qm {

// What a pass did: the choices made and the paragraphs passed over for
// "Do not hyphenate"; cancelled when the user ended it.
struct THyphenationPass {
  std::int32_t hyphensPlaced = 0;
  std::int32_t skippedParagraphs = 0;
  bool cancelled = false;
};

// Sets the options (command 49, a step of its own), then hyphenates and
// tells the user when it is complete.
THyphenationPass Hyphenate(TDoc& document, const THyphenationSettings& options);

}  // namespace qm
