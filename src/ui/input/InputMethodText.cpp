// The text around the caret for the input method.
#include "ui/input/InputMethodText.h"

#include <algorithm>

#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "ui/input/TypedChars.h"

namespace qm {

namespace {

// Object and field marks stand for something that is not text: the input
// method sees one object character for each, so places stay where they are.
char16_t ShownUnit(char16_t unit) {
  return unit < 0x20 && unit != u'\t' ? char16_t{0xFFFC} : unit;
}

}  // namespace

std::u16string TSurroundingText::Selected() const {
  const auto [from, to] = std::minmax(cursor, anchor);
  return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

TSurroundingText SurroundingText(TDoc& document) {
  TSurroundingText result;
  const TDocPos caret = document.Caret;
  if (caret.paragraph < 0 || caret.paragraph >= document.ParCount()) return result;
  const TPar& par = document.Par(caret.paragraph);
  // The paragraph's last unit is its mark, never text.
  const std::int32_t length = std::max(par.length - 1, 0);

  // The composition shown in the text is the input method's own pre-edit.
  std::int32_t compositionStart = length, compositionEnd = length;
  if (!ViewOf(document).ImeComposition.empty() &&
      ViewOf(document).ImeCompositionPos.paragraph == caret.paragraph) {
    compositionStart = std::clamp(ViewOf(document).ImeCompositionPos.offset, 0, length);
    compositionEnd = std::min(
        compositionStart + static_cast<std::int32_t>(ViewOf(document).ImeComposition.size()), length);
  }
  const auto shownOffset = [&](std::int32_t offset) {
    offset = std::clamp(offset, 0, length);
    if (offset <= compositionStart) return offset;
    return offset - (std::min(offset, compositionEnd) - compositionStart);
  };
  std::u16string text;
  text.reserve(static_cast<std::size_t>(length));
  for (std::int32_t i = 0; i < length; ++i) {
    if (i < compositionStart || i >= compositionEnd) text.push_back(ShownUnit(par.CharAt(i)));
  }

  std::int32_t anchorOffset = caret.offset;
  if (HasSelection(document)) {
    const TDocPos anchor = document.SelectionAnchor;
    anchorOffset = anchor.paragraph < caret.paragraph   ? 0
                   : anchor.paragraph > caret.paragraph ? length
                                                        : anchor.offset;
  }
  const std::int32_t cursor = shownOffset(caret.offset);
  const std::int32_t anchor = shownOffset(anchorOffset);

  // A long paragraph is cut around the caret, never inside a surrogate pair.
  const auto size = static_cast<std::int32_t>(text.size());
  std::int32_t from = std::max(cursor - kSurroundingReach, 0);
  std::int32_t to = std::min(cursor + kSurroundingReach, size);
  if (from > 0 && IsLowSurrogate(text[static_cast<std::size_t>(from)])) ++from;
  if (to < size && IsLowSurrogate(text[static_cast<std::size_t>(to)])) --to;
  result.text = text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  result.cursor = cursor - from;
  result.anchor = std::clamp(anchor, from, to) - from;
  return result;
}

}  // namespace qm
