// The text questions of caret movement, double-clicks, spelling, AutoCorrect
// and the tools: where the previous and next word start, which word,
// Internet address or file name surrounds a position, whether a sentence
// starts at a position and which sentence surrounds it, and the plain text
// of a span with the special characters rendered as asked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "document/Document.h"

namespace qm {

// Word movement stays within the navigation range and skips hidden
// paragraphs. A word is a run of word characters; a run of punctuation is a
// stop of its own; white space belongs to the word before it.
TDocPos WordLeftPos(TDoc& document, const TDocPos& position);
TDocPos WordRightPos(TDoc& document, const TDocPos& position);

// The word around the position (with "Treat Internet addresses as words",
// the address around it); the span may be empty.
TParSpan WordAt(TDoc& document, const TDocPos& position);
// The web or mail address around the position; empty when none.
TParSpan WordAtEx(TDoc& document, const TDocPos& position);
// The file name around the position (a drive or share in front, or an
// extension AutoCorrect knows); empty when none.
TParSpan LinkAt(TDoc& document, const TDocPos& position);
TParSpan WordOrLinkAt(TDoc& document, const TDocPos& position);
TParSpan AnyWordAt(TDoc& document, const TDocPos& position);
// A drive ("C:" or "\\server\share") leads the text, or its extension is
// one AutoCorrect lists as supported.
bool IsFileNameLink(std::u16string_view text);

// Flags of RangeText: how special characters read.
enum TRangeTextFlag : std::uint32_t {
  kTextSpacesForSpecials = 0x1,  // breaks, marks, pictures and odd spaces as blanks
  kTextFindCodes = 0x2,          // "^p", "^t" ... and "^^" for "^"
  kTextKeepNoBreakSpace = 0x4,
  kTextKeepHyphens = 0x8,    // non-breaking and optional hyphens as their own characters
  kTextPlaceholders = 0x10,  // "<paragraph end mark>", "<tab character>" ...
  kTextOptionalHyphenAsSpace = 0x20,
  kTextSymbolsAsStars = 0x40,  // characters of SYMBOL fields as "*"
};
std::u16string RangeText(TDoc& document, const TParSpan& span, std::uint32_t flags);
// The range's part in its first paragraph (before its mark when the range
// goes on).
std::u16string FragmentText(TDoc& document, const TDocRange& range, std::uint32_t flags);
// The parts of every paragraph of the range, joined.
std::u16string RangeTextAllPars(TDoc& document, const TDocRange& range, std::uint32_t flags);
// The paragraph's text less its mark behind its list number, in capitals
// when the paragraph's text is all in small or all capitals, trimmed.
std::u16string ParTextWithNumber(TDoc& document, std::int32_t paragraph);
// A list marker such as "1." or "b)" standing at the paragraph's start or
// after a break.
bool IsListMarkerWord(TDoc& document, const TParSpan& word);

bool IsSentenceStart(TDoc& document, const TDocPos& position);
// The sentence around the position, within its paragraph, trailing blanks
// left out.
TDocRange SentenceAt(TDoc& document, const TDocPos& position);

// Makes the title proposal of new documents use SentenceAt.
void InstallSentenceFinder();

// While it lives, the routines above keep the text of the paragraph they
// read last instead of reading it again for every word (counting a whole
// document asks for each word several times). The document must not
// change meanwhile.
class TParTextCacheScope {
 public:
  TParTextCacheScope();
  ~TParTextCacheScope();
  TParTextCacheScope(const TParTextCacheScope&) = delete;
  TParTextCacheScope& operator=(const TParTextCacheScope&) = delete;

  struct TCache;

 private:
  std::unique_ptr<TCache> cache_;
  TCache* previous_;
};

}  // namespace qm
