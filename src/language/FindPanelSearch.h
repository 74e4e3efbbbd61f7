// The find panel's search: every match of the panel's pattern in a
// document, collected a slice at a time from idle time, each with a context
// line that shows the text around it. Free of widgets: the panel lists what
// the document keeps (TDoc::FindPanel).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "document/Document.h"
#include "language/DocumentSearchText.h"
#include "language/SearchMatcher.h"
#include "language/SearchPattern.h"

namespace qm {

// The codes of a context line: the match stands between two kContextMatch
// codes, the text before and after it each between two kContextAround
// codes, and a paragraph break inside a part is a kContextBreak.
inline constexpr char16_t kContextMatch = 0x000C;
inline constexpr char16_t kContextAround = 0x000F;
inline constexpr char16_t kContextBreak = 0x000D;
// The longest part of a context line, and what stands for the cut text.
inline constexpr std::int32_t kContextPartLength = 32;
inline constexpr char16_t kContextEllipsis[] = u" ... ";
// More matches than this are neither listed nor selected.
inline constexpr std::int32_t kMaxPanelMatches = 32767;

// The context line of the found range: the text before it from the start of
// its paragraph (of the paragraph before in the same story when the match
// begins a paragraph), the match, and the text after it to the end of its
// paragraph (of the next one in the same story when the match ends one).
// Every code below 32 of the document's own text is shown as a space, so
// that none of them can pass for the codes that mark the parts.
std::u16string PanelContextLine(const TDoc& document, const TDocRange& found);

// One part shortened to kContextPartLength characters: the start kept (the
// match and the text after it, " ... " appended) or the end kept (the text
// before, " ... " in front). A word the cut would split is left out unless
// fewer than 8 characters would stay.
std::u16string ShortenContextPart(std::u16string_view part, bool keepEnd);

// Searches the document's main text and notes from where the last slice
// stopped until `deadline` (at least one match or paragraph each time),
// appending to document.FindPanel. Starts afresh when the matches are not
// valid. The document's search scope is left as it was. True while the
// search goes on.
// `condition`, when given, is the format the found text must have.
bool CollectPanelMatchesStep(TDoc& document, const TFindPattern& pattern,
                             const TSearchOptions& options,
                             std::chrono::steady_clock::time_point deadline,
                             const TFindFormat* condition = nullptr);

}  // namespace qm
