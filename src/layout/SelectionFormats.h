// Which formatting applies where: the character format at a position (with
// the rules at the ends of fields, note references and drop caps), the
// paragraph and character formats common to a fragment (a value that
// differs is undefined), the formats the next typed or inserted text gets
// and those on the two sides of the caret, and the partial repaint of a
// fragment.
#pragma once

#include <cstdint>

#include "core/FormatTypes.h"
#include "document/Document.h"

namespace qm {

// The format of the character before the offset (at offset 0 of the first
// character; kToTheEnd for the paragraph's end). Typing right after a
// symbol, a hyperlink or a note reference does not continue its font, its
// link look or its raised position: unless kFlagRawFormats is set, those
// slots come from the text outside the field.
TFontFormat ParCharFormatAt(TDoc& document, std::int32_t paragraph, std::int32_t offset);
// The same at a position; one past the last paragraph reads at its end.
TFontFormat CharFormatAt(TDoc& document, const TDocPos& position);
TFontFormat CharFormatAtParOffset(TDoc& document, std::int32_t paragraph, std::int32_t offset);
std::int32_t CharPropAt(TDoc& document, const TDocPos& position, int slot);
std::int32_t CharProp(TDoc& document, std::int32_t paragraph, std::int32_t offset, int slot);

// The formats common to every paragraph (every non-empty paragraph part)
// of the fragment, or of the range when no fragment is given; row-end
// paragraphs do not count. The default formats when nothing counts.
TParFormat ParFormatOfFragment(TDoc& document, const TCompoundFragment* fragment,
                               const TDocRange& range);
TFontFormat CharFormatOfFragment(TDoc& document, const TCompoundFragment* fragment,
                                 const TDocRange& range);
TParFormat ParFormatOfFragment(TDoc& document, const TCompoundFragment& fragment);
TFontFormat CharFormatOfFragment(TDoc& document, const TCompoundFragment& fragment);
TFontFormat CharFormatOfRange(TDoc& document, const TDocRange& range);

// Recomputes the insertion format and the formats left and right of the
// position (the caret, the selection's start or an insertion point). With
// `force` the position counts as an insertion point even at the caret.
void UpdateTypingFormat(TDoc& document, const TDocPos& position, bool force);
// The raw formats just after a range's start and just after its end, before
// the range is replaced.
void CacheRangeEndFormats(TDoc& document, const TDocRange& range);

// Repaints the lines the fragment covers; the whole view when the fragment
// holds the mark of a table cell or row (whose drawing spans the row), or
// when the Spotlight's lit range moved.
void RepaintFragment(TDoc& document, const TCompoundFragment& fragment);

}  // namespace qm
