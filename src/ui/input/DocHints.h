// The hint shown while the mouse rests over the document: where a link
// leads (its tip, its address and place, or the sentence of the bookmark
// it names), the text of the note whose reference lies under the mouse, or
// that a double click hides or shows the white space between pages.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

class TDoc;
struct TDocHitInfo;

struct TDocHint {
  bool show = false;
  // The hint is asked for again after this many milliseconds of movement,
  // so that moving from one object to another renews it.
  std::int32_t reshowDelay = 0;
  std::u16string text;
  // The link or note the hint belongs to; another one renews the hint.
  const void* object = nullptr;
};

// Longest bookmark sentence and note text a hint shows.
inline constexpr std::size_t kHintSentenceLimit = 128;
inline constexpr std::size_t kHintNoteLimit = 1024;
// Paragraphs of a note text after its first that a hint shows.
inline constexpr int kHintNoteFollowingParagraphs = 16;

// The hint for the hit; `ctrlClickFollows` is "Us&e Ctrl+Click to follow
// hyperlink".
TDocHint DocHintFor(TDoc& document, const TDocHitInfo& hit, bool ctrlClickFollows);

}  // namespace qm
