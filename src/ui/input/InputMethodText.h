// What an input method is told of the text around the caret, so that it can
// offer completions and replace what was typed before: the caret's
// paragraph (a window of it around the caret when it is long) without the
// composition being typed, and the caret's and the selection anchor's
// places in it.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

class TDoc;

struct TSurroundingText {
  std::u16string text;
  std::int32_t cursor = 0;  // the caret, in units of `text`
  std::int32_t anchor = 0;  // the other end of the selection; the caret without one
  std::u16string Selected() const;
};

// Units of the paragraph shown at most on either side of the caret.
inline constexpr std::int32_t kSurroundingReach = 512;

TSurroundingText SurroundingText(TDoc& document);

}  // namespace qm
